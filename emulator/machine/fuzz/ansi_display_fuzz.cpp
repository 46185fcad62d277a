// What a guest writes to its console is whatever it likes: the ANSI screen must take any
// characters without crashing, keep the cursor in its window, never touch the rows outside
// it, answer only in short pieces, and end any sequence at CAN. The headless text of the
// same characters must not crash either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ansi_display.h"
#include "batch_text.h"
#include "screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  term::Screen screen(25);
  screen.window(1, 2, 80, 25);
  zq::AnsiDisplay display;
  zq::BatchText text;
  std::string out;
  // The headless text enters ANSI mode first (ESC <), as the screen is in it.
  text.put(033, out);
  text.put('<', out);
  for (size_t i = 0; i < size; ++i) {
    display.put(data[i], screen);
    text.put(data[i], out);
    if (screen.whereX() < 1 || screen.whereX() > 80 || screen.whereY() < 1 || screen.whereY() > 24)
      abort();
    if (display.takeAnswers().size() > 32) abort();
    out.clear();
  }
  for (int col = 1; col <= 80; ++col)
    if (screen.cell(col, 1) != term::Cell{}) abort();
  display.put(030, screen);
  if (display.inSequence()) abort();
  return 0;
}
