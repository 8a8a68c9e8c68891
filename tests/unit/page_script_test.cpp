// Assembling the bridge script: template values, escaping, the per-process names, the split between the
// all-frames and the top-frame script, and the scripts the native side runs in pages. What the scripts do
// in a page is tested as JavaScript (tests/js).
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/page_script.hpp"

namespace corvanta::bridge {
namespace {

// Invoke key for these tests; it ends in a double quote, so the ipc part must show it escaped as
// \". The counts below search only the text before that quote, so they find the key in its escaped
// form too.
constexpr std::string_view kKey = "x7&Q}@p3=Z(k]9!a#Lm\"";

// Linux values with two window labels, the current one being the first; tests copy this and change
// single fields.
PageScriptValues linux_values() {
    PageScriptValues values;
    values.platform = Platform::Linux;
    values.invoke_key = std::string(kKey);
    values.window_labels = {"quenvale", "other"};
    values.current_label = "quenvale";
    return values;
}

// Counts overlapping hits too, since each search restarts one byte past the last hit; for example
// "aa" is counted twice in "aaa".
size_t count(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string_view::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

// Throws rather than returning a dangling reference, so a part that is missing fails the test with
// its name.
const PageScriptPart& part(const std::vector<PageScriptPart>& parts, std::string_view name) {
    for (const auto& p : parts) {
        if (p.name == name) return p;
    }
    throw std::runtime_error("no part " + std::string(name));
}

// Each case fixes the exact literal, then parses it back with rapidjson, so every literal is also
// valid JSON that yields the original bytes.
TEST(JsString, EscapesWhatWouldEndOrBendTheLiteralAndReadsBackAsJson) {
    struct Case {
        std::string_view text;
        std::string_view literal;
    };
    const Case cases[] = {
        {"quenvale", R"("quenvale")"},
        {"", R"("")"},
        {R"(say "hi" \ there)", R"("say \"hi\" \\ there")"},
        {"a\nb\rc\td\be\ff", R"("a\nb\rc\td\be\ff")"},
        {std::string_view("\x01\x1f\0", 3), R"("\u0001\u001F\u0000")"},
        {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
        // Other text outside ASCII stays as it is, also characters next to the line separators.
        {"\xc3\xa9\xe2\x80\xa7\xf0\x9f\x98\x80</script>", "\"\xc3\xa9\xe2\x80\xa7\xf0\x9f\x98\x80</script>\""},
    };
    for (const auto& c : cases) {
        auto literal = js_string(c.text);
        ASSERT_TRUE(literal) << c.text;
        EXPECT_EQ(*literal, c.literal);
        rapidjson::Document back;
        // The length is passed because one case holds a NUL byte, which would cut a C-string parse
        // short.
        back.Parse(literal->data(), literal->size());
        ASSERT_FALSE(back.HasParseError()) << *literal;
        // GetStringLength keeps the embedded NUL of the control-character case in the comparison.
        EXPECT_EQ(std::string_view(back.GetString(), back.GetStringLength()), c.text);
    }
    // Each of these is malformed UTF-8 (a stray byte, a sequence cut short, an encoded surrogate,
    // an overlong form) and must be refused rather than copied into a script.
    for (std::string_view bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        EXPECT_FALSE(js_string(bad)) << bad;
    }
}

// Equal results from two calls show that the names are made once per process. The regex accepts
// only lowercase version-4 UUIDs whose variant digit is 8 to b.
TEST(PageScriptNames, Version4UuidsMadeOncePerProcess) {
    auto first = page_script_names();
    auto second = page_script_names();
    ASSERT_TRUE(first && second);
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first->dispatcher, uuid)) << first->dispatcher;
    EXPECT_TRUE(std::regex_match(first->registry, uuid)) << first->registry;
    EXPECT_NE(first->dispatcher, first->registry);
    EXPECT_EQ(first->dispatcher, second->dispatcher);
    EXPECT_EQ(first->registry, second->registry);
}

// The parts must come in this fixed order, and no template marker may remain in any of them.
TEST(PageScriptParts, FillsEveryPlaceholderWithItsValue) {
    auto parts = page_script_parts(linux_values());
    ASSERT_TRUE(parts) << parts.error().message;
    std::vector<std::string_view> names;
    for (const auto& p : *parts) {
        names.push_back(p.name);
        EXPECT_EQ(p.text.find("__CORVANTA_TEMPLATE_"), std::string::npos) << p.name;
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{"layer", "poster", "window_list", "pattern", "ipc", "core",
                                                    "dispatcher", "page_load"}));

