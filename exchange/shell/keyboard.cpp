#include "keyboard.h"

#include <algorithm>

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
void eraseLastEcho(ShellState& s) {
  term::Screen& scr = screen(s);
  int x = scr.whereX(), y = scr.whereY();
  if (x > 1) {
    --x;
  } else if (y > 1) {
    --y;
    x = scr.windowWidth();
  } else {
    return;
  }
  scr.gotoXY(x, y);
  scr.putGlyph(' ');
  scr.gotoXY(x, y);
}

}  // namespace

void dropWaitingKeys(ShellState& s) {
  while (console(s).keyWaiting()) console(s).readKey();
}

term::Key takeKey(ShellState& s) {
  term::Key k = console(s).readKey();
  k.shifts = console(s).shiftState();
  return k;
}

namespace {

// Takes keys into `text` until Enter (true) or, when `escLeaves`, Esc (false).
bool typeLine(ShellState& s, std::string& text, int maxChars, bool escLeaves) {
  for (;;) {
    term::Key k = takeKey(s);
    if (escLeaves && k.scan() == term::scan::kEsc) return false;
    if (isEnter(k)) return true;
    if (isBackspace(k)) {
      if (!text.empty()) {
        text.pop_back();
        eraseLastEcho(s);
      }
      continue;
    }
    uint8_t ch = k.character();
    // Control codes (Ctrl-C and Esc among them), keys without a character and DEL are not
    // text.
    if (ch < 0x20 || ch == 0x7F) continue;
    if (int(text.size()) >= maxChars) {
      screen(s).bell();  // the buffer is full, as DOS answers it
      continue;
    }
    text.push_back(char(ch));
    screen(s).putGlyph(ch);
  }
}

}  // namespace

std::string readLine(ShellState& s, int maxChars) {
  std::string text;
  typeLine(s, text, maxChars, false);
  return text;
}

bool editLine(ShellState& s, std::string& text, int maxChars, EditStart start) {
  if (int(text.size()) > maxChars) text.resize(size_t(maxChars));
  term::Screen& scr = screen(s);
  const int left = scr.whereX(), row = scr.whereY();
  size_t at = text.size();  // the cursor: the place the next character goes
  size_t shown = 0;         // characters on the screen, blanked when the text shrinks
  bool proposal = start == EditStart::kProposal && !text.empty();
  auto draw = [&] {
    scr.gotoXY(left, row);
    for (char ch : text) scr.putGlyph(uint8_t(ch));
    for (size_t k = text.size(); k < shown; ++k) scr.putGlyph(' ');
    shown = text.size();
    scr.gotoXY(left + int(at), row);
  };
  draw();
  for (;;) {
    const term::Key k = takeKey(s);
    if (k.scan() == term::scan::kEsc) return false;
    if (isEnter(k)) return true;
    const uint8_t ch = k.character();
    // A cursor key carries no character (0, or E0h from the grey keys); the keypad's
    // digits with Num Lock do, and are text.
    if (ch == 0 || ch == 0xE0) {
      const size_t was = at;
      switch (k.scan()) {
        case term::scan::kLeft: at = at > 0 ? at - 1 : 0; break;
        case term::scan::kRight: at = std::min(at + 1, text.size()); break;
        case term::scan::kHome: at = 0; break;
        case term::scan::kEnd: at = text.size(); break;
        case term::scan::kDelete:
          if (at < text.size()) text.erase(at, 1);
          break;
        default: continue;  // keys without a character are not text
      }
      proposal = false;
      if (at != was || k.scan() == term::scan::kDelete) draw();
      continue;
    }
    if (isBackspace(k)) {
      proposal = false;
      if (at > 0) text.erase(--at, 1);
      draw();
      continue;
    }
    // Control codes (Ctrl-C among them) and DEL are not text.
    if (ch < 0x20 || ch == 0x7F) continue;
    if (proposal) {  // the first character typed replaces the proposed text
      proposal = false;
      text.clear();
      at = 0;
    }
    if (int(text.size()) >= maxChars) {
      scr.bell();
      draw();
      continue;
    }
    text.insert(at++, 1, char(ch));
    draw();
  }
}

uint16_t readNumber(ShellState& s, int maxDigits) {
  std::string digits;
  for (;;) {
    term::Key k = takeKey(s);
    if (isEnter(k)) break;
    if (isBackspace(k)) {
      if (!digits.empty()) {
        digits.pop_back();
        eraseLastEcho(s);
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
      screen(s).bell();
      continue;
    }
    digits = next;
    screen(s).putGlyph(ch);
  }
  return digits.empty() ? 0 : uint16_t(std::stoul(digits));
}

}  // namespace shell
