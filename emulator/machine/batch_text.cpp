#include "batch_text.h"

#include "console_terminal.h"
#include "cp866.h"

namespace zq {

void BatchText::put(uint8_t ch, std::string& out) {
  ch &= 0177;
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
  term::appendUtf8(out, term::cp866ToUnicode(pc));
}

}  // namespace zq
