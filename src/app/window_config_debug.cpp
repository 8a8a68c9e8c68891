/*
 * Renders a WindowConfig as one debug line. debug_string walks kFields in record order and, for
 * each field, visits the member pointer so that the matching render overload formats the value.
 * Strings go through quoted, and doubles through debug_number. shortest produces a double's
 * round-trip digits and decimal exponent, and plain or debug_number lay them out; plain_number
 * gives error messages the same digits without an exponent.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include <unicode/uchar.h>

#include "app/window_config.hpp"
#include "app/window_config_fields.hpp"
#include "support/utf8.hpp"

namespace corvanta {
namespace window_config_detail {
namespace {

// Space is the only separator shown as itself. Control, format, surrogate, private-use and
// unassigned characters, and the other separator classes, are escaped by quoted.
bool printable(UChar32 c) {
    if (c == ' ') return true;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

// The shortest digits that read back as the value, and the decimal exponent of the first one.
struct Digits {
    bool negative = false;
    std::string digits;  // no leading zeros except for zero itself ("0")
    int exponent = 0;    // value = d.ddd x 10^exponent
};

// Scientific to_chars with no precision gives the shortest digits that read back, e.g. 1500.0 as
// "1.5e+03": digits "15", exponent 3. If the conversion fails, the digits stay empty.
Digits shortest(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    Digits d;
    const char* p = buffer;
    if (ec != std::errc()) return d;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') d.digits.push_back(*p);
    if (p != end) {  // "e+02", "e-07"
        // The exponent text is a sign and then digits, so the sign is at p[1] and the digits start
        // at p + 2.
        const bool negative = p[1] == '-';
        std::from_chars(p + 2, end, d.exponent);
        if (negative) d.exponent = -d.exponent;
    }
    return d;
}

// Plain decimal notation, with ".0" after an integral value.
std::string plain(const Digits& d) {
    std::string out = d.negative ? "-" : "";
    const int count = static_cast<int>(d.digits.size());
    // A negative exponent: digits "15" with exponent -3 give "0.", two zeros, then "15": "0.0015".
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return out;
    }
    const int integral = d.exponent + 1;
    // integral is the number of digits before the point. For example, "15" with exponent 3 gives
    // integral 4, so two zeros are added: "1500.0". With exponent 0, integral is 1, which splits
    // the digits into "1.5".
    if (count <= integral) {
        out += d.digits;
        out.append(static_cast<size_t>(integral - count), '0');
        out += ".0";
        return out;
    }
    out.append(d.digits, 0, static_cast<size_t>(integral));
    out += '.';
    out.append(d.digits, static_cast<size_t>(integral));
    return out;
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const std::optional<char32_t> code_point = utf8::next_valid(text, i);
        if (!code_point) {
            // Not reachable for text the reader produced; shown as U+FFFD rather than copied raw.
            out += "\\u{fffd}";
            ++i;
            continue;
        }
        const auto c = static_cast<UChar32>(*code_point);
        switch (c) {
            case '\0': out += "\\0"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case '\\': out += "\\\\"; continue;
            case '"': out += "\\\""; continue;
            default: break;
        }
        // A grapheme extender is escaped so that it cannot combine with the quote or the escape
        // before it.
        if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || !printable(c)) {
            char hex[16];
            auto [end, ec] = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(c), 16);
            (void)ec;
            out += "\\u{";
            out.append(hex, end);
            out += '}';
            continue;
        }
        // A character shown as itself is copied as its original bytes.
        out.append(text.substr(start, i - start));
    }
    out += '"';
    return out;
}

std::string debug_number(double value) {
    const Digits d = shortest(value);
    const double magnitude = std::fabs(value);
    // Zero and magnitudes from 1e-4 up to, but not including, 1e16 use plain notation. Other
    // values use d.ddd, then e and the exponent with no plus sign, e.g. 1.5e-7.
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        std::string out = d.negative ? "-" : "";
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'e';
        out += std::to_string(d.exponent);
        return out;
    }
    return plain(d);
}

std::string plain_number(double value) { return plain(shortest(value)); }

}  // namespace window_config_detail

namespace {

using namespace window_config_detail;

std::string render(const std::string& text) { return quoted(text); }
std::string render(bool value) { return value ? "true" : "false"; }
std::string render(double value) { return debug_number(value); }
std::string render(Theme theme) { return theme == Theme::Dark ? "Dark" : "Light"; }

std::string render(TitleBarStyle style) {
    switch (style) {
        case TitleBarStyle::Transparent: return "Transparent";
        case TitleBarStyle::Overlay: return "Overlay";
        case TitleBarStyle::Visible: break;
    }
    return "Visible";
}

std::string render(const WindowUrl& url) {
    if (const auto* external = url.external()) return "External(" + quoted(external->href()) + ")";
    return "App(" + quoted(*url.app_path()) + ")";
}

// An optional renders as Some(...) around its value's own rendering, or as None.
template <typename T>
std::string render(const std::optional<T>& value) {
    return value ? "Some(" + render(*value) + ")" : "None";
}

}  // namespace

std::string debug_string(const WindowConfig& config) {
    std::string out = "WindowConfig { ";
    bool first = true;
    for (const Field& field : kFields) {
        if (!first) out += ", ";
        first = false;
        out += field.name;
        out += ": ";
        // The generic lambda is instantiated for each Member alternative, so each member type
        // needs a render overload; optionals go through the template above.
        std::visit([&](auto member) { out += render(config.*member); }, field.member);
    }
    out += " }";
    return out;
}

}  // namespace corvanta
