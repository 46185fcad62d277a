#include "batch_keys.h"

#include <optional>

#include "console_charsets.h"
#include "cp866.h"

namespace zq {
namespace {

constexpr uint8_t kShiftOut = 016;  // SO: Cyrillic
constexpr uint8_t kShiftIn = 017;   // SI: Latin

// The KOI-7 code (0100-0176) of a Cyrillic letter, through its code page 866 byte.
std::optional<uint8_t> koi7Code(char32_t cp) {
  if (cp == U'Ё') cp = U'Е';
  if (cp == U'ё') cp = U'е';
  const std::optional<uint8_t> pc = term::unicodeToCp866(cp);
  if (!pc) return std::nullopt;
  for (size_t i = 0; i < cyrillicTable.size(); ++i)
    if (cyrillicTable[i] == *pc) return uint8_t(0100 + i);
  return std::nullopt;
}

}  // namespace

void BatchKeys::character(char32_t cp) {
  const bool crBefore = afterCarriageReturn_;
  afterCarriageReturn_ = cp == U'\r';
  if (cp == U'\n') {
    if (!crBefore) push(015);
    return;
  }
  if (cp < 0200) {
    if (cyrillic_ && cp >= 0100 && cp <= 0176) {
      push(kShiftIn);
      cyrillic_ = false;
    }
    push(uint8_t(cp));
    return;
  }
  const std::optional<uint8_t> code = koi7Code(cp);
  if (!code) {
    character(U'?');
    return;
  }
  if (!cyrillic_) {
    push(kShiftOut);
    cyrillic_ = true;
  }
  push(*code);
}

void BatchKeys::feed(std::string_view bytes) {
  std::string text = partial_;
  text.append(bytes);
  partial_.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    char32_t cp = 0;
    const int length = term::decodeUtf8(rest, cp);
    if (length == 0) {  // the character goes on in the next bytes
      partial_ = std::string(rest);
      return;
    }
    if (length < 0) {
      character(U'?');
      rest.remove_prefix(1);
      continue;
    }
    character(cp);
    rest.remove_prefix(size_t(length));
  }
}

void BatchKeys::finish() {
  if (!partial_.empty()) character(U'?');
  partial_.clear();
}

uint8_t BatchKeys::take() {
  const uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

}  // namespace zq
