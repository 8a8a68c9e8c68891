/*
 * Checks parse_window_config and the separate rules applied to a parsed window description. The
 * main table feeds documents through the parser and compares either the exact error text, with
 * line and column, or parts of the result's debug_string. Further tests cover the bound on nesting
 * and the label, extent and title rules, which parsing alone does not enforce, as the accepted
 * label containing a space shows.
 */
#include "app/window_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;
using namespace std::string_literals;

namespace {

// The exact key list the parser names after an unknown field, in this order; multi-word fields
// appear in both their hyphenated and camel-case spelling, and both spellings fill the same field,
// which is why using the two spellings of one field counts as a duplicate.
const std::string kKeys =
    "`label`, `url`, `user-agent`, `userAgent`, `file-drop-enabled`, `fileDropEnabled`, `center`, `x`, `y`, "
    "`width`, `height`, `min-width`, `minWidth`, `min-height`, `minHeight`, `max-width`, `maxWidth`, "
    "`max-height`, `maxHeight`, `resizable`, `maximizable`, `minimizable`, `closable`, `title`, `fullscreen`, "
    "`focus`, `transparent`, `maximized`, `visible`, `decorations`, `always-on-top`, `alwaysOnTop`, "
    "`content-protected`, `contentProtected`, `skip-taskbar`, `skipTaskbar`, `theme`, `title-bar-style`, "
    "`titleBarStyle`, `hidden-title`, `hiddenTitle`, `accept-first-mouse`, `acceptFirstMouse`, "
    "`tabbing-identifier`, `tabbingIdentifier`, `additional-browser-args`, `additionalBrowserArgs`";

// debug_string of an empty object, so it lists every field's default; floating values always print
// with a fractional part and absent optional fields print as None.
const std::string kDefaults =
    "WindowConfig { label: \"main\", url: App(\"index.html\"), user_agent: None, file_drop_enabled: true, "
    "center: false, x: None, y: None, width: 800.0, height: 600.0, min_width: None, min_height: None, "
    "max_width: None, max_height: None, resizable: true, maximizable: true, minimizable: true, closable: true, "
    "title: \"Corvanta\", fullscreen: false, focus: true, transparent: false, maximized: false, visible: true, "
    "decorations: true, always_on_top: false, content_protected: false, skip_taskbar: false, theme: None, "
    "title_bar_style: Visible, hidden_title: false, accept_first_mouse: false, tabbing_identifier: None, "
    "additional_browser_args: None }";

// debug_string of the compiled-in kWindowConfigDocument; against kDefaults it differs in label,
// url, user_agent, center, focus, tabbing_identifier and additional_browser_args.
const std::string kCompiledIn =
    "WindowConfig { label: \"quenvale\", url: External(\"https://chat.corvanta.app/\"), "
    "user_agent: Some(\"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/130.0.0.0 Safari/537.36\"), file_drop_enabled: true, center: true, x: None, y: None, width: 800.0, "
    "height: 600.0, min_width: None, min_height: None, max_width: None, max_height: None, resizable: true, "
    "maximizable: true, minimizable: true, closable: true, title: \"Corvanta\", fullscreen: false, focus: false, "
    "transparent: false, maximized: false, visible: true, decorations: true, always_on_top: false, "
    "content_protected: false, skip_taskbar: false, theme: None, title_bar_style: Visible, hidden_title: false, "
    "accept_first_mouse: false, tabbing_identifier: Some(\"\"), additional_browser_args: Some(\"\") }";

// All 33 fields in the array form.
const std::string kArray =
    R"(["w","index.html","UA",true,false,1,2,800,600,null,null,null,null,true,true,true,true,"T",false,true,)"
    R"(false,false,true,true,false,false,false,"dark","overlay",false,false,"",""])";

// The first `n` elements of kArray, as an array of their own.
std::string array_prefix(size_t n) {
    // Copies kArray's characters after the opening bracket up to, not including, the n-th comma
    // outside a string, then closes the array; for n = 2 that gives ["w","index.html"], and for n
    // = 0 the loop never runs and gives []. Toggling on every quote tracks strings because kArray
    // holds no escaped quotes.
    std::string out = "[";
    bool in_string = false;
    size_t count = 0;
    // i + 1 < size stops before kArray's closing bracket, so any n of 33 or more returns kArray
    // whole.
    for (size_t i = 1; i + 1 < kArray.size() && count < n; ++i) {
        const char c = kArray[i];
        if (c == '"') in_string = !in_string;
        if (c == ',' && !in_string && ++count == n) break;
        out += c;
    }
    return out + "]";
}

// Drops the last character; the cases pass kArray, so its closing bracket goes and more elements
// or a bare end can follow. kArray is 176 bytes, so the result is 175, where the EOF case points,
// and an appended comma sits at 176 with the byte after it at 177.
std::string without_last(const std::string& s) { return s.substr(0, s.size() - 1); }

// Chooses between comparing the error text and comparing the debug line.
enum class Outcome { Fails, Reads };

// Fails: the exact error text. Reads: the exact debug line, or "; "-separated "field: value" parts of it.
struct Case {
    // Passed whole to the parser, embedded NUL bytes included, since several cases build it with
    // the s suffix.
    std::string document;
    Outcome outcome;
    std::string expected;
};

std::vector<Case> cases() {
    using O = Outcome;
    // Every error ends with a line and column; invalid length errors point at the array's closing
    // bracket, so array_prefix(27) plus a space names column 141, its bracket, not the end of
    // input. An integer beyond the signed 64-bit range is reported as a floating value, as is -0.
    // A leading byte order mark or NUL is refused as no value at all, and any byte after the
    // record, NUL included, counts as trailing characters.
    return {
        // Documents that read, and what they give.
        {"{}", O::Reads, kDefaults},
        {" \n\t{ } \r\n", O::Reads, kDefaults},
        {std::string(kWindowConfigDocument), O::Reads, kCompiledIn},
        {R"({"min-width":640})", O::Reads, "min_width: Some(640.0); min_height: None"},
        {R"({"width":1024.5,"height":-0,"x":0.1,"y":1e-7})", O::Reads,
         "width: 1024.5; height: -0.0; x: Some(0.1); y: Some(1e-7)"},
        {R"({"width":1e21,"height":123456789,"minWidth":1e16,"minHeight":9999999999999998})", O::Reads,
         "width: 1e21; height: 123456789.0; min_width: Some(1e16); min_height: Some(9999999999999998.0)"},
        {R"({"x":18446744073709551616,"y":-9223372036854775808})", O::Reads,
         "x: Some(1.8446744073709552e19); y: Some(-9.223372036854776e18)"},
        {R"({"x":1e-400,"y":-1e-400,"width":0.000001e310,"height":1.7976931348623157e308})", O::Reads,
         "x: Some(0.0); y: Some(-0.0); width: 1e304; height: 1.7976931348623157e308"},
        {R"({"theme":"DARK"})", O::Reads, "theme: Some(Dark)"},
        {R"({"theme":"DAR\u212A"})", O::Reads, "theme: Some(Dark)"},  // Kelvin sign lower-cases to k
        {R"({"theme":"darkness"})", O::Reads, "theme: Some(Light)"},
        {R"({"theme":""})", O::Reads, "theme: Some(Light)"},
        {R"({"theme":null})", O::Reads, "theme: None"},
        {R"({"titleBarStyle":"OVERLAY","hidden-title":true})", O::Reads,
         "title_bar_style: Overlay; hidden_title: true"},
        {R"({"title-bar-style":"Transparent"})", O::Reads, "title_bar_style: Transparent"},
        {R"({"titleBarStyle":"hidden"})", O::Reads, "title_bar_style: Visible"},
        {R"({"focus":false})", O::Reads, "focus: false"},
        {R"({"focus":true,"center":true})", O::Reads, "focus: true; center: true"},
        {R"({"userAgent":null,"tabbingIdentifier":"","additional-browser-args":""})", O::Reads,
         "user_agent: None; tabbing_identifier: Some(\"\"); additional_browser_args: Some(\"\")"},
        {R"({"label":"","title":""})", O::Reads, "label: \"\"; title: \"\""},
        {R"({"label":"main window"})", O::Reads, "label: \"main window\""},  // the label rule waits for the build
        {R"({"title":"a\"b\\c\n\r\t\u0000\u0007\u007f é\u00a0e\u0301\u200b中"})", O::Reads,
         R"(title: "a\"b\\c\n\r\t\0\u{7}\u{7f} é\u{a0}e\u{301}\u{200b}中")"},
        {R"({"title":"\ud83d\ude00 \/"})", O::Reads, "title: \"\xF0\x9F\x98\x80 /\""},
        // Start addresses: an absolute URL as the URL parser normalises it, anything else as a path.
        {R"({"url":"settings.html"})", O::Reads, R"(url: App("settings.html"))"},
        {R"({"url":"index.html"})", O::Reads, R"(url: App("index.html"))"},
        {R"({"url":"/a b/../c"})", O::Reads, R"(url: App("/a b/../c"))"},
        {R"({"url":"https://chat.corvanta.app"})", O::Reads, R"(url: External("https://chat.corvanta.app/"))"},
        {R"({"url":"HTTPS://Chat.Corvanta.App/x?y#z"})", O::Reads,
         R"(url: External("https://chat.corvanta.app/x?y#z"))"},
        {R"({"url":"about:blank"})", O::Reads, R"(url: External("about:blank"))"},
        {R"({"url":"data:text/html,hi"})", O::Reads, R"(url: External("data:text/html,hi"))"},
        {R"({"url":"C:\\site\\index.html"})", O::Reads, R"(url: External("c:\\site\\index.html"))"},
        {R"({"url":"https://"})", O::Reads, R"(url: App("https://"))"},
        {R"({"url":"http://exa mple.com/"})", O::Reads, R"(url: App("http://exa mple.com/"))"},
        // The array form: fields in record order; trailing ones may be left out, except four.
        {kArray, O::Reads,
         "label: \"w\"; url: App(\"index.html\"); user_agent: Some(\"UA\"); x: Some(1.0); y: Some(2.0); "
         "title: \"T\"; theme: Some(Dark); title_bar_style: Overlay; additional_browser_args: Some(\"\")"},
        {array_prefix(28), O::Reads, "theme: Some(Dark); title_bar_style: Visible; tabbing_identifier: None"},
        {"[]", O::Fails, "invalid length 2, expected struct WindowConfig with 33 elements at line 1 column 2"},
        {array_prefix(1), O::Fails,
         "invalid length 2, expected struct WindowConfig with 33 elements at line 1 column 5"},
        {array_prefix(4), O::Fails,
         "invalid length 5, expected struct WindowConfig with 33 elements at line 1 column 28"},
        {array_prefix(6), O::Fails,
         "invalid length 6, expected struct WindowConfig with 33 elements at line 1 column 36"},
        {array_prefix(7), O::Fails,
         "invalid length 27, expected struct WindowConfig with 33 elements at line 1 column 38"},
        {array_prefix(27) + " ", O::Fails,
         "invalid length 27, expected struct WindowConfig with 33 elements at line 1 column 141"},
        {without_last(kArray) + ",7]", O::Fails, "trailing characters at line 1 column 177"},
        {without_last(kArray) + ",[]]", O::Fails, "trailing characters at line 1 column 177"},
        {without_last(kArray) + ",\"\\q\"]", O::Fails, "trailing characters at line 1 column 177"},
        {without_last(kArray) + ",]", O::Fails, "trailing comma at line 1 column 177"},
        {without_last(kArray), O::Fails, "EOF while parsing a list at line 1 column 175"},
        {R"(["w", 3, "x"])", O::Fails,
         "data did not match any variant of untagged enum WindowUrl at line 1 column 9"},
        {"[1]", O::Fails, "invalid type: integer `1`, expected a string at line 1 column 2"},
        // Keys.
        {R"({"Width":800})", O::Fails, "unknown field `Width`, expected one of " + kKeys + " at line 1 column 8"},
        {R"({"minwidth" : 1})", O::Fails,
         "unknown field `minwidth`, expected one of " + kKeys + " at line 1 column 12"},
        {R"({"":1})", O::Fails, "unknown field ``, expected one of " + kKeys + " at line 1 column 3"},
        {"{\n  \"width\": 800,\n  \"Height\": 600\n}", O::Fails,
         "unknown field `Height`, expected one of " + kKeys + " at line 3 column 10"},
        {R"({"user-agent":"a","userAgent":"b"})", O::Fails, "duplicate field `userAgent` at line 1 column 29"},
        {R"({"minWidth":1,"min-width":2})", O::Fails, "duplicate field `minWidth` at line 1 column 25"},
        {R"({"label":"a","label":"a"})", O::Fails, "duplicate field `label` at line 1 column 20"},
        {R"({"x":null,"x":null})", O::Fails, "duplicate field `x` at line 1 column 13"},
        // Wrong types: what was found, and what the field expects.
        {R"({"width":"800"})", O::Fails, "invalid type: string \"800\", expected f64 at line 1 column 14"},
        {R"({"height":true})", O::Fails, "invalid type: boolean `true`, expected f64 at line 1 column 14"},
        {R"({"width":null})", O::Fails, "invalid type: null, expected f64 at line 1 column 13"},
        {R"({"x":[1]})", O::Fails, "invalid type: sequence, expected f64 at line 1 column 5"},
        {R"({"center":null})", O::Fails, "invalid type: null, expected a boolean at line 1 column 14"},
        {R"({"center":1})", O::Fails, "invalid type: integer `1`, expected a boolean at line 1 column 11"},
        {R"({"center":"true"})", O::Fails, "invalid type: string \"true\", expected a boolean at line 1 column 16"},
        {R"({"label":3})", O::Fails, "invalid type: integer `3`, expected a string at line 1 column 10"},
        {R"({"label":-3})", O::Fails, "invalid type: integer `-3`, expected a string at line 1 column 11"},
        {R"({"label":1.5})", O::Fails, "invalid type: floating point `1.5`, expected a string at line 1 column 12"},
        {R"({"label":1e21})", O::Fails,
         "invalid type: floating point `1000000000000000000000.0`, expected a string at line 1 column 13"},
        {R"({"label":18446744073709551615})", O::Fails,
         "invalid type: integer `18446744073709551615`, expected a string at line 1 column 29"},
        {R"({"label":-9223372036854775808})", O::Fails,
         "invalid type: integer `-9223372036854775808`, expected a string at line 1 column 29"},
        {R"({"label":-9223372036854775809})", O::Fails,
         "invalid type: floating point `-9223372036854776000.0`, expected a string at line 1 column 29"},
        {R"({"label":-0})", O::Fails, "invalid type: floating point `-0.0`, expected a string at line 1 column 11"},
        {R"({"title":false})", O::Fails, "invalid type: boolean `false`, expected a string at line 1 column 14"},
        {R"({"userAgent":{}})", O::Fails, "invalid type: map, expected a string at line 1 column 13"},
        {R"({"theme":3})", O::Fails, "invalid type: integer `3`, expected a string at line 1 column 10"},
        {R"({"titleBarStyle":null})", O::Fails, "invalid type: null, expected a string at line 1 column 21"},
        {"{\"width\":\n[]}", O::Fails, "invalid type: sequence, expected f64 at line 2 column 0"},
        {"{\"width\":\"a\\tb\\u00e9\"}", O::Fails,
         "invalid type: string \"a\\tbé\", expected f64 at line 1 column 21"},
        {R"({"url":3})", O::Fails, "data did not match any variant of untagged enum WindowUrl at line 1 column 9"},
        {R"({"url":null, "label":"x"})", O::Fails,
         "data did not match any variant of untagged enum WindowUrl at line 1 column 11"},
        {R"({"url":{"a":[1,{}],"a":2} })", O::Fails,
         "data did not match any variant of untagged enum WindowUrl at line 1 column 27"},
        // The document's own shape.
        {"", O::Fails, "EOF while parsing a value at line 1 column 0"},
        {"  \n ", O::Fails, "EOF while parsing a value at line 2 column 1"},
        {"null", O::Fails, "invalid type: null, expected struct WindowConfig at line 1 column 4"},
        {"\"x\"", O::Fails, "invalid type: string \"x\", expected struct WindowConfig at line 1 column 3"},
        {"12", O::Fails, "invalid type: integer `12`, expected struct WindowConfig at line 1 column 2"},
        {"{}x", O::Fails, "trailing characters at line 1 column 3"},
        {"{}\n\n  {}", O::Fails, "trailing characters at line 3 column 3"},
        {"{}\0"s, O::Fails, "trailing characters at line 1 column 3"},
        {"\xEF\xBB\xBF{}", O::Fails, "expected value at line 1 column 1"},
        {"\0{}"s, O::Fails, "expected value at line 1 column 1"},
        // Syntax faults, at the last byte read.
        {"{", O::Fails, "EOF while parsing an object at line 1 column 1"},
        {"[", O::Fails, "EOF while parsing a list at line 1 column 1"},
        {R"({"width")", O::Fails, "EOF while parsing an object at line 1 column 8"},
        {R"({"width":)", O::Fails, "EOF while parsing a value at line 1 column 9"},
        {R"({"width":1)", O::Fails, "EOF while parsing an object at line 1 column 10"},
        {R"({"width":1,)", O::Fails, "EOF while parsing a value at line 1 column 11"},
        {R"({"wid)", O::Fails, "EOF while parsing a string at line 1 column 5"},
        {R"({"width":1,})", O::Fails, "trailing comma at line 1 column 12"},
        {R"(["w",])", O::Fails, "trailing comma at line 1 column 6"},
        {R"({"width":1 "height":2})", O::Fails, "expected `,` or `}` at line 1 column 12"},
        {R"(["w" "x"])", O::Fails, "expected `,` or `]` at line 1 column 6"},
        {R"({"width" 1})", O::Fails, "expected `:` at line 1 column 10"},
        {R"({1:2})", O::Fails, "key must be a string at line 1 column 2"},
        {R"({"width":1,,})", O::Fails, "key must be a string at line 1 column 12"},
        {R"({"width":})", O::Fails, "expected value at line 1 column 10"},
        {R"({"center":tru})", O::Fails, "expected ident at line 1 column 14"},
        {R"({"center":nul)", O::Fails, "EOF while parsing a value at line 1 column 13"},
        {R"({"center":True})", O::Fails, "expected value at line 1 column 11"},
        {R"({"width":01})", O::Fails, "invalid number at line 1 column 11"},
        {R"({"width":-01})", O::Fails, "invalid number at line 1 column 12"},
        {R"({"width":-})", O::Fails, "invalid number at line 1 column 11"},
        {R"({"width":1.})", O::Fails, "invalid number at line 1 column 12"},
        {R"({"width":1.5e})", O::Fails, "invalid number at line 1 column 14"},
        {R"({"width":1e+)", O::Fails, "EOF while parsing a value at line 1 column 12"},
        {R"({"width":+1})", O::Fails, "expected value at line 1 column 10"},
        {R"({"width":.5})", O::Fails, "expected value at line 1 column 10"},
        {R"({"width":1e309})", O::Fails, "number out of range at line 1 column 14"},
        {R"({"width":-1.8e308})", O::Fails, "number out of range at line 1 column 17"},
        {R"({"width":1.7976931348623159e308})", O::Fails, "number out of range at line 1 column 31"},
        {R"({"label":1e400})", O::Fails, "number out of range at line 1 column 14"},
        {R"({"width":1e99999999999})", O::Fails, "number out of range at line 1 column 21"},
        {"{\"label\":\"a\nb\"}", O::Fails,
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"{\"label\":\"a\0\"}"s, O::Fails,
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        {R"({"label":"\x"})", O::Fails, "invalid escape at line 1 column 12"},
        {R"({"label":"\u00G0"})", O::Fails, "invalid escape at line 1 column 16"},
        {R"({"label":"\u00)", O::Fails, "EOF while parsing a string at line 1 column 14"},
        {R"({"label":"\)", O::Fails, "EOF while parsing a string at line 1 column 11"},
        {R"({"label":"\udc00"})", O::Fails, "lone leading surrogate in hex escape at line 1 column 16"},
        {R"({"\udc00":1})", O::Fails, "lone leading surrogate in hex escape at line 1 column 8"},
        {R"({"label":"\ud800\u0041"})", O::Fails, "lone leading surrogate in hex escape at line 1 column 22"},
        {R"({"label":"\ud800x"})", O::Fails, "unexpected end of hex escape at line 1 column 17"},
        {"{\"label\":\"\xFF\"}", O::Fails, "invalid unicode code point at line 1 column 12"},
        {"{\"label\":\"\xED\xA0\x80\"}", O::Fails, "invalid unicode code point at line 1 column 14"},
    };
}

TEST(WindowConfig, ReadsDocumentsAsDescribed) {
    for (const Case& c : cases()) {
        // The document becomes the trace label, so a failing expectation names the document it
        // came from.
        SCOPED_TRACE(c.document);
        const auto result = parse_window_config(c.document);
        // A failing case must fail with exactly the expected message, position included;
        // ASSERT_FALSE ends the whole test on the first document that reads when it should not, so
        // later cases go unchecked until it passes.
        if (c.outcome == Outcome::Fails) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().message, c.expected);
            continue;
        }
        // The message shown on failure is the parser's own error for the document.
        ASSERT_TRUE(result.ok()) << result.error().message;
        // debug_string renders every field as field: value, separated by ", " and closed by " }";
        // the checks below rely on that form.
        const std::string line = debug_string(*result);
        // rfind with position 0 tests whether expected starts with WindowConfig {, which selects
        // the whole-line comparison.
        if (c.expected.rfind("WindowConfig {", 0) == 0) {
            EXPECT_EQ(line, c.expected);
            continue;
        }
        // Otherwise expected is split on "; " and each part, given a leading space, must appear
        // followed by a comma or by " }", that is, as a complete field entry: " width: 1" does not
        // match width: 1024.5, and " width: 1024.5" does not match inside min_width.
        size_t from = 0;
        while (from < c.expected.size()) {
            size_t to = c.expected.find("; ", from);
            if (to == std::string::npos) to = c.expected.size();
            const std::string part = " " + c.expected.substr(from, to - from);
            EXPECT_TRUE(line.find(part + ",") != std::string::npos || line.find(part + " }") != std::string::npos)
                << "missing" << part << " in " << line;
            // Skips the separator; after the last part from becomes size + 2 and the loop ends.
            from = to + 2;
        }
    }
}

// Nesting is bounded without recursion: what a page sends cannot exhaust the stack.
TEST(WindowConfig, DeepNestingEndsEarly) {
    // The outer array's first element is the label, which must be a string, so the error comes at
    // the first nested bracket however many follow.
    EXPECT_EQ(parse_window_config(std::string(100000, '[')).error().message,
              "invalid type: sequence, expected a string at line 1 column 1");
    // Likewise an object's first key must be a string, so the second brace is refused at column 2.
    EXPECT_EQ(parse_window_config(std::string(100000, '{')).error().message,
              "key must be a string at line 1 column 2");
    // The record is the first container; the 128th open one is refused.
    EXPECT_EQ(parse_window_config("{\"url\":" + std::string(100000, '[')).error().message,
              "recursion limit exceeded at line 1 column 134");
    // {"url": is 7 bytes, so the 127th bracket is at column 134; the error names the same column
    // whether or not the matching closers follow.
    EXPECT_EQ(parse_window_config("{\"url\":" + std::string(127, '[') + std::string(127, ']') + "}").error().message,
              "recursion limit exceeded at line 1 column 134");
    // 126 brackets stay within the limit; the nested empty arrays are read through and then
    // refused as a url at the closing brace: 7 + 126 + 126 = 259, so column 260.
    EXPECT_EQ(parse_window_config("{\"url\":" + std::string(126, '[') + std::string(126, ']') + "}").error().message,
              "data did not match any variant of untagged enum WindowUrl at line 1 column 260");
}

// is_valid_label accepts the empty label and strings of Unicode letters and numbers of any kind
// plus -, /, : and _; it refuses spaces, dots, combining marks, emoji, bytes outside well-formed
// UTF-8, overlong forms and NUL.
TEST(WindowConfig, LabelRule) {
    const struct {
        std::string label;
        bool valid;
    } labels[] = {
        {"", true},
        {"quenvale", true},
        {"main-2/side:panel_a", true},
        {"中文窗口", true},
        {"Ⅻ²٣", true},  // letter number, other number, Arabic-Indic digit
        {"é", true},
        {"main window", false},
        {"a.b", false},
        {"e\xCC\x81", false},  // a combining mark is neither letter nor digit
        {"🙂", false},
        {"a\xFF", false},
        {"\xC0\xAF", false},  // overlong "/"
        {"a\0b"s, false},
    };
    // The s suffix keeps the NUL inside "a\0b", so that label reaches the rule as three bytes.
    for (const auto& l : labels) EXPECT_EQ(is_valid_label(l.label), l.valid) << l.label;
}

// check_extent allows sizes from 0 to 32767 and positions from -32768 to 32767, fractions
// included, and refuses infinities and NaN for both kinds; -0.0 passes as a size while the
// smallest negative subnormal is refused.
TEST(WindowConfig, ExtentRule) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        Extent kind;
        bool allowed;
    } cases[] = {
        {0, Extent::Size, true},
        {-0.0, Extent::Size, true},
        {32767, Extent::Size, true},
        {0.4, Extent::Size, true},
        {std::numeric_limits<double>::denorm_min(), Extent::Size, true},
        {-std::numeric_limits<double>::denorm_min(), Extent::Size, false},
        {32767.0001, Extent::Size, false},
        {-1, Extent::Size, false},
        {-32768, Extent::Position, true},
        {32767, Extent::Position, true},
        {-32768.5, Extent::Position, false},
        {32768, Extent::Position, false},
        {4e9, Extent::Size, false},
        {1e300, Extent::Position, false},
        {-1e300, Extent::Position, false},
        {inf, Extent::Size, false},
        {-inf, Extent::Position, false},
        {nan, Extent::Size, false},
        {nan, Extent::Position, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Only ok() is compared here; the message form is pinned by the two checks after the loop.
        EXPECT_EQ(check_extent("width", c.value, c.kind).ok(), c.allowed);
    }
    // The message names the field given, the value, printed as inf or nan when not finite, and the
    // range of its Extent kind.
    EXPECT_EQ(check_extent("width", inf, Extent::Size).error().message,
              "width out of range: inf is not a number from 0 to 32767");
    EXPECT_EQ(check_extent("x", nan, Extent::Position).error().message,
              "x out of range: nan is not a number from -32768 to 32767");
}

// check_title refuses only NUL; other control characters, DEL and U+2028 pass.
TEST(WindowConfig, TitleRule) {
    for (const std::string& title : {""s, "Corvanta"s, "a\x01\x7f\u2028b"s, "中文"s})
        EXPECT_TRUE(check_title(title).ok()) << title;
    // The NUL sits at the middle, alone, or at the end, each kept by the s suffix, and all three
    // give the same message.
    for (const std::string& title : {"a\0b"s, "\0"s, "ab\0"s})
        EXPECT_EQ(check_title(title).error().message, "invalid title: a window title cannot hold NUL (U+0000)");
    // The compiled-in description passes both rules.
    EXPECT_TRUE(check_window_description(*parse_window_config(kWindowConfigDocument)).ok());
}

}  // namespace
