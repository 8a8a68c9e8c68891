// The window description's reader. A SAX reader walks the document and hands each value to the record
// builder below, which checks keys and types as they come. A fault's position is that of the last byte the
// reader had looked at when it found the fault; a fault about the record as a whole (an unknown or repeated
// key, a start address of no known form, too few elements) is placed after the reader has closed the record
// as far as it can.
//
// When the SAX reader itself stops on a syntax fault, its own offset and code do not say what the fault is in
// these terms (it reports a bad literal at its first byte, sees a NUL byte as the end of input, refuses some
// numbers for its own range). So the bytes after the last accepted value are read again by a small scanner
// that knows what may come there, and it names the first fault and its position.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <rapidjson/reader.h>

#include "app/window_config.hpp"
#include "app/window_config_fields.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace corvanta {
namespace {

using namespace window_config_detail;

// Containers open at once, the record's own included. The one after the last is refused.
constexpr size_t kMaxDepth = 127;

constexpr std::string_view kUntaggedMismatch = "data did not match any variant of untagged enum WindowUrl";

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }


// A fault, with the number of bytes read when it was seen.
struct Fault {
    std::string message;
    size_t read = 0;
};

// The SAX reader's input stream: the document's bytes, keeping the current line and where it starts.
class Input {
public:
    using Ch = char;

    explicit Input(std::string_view text) : text_(text) {}

    Ch Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    Ch Take() {
        if (at_ >= text_.size()) return '\0';
        const Ch c = text_[at_++];
        if (c == '\n') {
            ++line_;
            line_start_ = at_;
        }
        return c;
    }
    size_t Tell() const { return at_; }

    // The output half of the stream concept, used only for in-place decoding, which this reader never asks for.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

    std::string_view text() const { return text_; }

    // " at line L column C" once `read` bytes are read: C is the number of bytes of line L read so far, so the
    // 1-based column of the last byte read, and 0 just after a line feed.
    std::string where(size_t read) const {
        read = std::min(read, text_.size());
        size_t line = line_;
        size_t start = line_start_;
        if (read < start) {
            line = 1;
            start = 0;
        }
        for (size_t i = start; i < read; ++i) {
            if (text_[i] == '\n') {
                ++line;
                start = i + 1;
            }
        }
        return " at line " + std::to_string(line) + " column " + std::to_string(read - start);
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    size_t line_ = 1;
    size_t line_start_ = 0;
};

enum class Kind : uint8_t { Map, Seq };

// An open container: the record's own (the first) or one inside the start address's value.
struct Frame {
    Kind kind;
    bool first = true;       // no entry yet
    bool after_key = false;  // a map's key is read, its value is not
    size_t count = 0;        // a sequence's elements so far
};

// A value as the field checks see it.
struct Found {
    enum class Type { Null, Bool, Unsigned, Signed, Float, String, Map, Seq };
    explicit Found(Type t) : type(t) {}

    Type type;
    bool boolean = false;
    uint64_t unsigned_value = 0;
    int64_t signed_value = 0;
    double float_value = 0.0;
    std::string_view text;

    double number() const {
        switch (type) {
            case Type::Unsigned: return static_cast<double>(unsigned_value);
            case Type::Signed: return static_cast<double>(signed_value);
            default: return float_value;
        }
    }
    bool is_number() const { return type == Type::Unsigned || type == Type::Signed || type == Type::Float; }
};

std::string describe(const Found& v) {
    switch (v.type) {
        case Found::Type::Null: return "null";
        case Found::Type::Bool: return v.boolean ? "boolean `true`" : "boolean `false`";
        case Found::Type::Unsigned: return "integer `" + std::to_string(v.unsigned_value) + "`";
        case Found::Type::Signed: return "integer `" + std::to_string(v.signed_value) + "`";
        case Found::Type::Float: return "floating point `" + plain_number(v.float_value) + "`";
        case Found::Type::String: return "string " + quoted(v.text);
        case Found::Type::Map: return "map";
        case Found::Type::Seq: return "sequence";
    }
    return {};
}

// Stores the value in the field; otherwise returns what the field expects.
struct Assign {
    WindowConfig& config;
    const Found& v;

