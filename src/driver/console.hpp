// Every console message of the converter. All go to one stream (standard
// output in the program); what goes to standard error is said where it is
// made (the losses, the reasons beside a failure).
#pragma once

#include <cstdio>
#include <string_view>

#include "io/fault.hpp"

namespace pelnor {

void print_banner(std::FILE* console);
void print_usage(std::FILE* console);
// --help: the usage, then what its words mean and the other requests.
void print_help(std::FILE* console);
// --version: "pelnor 1.0.0", as the project's other programs say theirs.
void print_version(std::FILE* console);
void print_failure(std::FILE* console, const Failure& failure);
void print_directory(std::FILE* console, std::string_view directory);
void print_closing(std::FILE* console, int images);
void print_closing(std::FILE* console, int images, int pictures);

}  // namespace pelnor
