// Reading the library's records, strictly forward, one record per request.
#pragma once

#include <cstdint>

#include "library/records.hpp"

namespace pelnor {

enum class ReadOutcome : std::uint8_t {
  record,  // a whole record arrived
  end,     // the end of the file, or a trailing fragment (its bytes are dropped)
  error,   // the read itself failed (the path is a directory, an I/O error)
};

// Reads the next 572-byte graphic into `record`.
ReadOutcome read_graphic_record(int fd, GraphicRecord& record);

// Reads the next 16-byte name into bytes 0 to 15 of `names`; after a whole
// record byte 15 is set to NUL. Byte 16 is never written.
ReadOutcome read_name_record(int fd, NameBuffer& names);

}  // namespace pelnor
