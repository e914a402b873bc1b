// Why an input of the run did not open, said on the warnings stream beside
// the console's "Unable to open ART.DAT.": the system's words, what stands
// there when it is no file, and for a data file that is not there at all,
// the library's file the user most likely meant, when the folder holds one.
#pragma once

#include <string>

namespace pelnor {

struct UnopenedInput {
  const std::string* path = nullptr;  // the file the run tried to open
  std::string reason;                 // the system's words for the failed open (last_host_error)
  bool data_file = false;             // the data file: a near name is looked for
  bool option_like = false;           // the argument began with '-': it was meant as an option
};

// "pelnor: SAMPL.DAT: No such file or directory; SAMPLE.DAT is there\n",
// names shown escaped.
std::string unopened_input_line(const UnopenedInput& input);

}  // namespace pelnor
