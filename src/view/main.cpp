// pelnor-view: renders the files of a conversion as PNG pictures. See README.md.
#include <cstdio>

#include "view/view_run.hpp"

int main(int argc, char** argv) { return pelnor::view::run_view(argc, argv, stdout, stderr); }
