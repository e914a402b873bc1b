// make-test-library COUNT BASE: writes BASE.DAT with COUNT graphics of
// assorted kinds and BASE.NAM naming every one, the names running through
// the naming rules in turn: the PIC form, lower case and punctuation, long
// names cut at 15 characters, names alike in their first 11 characters,
// repeats, bytes above 0x7F, names ending in '.' (from spaces and
// punctuation), empty names and "." and "..". The same COUNT gives the same
// bytes on every system, so conversions made on different systems can be
// compared file for file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/graphics.hpp"

namespace {

using pelnor::testing::Bytes;

Bytes name_for(long n) {
  const std::string number = std::to_string(n);
  switch (n % 12) {
    case 0: {  // the PIC form: "PIC?L#" and a space
      std::string pic = "PICx";
      pic += static_cast<char>('A' + n % 25);
      pic += static_cast<char>('1' + n % 9);
      return pelnor::testing::name_record(pic + " tail");
    }
    case 1: return pelnor::testing::name_record("cat " + number);
    case 2: return pelnor::testing::name_record("a-b/c\\d:e*f?" + number);
    case 3: return pelnor::testing::name_record("LONGERTHANFIFTEEN" + number);
    case 4: return pelnor::testing::name_record("ELEVENCHARS" + number);  // alike in 11 characters
    case 5: return pelnor::testing::name_record("REPEATED");
    case 6: {
      Bytes record = pelnor::testing::name_record("HIGH" + number);
      record[1] = 0xC1;
      record[3] = 0x80;
      return record;
    }
    case 7: return pelnor::testing::name_record("");
    case 8: return pelnor::testing::name_record(n % 24 == 8 ? "." : "..");
    case 9: return pelnor::testing::name_record("Room 9 #" + number, 0x20);  // padded with spaces
    case 10: return pelnor::testing::name_record(n % 24 == 10 ? "dots..." + number : "ends" + number + "!");
    default: return pelnor::testing::name_record("PLAIN" + number);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-test-library COUNT BASE\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  if (count < 0) {
    std::fprintf(stderr, "make-test-library: COUNT must be 0 or more\n");
    return 2;
  }
  const std::string base = argv[2];
  std::vector<Bytes> names;
  for (long n = 0; n < count; ++n) names.push_back(name_for(n));
  try {
    pelnor::testing::write_file(base + ".DAT",
                                pelnor::testing::concat(pelnor::testing::random_library(static_cast<std::size_t>(count), 291)));
    pelnor::testing::write_file(base + ".NAM", pelnor::testing::concat(names));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make-test-library: %s\n", failure.what());
    return 1;
  }
  return 0;
}
