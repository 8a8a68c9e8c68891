// Test helper for the JavaScript tests: reads one request as JSON on standard input and writes what the
// bridge's page-script assembly makes of it as JSON on standard output.
//
//   {"kind":"scripts","platform":"linux"|"windows","plainHttp":b,"freezePrototype":b,"invokeKey":s,
//    "windowLabels":[s...],"currentLabel":s}
//       -> {"parts":[{"name","text"}...],"allFrames":s,"topFrame":s,"dispatcher":s,"registry":s}
//   {"kind":"delivery","dispatcher":s,"event":s,"sourceLabel":s|null,"payload":s}  -> {"script":s}
//   {"kind":"windowList","labels":[s...]}                                          -> {"script":s}
//   {"kind":"windowRemoved","label":s}                                             -> {"script":s}
//   {"kind":"reply","id":n,"json":s}                                               -> {"script":s}
//   {"kind":"missingCallback","id":n}                                              -> {"script":s}
// A failure of the assembly is {"error":s}; a malformed request exits with status 2.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bridge/call.hpp"
#include "bridge/page_script.hpp"

namespace {

using namespace corvanta;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Yields the empty string when the member is absent or is not a string, so a missing field and an
// empty one reach the bridge alike.
std::string string_member(const rapidjson::Value& request, const char* name) {
    auto it = request.FindMember(name);
    return it != request.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

// Only a JSON true gives true; an absent member, false, or any non-boolean value all count as
// false.
bool bool_member(const rapidjson::Value& request, const char* name) {
    auto it = request.FindMember(name);
    return it != request.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

// Items that are not strings are skipped without complaint, so ["a",1,"b"] gives {"a","b"}; a
// non-array member gives an empty list. Each item is copied with its stored length, so embedded
// NUL bytes survive.
std::vector<std::string> strings_member(const rapidjson::Value& request, const char* name) {
    std::vector<std::string> out;
    auto it = request.FindMember(name);
    if (it == request.MemberEnd() || !it->value.IsArray()) return out;
    for (const auto& item : it->value.GetArray()) {
        if (item.IsString()) out.emplace_back(item.GetString(), item.GetStringLength());
    }
    return out;
}

// Writes one object member; the explicit length keeps any NUL bytes inside the value instead of
// stopping at the first one.
void key(Writer& writer, const char* name, const std::string& value) {
    writer.Key(name);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// On failure the whole output becomes {"error": message} and true tells the caller to stop; on
// success nothing is written, so the caller writes the real object next.
template <typename T>
bool failed(Writer& writer, const Result<T>& result) {
    if (result) return false;
    writer.StartObject();
    key(writer, "error", result.error().message);
    writer.EndObject();
    return true;
}

void scripts(Writer& writer, const rapidjson::Value& request) {
    bridge::PageScriptValues values;
    // Any platform value other than "windows", including a missing one, selects Linux.
    values.platform = string_member(request, "platform") == "windows" ? Platform::Windows
                                                                      : Platform::Linux;
    values.plain_http = bool_member(request, "plainHttp");
    values.freeze_prototype = bool_member(request, "freezePrototype");
    values.invoke_key = string_member(request, "invokeKey");
    // The pattern is set only when the request names it, so otherwise it keeps the default of
    // PageScriptValues; a present but non-string pattern becomes the empty string.
    if (request.HasMember("pattern")) values.pattern = string_member(request, "pattern");
    values.window_labels = strings_member(request, "windowLabels");
    values.current_label = string_member(request, "currentLabel");
    // All three results are computed before anything is written, because a failure must be the
    // only object in the output.
    auto parts = bridge::page_script_parts(values);
    auto whole = bridge::page_scripts(values);
    auto names = bridge::page_script_names();
    // Short-circuiting means only the first failure writes its error object; writing a second
    // would leave two top-level values in the buffer.
    if (failed(writer, parts) || failed(writer, whole) || failed(writer, names)) return;
    writer.StartObject();
    writer.Key("parts");
    writer.StartArray();
    // Parts are written in the order page_script_parts returns them, each as a name/text pair.
    for (const auto& part : *parts) {
        writer.StartObject();
        key(writer, "name", std::string(part.name));
        key(writer, "text", part.text);
        writer.EndObject();
    }
    writer.EndArray();
    key(writer, "allFrames", whole->all_frames);
    key(writer, "topFrame", whole->top_frame);
    key(writer, "dispatcher", names->dispatcher);
    key(writer, "registry", names->registry);
    writer.EndObject();
}

// Shared by every kind that answers with a single script string; a failed result becomes the error
// object instead.
void script(Writer& writer, const Result<std::string>& result) {
    if (failed(writer, result)) return;
    writer.StartObject();
    key(writer, "script", *result);
    writer.EndObject();
}

}  // namespace

int main() {
    // Reads standard input to its end, so the request may span any number of lines.
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    rapidjson::Document request;
    // Parsing with the length lets the input hold NUL bytes without being cut short.
    request.Parse(input.c_str(), input.size());
    // Nothing is written to standard output in this case; the caller sees only status 2 and the
    // message on standard error.
    if (request.HasParseError() || !request.IsObject()) {
        std::cerr << "page_script_dump: the request is not a JSON object\n";
        return 2;
    }
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    // A missing or non-string "kind" reads as the empty string, so it falls through to the
    // unknown-kind branch and exits with status 2.
    const std::string kind = string_member(request, "kind");
    if (kind == "scripts") {
        scripts(writer, request);
    } else if (kind == "delivery") {
        // The label stays empty unless "sourceLabel" is a string, so JSON null, an absent member
        // and any other type all reach the bridge as no source.
        std::optional<std::string> label;
        if (request.HasMember("sourceLabel") && request["sourceLabel"].IsString()) {
            label = string_member(request, "sourceLabel");
        }
        script(writer, bridge::event_delivery_script(string_member(request, "dispatcher"),
                                                     string_member(request, "event"), label,
                                                     string_member(request, "payload")));
    } else if (kind == "windowList") {
        script(writer, bridge::window_list_script(strings_member(request, "labels")));
    } else if (kind == "windowRemoved") {
        script(writer, bridge::window_removed_script(string_member(request, "label")));
    } else if (kind == "reply" || kind == "missingCallback") {
        // An absent id, or one that is negative, fractional or beyond 32 bits, is taken as 0.
        const uint32_t id = request.HasMember("id") && request["id"].IsUint() ? request["id"].GetUint() : 0;
        // Both kinds share the id read above; only "reply" also takes the "json" text.
        script(writer, kind == "reply" ? bridge::reply_script(id, string_member(request, "json"))
                                       : bridge::missing_callback_script(id));
    } else {
        std::cerr << "page_script_dump: unknown kind \"" << kind << "\"\n";
        return 2;
    }
    // Output is printed only once the writer has finished, followed by a newline, whether it holds
    // an answer or an error object.
    std::cout << buffer.GetString() << '\n';
    // Status 0 is returned even when an assembly failure was written as {"error":s}; only a
    // malformed request or an unknown kind give status 2.
    return 0;
}
