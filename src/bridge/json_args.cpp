/*
 * Turns rapidjson values into typed results. Each failure becomes an Error whose text pairs what
 * was found, rendered by describe, with what was expected. All integer readers share one
 * range-checked template, and read_bytes and read_strings build vectors from element readers.
 * Fields::read matches a map's members against registered fields, marking each one seen so that
 * repeats and absent required keys are caught. The first failure ends every read.
 */
#include "bridge/json_args.hpp"

#include <limits>

#include "app/window_config_fields.hpp"

namespace corvanta::bridge::json {
namespace {

// Accepts only values rapidjson holds as integers. A number like 1.0 parses as a double and falls
// through to invalid type, while an integer outside Int's range is an invalid value. For example,
// 300 read as u8 gives "invalid value: integer `300`, expected u8", and -1 read as u32 takes the
// unsigned arm of the int64 branch.
template <typename Int>
Result<Int> read_integer(const Value& value, std::string_view type_name) {
    // Tried first because rapidjson marks every non-negative integer as uint64, so the int64
    // branch below only ever sees negative numbers.
    if (value.IsUint64()) {
        const uint64_t v = value.GetUint64();
        if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return invalid_value(value, type_name);
        return static_cast<Int>(v);
    }
    if (value.IsInt64()) {
        const int64_t v = value.GetInt64();
        if constexpr (std::numeric_limits<Int>::is_signed) {
            // Only the lower bound is left to check, since non-negative values took the branch
            // above. For example, -2147483649 read as i32 is rejected here.
            if (v < static_cast<int64_t>(std::numeric_limits<Int>::min())) return invalid_value(value, type_name);
            return static_cast<Int>(v);
        } else {
            return invalid_value(value, type_name);
        }
    }
    return invalid_type(value, type_name);
}

}  // namespace

std::string describe(const Value& value) {
    using window_config_detail::plain_number;
    using window_config_detail::quoted;
    switch (value.GetType()) {
        case rapidjson::kNullType: return "null";
        case rapidjson::kFalseType: return "boolean `false`";
        case rapidjson::kTrueType: return "boolean `true`";
        case rapidjson::kObjectType: return "map";
        case rapidjson::kArrayType: return "sequence";
        case rapidjson::kStringType: return "string " + quoted(std::string_view(value.GetString(), value.GetStringLength()));
        case rapidjson::kNumberType:
            // Non-negative integers print through the uint64 arm, so 5 reads "integer `5`" with no
            // sign handling, and only negatives reach the int64 line.
            if (value.IsUint64()) return "integer `" + std::to_string(value.GetUint64()) + "`";
            if (value.IsInt64()) return "integer `" + std::to_string(value.GetInt64()) + "`";
            return "floating point `" + plain_number(value.GetDouble()) + "`";
    }
    // Reached only if GetType returns something outside the enumerators listed above.
    return "value";
}

Error invalid_type(const Value& value, std::string_view expected) {
    return Error{"invalid type: " + describe(value) + ", expected " + std::string(expected)};
}

Error invalid_value(const Value& value, std::string_view expected) {
    return Error{"invalid value: " + describe(value) + ", expected " + std::string(expected)};
}

Error invalid_length(size_t length, std::string_view expected) {
    return Error{"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

Error missing_field(std::string_view key) { return Error{"missing field `" + std::string(key) + "`"}; }

Error duplicate_field(std::string_view key) { return Error{"duplicate field `" + std::string(key) + "`"}; }

// Worded by count: one name gives "expected `a`", two give "`a` or `b`", and three or more give
// "one of" with a comma-separated list.
Error unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    std::string text = "unknown variant `" + std::string(name) + "`, ";
    if (expected.empty()) {
        text += "there are no variants";
    } else if (expected.size() == 1) {
        text += "expected `" + std::string(expected[0]) + "`";
    } else if (expected.size() == 2) {
        text += "expected `" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`";
    } else {
        text += "expected one of ";
        for (size_t i = 0; i < expected.size(); ++i) {
            if (i > 0) text += ", ";
            text += "`" + std::string(expected[i]) + "`";
        }
    }
    // Besides the text, the error carries the UnknownVariant kind and the rejected name itself.
    return Error{std::move(text), ErrorKind::UnknownVariant, std::string(name)};
}

Result<std::string> read_string(const Value& value) {
    if (!value.IsString()) return invalid_type(value, "a string");
    return std::string(value.GetString(), value.GetStringLength());
}

Result<bool> read_bool(const Value& value) {
    if (!value.IsBool()) return invalid_type(value, "a boolean");
    return value.GetBool();
}

Result<double> read_f64(const Value& value) {
    // Integers are accepted too and come back through GetDouble as doubles.
    if (!value.IsNumber()) return invalid_type(value, "f64");
    return value.GetDouble();
}

Result<uint8_t> read_u8(const Value& value) { return read_integer<uint8_t>(value, "u8"); }
Result<uint16_t> read_u16(const Value& value) { return read_integer<uint16_t>(value, "u16"); }
Result<uint32_t> read_u32(const Value& value) { return read_integer<uint32_t>(value, "u32"); }
Result<uint64_t> read_u64(const Value& value) { return read_integer<uint64_t>(value, "u64"); }
Result<int32_t> read_i32(const Value& value) { return read_integer<int32_t>(value, "i32"); }

// Every element must pass read_u8, and the first failing element's error is returned unchanged.
// For example, [1, 256] fails with "invalid value: integer `256`, expected u8".
Result<std::vector<uint8_t>> read_bytes(const Value& value) {
    if (!value.IsArray()) return invalid_type(value, "a sequence");
    std::vector<uint8_t> out;
    out.reserve(value.Size());
    for (const Value& item : value.GetArray()) {
        auto byte = read_u8(item);
        if (!byte) return byte.error();
        out.push_back(*byte);
    }
    return out;
}

Result<std::vector<std::string>> read_strings(const Value& value) { return sequence_of<std::string>(read_string)(value); }

// Members are handled in document order. Each key is matched by a linear scan of fields_, and a
// key with no field is skipped. When a reader fails, the read stops there, but outputs already
// written by earlier fields keep their new values. Fields that are not required and are absent are
// never called, so their outputs stay untouched.
Result<Ok> Fields::read(const Value& value) const {
    if (!value.IsObject()) return invalid_type(value, "struct " + name_);
    // Parallel to fields_: seen[i] records whether field i has been read.
    std::vector<bool> seen(fields_.size(), false);
    for (const auto& member : value.GetObject()) {
        const std::string_view key(member.name.GetString(), member.name.GetStringLength());
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key != key) continue;
            // A rapidjson object can hold the same key twice; the second occurrence is reported
            // before its value is read.
            if (seen[i]) return duplicate_field(key);
            seen[i] = true;
            auto read = fields_[i].read(member.value);
            if (!read) return read.error();
            // Stops at the first field with this key, so a key registered twice only feeds the
            // earlier field.
            break;
        }
    }
    // Runs only after every member has been read, so a bad value is reported before a missing
    // field. Only the first missing required field, in declaration order, is named.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].required && !seen[i]) return missing_field(fields_[i].key);
    return Ok{};
}

}  // namespace corvanta::bridge::json