    std::optional<std::string_view> operator()(std::string WindowConfig::*m) const {
        if (v.type != Found::Type::String) return "a string";
        config.*m = std::string(v.text);
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(WindowUrl WindowConfig::*m) const {
        // Only strings reach here; other values fail as a mismatch of the address's forms.
        if (auto parsed = url::parse(v.text))
            (config.*m).target = std::move(*parsed);
        else
            (config.*m).target = std::string(v.text);
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(std::optional<std::string> WindowConfig::*m) const {
        if (v.type == Found::Type::Null) {
            (config.*m).reset();
            return std::nullopt;
        }
        if (v.type != Found::Type::String) return "a string";
        config.*m = std::string(v.text);
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(bool WindowConfig::*m) const {
        if (v.type != Found::Type::Bool) return "a boolean";
        config.*m = v.boolean;
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(double WindowConfig::*m) const {
        if (!v.is_number()) return "f64";
        config.*m = v.number();
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(std::optional<double> WindowConfig::*m) const {
        if (v.type == Found::Type::Null) {
            (config.*m).reset();
            return std::nullopt;
        }
        if (!v.is_number()) return "f64";
        config.*m = v.number();
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(std::optional<Theme> WindowConfig::*m) const {
        if (v.type == Found::Type::Null) {
            (config.*m).reset();
            return std::nullopt;
        }
        if (v.type != Found::Type::String) return "a string";
        config.*m = theme_from_text(v.text);
        return std::nullopt;
    }
    std::optional<std::string_view> operator()(TitleBarStyle WindowConfig::*m) const {
        if (v.type != Found::Type::String) return "a string";
        config.*m = title_bar_style_from_text(v.text);
        return std::nullopt;
    }
};

bool is_url_field(const Field& f) { return std::holds_alternative<WindowUrl WindowConfig::*>(f.member); }

std::string unknown_field(std::string_view key) {
    std::string out = "unknown field `" + std::string(key) + "`, expected one of ";
    bool first = true;
    for (const Field& f : kFields) {
        for (std::string_view k : {f.alt_key, f.key}) {
            if (k.empty()) continue;
            if (!first) out += ", ";
            first = false;
            out += '`';
            out += k;
            out += '`';
        }
    }
    return out;
}

std::optional<size_t> field_for_key(std::string_view key) {
    for (size_t i = 0; i < kFields.size(); ++i)
        if (key == kFields[i].key || (!kFields[i].alt_key.empty() && key == kFields[i].alt_key)) return i;
    return std::nullopt;
}

// A number's value from its JSON text: unsigned and signed integers as long as they fit 64 bits ("-0" is the
// floating-point -0.0), everything else as the nearest double. None when the magnitude is beyond a double's
// range; a value too small for one is zero.
std::optional<Found> number_from_text(std::string_view text) {
    const bool negative = text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    if (digits.find_first_of(".eE") == std::string_view::npos) {
        uint64_t magnitude = 0;
        if (std::from_chars(digits.data(), last, magnitude).ec == std::errc()) {
            if (!negative) {
                Found v(Found::Type::Unsigned);
                v.unsigned_value = magnitude;
                return v;
            }
            if (magnitude != 0 && magnitude <= (uint64_t{1} << 63)) {
                Found v(Found::Type::Signed);
                v.signed_value = static_cast<int64_t>(0 - magnitude);
                return v;
            }
        }
    }
    Found v(Found::Type::Float);
    const auto [end, ec] = std::from_chars(first, last, v.float_value);
    if (ec == std::errc() && end == last) return v;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range either way: beyond the largest double when the first significant digit stands at 10^0 or
    // above, else below the smallest.
    int64_t scale = 0;
    bool seen_point = false;
    bool significant = false;
    size_t i = negative ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            seen_point = true;
        } else if (significant) {
            if (!seen_point) ++scale;
        } else if (text[i] != '0') {
            significant = true;
            if (seen_point) scale = -1 - scale;
        } else if (seen_point) {
            ++scale;
        }
    }
    int64_t exponent = 0;
    if (i < text.size()) {
        const bool exponent_negative = text[i + 1] == '-';
        for (size_t k = i + 1; k < text.size(); ++k)
            if (ascii::is_digit(text[k])) exponent = std::min<int64_t>(exponent * 10 + (text[k] - '0'), INT32_MAX);
        if (exponent_negative) exponent = -exponent;
    }
    if (scale + exponent >= 0) return std::nullopt;
    v.float_value = negative ? -0.0 : 0.0;
    return v;
}

// A \u escape of a trailing surrogate with no leading one before it: the SAX reader lets it through as the
// three-byte form, which valid input text cannot contain.
bool holds_surrogate(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<uint8_t>(s[i]) == 0xED && (static_cast<uint8_t>(s[i + 1]) & 0xE0) == 0xA0) return true;
    return false;
}

// Reads on from the end of the last accepted value and names the first fault: what may come there depends on
// the innermost open container (none: the document's value itself).
class Rescan {
public:
    Rescan(std::string_view text, size_t at) : text_(text), i_(at) {}

    std::optional<Fault> run(const Frame* top, bool record_full) {
        if (top == nullptr) {
            skip_space();
            if (end()) return peek_fault("EOF while parsing a value");
            return value();
        }
        if (top->kind == Kind::Map) return top->after_key ? colon_and_value() : map_entry(top->first);
        if (record_full) return after_last_element();
        return seq_element(top->first);
    }

private:
    bool end() const { return i_ >= text_.size(); }
    char current() const { return text_[i_]; }
    void skip_space() {
        while (!end() && is_space(current())) ++i_;
    }
    // At the byte just read, or at the one looked at but not taken.
    Fault fault(std::string_view message) const { return {std::string(message), i_}; }
    Fault peek_fault(std::string_view message) const {
        return {std::string(message), std::min(text_.size(), i_ + 1)};
    }

    std::optional<Fault> map_entry(bool first) {
        skip_space();
        if (end()) return peek_fault("EOF while parsing an object");
        if (current() == '}') return std::nullopt;
        if (!first) {
            if (current() != ',') return peek_fault("expected `,` or `}`");
            ++i_;
            skip_space();
        }
        if (end()) return peek_fault("EOF while parsing a value");
        if (current() == '"') {
            ++i_;
            return string();
        }
        if (current() == '}') return peek_fault("trailing comma");
        return peek_fault("key must be a string");
    }

    std::optional<Fault> colon_and_value() {
        skip_space();
        if (end()) return peek_fault("EOF while parsing an object");
        if (current() != ':') return peek_fault("expected `:`");
        ++i_;
        skip_space();
        if (end()) return peek_fault("EOF while parsing a value");
        return value();
    }

    std::optional<Fault> seq_element(bool first) {
        skip_space();
        if (end()) return peek_fault("EOF while parsing a list");
        if (current() == ']') return std::nullopt;
        if (!first) {
            if (current() != ',') return peek_fault("expected `,` or `]`");
            ++i_;
            skip_space();
            if (end()) return peek_fault("EOF while parsing a value");
            if (current() == ']') return peek_fault("trailing comma");
        }
        return value();
    }

    // The record's 33 elements are read; only the end of the list may follow.
    std::optional<Fault> after_last_element() {
        skip_space();
        if (end()) return peek_fault("EOF while parsing a list");
        if (current() == ']') return std::nullopt;
        if (current() == ',') {
            ++i_;
            skip_space();
            if (!end() && current() == ']') return peek_fault("trailing comma");
        }
        return peek_fault("trailing characters");
    }

    std::optional<Fault> value() {
        const char c = current();
        switch (c) {
            case '"': ++i_; return string();
            case 'n': ++i_; return literal("ull");
            case 't': ++i_; return literal("rue");
            case 'f': ++i_; return literal("alse");
            case '-': ++i_; return number();
            case '[':
            case '{': return std::nullopt;
            default: break;
        }
        if (ascii::is_digit(c)) return number();
        return peek_fault("expected value");
    }

    std::optional<Fault> literal(std::string_view rest) {
        for (char expected : rest) {
            if (end()) return fault("EOF while parsing a value");
            if (text_[i_++] != expected) return fault("expected ident");
        }
        return std::nullopt;
    }

    std::optional<Fault> number() {
        bool nonzero = false;
        if (end()) return fault("EOF while parsing a value");
        const char lead = text_[i_++];
        if (lead == '0') {
            if (!end() && ascii::is_digit(current())) return peek_fault("invalid number");
        } else if (ascii::is_digit(lead)) {
            nonzero = true;
            while (!end() && ascii::is_digit(current())) ++i_;
        } else {
            return fault("invalid number");
        }
        if (!end() && current() == '.') {
            ++i_;
            const size_t digits = i_;
            for (; !end() && ascii::is_digit(current()); ++i_) nonzero |= current() != '0';
            if (i_ == digits) return end() ? peek_fault("EOF while parsing a value") : peek_fault("invalid number");
        }
        if (!end() && (current() == 'e' || current() == 'E')) {
            ++i_;
            bool positive = true;
            if (!end() && (current() == '+' || current() == '-')) positive = text_[i_++] == '+';
            if (end()) return fault("EOF while parsing a value");
            const char first = text_[i_++];
            if (!ascii::is_digit(first)) return fault("invalid number");
            int64_t exponent = first - '0';
            while (!end() && ascii::is_digit(current())) {
                exponent = exponent * 10 + (text_[i_++] - '0');
                if (exponent > INT32_MAX) {
                    // Beyond any exponent the value could use: out of range, or zero for a negative one.
                    if (nonzero && positive) return fault("number out of range");
                    while (!end() && ascii::is_digit(current())) ++i_;
                    break;
                }
            }
        }
        // Well formed, yet the SAX reader refused it: a value beyond its range.
        return fault("number out of range");
    }

    std::optional<Fault> string() {
        const size_t start = i_;
        for (;;) {
            while (!end() && current() != '"' && current() != '\\' && static_cast<uint8_t>(current()) >= 0x20) ++i_;
            if (end()) return fault("EOF while parsing a string");
            const char c = text_[i_++];
            if (c == '"') {
                if (!utf8::is_valid(text_.substr(start, i_ - 1 - start))) return fault("invalid unicode code point");
                return std::nullopt;
            }
            if (c != '\\') return fault("control character (\\u0000-\\u001F) found while parsing a string");
            if (auto f = escape()) return f;
        }
    }

    std::optional<Fault> escape() {
        if (end()) return fault("EOF while parsing a string");
        switch (text_[i_++]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't': return std::nullopt;
            case 'u': break;
            default: return fault("invalid escape");
        }
        uint32_t unit = 0;
        if (auto f = hex4(unit)) return f;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fault("lone leading surrogate in hex escape");
        if (unit < 0xD800 || unit > 0xDBFF) return std::nullopt;
        for (char expected : {'\\', 'u'}) {
            if (end()) return fault("EOF while parsing a string");
            if (text_[i_++] != expected) return fault("unexpected end of hex escape");
        }
        if (auto f = hex4(unit)) return f;
        if (unit < 0xDC00 || unit > 0xDFFF) return fault("lone leading surrogate in hex escape");
        return std::nullopt;
    }

    // Four hex digits are taken whole: a bad one is reported after the fourth.
    std::optional<Fault> hex4(uint32_t& unit) {
        if (text_.size() - i_ < 4) {
            i_ = text_.size();
            return fault("EOF while parsing a string");
        }
        unit = 0;
        bool ok = true;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[i_++];
            unit <<= 4;
            if (ascii::is_hex_digit(c)) unit |= static_cast<uint32_t>(ascii::hex_value(c));
            else ok = false;
        }
        if (!ok) return fault("invalid escape");
        return std::nullopt;
    }

    std::string_view text_;
    size_t i_;
};

// Receives the SAX reader's events and builds the record; stops the reader at the first fault.
class RecordBuilder {
public:
    explicit RecordBuilder(Input& in) : in_(in) { frames_.reserve(16); }

    bool Bool(bool b) {
        Found v(Found::Type::Bool);
        v.boolean = b;
        return scalar(v);
    }
    // Numbers arrive as their text; the typed events are never used.
    bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
        if (record_full()) return rescan();
        const auto v = number_from_text(std::string_view(s, length));
        const size_t read = in_.Tell();
        // Only a lone leading zero ends before a digit: "01" is one malformed number, not 0 and then 1.
        const std::string_view text = in_.text();
        if (read < text.size() && ascii::is_digit(text[read])) return fail("invalid number", read + 1);
        if (!v) return fail("number out of range", read);
        return scalar(*v);
    }
    bool Null() { return scalar(Found(Found::Type::Null)); }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        Found v(Found::Type::String);
        v.text = std::string_view(s, length);
        if (holds_surrogate(v.text)) return rescan();
        return scalar(v);
    }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        const std::string_view key(s, length);
        if (holds_surrogate(key)) return rescan();
        Frame& map = frames_.back();
        if (frames_.size() == 1) {
            const auto index = field_for_key(key);
            if (!index) return fail_in_record(unknown_field(key), in_.Tell());
            if (seen_[*index]) return fail_in_record("duplicate field `" + std::string(kFields[*index].key) + "`",
                                                     in_.Tell());
            seen_[*index] = true;
            field_ = *index;
        }
        map.first = false;
        map.after_key = true;
        safe_ = in_.Tell();
        return true;
    }
    // Containers are reported before their bracket is taken.
    bool StartObject() { return open(Kind::Map); }
    bool StartArray() { return open(Kind::Seq); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    // Names the fault where the SAX reader stopped on its own.
    void explain_stop(size_t offset) {
        if (!fault_) rescan(offset);
    }

    const std::optional<Fault>& fault() const { return fault_; }
    WindowConfig& config() { return config_; }

private:
    bool fail(std::string message, size_t read) {
        fault_ = Fault{std::move(message), read};
        return false;
    }

    // A fault about the record as a whole is placed where the reader stands after closing the record as far
    // as it can: past white space, a closing bracket, or a comma and the white space after it in a list.
    bool fail_in_record(std::string message, size_t read) {
        const std::string_view text = in_.text();
        while (read < text.size() && is_space(text[read])) ++read;
        if (read < text.size()) {
            if (frames_.front().kind == Kind::Map) {
                if (text[read] == '}') ++read;
            } else if (text[read] == ']') {
                ++read;
            } else if (text[read] == ',') {
                ++read;
                while (read < text.size() && is_space(text[read])) ++read;
            }
        }
        return fail(std::move(message), read);
    }

    // `offset`: where the SAX reader stopped, if it did. The rescan finds a fault wherever the SAX reader
    // does; the plain text below only guards against the two ever disagreeing.
    bool rescan(std::optional<size_t> offset = std::nullopt) {
        Rescan scan(in_.text(), safe_);
        fault_ = scan.run(frames_.empty() ? nullptr : &frames_.back(), record_full());
        if (!fault_) fault_ = Fault{"invalid JSON", std::min(in_.text().size(), offset.value_or(safe_) + 1)};
        return false;
    }

    // All 33 fields came as elements; another element is trailing input.
    bool record_full() const {
        return frames_.size() == 1 && frames_.front().kind == Kind::Seq && frames_.front().count == kFieldCount;
    }

    // The field the next value of the record belongs to; marks the container as having that entry.
    const Field& next_field() {
        Frame& record = frames_.front();
        const size_t index = record.kind == Kind::Map ? field_ : record.count;
        enter_value(record);
        return kFields[index];
    }

    static void enter_value(Frame& parent) {
        parent.first = false;
        parent.after_key = false;
        if (parent.kind == Kind::Seq) ++parent.count;
    }

    bool scalar(const Found& v) {
        const size_t read = in_.Tell();
        if (frames_.empty()) return fail("invalid type: " + describe(v) + ", expected struct WindowConfig", read);
        if (record_full()) return rescan();
        if (frames_.size() == 1) {
            const Field& field = next_field();
            if (is_url_field(field) && v.type != Found::Type::String)
                return fail_in_record(std::string(kUntaggedMismatch), read);
            if (auto expected = std::visit(Assign{config_, v}, field.member))
                return fail("invalid type: " + describe(v) + ", expected " + std::string(*expected), read);
        } else {
            enter_value(frames_.back());
        }
        safe_ = read;
        return true;
    }

    bool open(Kind kind) {
        const size_t at = in_.Tell();  // the bracket, not yet taken
        if (!frames_.empty()) {
            if (record_full()) return rescan();
            if (frames_.size() == 1) {
                const Field& field = next_field();
                if (!is_url_field(field)) {
                    const Found v(kind == Kind::Map ? Found::Type::Map : Found::Type::Seq);
                    const auto expected = std::visit(Assign{config_, v}, field.member);
                    return fail("invalid type: " + describe(v) + ", expected " + std::string(*expected), at);
                }
            } else {
                if (frames_.size() >= kMaxDepth) return fail("recursion limit exceeded", at + 1);
                enter_value(frames_.back());
            }
        }
        frames_.push_back(Frame{kind});
        safe_ = at + 1;
        return true;
    }

    bool close() {
        const size_t after = in_.Tell() + 1;  // past the bracket, which is taken next
        const Frame closed = frames_.back();
        frames_.pop_back();
        if (frames_.empty()) {
            if (closed.kind == Kind::Seq) {
                for (size_t i = closed.count; i < kFieldCount; ++i)
                    if (kFields[i].required_in_array)
                        return fail("invalid length " + std::to_string(i) +
                                        ", expected struct WindowConfig with 33 elements",
                                    after);
            }
        } else if (frames_.size() == 1) {
            return fail_in_record(std::string(kUntaggedMismatch), after);
        }
        safe_ = after;
        return true;
    }

    Input& in_;
    WindowConfig config_;
    std::vector<Frame> frames_;
    std::array<bool, kFieldCount> seen_{};
    size_t field_ = 0;
    size_t safe_ = 0;  // bytes read up to the end of the last accepted event
    std::optional<Fault> fault_;
};

}  // namespace

Result<WindowConfig> parse_window_config(std::string_view json, FaultPosition position) {
    const auto where = [&](const Input& in, size_t read) {
        return position == FaultPosition::Shown ? in.where(read) : std::string();
    };
    Input in(json);
    RecordBuilder builder(in);
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
                                rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(in, builder);
    if (result.IsError()) builder.explain_stop(result.Offset());
    if (const auto& fault = builder.fault()) return Error{fault->message + where(in, fault->read)};

    size_t i = in.Tell();
    while (i < json.size() && is_space(json[i])) ++i;
    if (i < json.size()) return Error{"trailing characters" + where(in, i + 1)};
    return std::move(builder.config());
}

}  // namespace corvanta
