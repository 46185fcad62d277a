// DOS-style memory blocks counted in 16-byte paragraphs. On Linux every request is granted;
// tests can make the service refuse requests or releases, or pretend only a given number of
// bytes is free, to reach the programs' out-of-memory paths and buffer sizing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace host {

class MemoryService {
 public:
  static constexpr uint32_t kParagraph = 16;

  // Obtains a block of `paragraphs` × 16 bytes, zero-filled. Returns the block, or nullptr
  // when refused; then `largestFree` (if given) receives the largest block, in paragraphs,
  // that would have been granted.
  void* obtain(uint32_t paragraphs, uint32_t* largestFree = nullptr);
  // Gives a block back. Returns 0, or 9 (DOS's "invalid memory block") when the block is
  // unknown or releases are being refused.
  int release(void* block);

  // Test controls.
  void refuseRequests(bool refuse) { refuseRequests_ = refuse; }
  void refuseReleases(bool refuse) { refuseReleases_ = refuse; }
  // Pretend only this many bytes are free (nullopt: unlimited). Granted blocks count against it.
  void capFreeBytes(std::optional<size_t> bytes) { cap_ = bytes; }
  void reset();  // all controls off; blocks still held stay valid

  size_t bytesHeld() const { return held_; }
  size_t blocksHeld() const { return blocks_; }

 private:
  bool refuseRequests_ = false;
  bool refuseReleases_ = false;
  std::optional<size_t> cap_;
  size_t held_ = 0;
  size_t blocks_ = 0;
};

// The one memory service of the program.
MemoryService& memoryService();

}  // namespace host
