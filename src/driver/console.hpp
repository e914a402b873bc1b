// Every console message of the converter. All go to one stream (standard
// output in the program); nothing goes to standard error.
#pragma once

#include <cstdio>
#include <string_view>

#include "io/fault.hpp"

namespace pelnor {

void print_banner(std::FILE* console);
void print_usage(std::FILE* console);
void print_failure(std::FILE* console, const Failure& failure);
void print_directory(std::FILE* console, std::string_view directory);
void print_closing(std::FILE* console, int images);
void print_closing(std::FILE* console, int images, int pictures);

}  // namespace pelnor
