#include "bridge/call.hpp"

#include <rapidjson/error/error.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bridge/json_args.hpp"
#include "support/utf8.hpp"

namespace corvanta::bridge {
namespace {

// " at line L column C" for the byte at offset (both from 1).
std::string where(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start + 1);
}

std::string_view syntax_fault(rapidjson::ParseErrorCode code) {
    switch (code) {
        case rapidjson::kParseErrorDocumentEmpty: return "EOF while parsing a value";
        case rapidjson::kParseErrorDocumentRootNotSingular: return "trailing characters";
        case rapidjson::kParseErrorValueInvalid: return "expected value";
        case rapidjson::kParseErrorObjectMissName: return "key must be a string";
        case rapidjson::kParseErrorObjectMissColon: return "expected `:`";
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket: return "expected `,` or `}`";
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket: return "expected `,` or `]`";
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: return "invalid escape";
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid: return "lone surrogate in hex escape";
        case rapidjson::kParseErrorStringEscapeInvalid: return "invalid escape";
        case rapidjson::kParseErrorStringMissQuotationMark: return "EOF while parsing a string";
        case rapidjson::kParseErrorStringInvalidEncoding: return "invalid character in string";
        case rapidjson::kParseErrorNumberTooBig: return "number out of range";
        case rapidjson::kParseErrorNumberMissFraction:
        case rapidjson::kParseErrorNumberMissExponent: return "invalid number";
        default: return "syntax error";
    }
}

// Where the nesting first goes beyond the limit, if it does. Brackets inside strings do not count; a
// document that is malformed otherwise is left to the parser.
std::optional<size_t> too_deep_at(std::string_view text) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxCallDepth) return i;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return std::nullopt;
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace

const rapidjson::Value* CallMessage::argument(std::string_view name) const {
    if (!document.IsObject()) return nullptr;
    const auto found = document.FindMember(rapidjson::Value(rapidjson::StringRef(name.data(), name.size())));
    return found == document.MemberEnd() ? nullptr : &found->value;
}

Result<rapidjson::Document> parse_json(std::string_view text) {
    if (auto at = too_deep_at(text)) return Error{"recursion limit exceeded" + where(text, *at)};
    rapidjson::Document document;
    // Not the full-precision number reader: it is undefined behaviour for a zero with an exponent ("0e42").
    // The default reader is exact for the numbers pages send (integers, and decimals of up to 15 digits).
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    document.Parse<kFlags>(text.data(), text.size());
    if (document.HasParseError())
        return Error{std::string(syntax_fault(document.GetParseError())) + where(text, document.GetErrorOffset())};
    return document;
}

Result<CallMessage> parse_call_message(std::string_view text) {
    auto document = parse_json(text);
    if (!document) return document.error();
    CallMessage call;
    call.document = std::move(document).value();

    auto read = json::Fields("CallMessage")
                    .required<std::string>("cmd", call.cmd, json::read_string)
                    .required<uint32_t>("callback", call.callback, json::read_u32)
                    .required<uint32_t>("error", call.error, json::read_u32)
                    .optional<std::string>(kModuleMember, call.module, json::read_string)
                    .optional<std::string>(kKeyMember, call.key, json::read_string)
                    .optional<std::string>(kSenderMember, call.sender, json::read_string)
                    .read(call.document);
    if (!read) return read.error();
    return call;
}

std::string script_safe_json(std::string_view json) {
    const std::string repaired = utf8::is_valid(json) ? std::string(json) : utf8::repair(json);
    std::string out;
    out.reserve(repaired.size());
    for (size_t i = 0; i < repaired.size(); ++i) {
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; in well-formed JSON they occur only inside strings.
        if (repaired[i] == '\xE2' && i + 2 < repaired.size() && repaired[i + 1] == '\x80' &&
            (repaired[i + 2] == '\xA8' || repaired[i + 2] == '\xA9')) {
            out += repaired[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += repaired[i];
        }
    }
    return out;
}

std::string json_string(std::string_view text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const std::string repaired = utf8::is_valid(text) ? std::string(text) : utf8::repair(text);
    writer.String(repaired.data(), static_cast<rapidjson::SizeType>(repaired.size()));
    return script_safe_json(std::string_view(buffer.GetString(), buffer.GetSize()));
}

std::string missing_callback_script(uint32_t callback_id) {
    return "console.warn(\"Couldn't find callback id " + std::to_string(callback_id) +
           " in window. This happens when the page is reloaded while an asynchronous operation is still running.\")";
}

std::string reply_script(uint32_t callback_id, std::string_view result_json) {
    // The result travels as text for JSON.parse: read as an object literal, a "__proto__" member would set
    // the object's prototype instead of becoming a member, and a second one would be a syntax error.
    // One short call per reply: the engine parses and compiles every reply script anew, and the page
    // script's function does the rest in code that is compiled once.
    return std::string(kReplyFunction) + "(" + std::to_string(callback_id) + "," + json_string(result_json) + ")";
}

std::string call_answer(uint32_t callback_id, std::string_view result_json) {
    return std::to_string(callback_id) + ":" + std::string(result_json);
}

std::string console_error_script(std::string_view text) { return "console.error(" + json_string(text) + ")"; }

}  // namespace corvanta::bridge
