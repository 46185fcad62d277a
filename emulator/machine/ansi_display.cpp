#include "ansi_display.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console_charsets.h"

namespace zq {

namespace {

constexpr uint8_t kUnderlineEffect = term::kUnderline;
constexpr uint8_t kBlinkEffect = term::kBlink;

std::string report(const char* format, int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

void AnsiDisplay::reset() {
  parser_.reset();
  answers_.clear();
  rendition_ = Rendition{};
  sets_ = {CharacterSet::kAscii, CharacterSet::kCyrillic};
  shiftedOut_ = false;
  originMode_ = false;
  autoWrap_ = true;
  wrapPending_ = false;
  cursorKeysApplication_ = false;
  newLineMode_ = false;
  top_ = 1;
  bottom_ = 0;
  tabStops_.fill(false);
  for (size_t column = 9; column < tabStops_.size(); column += 8) tabStops_[column] = true;
  saved_ = Saved{};
}

std::string AnsiDisplay::takeAnswers() {
  std::string answers;
  answers.swap(answers_);
  return answers;
}

int AnsiDisplay::rows(const term::Screen& s) const { return s.windowHeight(); }

AnsiDisplay::Effect AnsiDisplay::put(uint8_t ch, term::Screen& s) {
  const AnsiEvent event = parser_.put(ch);
  switch (event.kind) {
    case AnsiEvent::Kind::kNone: return Effect::kNone;
    case AnsiEvent::Kind::kText: show(event.final, s); return Effect::kNone;
    case AnsiEvent::Kind::kControl: return control(event.final, s);
    case AnsiEvent::Kind::kEscape: return escape(event, s);
    case AnsiEvent::Kind::kControlSequence: return controlSequence(event, s);
  }
  return Effect::kNone;
}

// The cursor to a place in the window, clamped to it; a wrap still due is off.
void AnsiDisplay::moveTo(term::Screen& s, int column, int row) {
  s.gotoXY(std::clamp(column, 1, s.windowWidth()), std::clamp(row, 1, rows(s)));
  wrapPending_ = false;
}

term::Cell AnsiDisplay::blank(const term::Screen& s) const { return term::Cell{' ', s.attribute(), 0}; }

// A glyph in the current rendition: bold brightens the foreground, reverse swaps it with the
// background (the bright bit staying on the new foreground).
term::Cell AnsiDisplay::cellOf(uint8_t pc, const term::Screen& s) const {
  const uint8_t normal = s.attribute();
  int foreground = normal & 0x0F, background = (normal >> 4) & 0x07;
  if (rendition_.reverse) std::swap(foreground, background);
  foreground &= 0x07;
  if (rendition_.bold) foreground |= 0x08;
  uint8_t effects = 0;
  if (rendition_.underline) effects |= kUnderlineEffect;
  if (rendition_.blink) effects |= kBlinkEffect;
  return term::Cell{pc, uint8_t(background << 4 | foreground), effects};
}

void AnsiDisplay::erase(term::Screen& s, int row, int fromColumn, int toColumn) {
  const term::Rect& w = s.currentWindow();
  const term::Cell cell = blank(s);
  for (int column = fromColumn; column <= toColumn; ++column)
    s.setCell(w.left + column - 1, w.top + row - 1, cell);
}

void AnsiDisplay::clearWhole(term::Screen& s) {
  for (int row = 1; row <= rows(s); ++row) erase(s, row, 1, s.windowWidth());
}

// Rows `top` to `bottom` move up (or down) by one; the row that enters is blank.
void AnsiDisplay::scroll(term::Screen& s, int top, int bottom, bool up) {
  const term::Rect& w = s.currentWindow();
  if (top < bottom) {
    std::vector<term::Cell> cells;
    const int from = up ? top + 1 : top, to = up ? top : top + 1;
    const int count = bottom - top;
    s.copyOut(term::Rect{w.left, w.top + from - 1, w.right, w.top + from + count - 2}, cells);
    s.copyIn(term::Rect{w.left, w.top + to - 1, w.right, w.top + to + count - 2}, cells);
  }
  erase(s, up ? bottom : top, 1, s.windowWidth());
}

void AnsiDisplay::index(term::Screen& s) {
  const int x = s.whereX(), y = s.whereY();
  const int bottom = bottom_ == 0 ? rows(s) : std::min(bottom_, rows(s));
  if (y == bottom)
    scroll(s, top_, bottom, true);
  else if (y < rows(s))
    s.gotoXY(x, y + 1);
  wrapPending_ = false;
}

void AnsiDisplay::reverseIndex(term::Screen& s) {
  const int x = s.whereX(), y = s.whereY();
  const int bottom = bottom_ == 0 ? rows(s) : std::min(bottom_, rows(s));
  if (y == top_)
    scroll(s, top_, bottom, false);
  else if (y > 1)
    s.gotoXY(x, y - 1);
  wrapPending_ = false;
}

void AnsiDisplay::tab(term::Screen& s) {
  int column = s.whereX() + 1;
  while (column < s.windowWidth() && !tabStops_[size_t(column)]) ++column;
  moveTo(s, column, s.whereY());
}

void AnsiDisplay::show(uint8_t ch, term::Screen& s) {
  uint8_t pc = ch;
  switch (sets_[shiftedOut_ ? 1 : 0]) {
    case CharacterSet::kAscii:
    case CharacterSet::kUnitedKingdom:  // its pound sign is not in code page 866: "#" stays
      break;
    case CharacterSet::kLineDrawing: pc = lineDrawingGlyph(ch); break;
    case CharacterSet::kCyrillic:
      if (ch >= 0100) pc = cyrillicTable[size_t(ch - 0100)];
      break;
  }
  if (wrapPending_ && autoWrap_) {
    moveTo(s, 1, s.whereY());
    index(s);
  }
  const term::Rect& w = s.currentWindow();
  const int x = s.whereX(), y = s.whereY();
  s.setCell(w.left + x - 1, w.top + y - 1, cellOf(pc, s));
  if (x < s.windowWidth()) {
    moveTo(s, x + 1, y);
  } else {
    wrapPending_ = autoWrap_;
  }
}

AnsiDisplay::Effect AnsiDisplay::control(uint8_t ch, term::Screen& s) {
  switch (ch) {
    case 007: s.bell(); break;
    case 010: moveTo(s, s.whereX() - 1, s.whereY()); break;
    case 011: tab(s); break;
    case 012: case 013: case 014:
      index(s);
      if (newLineMode_) moveTo(s, 1, s.whereY());
      break;
    case 015: moveTo(s, 1, s.whereY()); break;
    case 016: shiftedOut_ = true; break;
    case 017: shiftedOut_ = false; break;
    default: break;  // ENQ (the answer-back message is empty), CAN, SUB, ...
  }
  return Effect::kNone;
}

AnsiDisplay::Effect AnsiDisplay::escape(const AnsiEvent& event, term::Screen& s) {
  const std::string& in = event.intermediates;
  if (in == "(" || in == ")") {
    CharacterSet& set = sets_[in == "(" ? 0 : 1];
    switch (event.final) {
      case 'A': set = CharacterSet::kUnitedKingdom; break;
      case 'B': case '1': set = CharacterSet::kAscii; break;
      case '0': case '2': set = CharacterSet::kLineDrawing; break;
      default: break;
    }
    return Effect::kNone;
  }
  if (in == "#") {
    if (event.final == '8') {  // the alignment pattern
      const term::Rect& w = s.currentWindow();
      for (int row = 1; row <= rows(s); ++row)
        for (int column = 1; column <= s.windowWidth(); ++column)
          s.setCell(w.left + column - 1, w.top + row - 1, term::Cell{'E', s.attribute(), 0});
      moveTo(s, 1, 1);
    }
    return Effect::kNone;  // 3, 4, 6 (double size) and 5 (single width): lines stay single
  }
  if (!in.empty()) return Effect::kNone;
  switch (event.final) {
    case '7':
      saved_ = Saved{s.whereX(), s.whereY(), rendition_, sets_, shiftedOut_, originMode_};
      break;
    case '8':
      moveTo(s, saved_.column, saved_.row);
      rendition_ = saved_.rendition;
      sets_ = saved_.sets;
      shiftedOut_ = saved_.shiftedOut;
      originMode_ = saved_.originMode;
      break;
    case 'D': index(s); break;
    case 'E':
      moveTo(s, 1, s.whereY());
      index(s);
      break;
    case 'M': reverseIndex(s); break;
    case 'H': tabStops_[size_t(s.whereX())] = true; break;
    case 'Z': answers_ += "\033[?1;2c"; break;
    case 'c':
      clearWhole(s);
      moveTo(s, 1, 1);
      reset();
      return Effect::kReset;
    case '=': return Effect::kKeypadApplication;
    case '>': return Effect::kKeypadNumeric;
    default: break;  // ESC < (already in ANSI mode) and the unknown
  }
  return Effect::kNone;
}

void AnsiDisplay::selectRendition(const AnsiEvent& event) {
  if (event.count == 0) rendition_ = Rendition{};
  for (int i = 0; i < event.count; ++i) {
    switch (event.parameters[size_t(i)]) {
      case 0: rendition_ = Rendition{}; break;
      case 1: rendition_.bold = true; break;
      case 4: rendition_.underline = true; break;
      case 5: rendition_.blink = true; break;
      case 7: rendition_.reverse = true; break;
      case 22: rendition_.bold = false; break;
      case 24: rendition_.underline = false; break;
      case 25: rendition_.blink = false; break;
      case 27: rendition_.reverse = false; break;
      default: break;  // colours and the rest: a VT100 has none
    }
  }
}

void AnsiDisplay::setModes(const AnsiEvent& event, bool on, term::Screen& s, Effect& effect) {
  for (int i = 0; i < event.count; ++i) {
    const int mode = event.parameters[size_t(i)];
    if (event.marker == 0) {
      if (mode == 20) newLineMode_ = on;
      continue;  // keyboard lock, insertion, local echo: not a VT100's to change
    }
    switch (mode) {
      case 1: cursorKeysApplication_ = on; break;
      case 2:
        if (!on) effect = Effect::kVt52Mode;
        break;
      case 3:  // 132 or 80 columns: the screen is cleared as on a VT100, 80 columns stay
        clearWhole(s);
        top_ = 1;
        bottom_ = 0;
        moveTo(s, 1, 1);
        break;
      case 6:
        originMode_ = on;
        moveTo(s, 1, originMode_ ? top_ : 1);
        break;
      case 7:
        autoWrap_ = on;
        if (!on) wrapPending_ = false;
        break;
      default: break;  // smooth scroll, reverse screen, auto repeat, interlace: accepted
    }
  }
}

AnsiDisplay::Effect AnsiDisplay::controlSequence(const AnsiEvent& event, term::Screen& s) {
  if (event.malformed || !event.intermediates.empty()) return Effect::kNone;
  Effect effect = Effect::kNone;
  if (event.marker != 0) {
    if (event.marker == '?' && (event.final == 'h' || event.final == 'l'))
      setModes(event, event.final == 'h', s, effect);
    return effect;
  }
  const int x = s.whereX(), y = s.whereY();
  const int height = rows(s);
  const int bottom = bottom_ == 0 ? height : std::min(bottom_, height);
  const int n = event.parameter(0, 1);
  switch (event.final) {
    case 'A': moveTo(s, x, std::max(y - n, y >= top_ ? top_ : 1)); break;
    case 'B': moveTo(s, x, std::min(y + n, y <= bottom ? bottom : height)); break;
    case 'C': moveTo(s, x + n, y); break;
    case 'D': moveTo(s, x - n, y); break;
    case 'H':
    case 'f': {
      const int row = event.parameter(0, 1), column = event.parameter(1, 1);
      if (originMode_)
        moveTo(s, column, std::min(top_ + row - 1, bottom));
      else
        moveTo(s, column, row);
      break;
    }
    case 'J': {
      const int part = event.parameter(0, 0);
      if (part == 0) {
        erase(s, y, x, s.windowWidth());
        for (int row = y + 1; row <= height; ++row) erase(s, row, 1, s.windowWidth());
      } else if (part == 1) {
        for (int row = 1; row < y; ++row) erase(s, row, 1, s.windowWidth());
        erase(s, y, 1, x);
      } else if (part == 2) {
        clearWhole(s);
      }
      wrapPending_ = false;
      break;
    }
    case 'K': {
      const int part = event.parameter(0, 0);
      if (part == 0) erase(s, y, x, s.windowWidth());
      if (part == 1) erase(s, y, 1, x);
      if (part == 2) erase(s, y, 1, s.windowWidth());
      wrapPending_ = false;
      break;
    }
    case 'r': {
      const int top = event.parameter(0, 1), last = std::min(event.parameter(1, height), height);
      if (top < last) {
        top_ = top;
        bottom_ = last;
        moveTo(s, 1, originMode_ ? top_ : 1);
      }
      break;
    }
    case 'm': selectRendition(event); break;
    case 'h':
    case 'l': setModes(event, event.final == 'h', s, effect); break;
    case 'c':
      if (event.parameter(0, 0) == 0) answers_ += "\033[?1;2c";
      break;
    case 'n':
      if (event.parameter(0, 0) == 5) answers_ += "\033[0n";
      if (event.parameter(0, 0) == 6)
        answers_ += report("\033[%d;%dR", originMode_ ? y - top_ + 1 : y, x);
      break;
    case 'x': {
      const int request = event.parameter(0, 0);
      if (request == 0 || request == 1)
        answers_ += report("\033[%d;1;1;120;120;1;%dx", request + 2, 0);
      break;
    }
    case 'g':
      if (event.parameter(0, 0) == 0) tabStops_[size_t(x)] = false;
      if (event.parameter(0, 0) == 3) tabStops_.fill(false);
      break;
    default: break;  // the keyboard LEDs, the self-tests and the unknown
  }
  return effect;
}

}  // namespace zq
