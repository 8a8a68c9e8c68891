// A WHATWG URL Standard parser (https://url.spec.whatwg.org/): parse with or without a base, serialise,
// origin. Domains go through ICU's UTS 46 processing with the options the standard sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::url {

enum class HostKind { None, Empty, Domain, IPv4, IPv6, Opaque };

// A parsed URL. Text members hold the serialised (percent-encoded) form of each component.
class Url {
public:
    // Whole serialisation (the "href").
    const std::string& href() const { return href_; }

    std::string_view scheme() const;      // without ":"
    std::string_view username() const;
    std::string_view password() const;
    std::string_view host() const;        // serialised host ("[::1]" for IPv6), empty when none
    HostKind host_kind() const { return host_kind_; }
    std::optional<uint16_t> port() const { return port_; }  // none when absent or the scheme's default
    std::string_view path() const;        // serialised path ("/a/b", or the opaque path)
    bool has_opaque_path() const { return opaque_path_; }
    std::optional<std::string_view> query() const;     // without "?"; none when null
    std::optional<std::string_view> fragment() const;  // without "#"; none when null
    bool is_special() const;

    // The WHATWG API's views of the same data, for conformance tests and callers that want them.
    std::string protocol() const;  // scheme + ":"
    std::string hostname() const;  // host() as serialised
    std::string host_with_port() const;
    std::string search() const;    // "" or "?" + query
    std::string hash() const;      // "" or "#" + fragment

    // ASCII serialisation of the origin: "null" for an opaque origin.
    std::string origin() const;
    bool origin_is_opaque() const;

    // The href up to the end of the path (no query, no fragment).
    std::string_view without_query_and_fragment() const;

    bool operator==(const Url& other) const { return href_ == other.href_; }

private:
    friend struct Parser;
    enum class SchemeType : uint8_t { NotSpecial, Http, Https, Ws, Wss, Ftp, File };

    std::string href_;
    // Offsets into href_, filled by the parser; absent components are empty ranges.
    uint32_t scheme_end_ = 0;      // index of ':'
    uint32_t username_begin_ = 0, username_end_ = 0;
    uint32_t password_begin_ = 0, password_end_ = 0;
    uint32_t host_begin_ = 0, host_end_ = 0;
    uint32_t path_begin_ = 0, path_end_ = 0;
    std::optional<uint32_t> query_begin_;     // index after '?'
    std::optional<uint32_t> fragment_begin_;  // index after '#'
    std::optional<uint16_t> port_;
    HostKind host_kind_ = HostKind::None;
    SchemeType scheme_type_ = SchemeType::NotSpecial;
    bool opaque_path_ = false;
};

// The basic URL parser without a base. Failure is a value (nullopt), never an exception.
std::optional<Url> parse(std::string_view input);

// The basic URL parser with a base URL.
std::optional<Url> parse(std::string_view input, const Url& base);

// Convenience: parse input against a base given as text; nullopt when either fails.
std::optional<Url> parse(std::string_view input, std::string_view base);

}  // namespace corvanta::url
