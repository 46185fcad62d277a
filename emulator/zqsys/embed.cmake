# cmake -DINPUT=file -DOUTPUT=file.cpp -P embed.cmake: the bytes of INPUT as the vector that
# zqsys::builtHandler() returns.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ZQ.SYS at build time.\n#include \"bootable.h\"\n\n"
  "const std::vector<uint8_t>& zqsys::builtHandler() {\n"
  "  static const std::vector<uint8_t> bytes{${bytes}};\n  return bytes;\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
