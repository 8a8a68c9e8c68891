// Call messages as page script posts them, and the scripts that answer them.
//
// A call message is a JSON object: `cmd`, `callback` and `error` (unsigned 32-bit callback ids), the key
// member, for module calls the module member, and the call's arguments as the other members. A module call
// carries kModuleCall in `cmd` and one argument, `message`: {cmd: command name, ...command arguments}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "support/result.hpp"

namespace corvanta::bridge {

// Names page script shares with the native side.
inline constexpr std::string_view kModuleCall = "corvanta";
inline constexpr std::string_view kModuleMember = "__corvantaModule";
inline constexpr std::string_view kKeyMember = "__corvantaInvokeKey";
// The posting document's own address, which the posting function adds beside the key.
inline constexpr std::string_view kSenderMember = "__corvantaDocument";
inline constexpr std::string_view kPageLoadNotice = "__initialized";
inline constexpr std::string_view kPluginPrefix = "plugin:";

// Containers open at once in a call message; one more fails ("recursion limit exceeded").
inline constexpr size_t kMaxCallDepth = 128;

struct CallMessage {
    std::string cmd;
    uint32_t callback = 0;
    uint32_t error = 0;
    std::optional<std::string> module;
    std::optional<std::string> key;
    std::optional<std::string> sender;
    rapidjson::Document document;  // the whole message, for the arguments

    const rapidjson::Value* argument(std::string_view name) const;
};

// Any JSON text, nested no deeper than a call message may be. Fails with what is wrong and where:
// "expected value at line 1 column 1", "recursion limit exceeded at line 1 column 129".
Result<rapidjson::Document> parse_json(std::string_view text);

// Fails with what is wrong and where: "expected value at line 1 column 1", "missing field `callback`",
// "invalid type: string \"1\", expected u32".
Result<CallMessage> parse_call_message(std::string_view text);

// JSON text made safe to place inside a script as data: ill-formed UTF-8 becomes U+FFFD, and U+2028 and
// U+2029 are written as escapes. json must be well-formed JSON (as the core's writers make it).
std::string script_safe_json(std::string_view json);

// A JSON string literal for text, script-safe.
std::string json_string(std::string_view text);

// The page script's reply function: (id, JSON text) calls window["_" + id] with the parsed value, or warns in
// the console as missing_callback_script does when the document has no such function.
inline constexpr std::string_view kReplyFunction = "__CORVANTA_REPLY__";

// Calls the reply function with the id and result_json (well-formed JSON) as a string for JSON.parse.
std::string reply_script(uint32_t callback_id, std::string_view result_json);
// The same answer as text handed back with the call's own message: "<callback id>:<result_json>", which the
// web view layer of the page script passes on to the reply function.
std::string call_answer(uint32_t callback_id, std::string_view result_json);
// The warning a reply script gives when the page has no callback of that id.
std::string missing_callback_script(uint32_t callback_id);

// "console.error(<text as a JSON string>)".
std::string console_error_script(std::string_view text);

}  // namespace corvanta::bridge
