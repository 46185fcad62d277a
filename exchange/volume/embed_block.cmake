# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=function -P embed_block.cmake: the first 512
# bytes of INPUT (an assembled block) as the array that volume::NAME() returns.
file(READ ${INPUT} hex HEX LIMIT 512)
string(LENGTH "${hex}" length)
if(NOT length EQUAL 1024)
  message(FATAL_ERROR "${INPUT} holds fewer than 512 bytes")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT} at build time.\n#include \"bootstrap.h\"\n\n"
  "const std::array<uint8_t, volume::kBlockBytes>& volume::${NAME}() {\n"
  "  static const std::array<uint8_t, volume::kBlockBytes> bytes{${bytes}};\n  return bytes;\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