    // Each value is a JavaScript expression passed to the file's factory function.
    const auto names_now = page_script_names();
    ASSERT_TRUE(names_now);
    // Each factory call ends its part as "})(arguments);", so finding that tail checks both the
    // value and where it was placed.
    EXPECT_NE(part(*parts, "layer").text.find(R"(})("linux");)"), std::string::npos);
    EXPECT_NE(part(*parts, "ipc").text.find(R"(})("x7&Q}@p3=Z(k]9!a#Lm\"");)"), std::string::npos);
    EXPECT_NE(part(*parts, "pattern").text.find(R"(})({"pattern":"brownfield"});)"), std::string::npos);
    EXPECT_NE(part(*parts, "window_list").text.find(R"(})([{"label":"quenvale"},{"label":"other"}], {"label":"quenvale"});)"),
              std::string::npos);
    EXPECT_NE(part(*parts, "core").text.find(R"(})("linux", "https", "corvanta://localhost");)"), std::string::npos);
    EXPECT_NE(part(*parts, "dispatcher")
                  .text.find("})(\"" + names_now->dispatcher + "\", \"" + names_now->registry + "\");"),
              std::string::npos);
    // With freeze_prototype left off, the pattern part must not freeze the prototype.
    EXPECT_EQ(part(*parts, "pattern").text.find("Object.freeze(Object.prototype)"), std::string::npos);

    // The key is in the posting function's part only, once.
    for (const auto& p : *parts) {
        // The key may appear in the ipc part only, and exactly once there.
        EXPECT_EQ(count(p.text, "x7&Q}@p3=Z(k]9!a#Lm"), p.name == "ipc" ? 1u : 0u) << p.name;
    }
}

TEST(PageScriptParts, PlatformSchemeAndSwitches) {
    PageScriptValues values = linux_values();
    values.platform = Platform::Windows;
    values.plain_http = true;
    values.freeze_prototype = true;
    values.window_labels = {"a\"b", "\xe2\x80\xa8"};
    values.current_label = "\\";
    auto parts = page_script_parts(values);
    ASSERT_TRUE(parts) << parts.error().message;
    EXPECT_NE(part(*parts, "core").text.find(R"(})("windows", "http", "http://corvanta.localhost");)"),
              std::string::npos);
    EXPECT_NE(part(*parts, "layer").text.find(R"(})("windows");)"), std::string::npos);
    EXPECT_NE(part(*parts, "window_list").text.find(R"(})([{"label":"a\"b"},{"label":"\u2028"}], {"label":"\\"});)"),
              std::string::npos);
    // rfind with position 0 is a prefix test: once switched on, the freeze line opens the pattern
    // part.
    EXPECT_EQ(part(*parts, "pattern").text.rfind("Object.freeze(Object.prototype);\n", 0), 0u);

    // Only plain_http changes, and the origin's scheme follows it to https.
    values.plain_http = false;
    parts = page_script_parts(values);
    ASSERT_TRUE(parts);
    EXPECT_NE(part(*parts, "core").text.find(R"("windows", "https", "https://corvanta.localhost")"), std::string::npos);
}

// An invalid UTF-8 label or key, or an unknown pattern name, makes the whole assembly fail; for
// the pattern, the message names it.
TEST(PageScriptParts, RefusesWhatCannotBeWrittenIntoAScript) {
    PageScriptValues label = linux_values();
    label.window_labels.push_back("bad\xff");
    EXPECT_FALSE(page_script_parts(label));

    PageScriptValues key = linux_values();
    key.invoke_key = "\xc3";
    EXPECT_FALSE(page_script_parts(key));

    PageScriptValues pattern = linux_values();
    pattern.pattern = "isolation";
    auto refused = page_script_parts(pattern);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "unsupported bridge pattern: isolation");
}

// ipc, core, dispatcher and page_load make up the top-frame script, and the rest make up the
// all-frames script, each joined in part order. So the key, which lives in ipc, never reaches
// subframes.
TEST(PageScripts, OnlyTheTopFrameScriptHoldsTheKey) {
    auto parts = page_script_parts(linux_values());
    auto scripts = page_scripts(linux_values());
    ASSERT_TRUE(parts && scripts);
    std::string all_frames, top_frame;
    for (const auto& p : *parts) {
        const bool top = p.name == "ipc" || p.name == "core" || p.name == "dispatcher" || p.name == "page_load";
        (top ? top_frame : all_frames) += p.text;
    }
    EXPECT_EQ(scripts->all_frames, all_frames);
    EXPECT_EQ(scripts->top_frame, top_frame);
    EXPECT_EQ(count(scripts->all_frames, "x7&Q}@p3=Z(k]9!a#Lm"), 0u);
    EXPECT_EQ(count(scripts->top_frame, "x7&Q}@p3=Z(k]9!a#Lm"), 1u);
}

// The payload is embedded as a string literal and parsed with JSON.parse in the page, so it can
// never be run as code.
TEST(EventDeliveryScript, CallsTheDispatcherWithTheEventTheLabelAndTheParsedPayload) {
    auto resize = event_delivery_script("d-1", "corvanta://resize", "quenvale", R"({"width":1600,"height":1200})");
    ASSERT_TRUE(resize) << resize.error().message;
    EXPECT_EQ(*resize,
              R"js((function(){var d=window["d-1"];if(typeof d==="function")d({event:"corvanta://resize",)js"
              R"js(windowLabel:"quenvale",payload:JSON.parse("{\"width\":1600,\"height\":1200}")});})();)js");

    // With no label, windowLabel is written as null.
    auto created = event_delivery_script("d-1", "corvanta://window-created", std::nullopt, R"({"label":"b"})");
    ASSERT_TRUE(created);
    EXPECT_NE(created->find(R"(windowLabel:null,payload:JSON.parse("{\"label\":\"b\"}"))"), std::string::npos);

    auto separator = event_delivery_script("d-1", "e", "a", "[\"\xe2\x80\xa8\"]");
    ASSERT_TRUE(separator);
    EXPECT_NE(separator->find(R"(JSON.parse("[\"\u2028\"]"))"), std::string::npos);

    // Payloads that are not valid JSON are refused: empty, unclosed, text that would close the
    // call, a trailing comma, a misspelled null, and invalid UTF-8 inside a string.
    for (std::string_view bad : {"", "{", "1}); alert(1); ({", "[1,]", "nul", "\"\xff\""}) {
        auto refused = event_delivery_script("d-1", "e", "a", bad);
        EXPECT_FALSE(refused) << bad;
    }
    EXPECT_FALSE(event_delivery_script("d-1", "e", "a\xff", "null"));
}

// The list script replaces the metadata's __windows array, and the removal script filters out the
// one label; both refuse invalid UTF-8.
TEST(WindowListScripts, RewriteAndTrimTheList) {
    auto list = window_list_script({"quenvale", "x\"y"});
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, R"js((function(){var m=window.__CORVANTA_METADATA__;if(m)m.__windows=)js"
                     R"js([{"label":"quenvale"},{"label":"x\"y"}];})();)js");
    auto removed = window_removed_script("other");
    ASSERT_TRUE(removed);
    EXPECT_NE(removed->find(R"(w.label!=="other")"), std::string::npos);
    EXPECT_FALSE(window_removed_script("\xff"));
}

}  // namespace
}  // namespace corvanta::bridge
