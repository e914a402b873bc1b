// The most memory a piece of code has through operator new at once: the
// peak of the bytes live, measured from a mark. Including this header
// replaces the program's global operator new and delete, in every form but
// the aligned ones (a sanitizer's runtime brings its own of each form, so
// none may be left to it), so include it in exactly one file of a program:
// a test binary or a fuzz target of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace pelnor::testing::allocations {

// Each block carries its size in front, so that delete knows what it gives
// back whichever form of delete is called.
inline constexpr std::size_t kPrefix = alignof(std::max_align_t);

inline std::atomic<std::size_t> live{0};
inline std::atomic<std::size_t> peak{0};

inline void note(std::size_t now) {
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace pelnor::testing::allocations

namespace pelnor::testing::allocations {

inline void* take(std::size_t size) noexcept {
  void* block = std::malloc(size + kPrefix);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  note(live.fetch_add(size) + size);
  return static_cast<char*>(block) + kPrefix;
}

inline void give_back(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kPrefix;
  live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

inline void* take_or_throw(std::size_t size) {
  if (void* p = take(size)) return p;
  throw std::bad_alloc();
}

}  // namespace pelnor::testing::allocations

void* operator new(std::size_t size) { return pelnor::testing::allocations::take_or_throw(size); }
void* operator new[](std::size_t size) { return pelnor::testing::allocations::take_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return pelnor::testing::allocations::take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return pelnor::testing::allocations::take(size);
}
void operator delete(void* p) noexcept { pelnor::testing::allocations::give_back(p); }
void operator delete[](void* p) noexcept { pelnor::testing::allocations::give_back(p); }
void operator delete(void* p, std::size_t) noexcept { pelnor::testing::allocations::give_back(p); }
void operator delete[](void* p, std::size_t) noexcept { pelnor::testing::allocations::give_back(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { pelnor::testing::allocations::give_back(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { pelnor::testing::allocations::give_back(p); }

namespace pelnor::testing {

// From its making on, the most bytes live at once beyond those live then.
class PeakAllocations {
 public:
  PeakAllocations() : base_(allocations::live.load()) { allocations::peak = base_; }
  std::size_t bytes() const { return allocations::peak.load() - base_; }

 private:
  std::size_t base_;
};

}  // namespace pelnor::testing
