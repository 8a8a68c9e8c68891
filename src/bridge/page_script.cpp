/*
 * Assembles the bridge script from the embedded JavaScript texts listed in kSources. Each
 * placeholder is filled with a literal built from PageScriptValues and from the process-wide
 * random names. page_scripts then splits the filled parts into all-frame and top-frame scripts by
 * each source's top_frame flag. The other functions build one-line scripts that deliver an event
 * or update the window list. Every text placed into a script goes through js_string first, so text
 * that is not well-formed UTF-8 fails the build rather than producing a script.
 */
#include "bridge/page_script.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <array>
#include <cstdio>
#include <utility>

#include "bridge/call.hpp"
#include "support/ascii.hpp"
#include "support/random.hpp"
#include "support/utf8.hpp"

namespace corvanta::embedded {
extern const char page_script_layer[];
extern const char page_script_poster[];
extern const char page_script_window_list[];
extern const char page_script_pattern[];
extern const char page_script_ipc[];
extern const char page_script_core[];
extern const char page_script_dispatcher[];
extern const char page_script_page_load[];
}  // namespace corvanta::embedded

namespace corvanta::bridge {
namespace {

// text is taken as a C string, so each source ends at its first NUL. top_frame decides which
// PageScripts string the part joins.
struct SourceFile {
    std::string_view name;
    const char* text;
    bool top_frame;
};

// The order here is the run order. page_scripts also looks up kSources by each part's position, so
// page_script_parts must produce exactly one part per entry, in this order.
constexpr std::array kSources = {
    SourceFile{"layer", embedded::page_script_layer, false},
    SourceFile{"poster", embedded::page_script_poster, false},
    SourceFile{"window_list", embedded::page_script_window_list, false},
    SourceFile{"pattern", embedded::page_script_pattern, false},
    SourceFile{"ipc", embedded::page_script_ipc, true},
    SourceFile{"core", embedded::page_script_core, true},
    SourceFile{"dispatcher", embedded::page_script_dispatcher, true},
    SourceFile{"page_load", embedded::page_script_page_load, true},
};

constexpr std::string_view kPlaceholderStart = "__CORVANTA_TEMPLATE_";
constexpr std::string_view kPlaceholderEnd = "__";

using TemplateValues = std::vector<std::pair<std::string_view, std::string>>;

// Upper-case letters, digits and underscore. Because underscore counts, the scan for a name also
// swallows the closing "__".
bool is_name_char(char c) { return ascii::is_upper(c) || ascii::is_digit(c) || c == '_'; }

// Replaces every placeholder "__CORVANTA_TEMPLATE_<NAME>__" with its value, a JavaScript expression. One
// pass: a value that happens to hold placeholder text stays as it is.
Result<std::string> substitute(std::string_view file, std::string_view text, const TemplateValues& values) {
    std::string out;
    out.reserve(text.size() + 256);
    size_t pos = 0;
    while (true) {
        size_t start = text.find(kPlaceholderStart, pos);
        if (start == std::string_view::npos) break;
        size_t end = start + kPlaceholderStart.size();
        while (end < text.size() && is_name_char(text[end])) ++end;
        // run is the name plus its closing "__". For example, "__CORVANTA_TEMPLATE_OS__" gives the
        // run "OS__" and the name "OS".
        std::string_view run = text.substr(start + kPlaceholderStart.size(), end - start - kPlaceholderStart.size());
        // A run that does not end in "__", or is nothing but "__", is rejected. For example,
        // "__CORVANTA_TEMPLATE_OS__X" gives the run "OS__X" and fails here.
        if (run.size() <= kPlaceholderEnd.size() || !run.ends_with(kPlaceholderEnd)) {
            return make_error("page script " + std::string(file) + ": malformed template placeholder");
        }
        std::string_view name = run.substr(0, run.size() - kPlaceholderEnd.size());
        const std::string* value = nullptr;
        // The scan has no break, so if a name were listed twice the last value would win.
        for (const auto& [known, expression] : values) {
            if (known == name) value = &expression;
        }
        if (value == nullptr) {
            return make_error("page script " + std::string(file) + ": no template value " + std::string(name));
        }
        // Text since the previous placeholder is copied as it is, then pos jumps past the whole
        // placeholder.
        out.append(text.substr(pos, start - pos));
        out.append(*value);
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

Result<std::string> label_object(std::string_view label) {
    auto text = js_string(label);
    if (!text) return text.error();
    return "{\"label\":" + *text + "}";
}

// For example, the labels a and b give [{"label":"a"},{"label":"b"}]. The first label that is not
// valid UTF-8 fails the whole array.
Result<std::string> label_array(const std::vector<std::string>& labels) {
    std::string out = "[";
    for (const std::string& label : labels) {
        auto object = label_object(label);
        if (!object) return object.error();
        if (out.size() > 1) out += ',';
        out += *object;
    }
    out += ']';
    return out;
}

Result<PageScriptNames> make_names() {
    // Two independent UUIDs, and either failure fails both names.
    auto dispatcher = random::uuid_v4();
    auto registry = random::uuid_v4();
    if (!dispatcher || !registry) return make_error("the secure random source failed");
    return PageScriptNames{std::move(*dispatcher), std::move(*registry)};
}

}  // namespace

Result<std::string> js_string(std::string_view text) {
    if (!utf8::is_valid(text)) return make_error("text is not well-formed UTF-8");
    return json_string(text);
}

Result<PageScriptNames> page_script_names() {
    // A function-local static, initialised once on the first call even with concurrent callers;
    // each call returns a copy of it.
    static const Result<PageScriptNames> names = make_names();
    return names;
}

Result<std::vector<PageScriptPart>> page_script_parts(const PageScriptValues& values) {
    // Only the brownfield pattern is built: page script posts to the bridge directly.
    if (values.pattern != "brownfield") return make_error("unsupported bridge pattern: " + values.pattern);
    auto names = page_script_names();
    if (!names) return make_error("page script names: " + names.error().message);
    const bool windows = values.platform == Platform::Windows;

    auto key = js_string(values.invoke_key);
    auto pattern = js_string(values.pattern);
    auto labels = label_array(values.window_labels);
    auto current = label_object(values.current_label);
    auto local_origin = js_string(content::local_origin(values.plain_http, values.platform));
    auto dispatcher = js_string(names->dispatcher);
    auto registry = js_string(names->registry);
    // Every value is converted before any is checked, and the first failure in this order is the
    // one reported.
    for (const auto* value : {&key, &pattern, &labels, &current, &local_origin, &dispatcher, &registry}) {
        if (!*value) return make_error("page script template value: " + value->error().message);
    }

    // OS and SCHEME are fixed literals that need no escaping. PATTERN wraps the escaped pattern
    // string in an object.
    const TemplateValues template_values = {
        {"OS", windows ? "\"windows\"" : "\"linux\""},
        {"SCHEME", values.plain_http ? "\"http\"" : "\"https\""},
        {"LOCAL_ORIGIN", *local_origin},
        {"INVOKE_KEY", *key},
        {"PATTERN", "{\"pattern\":" + *pattern + "}"},
        {"WINDOWS", *labels},
        {"CURRENT_WINDOW", *current},
        {"DISPATCHER", *dispatcher},
        {"REGISTRY", *registry},
    };

    std::vector<PageScriptPart> parts;
    parts.reserve(kSources.size());
    for (const SourceFile& source : kSources) {
        auto text = substitute(source.name, source.text, template_values);
        if (!text) return text.error();
        // The prototype-freezing script comes first in the main script, before the pattern object.
        if (values.freeze_prototype && source.name == "pattern") {
            text->insert(0, "Object.freeze(Object.prototype);\n");
        }
        parts.push_back(PageScriptPart{source.name, std::move(*text)});
    }
    return parts;
}

Result<PageScripts> page_scripts(const PageScriptValues& values) {
    auto parts = page_script_parts(values);
    if (!parts) return parts.error();
    PageScripts scripts;
    for (size_t i = 0; i < parts->size(); ++i) {
        // i indexes both parts and kSources, so part i belongs to source i.
        std::string& script = kSources[i].top_frame ? scripts.top_frame : scripts.all_frames;
        script += (*parts)[i].text;
    }
    return scripts;
}

Result<std::string> event_delivery_script(std::string_view dispatcher_name, std::string_view event,
                                          std::optional<std::string_view> source_label,
                                          std::string_view payload_json) {
    rapidjson::Document payload;
    // Parsed only to check the text. Invalid UTF-8, or anything after the first value, is a parse
    // error. The original text, not a re-serialisation, is what gets embedded below.
    payload.Parse<rapidjson::kParseValidateEncodingFlag>(payload_json.data(), payload_json.size());
    if (payload.HasParseError()) {
        return make_error(std::string("event payload is not JSON: ") + rapidjson::GetParseError_En(payload.GetParseError()) +
                          " (offset " + std::to_string(payload.GetErrorOffset()) + ")");
    }
    auto dispatcher = js_string(dispatcher_name);
    auto name = js_string(event);
    // With no source label, the page receives windowLabel null.
    auto label = source_label ? js_string(*source_label) : Result<std::string>(std::string("null"));
    // The payload travels as text for JSON.parse: an object literal would read a "__proto__" member as the
    // object's prototype.
    auto payload_text = js_string(payload_json);
    for (const auto* value : {&dispatcher, &name, &label, &payload_text}) {
        if (!*value) return make_error("event delivery: " + value->error().message);
    }
    // The dispatcher is looked up on window under its random name, and the script does nothing if
    // that is not a function.
    return "(function(){var d=window[" + *dispatcher + "];if(typeof d===\"function\")d({event:" + *name +
           ",windowLabel:" + *label + ",payload:JSON.parse(" + *payload_text + ")});})();";
}

Result<std::string> window_list_script(const std::vector<std::string>& labels) {
    auto array = label_array(labels);
    if (!array) return make_error("window list: " + array.error().message);
    // Changes nothing when the page has no metadata object.
    return "(function(){var m=window.__CORVANTA_METADATA__;if(m)m.__windows=" + *array + ";})();";
}

Result<std::string> window_removed_script(std::string_view label) {
    auto text = js_string(label);
    if (!text) return make_error("window list: " + text.error().message);
    // The filter also drops falsy entries along with the matching label.
    return "(function(){var m=window.__CORVANTA_METADATA__;if(m&&Array.isArray(m.__windows))"
           "m.__windows=m.__windows.filter(function(w){return w&&w.label!==" +
           *text + ";});})();";
}

}  // namespace corvanta::bridge
