// Text placed in HTML or XML markup as text: "&", "<" and ">" become character references, and quotes too
// where the text may land inside an attribute value.
#pragma once

#include <string>
#include <string_view>

namespace corvanta::markup {

enum class Quotes : bool { Kept, Escaped };

std::string escape(std::string_view text, Quotes quotes);

}  // namespace corvanta::markup
