/*
 * Hands out zeroed heap blocks, each behind a hidden header with its size and a mark, from which
 * release learns what to subtract. Both calls keep the held totals in step, and a refused or
 * failed one leaves them alone.
 */
#include "memory_service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace host {
namespace {
// Each block carries its size in front so that release can account for it.
struct Header {
  size_t bytes;
  uint64_t magic;
};
constexpr uint64_t kMagic = 0x4B4F56414D454D31ull;
}  // namespace

void* MemoryService::obtain(uint32_t paragraphs, uint32_t* largestFree) {
  const size_t bytes = size_t(paragraphs) * kParagraph;
  size_t freeBytes = std::numeric_limits<size_t>::max();
  // Held blocks may exceed a cap set later; then 0 is free, where the subtraction would wrap.
  if (cap_) freeBytes = *cap_ > held_ ? *cap_ - held_ : 0;
  if (refuseRequests_ || bytes > freeBytes) {
    if (largestFree) {
      // Whole paragraphs only: 100 free bytes report 6.
      const size_t largest = refuseRequests_ ? 0 : freeBytes / kParagraph;
      *largestFree = uint32_t(std::min<size_t>(largest, 0xFFFF0));
    }
    return nullptr;
  }
  // Zero paragraphs still get a real block.
  auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + (bytes ? bytes : 1)));
  if (!h) {
    if (largestFree) *largestFree = 0;
    return nullptr;
  }
  h->bytes = bytes;
  h->magic = kMagic;
  held_ += bytes;
  ++blocks_;
  return h + 1;
}

int MemoryService::release(void* block) {
  if (!block || refuseReleases_) return 9;
  auto* h = static_cast<Header*>(block) - 1;
  if (h->magic != kMagic) return 9;
  h->magic = 0;
  held_ -= h->bytes;
  --blocks_;
  std::free(h);
  return 0;
}

void MemoryService::reset() {
  refuseRequests_ = false;
  refuseReleases_ = false;
  cap_.reset();
}

MemoryService& memoryService() {
  static MemoryService service;
  return service;
}

}  // namespace host
