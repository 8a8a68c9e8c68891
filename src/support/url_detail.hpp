// Internals shared by the URL parser's files: percent-encode sets and the host parser.
#pragma once

#include "support/ascii.hpp"
#include "support/percent.hpp"
#include "support/url.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta::url::detail {

// https://url.spec.whatwg.org/#percent-encoded-bytes
// One bit per set, so one table serves them all. Every byte >= 0x80 is in every set: the input is valid
// UTF-8 by the time it is encoded, so encoding byte by byte equals UTF-8 percent-encoding code points.
enum EncodeSet : uint8_t {
    kC0Control = 1 << 0,
    kFragment = 1 << 1,
    kQuery = 1 << 2,
    kSpecialQuery = 1 << 3,
    kPath = 1 << 4,
    kUserinfo = 1 << 5,
};

constexpr std::array<uint8_t, 256> make_encode_table() {
    std::array<uint8_t, 256> t{};
    constexpr uint8_t all = kC0Control | kFragment | kQuery | kSpecialQuery | kPath | kUserinfo;
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20 || b > 0x7e) t[b] = all;
    }
    auto add = [&t](std::string_view chars, uint8_t sets) {
        for (char ch : chars) t[static_cast<uint8_t>(ch)] |= sets;
    };
    // fragment: C0 control + space " < > `
    add(" \"<>`", kFragment);
    // query: C0 control + space " # < >
    add(" \"#<>", kQuery | kSpecialQuery | kPath | kUserinfo);
    // special-query: query + '
    add("'", kSpecialQuery);
    // path: query + ? ^ ` { }
    add("?^`{}", kPath | kUserinfo);
    // userinfo: path + / : ; = @ [ \ ] ^ |
    add("/:;=@[\\]^|", kUserinfo);
    return t;
}

inline constexpr std::array<uint8_t, 256> kEncodeTable = make_encode_table();

inline bool in_set(unsigned char b, uint8_t set) { return (kEncodeTable[b] & set) != 0; }

// Appends `in` to `out`, percent-encoding the bytes in `set`; unencoded runs are copied in one piece.
inline void append_encoded(std::string& out, std::string_view in, uint8_t set) {
    size_t run = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (in_set(b, set)) {
            out.append(in.data() + run, i - run);
            percent::append_encoded_byte(out, b);
            run = i + 1;
        }
    }
    out.append(in.data() + run, in.size() - run);
}

// https://url.spec.whatwg.org/#concept-host-parser
// Writes the serialised host to `out` (cleared first) and its kind to `kind`; false on failure.
// `scratch` is working space, reused across calls to avoid allocations.
bool parse_host(std::string_view input, bool is_opaque, std::string& out, HostKind& kind,
                std::string& scratch);

}  // namespace corvanta::url::detail
