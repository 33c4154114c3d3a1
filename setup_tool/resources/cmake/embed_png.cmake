# cmake -DPNG=<file.png> -DCPP=<file.cpp> -DSYMBOL=<name> -P embed_png.cmake
# Writes the PNG's bytes as `<name>_png[]` and `<name>_png_size`.
file(READ ${PNG} hex HEX)
if(hex STREQUAL "")
  message(FATAL_ERROR "${PNG} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line keeps the generated source readable in a diff tool.
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE ${CPP}.tmp "// Generated from ${PNG}; do not edit.
#include <cstddef>

namespace hvx::setup::artwork {

extern const unsigned char ${SYMBOL}_png[] = {
${bytes}
};
extern const std::size_t ${SYMBOL}_png_size = sizeof(${SYMBOL}_png);

}  // namespace hvx::setup::artwork
")
file(RENAME ${CPP}.tmp ${CPP})
