#include "key_decoder.h"

#include <array>
#include <optional>

#include "cp866.h"

namespace term {
namespace {

constexpr char kEscByte = 0x1B;

// Where a typed character sits on the US keyboard: its scan code and whether Shift makes it.
struct Place {
  uint8_t scan = 0;
  bool shifted = false;
};

constexpr std::array<Place, 128> buildAsciiPlaces() {
  std::array<Place, 128> p{};
  auto row = [&p](const char* plain, const char* shifted, uint8_t firstScan) {
    for (uint8_t i = 0; plain[i]; ++i) {
      p[size_t(uint8_t(plain[i]))] = Place{uint8_t(firstScan + i), false};
      p[size_t(uint8_t(shifted[i]))] = Place{uint8_t(firstScan + i), true};
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
  p[' '] = Place{scan::kSpace, false};
  return p;
}
constexpr std::array<Place, 128> kAsciiPlaces = buildAsciiPlaces();

// The Russian ЙЦУКЕН layout over the same keys: the lower-case letter and the US key it is on.
struct CyrillicKey {
  char32_t lower;
  char us;
};
constexpr CyrillicKey kCyrillicKeys[] = {
    {U'й', 'q'}, {U'ц', 'w'}, {U'у', 'e'}, {U'к', 'r'}, {U'е', 't'}, {U'н', 'y'}, {U'г', 'u'},
    {U'ш', 'i'}, {U'щ', 'o'}, {U'з', 'p'}, {U'х', '['}, {U'ъ', ']'}, {U'ф', 'a'}, {U'ы', 's'},
    {U'в', 'd'}, {U'а', 'f'}, {U'п', 'g'}, {U'р', 'h'}, {U'о', 'j'}, {U'л', 'k'}, {U'д', 'l'},
    {U'ж', ';'}, {U'э', '\''}, {U'я', 'z'}, {U'ч', 'x'}, {U'с', 'c'}, {U'м', 'v'}, {U'и', 'b'},
    {U'т', 'n'}, {U'ь', 'm'}, {U'б', ','}, {U'ю', '.'}, {U'ё', '`'}};

// The place of a non-ASCII character typed in the Russian layout; scan 0 if it has none.
Place russianPlace(char32_t cp) {
  char32_t lower = cp;
  bool upper = false;
  if (cp >= U'А' && cp <= U'Я') {
    lower = cp + 0x20;
    upper = true;
  } else if (cp == U'Ё') {
    lower = U'ё';
    upper = true;
  } else if (cp == U'№') {
    return Place{0x04, true};  // Shift-3
  }
  for (const auto& k : kCyrillicKeys)
    if (k.lower == lower) return Place{kAsciiPlaces[size_t(k.us)].scan, upper};
  return Place{};
}

// Alt with a key: the BIOS gives character 0 and the key's scan code, except on the digit
// row (1 ... 0 - =), which moves to 78h ... 83h, and Tab (A5h).
Key altKey(uint8_t scanCode, uint8_t shifts) {
  if (scanCode >= 0x02 && scanCode <= 0x0D) scanCode = uint8_t(scanCode - 0x02 + scan::kAlt1);
  if (scanCode == scan::kTab) scanCode = scan::kAltTab;
  return Key{keyCode(scanCode, 0), uint8_t(shifts | kAlt)};
}

// A single byte that is not ESC: ASCII, a control code or DEL.
std::optional<Key> byteKey(uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F: return Key{keyCode(scan::kBackspace, 0x08), 0};
    case 0x09: return Key{keyCode(scan::kTab, 0x09), 0};
    case 0x0D: return Key{keyCode(scan::kEnter, 0x0D), 0};
    case 0x00: return Key{keyCode(0x03, 0x00), kCtrl};  // Ctrl-2 (Ctrl-@, Ctrl-Space)
    case 0x1C: return Key{keyCode(0x2B, 0x1C), kCtrl};  // Ctrl-Backslash
    case 0x1D: return Key{keyCode(0x1B, 0x1D), kCtrl};  // Ctrl-]
    case 0x1E: return Key{keyCode(0x07, 0x1E), kCtrl};  // Ctrl-6 (Ctrl-^)
    case 0x1F: return Key{keyCode(0x0C, 0x1F), kCtrl};  // Ctrl-Minus (Ctrl-_)
    default: break;
  }
  if (b < 0x1B) return Key{keyCode(kAsciiPlaces[size_t('a' + b - 1)].scan, b), kCtrl};
  if (b < 0x80) {
    const Place p = kAsciiPlaces[b];
    return Key{keyCode(p.scan, b), uint8_t(p.shifted ? kLeftShift : 0)};
  }
  return std::nullopt;
}

// The same key with Alt held, from the plain key: character 0 and the BIOS's Alt scan code.
Key withAlt(Key k) {
  switch (k.scan()) {
    case scan::kEsc: return Key{keyCode(scan::kEsc, 0), uint8_t(k.shifts | kAlt)};
    case scan::kSpace: return Key{keyCode(scan::kSpace, ' '), uint8_t(k.shifts | kAlt)};
    default: return altKey(k.scan(), k.shifts);
  }
}

// A typed non-ASCII character: its code page 866 code, on the key of the Russian layout.
// A character the code page lacks reaches a program as "?", as it would shown on screen.
Key unicodeKey(char32_t cp) {
  const auto code = unicodeToCp866(cp);
  if (!code) return Key{keyCode(0, '?'), 0};
  const Place p = russianPlace(cp);
  return Key{keyCode(p.scan, *code), uint8_t(p.shifted ? kLeftShift : 0)};
}

// The extended keys by the BIOS's scan codes: plain, with Shift, with Ctrl, with Alt.
struct Extended {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Extended kF[12] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C}};
constexpr Extended kHomeKey{0x47, 0x47, 0x77, 0x97}, kUpKey{0x48, 0x48, 0x8D, 0x98},
    kPageUpKey{0x49, 0x49, 0x84, 0x99}, kLeftKey{0x4B, 0x4B, 0x73, 0x9B},
    kRightKey{0x4D, 0x4D, 0x74, 0x9D}, kEndKey{0x4F, 0x4F, 0x75, 0x9F},
    kDownKey{0x50, 0x50, 0x91, 0xA0}, kPageDownKey{0x51, 0x51, 0x76, 0xA1},
    kInsertKey{0x52, 0x52, 0x92, 0xA2}, kDeleteKey{0x53, 0x53, 0x93, 0xA3};

// The xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8) as shift bits.
uint8_t modifierBits(int param) {
  if (param < 2) return 0;
  const int m = param - 1;
  uint8_t bits = 0;
  if (m & 1) bits |= kLeftShift;
  if (m & (2 | 8)) bits |= kAlt;
  if (m & 4) bits |= kCtrl;
  return bits;
}

// Alt wins over Ctrl and Ctrl over Shift, as in the BIOS.
Key extendedKey(const Extended& e, uint8_t shifts) {
  const uint8_t s = (shifts & kAlt)    ? e.alt
                    : (shifts & kCtrl) ? e.ctrl
                    : (shifts & (kLeftShift | kRightShift)) ? e.shift
                                                            : e.plain;
  return Key{keyCode(s, 0), shifts};
}

// The key of a cursor-key or function-key final byte (CSI or SS3), if there is one.
const Extended* finalKey(char f) {
  switch (f) {
    case 'A': return &kUpKey;
    case 'B': return &kDownKey;
    case 'C': return &kRightKey;
    case 'D': return &kLeftKey;
    case 'H': return &kHomeKey;
    case 'F': return &kEndKey;
    case 'P': return &kF[0];
    case 'Q': return &kF[1];
    case 'R': return &kF[2];
    case 'S': return &kF[3];
    default: return nullptr;
  }
}

// The key of ESC [ n ~ (VT220, xterm, Linux console).
const Extended* tildeKey(int n) {
  switch (n) {
    case 1: case 7: return &kHomeKey;
    case 2: return &kInsertKey;
    case 3: return &kDeleteKey;
    case 4: case 8: return &kEndKey;
    case 5: return &kPageUpKey;
    case 6: return &kPageDownKey;
    case 11: case 12: case 13: case 14: case 15: return &kF[n - 11];
    case 17: case 18: case 19: case 20: case 21: return &kF[n - 12];
    case 23: case 24: return &kF[n - 13];
    default: return nullptr;
  }
}

// F13-F20 (ESC [ 25 ~ ... ESC [ 34 ~) are what the Linux console sends for Shift-F3 to
// Shift-F10 (its Shift-F1 and Shift-F2 are F11 and F12).
const Extended* shiftedFunctionKey(int n) {
  switch (n) {
    case 25: case 26: return &kF[n - 23];
    case 28: case 29: return &kF[n - 24];
    case 31: case 32: case 33: case 34: return &kF[n - 25];
    default: return nullptr;
  }
}

// Keypad keys in application mode (ESC O p ... ESC O y and the operators).
std::optional<Key> keypadKey(char f) {
  static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                             0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (f >= 'p' && f <= 'y') return Key{keyCode(kDigitScan[f - 'p'], uint8_t('0' + f - 'p')), 0};
  switch (f) {
    case 'M': return Key{keyCode(0xE0, 0x0D), 0};  // Enter of the keypad, as the BIOS gives it
    case 'j': return Key{keyCode(0x37, '*'), 0};
    case 'k': return Key{keyCode(0x4E, '+'), 0};
    case 'm': return Key{keyCode(0x4A, '-'), 0};
    case 'n': return Key{keyCode(0x53, '.'), 0};
    case 'o': return Key{keyCode(0x35, '/'), 0};
    default: return std::nullopt;
  }
}

constexpr size_t kMaxSequence = 32;

DecodeStep keyStep(Key k, size_t length) { return DecodeStep{DecodeStep::kKey, length, k}; }
DecodeStep skipStep(size_t length) { return DecodeStep{DecodeStep::kSkip, length, {}}; }
constexpr DecodeStep kNeedMore{};

// ESC [ ... or ESC O ...: `in` starts with ESC and the introducer. `extra` holds shift bits
// the sequence does not carry (Alt, when an ESC came before it).
DecodeStep decodeSequence(std::string_view in, bool complete, uint8_t extra = 0) {
  const bool ss3 = in[1] == 'O';
  size_t i = 2;
  // The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
  if (!ss3 && i < in.size() && in[i] == '[') {
    if (i + 1 >= in.size()) return complete ? skipStep(in.size()) : kNeedMore;
    const char f = in[i + 1];
    if (f >= 'A' && f <= 'E') return keyStep(extendedKey(kF[f - 'A'], extra), i + 2);
    return skipStep(i + 2);
  }
  const size_t paramsStart = i;
  while (i < in.size() && i < kMaxSequence && uint8_t(in[i]) >= 0x20 && uint8_t(in[i]) <= 0x3F) ++i;
  if (i == kMaxSequence) return skipStep(i);  // no terminal sends such a thing: noise
  if (i >= in.size()) {
    if (!complete) return kNeedMore;
    // Nothing more came: ESC [ and ESC O alone were Alt with that key; the rest is noise.
    if (i == 2) return keyStep(withAlt(*byteKey(uint8_t(in[1]))), 2);
    return skipStep(in.size());
  }
  const auto f = uint8_t(in[i]);
  if (f < 0x40 || f > 0x7E) {
    // Not a sequence after all: ESC [ or ESC O typed as Alt, followed by something else.
    if (i == 2) return keyStep(withAlt(*byteKey(uint8_t(in[1]))), 2);
    return skipStep(i);
  }
  const size_t length = i + 1;
  const std::string_view params = in.substr(paramsStart, i - paramsStart);
  if (!params.empty() && (params[0] < '0' || params[0] > ';'))
    return skipStep(length);  // private replies (ESC [ ? ...), mouse reports and the like
  int p[2] = {0, 0};
  int count = 0;
  for (char c : params) {
    if (c == ';') {
      if (++count >= 2) break;
    } else if (c >= '0' && c <= '9') {
      p[count] = std::min(p[count] * 10 + (c - '0'), 10000);
    } else {
      return skipStep(length);
    }
  }
  const char fc = char(f);
  if (fc == '~' && !ss3) {
    const uint8_t shifts = uint8_t(modifierBits(p[1]) | extra);
    if (const Extended* e = tildeKey(p[0])) return keyStep(extendedKey(*e, shifts), length);
    if (const Extended* e = shiftedFunctionKey(p[0]))
      return keyStep(extendedKey(*e, uint8_t(shifts | kLeftShift)), length);
    return skipStep(length);
  }
  if (fc == 'Z' && !ss3) {
    const uint8_t shifts = uint8_t(modifierBits(p[1]) | kLeftShift | extra);
    return keyStep(Key{keyCode(scan::kTab, 0), shifts}, length);
  }
  if (const Extended* e = finalKey(fc)) {
    // ESC [ 1 ; m A (xterm) carries the modifier second; some old forms give it alone.
    const int modifier = count >= 1 ? p[1] : p[0];
    return keyStep(extendedKey(*e, uint8_t(modifierBits(modifier) | extra)), length);
  }
  if (ss3 && params.empty()) {
    if (auto k = keypadKey(fc)) return keyStep(*k, length);
    // ESC O followed by a letter that ends no sequence: Alt-O, then that letter.
    return keyStep(withAlt(*byteKey('O')), 2);
  }
  return skipStep(length);
}

}  // namespace

DecodeStep decodeKey(std::string_view in, bool complete) {
  if (in.empty()) return kNeedMore;
  const auto b = uint8_t(in[0]);
  if (b == uint8_t(kEscByte)) {
    if (in.size() == 1) return complete ? keyStep(Key{keyCode(scan::kEsc, 0x1B), 0}, 1) : kNeedMore;
    const auto next = uint8_t(in[1]);
    if (next == '[' || next == 'O') return decodeSequence(in, complete);
    if (next == uint8_t(kEscByte)) {
      // ESC before a whole cursor or function key sequence is Alt with that key (the Linux
      // console and rxvt send Alt so); otherwise two Escs (TECO ends a command with them).
      if (in.size() == 2 && !complete) return kNeedMore;
      if (in.size() >= 3 && (in[2] == '[' || in[2] == 'O')) {
        const DecodeStep inner = decodeSequence(in.substr(1), complete, kAlt);
        if (inner.kind == DecodeStep::kNeedMore) return inner;
        // Only a whole sequence (three bytes or more), not ESC [ taken as Alt-[.
        if (inner.kind == DecodeStep::kKey && inner.length >= 3)
          return keyStep(inner.key, inner.length + 1);
      }
      return keyStep(Key{keyCode(scan::kEsc, 0x1B), 0}, 1);
    }
    if (next < 0x80) return keyStep(withAlt(*byteKey(next)), 2);
    char32_t cp = 0;
    const int len = decodeUtf8(in.substr(1), cp);
    if (len == 0) return complete ? skipStep(in.size()) : kNeedMore;
    if (len < 0) return keyStep(Key{keyCode(scan::kEsc, 0x1B), 0}, 1);
    const Key k = unicodeKey(cp);
    if (k.scan() == 0) return skipStep(size_t(1 + len));  // Alt with a key the PC lacks
    return keyStep(withAlt(k), size_t(1 + len));
  }
  if (b < 0x80) return keyStep(*byteKey(b), 1);
  char32_t cp = 0;
  const int len = decodeUtf8(in, cp);
  if (len == 0) return complete ? skipStep(in.size()) : kNeedMore;
  if (len < 0) return skipStep(1);
  return keyStep(unicodeKey(cp), size_t(len));
}

void KeyDecoder::feed(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  held_.append(bytes);
  lastByteMs_ = nowMs;
  decode(false);
}

void KeyDecoder::tick(int64_t nowMs) {
  if (!held_.empty() && nowMs - lastByteMs_ >= kEscapeTimeoutMs) decode(true);
}

Key KeyDecoder::takeKey() {
  if (keys_.empty()) return Key{};
  const Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::decode(bool complete) {
  size_t pos = 0;
  while (pos < held_.size()) {
    const DecodeStep step = decodeKey(std::string_view(held_).substr(pos), complete);
    if (step.kind == DecodeStep::kNeedMore) break;
    if (step.kind == DecodeStep::kKey) keys_.push_back(step.key);
    pos += step.length;
  }
  held_.erase(0, pos);
}

}  // namespace term
