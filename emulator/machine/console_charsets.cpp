#include "console_charsets.h"

#include <cstddef>

namespace zq {

// KOI-7 N2 in the order of the upper half of KOI-8 from 0300, as code page 866 bytes.
// cp866: А-П 80h-8Fh, Р-Я 90h-9Fh, а-п A0h-AFh, р-я E0h-EFh.
const std::array<uint8_t, 077> cyrillicTable = {
    // 0100-0117: ю а б ц д е ф г х и й к л м н о
    0xEE, 0xA0, 0xA1, 0xE6, 0xA4, 0xA5, 0xE4, 0xA3, 0xE5, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
    // 0120-0137: п я р с т у ж в ь ы з ш э щ ч ъ
    0xAF, 0xEF, 0xE0, 0xE1, 0xE2, 0xE3, 0xA6, 0xA2, 0xEC, 0xEB, 0xA7, 0xE8, 0xED, 0xE9, 0xE7, 0xEA,
    // 0140-0157: Ю А Б Ц Д Е Ф Г Х И Й К Л М Н О
    0x9E, 0x80, 0x81, 0x96, 0x84, 0x85, 0x94, 0x83, 0x95, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
    // 0160-0176: П Я Р С Т У Ж В Ь Ы З Ш Э Щ Ч
    0x8F, 0x9F, 0x90, 0x91, 0x92, 0x93, 0x86, 0x82, 0x9C, 0x9B, 0x87, 0x98, 0x9D, 0x99, 0x97,
};

// The VT52's graphics characters and the code page 866 glyph nearest to each: fractions and
// subscripts become their digits, the eight scan-line bars the upper half block, the line
// across the middle or the underline, by height.
const std::array<uint8_t, 040> graphicsTable = {
    // 0137 blank, 0140 (reserved) blank, 0141 solid rectangle, 0142-0145 1/ 3/ 5/ 7/
    0x20, 0x20, 0xDB, '1', '3', '5', '7',
    // 0146 degree, 0147 plus or minus, 0150 right arrow, 0151 ellipsis, 0152 divide,
    // 0153 down arrow
    0xF8, '+', 0x1A, 0xFA, ':', 0x19,
    // 0154-0163 bars on scan lines 0-7, top to bottom
    0xDF, 0xDF, 0xC4, 0xC4, 0xC4, 0xC4, '_', '_',
    // 0164-0175 subscripts 0-9
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    // 0176 paragraph
    0x14,
};

namespace {

// The VT100's line-drawing set for 0137-0176, in code page 866: the corners, tees, lines and
// crossing are the PC's single-line box characters; the control-code pictures (HT, FF, CR,
// LF, NL, VT) their first letters; the scan lines above the middle the middle line, those
// below it the underline; plus or minus, less and greater or equal, not equal and the pound
// sign, which code page 866 lacks, their nearest ASCII; pi the Cyrillic п it resembles.
constexpr std::array<uint8_t, 040> kLineDrawing = {
    // 0137 blank, 0140 diamond, 0141 checkerboard, 0142-0145 HT FF CR LF
    ' ', 0x04, 0xB1, 'H', 'F', 'C', 'L',
    // 0146 degree, 0147 plus or minus, 0150 NL, 0151 VT
    0xF8, '+', 'N', 'V',
    // 0152-0156 lower right, upper right, upper left, lower left corners, crossing
    0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
    // 0157-0163 scan lines 1, 3, 5, 7, 9
    0xC4, 0xC4, 0xC4, '_', '_',
    // 0164-0170 left tee, right tee, bottom tee, top tee, vertical line
    0xC3, 0xB4, 0xC1, 0xC2, 0xB3,
    // 0171-0176 less or equal, greater or equal, pi, not equal, pound, centred dot
    '<', '>', 0xAF, '#', 'L', 0xFA,
};

}  // namespace

uint8_t lineDrawingGlyph(uint8_t ch) {
  return ch >= 0137 && ch <= 0176 ? kLineDrawing[size_t(ch - 0137)] : ch;
}

}  // namespace zq
