// termdemo: draws a known screen through the terminal layer and shows the PC key code of
// every key typed, until Esc or F10.
//
//   termdemo [--break] [--rows N] [--scratch FILE]
//     --break         Ctrl-C raises SIGINT (the emulator's break key) instead of arriving
//                     as a key
//     --rows N        draw on N rows (0: the terminal's height, at least 24); 25 by default
//     --scratch FILE  create FILE and remove it when a signal ends the program, as a
//                     program removes a file it leaves half-written
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cp866.h"
#include "terminal_console.h"

namespace {

volatile sig_atomic_t gBreaks = 0;
void onBreak(int) { gBreaks = gBreaks + 1; }

char gScratch[4096];
void removeScratch() { unlink(gScratch); }

constexpr uint8_t kFrame = 0x1F, kTitle = 0x1E, kText = 0x1F, kKeyLine = 0x3E;

void write(term::Screen& s, int col, int row, const std::string& utf8, uint8_t attr) {
  s.window(1, 1, 80, s.rows());
  s.setAttribute(attr);
  s.gotoXY(col, row);
  s.putText(term::utf8ToCp866(utf8));
}

// A double-line frame round the whole screen with a divider above the key history.
void drawFrame(term::Screen& s, int historyTop) {
  const int rows = s.rows();
  s.window(1, 1, 80, rows);
  s.setAttribute(kFrame);
  s.clearWindow();
  for (int col = 2; col < 80; ++col) {
    s.setCell(col, 1, {0xCD, kFrame});
    s.setCell(col, rows, {0xCD, kFrame});
    s.setCell(col, historyTop - 1, {0xC4, kFrame});
  }
  for (int row = 2; row < rows; ++row) {
    s.setCell(1, row, {0xBA, kFrame});
    s.setCell(80, row, {0xBA, kFrame});
  }
  s.setCell(1, 1, {0xC9, kFrame});
  s.setCell(80, 1, {0xBB, kFrame});
  s.setCell(1, rows, {0xC8, kFrame});
  s.setCell(80, rows, {0xBC, kFrame});
  s.setCell(1, historyTop - 1, {0xC7, kFrame});
  s.setCell(80, historyTop - 1, {0xB6, kFrame});
}

void drawSamples(term::Screen& s) {
  write(s, 28, 1, " Проверка терминала ", kTitle);
  write(s, 3, 3, "Кириллица: АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", kText);
  write(s, 14, 4, "абвгдеёжзийклмнопрстуфхцчшщъыьэюя №", kText);
  write(s, 3, 5, "Знаки 01h-1Fh: ", kText);
  for (int ch = 1; ch < 32; ++ch) s.putGlyph(uint8_t(ch));
  s.putGlyph(0x7F);
  write(s, 3, 6, "Рамки: ┌─┬─┐ ╔═╦═╗ ╒═╤═╕ ░▒▓█▄▀▌▐", kText);
  write(s, 3, 8, "Цвета:", kText);
  for (int c = 0; c < 16; ++c) {
    s.setAttribute(uint8_t(c));
    s.gotoXY(10 + c * 4, 8);
    char number[8];
    snprintf(number, sizeof number, " %-2d", c);
    s.putText(number);
  }
  for (int c = 0; c < 8; ++c) {
    char label[16];
    snprintf(label, sizeof label, " фон %d ", c);
    write(s, 10 + c * 8, 9, label, uint8_t(c << 4 | (c == 7 ? 0 : 15)));
  }
}

std::string hex(unsigned value, int digits) {
  char buf[16];
  snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

std::string describe(term::Key k) {
  std::string text = "код " + hex(k.code, 4) + "  скан " + hex(k.scan(), 2) + "  символ " +
                     hex(k.character(), 2) + "  сдвиги " + hex(k.shifts, 2) + ":";
  text += (k.shifts & term::kRightShift) ? " ПрШифт" : " ------";
  text += (k.shifts & term::kLeftShift) ? " ЛвШифт" : " ------";
  text += (k.shifts & term::kCtrl) ? " Ctrl" : " ----";
  text += (k.shifts & term::kAlt) ? " Alt" : " ---";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  term::TerminalOptions options;
  options.program = "termdemo";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--break") == 0) {
      options.input = term::InputMode::kBreakSignal;
    } else if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
      options.rows = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--scratch") == 0 && i + 1 < argc &&
               strlen(argv[i + 1]) < sizeof gScratch) {
      strcpy(gScratch, argv[++i]);
      if (FILE* f = fopen(gScratch, "w")) fclose(f);
      term::atFatalSignal(removeScratch);
    } else {
      fprintf(stderr, "usage: termdemo [--break] [--rows N] [--scratch FILE]\n");
      return 2;
    }
  }
  if (options.input == term::InputMode::kBreakSignal) signal(SIGINT, onBreak);
  auto console = term::TerminalConsole::openOrExit(options);
  term::Screen& s = console->screen();
  const int rows = s.rows();
  const int historyTop = 13;
  drawFrame(s, historyTop);
  drawSamples(s);
  write(s, 3, 10, "Нажмите клавишу; последняя:", kText);
  const std::string status = " Esc, F10 - выход, F9 - exit(3)   pid " + std::to_string(getpid()) +
                             "   цвета: " +
                             (console->colourDepth() == term::ColourDepth::k16  ? "16"
                              : console->colourDepth() == term::ColourDepth::k8 ? "8"
                                                                                 : "нет") +
                             (options.input == term::InputMode::kBreakSignal ? "   Ctrl-C: SIGINT "
                                                                              : "   Ctrl-C: клавиша ");
  write(s, 4, rows, status, kTitle);

  // The key history scrolls in a window of its own, inside the frame.
  const term::Rect history{3, historyTop, 78, rows - 1};
  int shownBreaks = 0;
  int keys = 0;
  int historyX = 1, historyY = 1;
  for (;;) {
    if (gBreaks != shownBreaks) {
      shownBreaks = gBreaks;
      write(s, 60, 10, "SIGINT: " + std::to_string(shownBreaks), kKeyLine);
    }
    s.window(1, 1, 80, rows);
    s.gotoXY(3, 11);
    if (!console->waitForKey(200)) continue;
    const term::Key k = console->readKey();
    write(s, 3, 11, describe(k), kKeyLine);
    s.window(history);  // selecting it puts the cursor at its top left: put it back
    s.gotoXY(historyX, historyY);
    s.setAttribute(kText);
    if (keys++ > 0) s.putText("\r\n");
    s.putText(term::utf8ToCp866(std::to_string(keys) + ": " + describe(k)));
    historyX = s.whereX();
    historyY = s.whereY();
    if (k.scan() == term::scan::kEsc || k.scan() == term::scan::kF10) break;
    if (k.scan() == term::scan::kF9) exit(3);
  }
  console->close();
  printf("termdemo: %d keys, the terminal is back\n", keys);
  return 0;
}
