// Reading call arguments out of a JSON document, with the failure texts pages already know from the
// reader of the window description: "invalid type: string \"x\", expected u32", "missing field `path`",
// "unknown variant `foo`, expected one of `a`, `b`". A struct takes its known members in the order the
// page wrote them, so the first fault in the document is the one reported; unknown members are ignored;
// missing required members are reported last, in declaration order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "support/result.hpp"

namespace corvanta::bridge::json {

using Value = rapidjson::Value;

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "map", "sequence".
std::string describe(const Value& value);

Error invalid_type(const Value& value, std::string_view expected);
Error invalid_value(const Value& value, std::string_view expected);
Error invalid_length(size_t length, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
// "unknown variant `x`, expected `a` or `b`" / "expected one of `a`, `b`, `c`" / "there are no variants".
Error unknown_variant(std::string_view name, std::span<const std::string_view> expected);


template <typename T>
using Reader = std::function<Result<T>(const Value&)>;

Result<std::string> read_string(const Value& value);  // "a string"
Result<bool> read_bool(const Value& value);           // "a boolean"
Result<double> read_f64(const Value& value);          // any number
Result<uint8_t> read_u8(const Value& value);
Result<uint16_t> read_u16(const Value& value);
Result<uint32_t> read_u32(const Value& value);
Result<uint64_t> read_u64(const Value& value);
Result<int32_t> read_i32(const Value& value);
Result<std::vector<uint8_t>> read_bytes(const Value& value);  // a sequence of u8
Result<std::vector<std::string>> read_strings(const Value& value);

template <typename T>
Reader<std::vector<T>> sequence_of(Reader<T> element) {
    return [element = std::move(element)](const Value& value) -> Result<std::vector<T>> {
        if (!value.IsArray()) return invalid_type(value, "a sequence");
        std::vector<T> out;
        out.reserve(value.Size());
        for (const Value& item : value.GetArray()) {
            auto read = element(item);
            if (!read) return read.error();
            out.push_back(std::move(read).value());
        }
        return out;
    };
}

// A struct read from a map.
class Fields {
public:
    // name appears in "expected struct {name}" when the value is not a map.
    explicit Fields(std::string_view name) : name_(name) {}

    template <typename T>
    Fields& required(std::string_view key, T& out, Reader<T> read) {
        add(key, true, [&out, read = std::move(read)](const Value& v) -> Result<Ok> {
            auto r = read(v);
            if (!r) return r.error();
            out = std::move(r).value();
            return Ok{};
        });
        return *this;
    }

    // Absent or null: none.
    template <typename T>
    Fields& optional(std::string_view key, std::optional<T>& out, Reader<T> read) {
        add(key, false, [&out, read = std::move(read)](const Value& v) -> Result<Ok> {
            if (v.IsNull()) {
                out.reset();
                return Ok{};
            }
            auto r = read(v);
            if (!r) return r.error();
            out = std::move(r).value();
            return Ok{};
        });
        return *this;
    }

    // Absent: out keeps its value; null is read like any other value.
    template <typename T>
    Fields& defaulted(std::string_view key, T& out, Reader<T> read) {
        add(key, false, [&out, read = std::move(read)](const Value& v) -> Result<Ok> {
            auto r = read(v);
            if (!r) return r.error();
            out = std::move(r).value();
            return Ok{};
        });
        return *this;
    }

    Result<Ok> read(const Value& value) const;

private:
    struct Field {
        std::string_view key;
        bool required;
        std::function<Result<Ok>(const Value&)> read;
    };
    void add(std::string_view key, bool required, std::function<Result<Ok>(const Value&)> read) {
        fields_.push_back(Field{key, required, std::move(read)});
    }

    std::string name_;
    std::vector<Field> fields_;
};

}  // namespace corvanta::bridge::json
