// F3: the full-screen viewer of the file under the cursor.
//
//   row 1        the file's name, its size and how far the bottom row reaches
//   rows 2..R-1  the text in the chosen encoding, or 16 bytes a row in hex
//   row R        the keys: F4 text / hex, F8 the encoding (shown), F3 F10 Esc leave
//
// Up, Down, PgUp, PgDn, Home and End move. The file is read a few pages at a time as the
// rows need it, so a file of any size opens at once. Leaving puts back every cell of the
// screen as it was.
#pragma once

#include <string>

#include "view_text.h"

namespace shell {

class ShellState;

// F3 on the active panel: the RT-11 file (KOI-7 first, offsets in octal) or the host file
// (UTF-8 first, or CP866 when its first page is not UTF-8) under the cursor. Nothing for
// an empty panel, an empty area of the diskette or a directory.
void viewFile(ShellState& s);

// The viewer over `source`; `title` is code page 866; `rt11File` chooses the octal offsets.
void runViewer(ShellState& s, ByteSource& source, const std::string& title, bool rt11File,
               Encoding first);

// Whether `bytes` read as UTF-8 (a character cut at the end counts as whole).
bool looksLikeUtf8(std::string_view bytes);

}  // namespace shell
