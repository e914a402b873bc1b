// A conversion allocates nothing per graphic: a run over many named graphics
// makes exactly as many calls to operator new as a run over a few. This test
// has a binary of its own, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "driver/conversion_run.hpp"
#include "support/files.hpp"
#include "support/graphics.hpp"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace pelnor::testing {
namespace {

long allocations_for(std::size_t graphics) {
  TempDir tmp;
  const auto library = random_library(graphics, 1);
  Bytes names;
  for (std::size_t i = 0; i < graphics; ++i) {
    const Bytes record = name_record("G" + std::to_string(i));
    names.insert(names.end(), record.begin(), record.end());
  }
  write_file(tmp / "LIB.DAT", concat(library));
  write_file(tmp / "LIB.NAM", names);
  const std::string argument = (tmp / "LIB").string();
  const char* argv[] = {"pelnor", argument.c_str(), nullptr};
  std::FILE* console = std::tmpfile();
  const long before = allocations.load();
  const int status = run_conversion(2, argv, console);
  const long made = allocations.load() - before;
  std::fclose(console);
  EXPECT_EQ(status, 0);
  return made;
}

TEST(Allocation, NoneGrowsWithTheNumberOfGraphics) {
  // A first run lets the buffers that live for the process (a path buffer
  // on Windows) reach their size; they are not the run's to count.
  allocations_for(1);
  const long few = allocations_for(2);
  const long many = allocations_for(291);
  EXPECT_EQ(many, few);
#ifdef _WIN32
  EXPECT_LE(few, 12);  // the run's paths once, and the folder's literal path
#else
  EXPECT_LE(few, 8);  // the run's paths, once
#endif
}

}  // namespace
}  // namespace pelnor::testing
