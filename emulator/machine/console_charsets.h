// The character sets the console shows, as code page 866 glyphs: the KOI-7 Cyrillic letters
// of the shift (SO), the VT52's graphics characters (ESC F) and the VT100's line-drawing set
// (ESC ( 0, ESC ) 0).
#pragma once

#include <array>
#include <cstdint>

namespace zq {

// Code page 866 letters for the KOI-7 N2 codes 0100-0176 (0100 ю ... 0137 ъ, 0140 Ю ... 0176 Ч).
extern const std::array<uint8_t, 077> cyrillicTable;

// Code page 866 glyphs for the VT52 graphics characters 0137-0176.
extern const std::array<uint8_t, 040> graphicsTable;

// The code page 866 glyph for a VT100 line-drawing character 0137-0176 (the nearest one
// where code page 866 has none: "+" for plus or minus, "<" for less or equal, ...); other
// codes stay as they are.
uint8_t lineDrawingGlyph(uint8_t ch);

}  // namespace zq
