// Hosts of the WHATWG URL Standard: domains (UTS 46 through ICU), IPv4, IPv6 and opaque hosts.
#include "support/percent.hpp"
#include "support/url_detail.hpp"
#include "support/utf8.hpp"

#include <unicode/uidna.h>

#include <array>
#include <climits>
#include <cstring>
#include <optional>

namespace corvanta::url::detail {

namespace {

enum Forbidden : uint8_t { kForbiddenHost = 1, kForbiddenDomain = 2 };

constexpr std::array<uint8_t, 256> make_forbidden_table() {
    std::array<uint8_t, 256> t{};
    // https://url.spec.whatwg.org/#forbidden-host-code-point
    constexpr char kHost[] = "\0\t\n\r #/:<>?@[\\]^|";
    for (char ch : std::string_view(kHost, sizeof kHost - 1)) {
        t[static_cast<uint8_t>(ch)] = kForbiddenHost | kForbiddenDomain;
    }
    // https://url.spec.whatwg.org/#forbidden-domain-code-point: also C0 controls, % and DEL.
    for (int b = 0; b < 0x20; ++b) t[b] |= kForbiddenDomain;
    t['%'] |= kForbiddenDomain;
    t[0x7f] |= kForbiddenDomain;
    return t;
}

constexpr std::array<uint8_t, 256> kForbidden = make_forbidden_table();

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<std::array<uint16_t, 8>> parse_ipv6(std::string_view input) {
    std::array<uint16_t, 8> address{};
    size_t piece_index = 0;
    std::optional<size_t> compress;
    size_t pointer = 0;
    const size_t n = input.size();
    auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

    // 5. If c is U+003A (:), then: the remaining must start with another ':'.
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return std::nullopt;
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    // 6. While c is not the EOF code point:
    while (at(pointer) != -1) {
        if (piece_index == 8) return std::nullopt;
        if (at(pointer) == ':') {
            if (compress) return std::nullopt;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        size_t length = 0;
        while (length < 4 && ascii::is_hex_digit(at(pointer))) {
            value = value * 0x10 + static_cast<unsigned>(ascii::hex_value(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0) return std::nullopt;
            pointer -= length;
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!ascii::is_digit(at(pointer))) return std::nullopt;
                while (ascii::is_digit(at(pointer))) {
                    const auto number = static_cast<unsigned>(at(pointer) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++pointer;
                }
                address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == -1) return std::nullopt;
        } else if (at(pointer) != -1) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer, with the brackets of the host serializer.
void serialize_ipv6(const std::array<uint16_t, 8>& address, std::string& out) {
    // The first longest run of two or more zero pieces is compressed.
    std::optional<size_t> compress;
    size_t best = 1;
    for (size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    out.push_back('[');
    bool ignore0 = false;
    for (size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            out.append(i == 0 ? "::" : ":");
            ignore0 = true;
            continue;
        }
        static constexpr char kLowerHex[] = "0123456789abcdef";
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xfu;
            if (digit != 0 || started || shift == 0) {
                out.push_back(kLowerHex[digit]);
                started = true;
            }
        }
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
}

// Values past this stop mattering: no IPv4 part may exceed 2^32 - 1.
constexpr uint64_t kIpv4Saturated = uint64_t{1} << 40;

// https://url.spec.whatwg.org/#ipv4-number-parser (the validation-error flag is not needed).
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    if (input.empty()) return 0;
    uint64_t value = 0;
    for (char ch : input) {
        const int c = static_cast<unsigned char>(ch);
        unsigned digit;
        if (radix == 16) {
            if (!ascii::is_hex_digit(c)) return std::nullopt;
            digit = static_cast<unsigned>(ascii::hex_value(c));
        } else {
            if (!ascii::is_digit(c)) return std::nullopt;
            digit = static_cast<unsigned>(c - '0');
            if (digit >= radix) return std::nullopt;
        }
        // Saturate: the digits must all still be checked, but the exact size of a huge value is moot.
        if (value < kIpv4Saturated) value = value * radix + digit;
    }
    return value;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
    if (input.empty()) return false;
    if (input.back() == '.') {
        input.remove_suffix(1);
        // A single empty part (the input was ".") is not a number.
        if (input.empty()) return false;
    }
    const size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    if (!last.empty()) {
        bool digits = true;
        for (char ch : last) digits = digits && ascii::is_digit(ch);
        if (digits) return true;
    }
    return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<uint32_t> parse_ipv4(std::string_view input) {
    std::array<uint64_t, 4> numbers{};
    size_t count = 0;
    if (!input.empty() && input.back() == '.') input.remove_suffix(1);
    // "a." was split into ["a", ""]; the trailing empty part is dropped. An empty input stays one part.
    size_t start = 0;
    while (true) {
        const size_t dot = input.find('.', start);
        const std::string_view part =
            input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (count == 4) return std::nullopt;
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers[count++] = *number;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    const uint64_t last = numbers[count - 1];
    if (last >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
    uint64_t ipv4 = last;
    for (size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<uint32_t>(ipv4);
}

void serialize_ipv4(uint32_t address, std::string& out) {
    for (int i = 3; i >= 0; --i) {
        const unsigned octet = (address >> (8 * i)) & 0xffu;
        char digits[3];
        int len = 0;
        unsigned v = octet;
        do {
            digits[len++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (len > 0) out.push_back(digits[--len]);
        if (i != 0) out.push_back('.');
    }
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
bool parse_opaque_host(std::string_view input, std::string& out) {
    for (char ch : input) {
        if ((kForbidden[static_cast<unsigned char>(ch)] & kForbiddenHost) != 0) return false;
    }
    append_encoded(out, input, kC0Control);
    return true;
}

// The UTS 46 processor with the options of https://url.spec.whatwg.org/#concept-domain-to-ascii when
// beStrict is false: CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off, CheckBidi and
// CheckJoiners on, nontransitional processing. The object is immutable, so threads may share it.
const UIDNA* uts46() {
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                 UIDNA_NONTRANSITIONAL_TO_UNICODE;
        UIDNA* made = uidna_openUTS46(options, &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return idna;
}

// ICU always checks hyphens and DNS lengths; with CheckHyphens and VerifyDnsLength off these are no
// errors.
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool uts46_to_ascii(std::string_view domain, std::string& out) {
    const UIDNA* idna = uts46();
    if (idna == nullptr || domain.size() > INT32_MAX / 4) return false;
    // Punycode can make a label longer than its Unicode form; one retry with the reported size.
    out.resize(domain.size() * 2 + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.resize(static_cast<size_t>(length));
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return false;
        out.resize(static_cast<size_t>(length));
        return true;
    }
    return false;
}

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false.
bool domain_to_ascii(std::string_view domain, std::string& out) {
    // For ASCII input without "xn--" labels UTS 46 ToASCII amounts to ASCII lowercasing, as the standard
    // notes. ICU would also validate "xn--" labels here and reject (and mangle) invalid ones, but the
    // WHATWG conformance data keeps them as they are ("Domain is ASCII, but a label is invalid IDNA":
    // http://a.b.c.xn--pokxncvks/, https://xn--/), so ASCII input is only lowercased.
    out.resize(domain.size());
    unsigned high_bits = 0, forbidden = 0;
    for (size_t i = 0; i < domain.size(); ++i) {
        const auto b = static_cast<unsigned char>(domain[i]);
        high_bits |= b;
        forbidden |= kForbidden[b];
        out[i] = ascii::lower(static_cast<char>(b));
    }
    if ((high_bits & 0x80) != 0) {
        // The standard decodes with U+FFFD for bad bytes; failing at once is equivalent, since UTS 46
        // rejects U+FFFD.
        if (!utf8::is_valid(domain) || !uts46_to_ascii(domain, out)) return false;
        forbidden = 0;
        for (char ch : out) forbidden |= kForbidden[static_cast<unsigned char>(ch)];
    }
    return !out.empty() && (forbidden & kForbiddenDomain) == 0;
}

}  // namespace

bool parse_host(std::string_view input, bool is_opaque, std::string& out, HostKind& kind,
                std::string& scratch) {
    out.clear();
    // 1. An IPv6 address in brackets.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return false;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return false;
        serialize_ipv6(*address, out);
        kind = HostKind::IPv6;
        return true;
    }
    // 2. Hosts of non-special URLs are opaque.
    if (is_opaque) {
        if (!parse_opaque_host(input, out)) return false;
        kind = out.empty() ? HostKind::Empty : HostKind::Opaque;
        return true;
    }
    // 4. Percent-decode (the UTF-8 decode is part of domain_to_ascii).
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
        scratch.clear();
        percent::append_decoded(scratch, input);
        domain = scratch;
    }
    // 5-6. Domain to ASCII.
    if (!domain_to_ascii(domain, out)) return false;
    // 7. A domain whose last label is a number is an IPv4 address, or nothing.
    if (ends_in_a_number(out)) {
        const auto address = parse_ipv4(out);
        if (!address) return false;
        out.clear();
        serialize_ipv4(*address, out);
        kind = HostKind::IPv4;
        return true;
    }
    kind = HostKind::Domain;
    return true;
}

}  // namespace corvanta::url::detail
