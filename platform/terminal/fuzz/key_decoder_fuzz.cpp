// Terminal input is whatever arrives: the decoder must take any bytes, in any split and at
// any pace, without crashing, without holding more than one unfinished sequence, and must
// give the same keys for the same bytes however they are split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the chunk size; the bytes arrive close together.
  const size_t chunk = size_t(data[0] % 16) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  term::KeyDecoder split, whole;
  int64_t now = 0;
  for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
    split.feed(bytes.substr(pos, chunk), now += 1);
    if (split.holding() && split.deadlineMs() - now > term::KeyDecoder::kEscapeTimeoutMs) abort();
  }
  split.tick(now + term::KeyDecoder::kEscapeTimeoutMs);
  whole.feed(bytes, 1);
  whole.tick(1 + term::KeyDecoder::kEscapeTimeoutMs);
  if (split.holding() || whole.holding()) abort();

  std::vector<term::Key> a, b;
  while (split.hasKey()) a.push_back(split.takeKey());
  while (whole.hasKey()) b.push_back(whole.takeKey());
  if (a != b) abort();
  return 0;
}
