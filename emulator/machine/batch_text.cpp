#include "batch_text.h"

#include "console_charsets.h"
#include "cp866.h"

namespace zq {

void BatchText::appendGlyph(uint8_t pc, std::string& out) {
  term::appendUtf8(out, term::cp866ToUnicode(pc));
}

void BatchText::resetTerminal() {
  if (ansi_) cyrillic_ = shiftedOut_;
  ansi_ = false;
  parser_.reset();
  sets_ = {AnsiDisplay::CharacterSet::kAscii, AnsiDisplay::CharacterSet::kCyrillic};
}

void BatchText::putAnsi(uint8_t ch, std::string& out) {
  using Set = AnsiDisplay::CharacterSet;
  const AnsiEvent event = parser_.put(ch);
  switch (event.kind) {
    case AnsiEvent::Kind::kNone: return;
    case AnsiEvent::Kind::kText: {
      uint8_t pc = event.final;
      const Set set = sets_[shiftedOut_ ? 1 : 0];
      if (set == Set::kLineDrawing) pc = lineDrawingGlyph(pc);
      if (set == Set::kCyrillic && pc >= 0100) pc = cyrillicTable[pc - 0100];
      appendGlyph(pc, out);
      return;
    }
    case AnsiEvent::Kind::kControl:
      switch (event.final) {
        case 016: shiftedOut_ = true; return;
        case 017: shiftedOut_ = false; return;
        case 012: out += '\n'; return;
        case 011: case 014: out += char(event.final); return;
        default: return;
      }
    case AnsiEvent::Kind::kEscape:
      if (event.intermediates == "(" || event.intermediates == ")") {
        Set& set = sets_[event.intermediates == "(" ? 0 : 1];
        if (event.final == 'B' || event.final == '1' || event.final == 'A') set = Set::kAscii;
        if (event.final == '0' || event.final == '2') set = Set::kLineDrawing;
      } else if (event.intermediates.empty() && event.final == 'c') {
        shiftedOut_ = false;
        resetTerminal();
      }
      return;
    case AnsiEvent::Kind::kControlSequence:
      if (event.marker == '?' && event.final == 'l' && !event.malformed) {
        for (int i = 0; i < event.count; ++i)
          if (event.parameters[size_t(i)] == 2) {
            cyrillic_ = shiftedOut_;
            ansi_ = false;
          }
      }
      return;
  }
}

void BatchText::put(uint8_t ch, std::string& out) {
  ch &= 0177;
  if (ansi_) {
    putAnsi(ch, out);
    return;
  }
  if (ch == 0 || ch == 0177) return;  // fill
  if (escapeArguments_ > 0) {
    --escapeArguments_;
    if (escapeArguments_ == 0) escapeArguments_ = -1;
    return;
  }
  if (escapeArguments_ == 0) {
    escapeArguments_ = -1;
    if (ch == 'Y') escapeArguments_ = 2;
    if (ch == 'F') graphics_ = true;
    if (ch == 'G') graphics_ = false;
    if (ch == '<') {
      ansi_ = true;
      shiftedOut_ = cyrillic_;
    }
    return;
  }
  switch (ch) {
    case 033: escapeArguments_ = 0; return;
    case 016: cyrillic_ = true; return;
    case 017: cyrillic_ = false; return;
    case 012: out += '\n'; return;
    case 011: case 014: out += char(ch); return;
    default: break;
  }
  if (ch < 040) return;
  uint8_t pc = ch;
  if (graphics_ && ch >= 0137) {
    pc = graphicsTable[ch - 0137];
  } else if (cyrillic_ && ch >= 0100) {
    pc = cyrillicTable[ch - 0100];
  }
  appendGlyph(pc, out);
}

}  // namespace zq
