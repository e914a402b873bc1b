// pelnor-disk: writes converted graphic libraries onto ProDOS disk images,
// and lists, checks and extracts ProDOS images. See README.md.
#include <cstdio>

#include "disk/disk_run.hpp"
#include "io/host_files.hpp"

int main(int argc, char** argv) {
  pelnor::handle_interruptions("pelnor-disk",
                               "interrupted: no image or file is left half-written; those already written stay, "
                               "every other file is as it was");
  return pelnor::disk::run_disk(argc, argv, stdout, stderr);
}
