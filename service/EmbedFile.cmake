# Writes OUTPUT, a C++ source holding the bytes of INPUT as vantor::service::kPortraitFont.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n"
  "namespace vantor::service {\n"
  "extern const unsigned char kPortraitFont[];\nextern const std::size_t kPortraitFontSize;\n"
  "const unsigned char kPortraitFont[] = {\n${bytes}};\n"
  "const std::size_t kPortraitFontSize = ${size};\n}\n")
