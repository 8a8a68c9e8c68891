// Reads arbitrary bytes as a window description. Nothing may crash; a record that reads must render; a fault
// must carry one of the reader's own texts (never the fallback that marks the SAX reader and the rescan
// disagreeing) and a position that exists in the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/window_config.hpp"

namespace {

bool known_text(std::string_view m) {
    static constexpr std::string_view exact[] = {
        "EOF while parsing a value",
        "EOF while parsing an object",
        "EOF while parsing a list",
        "EOF while parsing a string",
        "expected value",
        "expected ident",
        "expected `,` or `}`",
        "expected `,` or `]`",
        "expected `:`",
        "key must be a string",
        "trailing comma",
        "trailing characters",
        "invalid number",
        "number out of range",
        "invalid escape",
        "control character (\\u0000-\\u001F) found while parsing a string",
        "lone leading surrogate in hex escape",
        "unexpected end of hex escape",
        "invalid unicode code point",
        "recursion limit exceeded",
        "data did not match any variant of untagged enum WindowUrl",
    };
    static constexpr std::string_view prefixes[] = {"unknown field `", "duplicate field `", "invalid type: ",
                                                    "invalid length "};
    for (auto e : exact)
        if (m == e) return true;
    for (auto p : prefixes)
        if (m.substr(0, p.size()) == p) return true;
    return false;
}

// Splits "<text> at line L column C" and checks that line L exists and has at least C bytes before its end.
bool well_placed(std::string_view message, std::string_view input) {
    const size_t at = message.rfind(" at line ");
    if (at == std::string_view::npos || !known_text(message.substr(0, at))) return false;
    const std::string rest(message.substr(at + 9));
    char* end = nullptr;
    const unsigned long line = std::strtoul(rest.c_str(), &end, 10);
    if (std::string_view(end).substr(0, 8) != " column ") return false;
    const unsigned long column = std::strtoul(end + 8, &end, 10);
    if (*end != '\0' || line == 0) return false;
    size_t start = 0;
    for (unsigned long l = 1; l < line; ++l) {
        start = input.find('\n', start);
        if (start == std::string_view::npos) return false;
        ++start;
    }
    size_t stop = input.find('\n', start);
    if (stop == std::string_view::npos) stop = input.size();
    return column <= stop - start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto result = corvanta::parse_window_config(input);
    if (result.ok()) {
        const std::string line = corvanta::debug_string(*result);
        if (line.rfind("WindowConfig { label: ", 0) != 0 || line.back() != '}') std::abort();
        (void)corvanta::is_valid_label(result->label);
        return 0;
    }
    if (!well_placed(result.error().message, input)) std::abort();
    return 0;
}
