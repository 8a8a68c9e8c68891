#include "app/window_config.hpp"
#include "app/window_config_fields.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <optional>

#include "support/utf8.hpp"

namespace corvanta {

// Keys in a fixed order, no white space between tokens; the four size limits are written as null.
const std::string_view kWindowConfigDocument =
    R"({"label":"quenvale","url":"https://chat.corvanta.app",)"
    R"("userAgent":"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) )"
    R"(Chrome/130.0.0.0 Safari/537.36",)"
    R"("fileDropEnabled":true,"center":true,"width":800,"height":600,)"
    R"("minWidth":null,"minHeight":null,"maxWidth":null,"maxHeight":null,)"
    R"("resizable":true,"maximizable":true,"minimizable":true,"closable":true,"title":"Corvanta",)"
    R"("fullscreen":false,"focus":false,"transparent":false,"maximized":false,"visible":true,"decorations":true,)"
    R"("alwaysOnTop":false,"contentProtected":false,"skipTaskbar":false,"titleBarStyle":"Visible",)"
    R"("hiddenTitle":false,"acceptFirstMouse":false,"tabbingIdentifier":"","additionalBrowserArgs":""})";

bool is_valid_label(std::string_view label) {
    size_t i = 0;
    while (i < label.size()) {
        const std::optional<char32_t> code_point = utf8::next_valid(label, i);
        if (!code_point) return false;
        const auto c = static_cast<UChar32>(*code_point);
        if (c == '-' || c == '/' || c == ':' || c == '_') continue;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
        const int8_t type = u_charType(c);
        if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) continue;
        return false;
    }
    return true;
}

namespace {

// Full Unicode lower-casing without a language's special rules ("DAR\u212A", with a Kelvin sign, is "dark").
// No text longer than 64 bytes lower-cases to one of the few words compared against.
icu::UnicodeString lower(std::string_view text) {
    if (text.size() > 64) return {};
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return s.toLower(icu::Locale::getRoot());
}

}  // namespace

Theme theme_from_text(std::string_view text) {
    return lower(text) == icu::UnicodeString(u"dark") ? Theme::Dark : Theme::Light;
}

TitleBarStyle title_bar_style_from_text(std::string_view text) {
    const icu::UnicodeString s = lower(text);
    if (s == icu::UnicodeString(u"transparent")) return TitleBarStyle::Transparent;
    if (s == icu::UnicodeString(u"overlay")) return TitleBarStyle::Overlay;
    return TitleBarStyle::Visible;
}

}  // namespace corvanta
