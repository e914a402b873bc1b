// pelnor-disk: writes converted graphic libraries onto ProDOS disk images,
// and lists, checks and extracts ProDOS images. See README.md.
#include <cstdio>

#include "disk/disk_run.hpp"

int main(int argc, char** argv) { return pelnor::disk::run_disk(argc, argv, stdout, stderr); }
