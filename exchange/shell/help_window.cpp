#include "help_window.h"

#include "dialogs.h"
#include "keyboard.h"
#include "screen_layout.h"

namespace shell {

void helpWindow(ShellState& s) {
  // At most 19 rows of 40 columns: the inside of a work window.
  static const char* const kLines[] = {
      " Tab     другая панель",
      " \x18\x19 PgUp PgDn \x1b\x1a Home End  курсор",
      " Ins     пометить / снять пометку",
      " + -     пометить / снять по шаблону",
      " Enter   войти в подкаталог (MS-DOS)",
      " R       прочитать панель заново",
      " F1      эта подсказка",
      " F3      просмотр (F4 hex, F8 кодировка)",
      " F4      другая дискета или драйв",
      " F5      копировать файлы на другую",
      "         сторону (помеченные или один)",
      " F6      переименовать файл",
      " F7      RT11: занести файл в каталог",
      "         MS-DOS: создать подкаталог",
      " F8      удалить файлы",
      " F9      форматировать дискету",
      " F10     инициализировать дискету",
      " Q       выход из программы (Alt-Q)",
  };
  SavedTextState saved(s);
  openWorkWindow(s, cp866(" клавиши программы KOVA "), " press any key ");
  int row = 1;
  for (const char* line : kLines) {
    // The arrows are the PC glyphs 18h, 19h, 1Bh and 1Ah; the rest is UTF-8 text.
    std::string text;
    for (const char* p = line; *p;) {
      if (uint8_t(*p) < 0x20) {
        text.push_back(*p++);
        continue;
      }
      const char* q = p;
      while (*q && uint8_t(*q) >= 0x20) ++q;
      text += cp866(std::string_view(p, size_t(q - p)));
      p = q;
    }
    writeLine(s, row++, text);
  }
  waitForAnswer(s, nullptr);
  closeWorkWindow(s);
}

}  // namespace shell
