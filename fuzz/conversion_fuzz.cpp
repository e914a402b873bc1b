// A whole conversion of any library. The input is split into a data file
// and a name file: bytes 0-1 (little-endian) give the data file's length,
// its top bit set means no name file; the rest is the data file, then the
// name file. The run must leave exactly the files the model of the run
// predicts, nothing outside its output directory, and the closing line with
// the right counts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/conversion_run.hpp"
#include "fuzz_check.hpp"
#include "support/files.hpp"
#include "support/graphics.hpp"

namespace {

namespace fs = std::filesystem;
using pelnor::testing::Bytes;

// The process's private scratch directory, removed when the process ends.
const fs::path& scratch() {
  static const pelnor::testing::TempDir dir;
  return dir.path();
}

// The run's console is a scratch file (binary, so its lines end in "\n" on
// every system), read back whole.
std::string run(const fs::path& library, int& status) {
  std::FILE* console = std::tmpfile();
  FUZZ_CHECK(console != nullptr);
  const std::string argument = library.string();
  const char* argv[] = {"pelnor", argument.c_str(), nullptr};
  status = pelnor::run_conversion(2, argv, console);
  std::string out;
  std::rewind(console);
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, console)) > 0) out.append(chunk, got);
  std::fclose(console);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const fs::path& dir = scratch();
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(pelnor::testing::literal_path(entry.path()));

  const bool has_names = (data[1] & 0x80) == 0;
  const std::size_t split = std::min<std::size_t>(size - 2, data[0] | ((data[1] & 0x7F) << 8));
  const Bytes data_file(data + 2, data + 2 + split);
  const Bytes name_file(data + 2 + split, data + size);
  pelnor::testing::write_file(dir / "LIB.DAT", data_file);
  if (has_names) pelnor::testing::write_file(dir / "LIB.NAM", name_file);

  int status = -1;
  const std::string console = run(dir / "LIB", status);
  const pelnor::testing::ModelRun model = pelnor::testing::model_run(data_file, has_names ? &name_file : nullptr);

  std::string expected =
      "Pelnor - graphic libraries to Apple II hi-res files for ProDOS\n"
      "Copyright (c) 2026 the Pelnor authors\n";
  if (model.images > 0) {
    expected.append("Images will be created in directory: ").append((dir / "LIB").string()).append("\n");
  }
  expected.append("Done! ").append(std::to_string(model.images)).append(" images created.");
  if (has_names) expected.append(" ").append(std::to_string(model.pictures)).append(" quillet created.");
  expected.append("\n");
  FUZZ_CHECK(status == 0);
  FUZZ_CHECK(console == expected);

  // Nothing outside the output directory, inputs unchanged.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(name == "LIB.DAT" || name == "LIB.NAM" || (name == "LIB" && model.images > 0));
    ++entries;
  }
  FUZZ_CHECK(entries == (has_names ? 2U : 1U) + (model.images > 0 ? 1U : 0U));
  FUZZ_CHECK(pelnor::testing::read_file(dir / "LIB.DAT") == data_file);
  if (has_names) FUZZ_CHECK(pelnor::testing::read_file(dir / "LIB.NAM") == name_file);

  if (model.images > 0) FUZZ_CHECK(pelnor::testing::read_tree(dir / "LIB") == model.files);
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(pelnor::testing::literal_path(entry.path()));
  return 0;
}
