#include "keyboard.h"

#include "screen_layout.h"

namespace shell {

namespace {

// The longest number line, leading zeros included.
constexpr int kMaxNumberChars = 12;

bool isEnter(const term::Key& k) { return k.scan() == term::scan::kEnter || k.character() == 0x0D; }
bool isBackspace(const term::Key& k) {
  return k.scan() == term::scan::kBackspace || k.character() == 0x08;
}

// Takes back the last echoed character.
void eraseLastEcho() {
  term::Screen& s = screen();
  int x = s.whereX(), y = s.whereY();
  if (x > 1) {
    --x;
  } else if (y > 1) {
    --y;
    x = s.windowWidth();
  } else {
    return;
  }
  s.gotoXY(x, y);
  s.putGlyph(' ');
  s.gotoXY(x, y);
}

}  // namespace

void dropWaitingKeys() {
  while (console().keyWaiting()) console().readKey();
}

term::Key takeKey() {
  term::Key k = console().readKey();
  k.shifts = console().shiftState();
  return k;
}

namespace {

// Takes keys into `text` until Enter (true) or, when `escLeaves`, Esc (false).
bool typeLine(std::string& text, int maxChars, bool escLeaves) {
  for (;;) {
    term::Key k = takeKey();
    if (escLeaves && k.scan() == term::scan::kEsc) return false;
    if (isEnter(k)) return true;
    if (isBackspace(k)) {
      if (!text.empty()) {
        text.pop_back();
        eraseLastEcho();
      }
      continue;
    }
    uint8_t ch = k.character();
    // Control codes (Ctrl-C and Esc among them), keys without a character and DEL are not
    // text.
    if (ch < 0x20 || ch == 0x7F) continue;
    if (int(text.size()) >= maxChars) {
      screen().bell();  // the buffer is full, as DOS answers it
      continue;
    }
    text.push_back(char(ch));
    screen().putGlyph(ch);
  }
}

}  // namespace

std::string readLine(int maxChars) {
  std::string text;
  typeLine(text, maxChars, false);
  return text;
}

bool editLine(std::string& text, int maxChars) {
  if (int(text.size()) > maxChars) text.resize(size_t(maxChars));
  for (char ch : text) screen().putGlyph(uint8_t(ch));
  return typeLine(text, maxChars, true);
}

uint16_t readNumber(int maxDigits) {
  std::string digits;
  for (;;) {
    term::Key k = takeKey();
    if (isEnter(k)) break;
    if (isBackspace(k)) {
      if (!digits.empty()) {
        digits.pop_back();
        eraseLastEcho();
      }
      continue;
    }
    uint8_t ch = k.character();
    if (ch < '0' || ch > '9') continue;
    std::string next = digits + char(ch);
    // Leading zeros do not count as digits ("0014" is 14), but the line stays short.
    const size_t first = next.find_first_not_of('0');
    const int significant = first == std::string::npos ? 0 : int(next.size() - first);
    if (significant > maxDigits || int(next.size()) > kMaxNumberChars ||
        std::stoul(next) > 65535) {
      screen().bell();
      continue;
    }
    digits = next;
    screen().putGlyph(ch);
  }
  return digits.empty() ? 0 : uint16_t(std::stoul(digits));
}

}  // namespace shell
