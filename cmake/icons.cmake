# The window icon: icons/32x32.rgba (made and committed by scripts/make-icons.sh) becomes a C++ array in
# the build folder. Done at configure time; a change to the raw file re-runs the configuration.
set(CORVANTA_WINDOW_ICON_RGBA ${PROJECT_SOURCE_DIR}/icons/32x32.rgba)
set(CORVANTA_WINDOW_ICON_SOURCE ${PROJECT_BINARY_DIR}/generated/window_icon.cpp)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVANTA_WINDOW_ICON_RGBA})

file(SIZE ${CORVANTA_WINDOW_ICON_RGBA} _corvanta_icon_size)
if(NOT _corvanta_icon_size EQUAL 4096)
  message(FATAL_ERROR "${CORVANTA_WINDOW_ICON_RGBA}: ${_corvanta_icon_size} bytes, expected 4096 (32 x 32 RGBA)")
endif()

file(READ ${CORVANTA_WINDOW_ICON_RGBA} _corvanta_icon_hex HEX)
# 16 bytes a line.
set(_corvanta_icon_bytes "")
foreach(_corvanta_line RANGE 0 8160 32)
  string(SUBSTRING "${_corvanta_icon_hex}" ${_corvanta_line} 32 _corvanta_line_hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " _corvanta_line_hex "${_corvanta_line_hex}")
  string(APPEND _corvanta_icon_bytes "    ${_corvanta_line_hex}\n")
endforeach()
string(REGEX REPLACE ", \n$" "," _corvanta_icon_bytes "${_corvanta_icon_bytes}")
string(REPLACE ", \n" ",\n" _corvanta_icon_bytes "${_corvanta_icon_bytes}")
# file(CONFIGURE) writes only when the text changes, so an unchanged icon triggers no rebuild.
file(CONFIGURE OUTPUT ${CORVANTA_WINDOW_ICON_SOURCE} @ONLY CONTENT
"// Generated from icons/32x32.rgba by cmake/icons.cmake.
#include \"app/window_icon.hpp\"

namespace corvanta {

const std::array<std::uint8_t, 4096> kWindowIcon = {
@_corvanta_icon_bytes@
};

}  // namespace corvanta
")
target_sources(corvanta_app PRIVATE ${CORVANTA_WINDOW_ICON_SOURCE})
unset(_corvanta_icon_size)
unset(_corvanta_icon_hex)
unset(_corvanta_icon_bytes)
unset(_corvanta_line)
unset(_corvanta_line_hex)
