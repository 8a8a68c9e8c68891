// Text from outside the program (a page, a request) inside a line written to a standard stream: nothing in
// it may end the line, begin another one or drive the terminal that shows it.
#pragma once

#include <string>
#include <string_view>

namespace corvanta::log_text {

// The controls (C0, DEL, C1) and U+2028, U+2029 as "\u" and four lower-case hex digits; a byte outside
// well-formed UTF-8 as "\x" and two (a lone 0x9B is CSI to an eight-bit terminal). Everything else is kept
// as it is, backslashes included, so that a line reads as it would without the escapes.
std::string escape(std::string_view text);

}  // namespace corvanta::log_text
