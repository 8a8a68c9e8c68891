// The basic URL parser, the serializer and origins of the WHATWG URL Standard
// (https://url.spec.whatwg.org/). Hosts are in url_host.cpp.
//
// The parser fills one string per component (kept per thread, so a parse allocates nothing once warm)
// and then writes the href once, recording where each component lies in it. A list path is held as
// its serialisation: every segment preceded by "/", so removing the last segment is cutting at the
// last "/".
#include "support/url.hpp"

#include "support/url_detail.hpp"
#include "support/utf8.hpp"

#include <array>
#include <climits>
#include <cstddef>
#include <cstring>

namespace corvanta::url {

namespace {

using detail::append_encoded;

// at() returns this past the end of the input; it lies outside the byte range 0-255, so states can
// test for end of input the same way they test for a character.
constexpr int kEof = -1;

// The parser states reached without a state override; the standard's host and hostname states are
// one state here.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// https://url.spec.whatwg.org/#windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
    // Exactly two bytes: an ASCII letter, then ':' or '|', as in "C|".
    return s.size() == 2 && ascii::is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
    // Past two bytes, the drive letter must be followed by '/', '\\', '?' or '#': "c:/x" counts
    // and "c:x" does not.
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

// A list path (in its serialised form) whose first segment is a normalized Windows drive letter.
bool first_segment_is_normalized_drive_letter(std::string_view path) {
    // Checks the serialised form, which is "/c:" alone or followed by '/'. "/c:/a" matches; "/c|"
    // does not, because only ':' is the normalized form.
    return path.size() >= 3 && path[0] == '/' && ascii::is_alpha(path[1]) && path[2] == ':' &&
           (path.size() == 3 || path[3] == '/');
}

bool is_percent_2e(std::string_view s) {
    // OR-ing with 0x20 maps both 'E' and 'e' to 'e', and no other byte, so "%2e" and "%2E" both
    // match.
    return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e';
}

// https://url.spec.whatwg.org/#single-dot-path-segment
bool is_single_dot(std::string_view s) { return s == "." || is_percent_2e(s); }

// https://url.spec.whatwg.org/#double-dot-path-segment
bool is_double_dot(std::string_view s) {
    // A double dot has one of three lengths: ".." (2), ".%2e" or "%2e." (4), and "%2e%2e" (6). Any
    // other length returns false.
    switch (s.size()) {
        case 2:
            return s == "..";
        case 4:
            return (s[0] == '.' && is_percent_2e(s.substr(1))) || (s[3] == '.' && is_percent_2e(s.substr(0, 3)));
        case 6:
            return is_percent_2e(s.substr(0, 3)) && is_percent_2e(s.substr(3));
        default:
            return false;
    }
}

// Characters that end a run of ordinary characters in some state, one bit per kind.
enum Stop : uint8_t {
    // Each kind has its own bit, so a single scan call can stop on any union of kinds, such as
    // kStopAt | kStopSlash.
    kStopSlash = 1,
    kStopQuestion = 2,
    kStopHash = 4,
    kStopBackslash = 8,  // only in special URLs
    kStopAt = 16,
    kStopHostDelimiter = 32,  // ':', '[' and ']'
    kStopSchemeEnd = 64,      // anything but a scheme code point
};

// Each byte's entry ORs the bits of every kind it belongs to. Scheme code points (ASCII
// alphanumerics, '+', '-', '.') are the only bytes without kStopSchemeEnd, so ':' carries both
// kStopHostDelimiter and kStopSchemeEnd.
constexpr std::array<uint8_t, 256> make_stop_table() {
    std::array<uint8_t, 256> t{};
    t['/'] = kStopSlash;
    t['?'] = kStopQuestion;
    t['#'] = kStopHash;
    t['\\'] = kStopBackslash;
    t['@'] = kStopAt;
    t[':'] = t['['] = t[']'] = kStopHostDelimiter;
    for (int b = 0; b < 256; ++b) {
        const bool scheme = ascii::is_alnum(b) || b == '+' || b == '-' || b == '.';
        if (!scheme) t[b] |= kStopSchemeEnd;
    }
    return t;
}

constexpr std::array<uint8_t, 256> kStops = make_stop_table();

// The first index from `p` on whose byte is in `stops`, or `n`.
ptrdiff_t scan(const char* s, ptrdiff_t p, ptrdiff_t n, uint8_t stops) {
    while (p < n && (kStops[static_cast<unsigned char>(s[p])] & stops) == 0) ++p;
    return p;
}

// Writes the digits least significant first into a local array, then emits them in reverse. Ten
// digits hold any 32-bit unsigned value, and the do-while writes "0" for zero.
void append_decimal(std::string& out, unsigned value) {
    char digits[10];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (len > 0) out.push_back(digits[--len]);
}

// Thread-local buffers are kept between parses, but not when one huge input made them huge.
constexpr size_t kKeptCapacity = 64 * 1024;

// Swapping with an empty string frees the buffer, which clear() would keep. noinline keeps this
// call out of reset's inlined body.
[[gnu::noinline]] void release(std::string& s) { std::string().swap(s); }

// For example, a buffer grown to 100 KiB is freed, while one of 10 KiB is only emptied and keeps
// its capacity for the next parse.
inline void reset(std::string& s) {
    if (s.capacity() > kKeptCapacity) {
        release(s);
    } else {
        s.clear();
    }
}

}  // namespace

// Holds one parse's components. run fills them, and build serialises them into a Url that owns its
// own href. local() gives each thread a single instance, so build must follow run before the next
// parse on the same thread overwrites the buffers.
struct Parser {
    using SchemeType = Url::SchemeType;

    std::string scheme, username, password, host, path, query, fragment;
    // Working space: the input when it had to be repaired or stripped, and the host parser's own.
    std::string repaired, stripped, host_scratch;
    HostKind host_kind = HostKind::None;
    // Unset when the input gives no port, gives an empty one, or gives the scheme's default port.
    std::optional<uint16_t> port;
    SchemeType type = SchemeType::NotSpecial;
    bool opaque_path = false, has_query = false, has_fragment = false;

    static Parser& local() {
        thread_local Parser parser;
        return parser;
    }

    // Switching on length first means at most two string compares run; any other scheme is
    // NotSpecial.
    static SchemeType scheme_type_of(std::string_view s) {
        switch (s.size()) {
            case 2:
                if (s == "ws") return SchemeType::Ws;
                break;
            case 3:
                if (s == "wss") return SchemeType::Wss;
                if (s == "ftp") return SchemeType::Ftp;
                break;
            case 4:
                if (s == "http") return SchemeType::Http;
                if (s == "file") return SchemeType::File;
                break;
            case 5:
                if (s == "https") return SchemeType::Https;
                break;
            default:
                break;
        }
        return SchemeType::NotSpecial;
    }

    // https://url.spec.whatwg.org/#default-port
    static std::optional<uint16_t> default_port(SchemeType t) {
        switch (t) {
            case SchemeType::Http:
            case SchemeType::Ws:
                return 80;
            case SchemeType::Https:
            case SchemeType::Wss:
                return 443;
            case SchemeType::Ftp:
                return 21;
            default:
                return std::nullopt;
        }
    }

    bool special() const { return type != SchemeType::NotSpecial; }

    // Called at the start of every run, so nothing from an earlier parse on this thread carries
    // into the next one.
    void clear() {
        reset(scheme);
        reset(username);
        reset(password);
        reset(host);
        reset(path);
        reset(query);
        reset(fragment);
        reset(repaired);
        reset(stripped);
        reset(host_scratch);
        host_kind = HostKind::None;
        port.reset();
        type = SchemeType::NotSpecial;
        opaque_path = has_query = has_fragment = false;
    }

    // Steps 1-3 of the basic URL parser: trim C0 controls and spaces, remove tabs and newlines. The input
    // is bytes; ill-formed UTF-8 becomes U+FFFD first, as decoding to code points would make it.
    std::string_view preprocess(std::string_view raw) {
        // Bytes up to 0x20 are the C0 controls plus space, trimmed from both ends.
        size_t begin = 0, end = raw.size();
        while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
        while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
        raw = raw.substr(begin, end - begin);

        // Eight bytes at a time: any byte >= 0x80, any tab or newline?
        constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        // Finds whether any byte of word equals byte. XOR turns each equal byte into 0, and (x -
        // ones) & ~x sets the high bit of a zero byte. A borrow can also mark a byte just above a
        // real match, but only when a real match exists, so the yes/no answer for the word is
        // exact.
        auto has_byte = [](uint64_t word, uint8_t byte) {
            const uint64_t x = word ^ (kOnes * byte);
            return (x - kOnes) & ~x & kHighs;
        };
        uint64_t tabs = 0, high_bits = 0;
        size_t i = 0;
        for (; i + 8 <= raw.size(); i += 8) {
            uint64_t word;
            std::memcpy(&word, raw.data() + i, 8);
            // Only the high bits are used later: high_bits & kHighs tells whether any byte is 0x80
            // or above, which is the only case needing a UTF-8 check.
            high_bits |= word;
            tabs |= has_byte(word, '\t') | has_byte(word, '\n') | has_byte(word, '\r');
        }
        for (; i < raw.size(); ++i) {
            const auto b = static_cast<unsigned char>(raw[i]);
            high_bits |= b;
            tabs |= static_cast<uint64_t>(b == '\t' || b == '\n' || b == '\r');
        }
        // Pure ASCII input skips validation. repaired and stripped are members, so the view
        // returned stays valid for the rest of run.
        if ((high_bits & kHighs) != 0 && !utf8::is_valid(raw)) {
            repaired += utf8::repair(raw);
            raw = repaired;
        }
        // Without tabs or newlines, the trimmed view is returned as it is and nothing is copied.
        if (!tabs) return raw;
        stripped.reserve(raw.size());
        for (char ch : raw) {
            if (ch != '\t' && ch != '\n' && ch != '\r') stripped.push_back(ch);
        }
        return stripped;
    }

    // https://url.spec.whatwg.org/#shorten-a-urls-path
    void shorten_path() {
        // A file path that is only a drive letter, "/c:", is kept, so ".." cannot climb above the
        // drive.
        if (type == SchemeType::File && path.size() == 3 && first_segment_is_normalized_drive_letter(path)) {
            return;
        }
        // Each segment is stored after its '/', so cutting at the last '/' drops the last segment:
        // "/a/b" becomes "/a". An empty path stays empty.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) path.resize(slash);
    }

    // host_kind is copied with the host, so a base with an empty host gives Empty here and not
    // None.
    void copy_host_from(const Url& base) {
        host.assign(base.host());
        host_kind = base.host_kind_;
    }

    // Keeps the difference between absent and empty: a base ending in "?" gives has_query true
    // with an empty query.
    void copy_query_from(const Url& base) {
        const auto q = base.query();
        has_query = q.has_value();
        query.assign(q.value_or(std::string_view{}));
    }

    bool run(std::string_view raw, const Url* base);
    std::optional<Url> build() const;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser, without url or state override.
bool Parser::run(std::string_view raw, const Url* base) {
    // Empties every buffer before preprocess writes repaired and stripped.
    clear();
    const std::string_view input = preprocess(raw);
    const char* const s = input.data();
    const auto n = static_cast<ptrdiff_t>(input.size());
    // Returns kEof at and beyond the end, so a state can look one byte past its position without a
    // bounds check.
    auto at = [&](ptrdiff_t i) -> int { return i < n ? static_cast<unsigned char>(s[i]) : kEof; };
    auto view = [&](ptrdiff_t from, ptrdiff_t to) {
        return std::string_view(s + from, static_cast<size_t>(to - from));
    };

    State state = State::SchemeStart;
    // The standard's buffer, in the authority, host, port and file host states: input[buffer_begin, p).
    ptrdiff_t buffer_begin = 0;
    // at_sign_seen and password_token_seen carry credential parsing across several '@' in one
    // authority. inside_brackets keeps a ':' inside an IPv6 literal from starting the port.
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    // In the path state the buffer is the last segment of `path`, from here on; it is percent-encoded as
    // it is read, which leaves the dot-segment and drive-letter tests unchanged.
    size_t segment_begin = 0;
    // Every segment starts with its '/', and segment_begin points just after it, at the segment's
    // own text.
    auto open_segment = [&] {
        path.push_back('/');
        segment_begin = path.size();
    };
    // The characters that end an authority or a path segment; fixed once the scheme is known.
    auto path_stops = [&]() -> uint8_t {
        // In special URLs '\\' also ends a segment or an authority.
        return kStopSlash | kStopQuestion | kStopHash | (special() ? kStopBackslash : 0);
    };
    auto ends_authority = [&](int c) {
        return c == kEof || c == '/' || c == '?' || c == '#' || (c == '\\' && special());
    };

    // Each pass handles the code point at p. Scanning states take a whole run of bytes and leave p
    // on the byte that stopped them. Setting p back by one (--p) makes the next pass read the same
    // byte in the new state. The loop stops after a pass that ends with p at or past n, so the
    // end-of-input code point is handled at least once.
    for (ptrdiff_t p = 0;; ++p) {
        int c = at(p);
        switch (state) {
            case State::SchemeStart:
                if (ascii::is_alpha(c)) {
                    scheme.push_back(ascii::lower(static_cast<char>(c)));
                    state = State::Scheme;
                } else {
                    state = State::NoScheme;
                    --p;
                }
                break;

            case State::Scheme: {
                const ptrdiff_t run_begin = p;
                // Takes the whole run of scheme code points at once; c becomes the first byte
                // outside the run, or kEof.
                c = at(p = scan(s, p, n, kStopSchemeEnd));
                for (char ch : view(run_begin, p)) scheme.push_back(ascii::lower(ch));
                // For "a b:c" the run stops at ' ' rather than ':', so the input is parsed again
                // from the start without a scheme; p = -1 becomes 0 after ++p.
                if (c != ':') {
                    // Not a scheme after all: start over without one.
                    scheme.clear();
                    state = State::NoScheme;
                    p = -1;
                    break;
                }
                type = scheme_type_of(scheme);
                if (type == SchemeType::File) {
                    state = State::File;
                } else if (special() && base != nullptr && base->scheme() == scheme) {
                    state = State::SpecialRelativeOrAuthority;
                } else if (special()) {
                    state = State::SpecialAuthoritySlashes;
                } else if (at(p + 1) == '/') {
                    state = State::PathOrAuthority;
                    ++p;
                } else {
                    opaque_path = true;
                    state = State::OpaquePath;
                }
                break;
            }

            case State::NoScheme:
                // Parsing fails when there is no base. It also fails against an opaque-path base,
                // unless the input is only a fragment.
                if (base == nullptr || (base->opaque_path_ && c != '#')) return false;
                // For "#x" against "mailto:a", the scheme, path and query are copied and the
                // fragment starts; the '#' at p is skipped by the next ++p.
                if (base->opaque_path_) {
                    scheme.assign(base->scheme());
                    type = base->scheme_type_;
                    path.assign(base->path());
                    opaque_path = true;
                    copy_query_from(*base);
                    has_fragment = true;
                    state = State::Fragment;
                } else {
                    state = base->scheme_type_ == SchemeType::File ? State::File : State::Relative;
                    --p;
                }
                break;

            case State::SpecialRelativeOrAuthority:
                // "//" after the scheme starts a fresh authority. Anything else is resolved
                // against the base, rereading c.
                if (c == '/' && at(p + 1) == '/') {
                    state = State::SpecialAuthorityIgnoreSlashes;
                    ++p;
                } else {
                    state = State::Relative;
                    --p;
                }
                break;

            case State::PathOrAuthority:
                if (c == '/') {
                    state = State::Authority;
                    buffer_begin = p + 1;
                } else {
                    state = State::Path;
                    open_segment();
                    --p;
                }
                break;

            // No scheme was read, so the base supplies it; the rest of the base is copied only
            // when the input does not start with a slash.
            case State::Relative:
                scheme.assign(base->scheme());
                type = base->scheme_type_;
                if (c == '/' || (special() && c == '\\')) {
                    state = State::RelativeSlash;
                } else {
                    username.assign(base->username());
                    password.assign(base->password());
                    copy_host_from(*base);
                    port = base->port_;
                    path.assign(base->path());
                    copy_query_from(*base);
                    if (c == '?') {
                        query.clear();
                        has_query = true;
                        state = State::Query;
                    } else if (c == '#') {
                        has_fragment = true;
                        state = State::Fragment;
                    } else if (c != kEof) {
                        query.clear();
                        has_query = false;
                        shorten_path();
                        state = State::Path;
                        open_segment();
                        --p;
                    }
                }
                break;

            case State::RelativeSlash:
                // In a special URL '\\' counts as '/'. A second slash means a new authority, as in
                // "//host/x".
                if (special() && (c == '/' || c == '\\')) {
                    state = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == '/') {
                    state = State::Authority;
                    buffer_begin = p + 1;
                } else {
                    username.assign(base->username());
                    password.assign(base->password());
                    copy_host_from(*base);
                    port = base->port_;
                    state = State::Path;
                    open_segment();
                    --p;
                }
                break;

            case State::SpecialAuthoritySlashes:
                // The state changes in both cases. When "//" is present, ++p skips the second
                // slash; otherwise --p lets the next state reread c.
                state = State::SpecialAuthorityIgnoreSlashes;
                if (c == '/' && at(p + 1) == '/') {
                    ++p;
                } else {
                    --p;
                }
                break;

            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state = State::Authority;
                    buffer_begin = p;
                    --p;
                }
                break;

            case State::Authority: {
                // The host begins after the last '@' before a path, query or fragment delimiter.
                // Each '@' found moves the text before it into the credentials.
                c = at(p = scan(s, p, n, kStopAt | path_stops()));
                if (c == '@') {
                    // Every '@' after the first belongs to the credentials and is written as "%40"
                    // into the part being filled.
                    if (at_sign_seen) (password_token_seen ? password : username).append("%40");
                    at_sign_seen = true;
                    std::string_view buffer = view(buffer_begin, p);
                    if (!password_token_seen) {
                        // Only the first ':' splits username from password. Later text, colons
                        // included, goes into the password: "a:b:c@h" gives user "a" and password
                        // from "b:c".
                        const size_t colon = buffer.find(':');
                        append_encoded(username, buffer.substr(0, colon), detail::kUserinfo);
                        if (colon != std::string_view::npos) {
                            password_token_seen = true;
                            buffer.remove_prefix(colon + 1);
                        } else {
                            buffer = {};
                        }
                    }
                    append_encoded(password, buffer, detail::kUserinfo);
                    buffer_begin = p + 1;
                } else {
                    if (at_sign_seen && buffer_begin == p) return false;  // credentials but no host
                    // Read the buffer again as the host.
                    p = buffer_begin - 1;
                    state = State::Host;
                }
                break;
            }

            case State::Host:
                c = at(p = scan(s, p, n, kStopHostDelimiter | path_stops()));
                // A ':' outside brackets ends the host and starts the port; inside "[...]" it is
                // part of the IPv6 address.
                if (c == ':' && !inside_brackets) {
                    if (buffer_begin == p) return false;
                    // The second argument is true for non-special URLs.
                    if (!detail::parse_host(view(buffer_begin, p), !special(), host, host_kind, host_scratch)) {
                        return false;
                    }
                    state = State::Port;
                    buffer_begin = p + 1;
                } else if (ends_authority(c)) {
                    if (special() && buffer_begin == p) return false;
                    if (!detail::parse_host(view(buffer_begin, p), !special(), host, host_kind, host_scratch)) {
                        return false;
                    }
                    state = State::PathStart;
                    --p;
                } else if (c == '[') {
                    inside_brackets = true;
                } else if (c == ']') {
                    inside_brackets = false;
                }
                break;

            case State::Port:
                while (ascii::is_digit(c)) c = at(++p);
                if (!ends_authority(c)) return false;
                if (buffer_begin != p) {
                    uint32_t value = 0;
                    for (char digit : view(buffer_begin, p)) {
                        value = value * 10 + static_cast<uint32_t>(digit - '0');
                        if (value > 65535) return false;
                    }
                    port = static_cast<uint16_t>(value);
                    if (port == default_port(type)) port.reset();
                }
                state = State::PathStart;
                --p;
                break;

            case State::File:
                // A file URL always has a host, starting as empty.
                scheme.assign("file");
                type = SchemeType::File;
                host.clear();
                host_kind = HostKind::Empty;
                if (c == '/' || c == '\\') {
                    state = State::FileSlash;
                } else if (base != nullptr && base->scheme_type_ == SchemeType::File) {
                    copy_host_from(*base);
                    path.assign(base->path());
                    copy_query_from(*base);
                    if (c == '?') {
                        query.clear();
                        has_query = true;
                        state = State::Query;
                    } else if (c == '#') {
                        has_fragment = true;
                        state = State::Fragment;
                    } else if (c != kEof) {
                        query.clear();
                        has_query = false;
                        if (!starts_with_windows_drive_letter(view(p, n))) {
                            shorten_path();
                        } else {
                            path.clear();
                        }
                        state = State::Path;
                        open_segment();
                        --p;
                    }
                } else {
                    state = State::Path;
                    open_segment();
                    --p;
                }
                break;

            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state = State::FileHost;
                    buffer_begin = p + 1;
                } else {
                    if (base != nullptr && base->scheme_type_ == SchemeType::File) {
                        copy_host_from(*base);
                        const std::string_view base_path = base->path();
                        if (!starts_with_windows_drive_letter(view(p, n)) &&
                            first_segment_is_normalized_drive_letter(base_path)) {
                            path.assign(base_path.substr(0, 3));
                        }
                    }
                    state = State::Path;
                    open_segment();
                    --p;
                }
                break;

            case State::FileHost:
                // Reads one byte per pass up to the first delimiter, so buffer is the text between
                // "//" and that delimiter.
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    const std::string_view buffer = view(buffer_begin, p);
                    // Done before the branches, so every branch rereads the delimiter in its new
                    // state.
                    --p;
                    if (is_windows_drive_letter(buffer)) {
                        // The Windows drive letter quirk: the buffer is the first path segment.
                        state = State::Path;
                        open_segment();
                        path.append(buffer);
                    } else if (buffer.empty()) {
                        host.clear();
                        host_kind = HostKind::Empty;
                        state = State::PathStart;
                    } else {
                        if (!detail::parse_host(buffer, false, host, host_kind, host_scratch)) return false;
                        if (host == "localhost") {
                            host.clear();
                            host_kind = HostKind::Empty;
                        }
                        state = State::PathStart;
                    }
                }
                break;

            case State::PathStart:
                // Special URLs always get a first segment. A leading '/' or '\\' is used as that
                // segment's separator; any other byte is reread as segment text.
                if (special()) {
                    state = State::Path;
                    open_segment();
                    if (c != '/' && c != '\\') --p;
                } else if (c == '?') {
                    has_query = true;
                    state = State::Query;
                } else if (c == '#') {
                    has_fragment = true;
                    state = State::Fragment;
                } else if (c != kEof) {
                    state = State::Path;
                    open_segment();
                    if (c != '/') --p;
                }
                break;

            case State::Path: {
                const ptrdiff_t run_begin = p;
                // Reads and encodes the rest of the segment at once; the tests below then look
                // only at the segment just finished.
                c = at(p = scan(s, p, n, path_stops()));
                append_encoded(path, view(run_begin, p), detail::kPath);
                const bool slash = c == '/' || c == '\\';
                const std::string_view segment(path.data() + segment_begin, path.size() - segment_begin);
                // A ".." segment removes itself and the segment before it. For "/a/b/..", cutting
                // gives "/a/b" and shorten_path gives "/a". At the end of the path a '/' is added
                // back, giving "/a/".
                if (is_double_dot(segment)) {
                    path.resize(segment_begin - 1);
                    shorten_path();
                    if (!slash) path.push_back('/');
                } else if (is_single_dot(segment)) {
                    // A "." segment is removed. Before a slash its own '/' goes too, since
                    // open_segment adds one back; at the end the '/' stays, so "/a/." gives "/a/".
                    path.resize(slash ? segment_begin - 1 : segment_begin);
                } else if (type == SchemeType::File && segment_begin == 1 && is_windows_drive_letter(segment)) {
                    // A drive letter as the first segment of a file path is normalized: "/c|"
                    // becomes "/c:".
                    path[segment_begin + 1] = ':';
                }
                if (slash) {
                    open_segment();
                } else if (c == '?') {
                    has_query = true;
                    state = State::Query;
                } else if (c == '#') {
                    has_fragment = true;
                    state = State::Fragment;
                }
                break;
            }

            case State::OpaquePath: {
                const ptrdiff_t run_begin = p;
                // In an opaque path '/' and '\\' are ordinary bytes; only '?' and '#' end the
                // path.
                c = at(p = scan(s, p, n, kStopQuestion | kStopHash));
                std::string_view run = view(run_begin, p);
                // A space right before the query or fragment is encoded, so that it cannot end the path.
                const bool last_space = c != kEof && !run.empty() && run.back() == ' ';
                if (last_space) run.remove_suffix(1);
                append_encoded(path, run, detail::kC0Control);
                if (last_space) path.append("%20");
                if (c == '?') {
                    has_query = true;
                    state = State::Query;
                } else if (c == '#') {
                    has_fragment = true;
                    state = State::Fragment;
                }
                break;
            }

            case State::Query: {
                const ptrdiff_t run_begin = p;
                c = at(p = scan(s, p, n, kStopHash));
                // Special URLs use the special-query set, which in the standard also encodes '\''.
                append_encoded(query, view(run_begin, p), special() ? detail::kSpecialQuery : detail::kQuery);
                if (c == '#') {
                    has_fragment = true;
                    state = State::Fragment;
                }
                break;
            }

            case State::Fragment:
                // The fragment takes the rest of the input in one append, so setting p = n ends
                // the loop.
                append_encoded(fragment, view(p, n), detail::kFragment);
                p = n;
                break;
        }
        if (p >= n) break;
    }
    return true;
}

// https://url.spec.whatwg.org/#concept-url-serializer, recording the component offsets.
std::optional<Url> Parser::build() const {
    const bool has_host = host_kind != HostKind::None;
    const bool credentials = !username.empty() || !password.empty();
    // An upper bound on the href's length. With a host, 2 covers "//" and 6 covers ':' plus at
    // most five port digits. Without one, 2 covers a possible "/.". The credential 2 covers ':'
    // and '@'.
    const size_t size = scheme.size() + 1 + (has_host ? 2 + host.size() + 6 : 2) +
                        (credentials ? username.size() + password.size() + 2 : 0) + path.size() +
                        (has_query ? query.size() + 1 : 0) + (has_fragment ? fragment.size() + 1 : 0);
    // Offsets are stored as uint32_t, so an href longer than that range makes the whole parse
    // fail.
    if (size > UINT32_MAX) return std::nullopt;

    Url url;
    std::string& out = url.href_;
    out.reserve(size);
    auto here = [&out] { return static_cast<uint32_t>(out.size()); };
    out.append(scheme);
    url.scheme_end_ = here();
    out.push_back(':');
    if (has_host) {
        out.append("//");
        url.username_begin_ = here();
        if (credentials) {
            out.append(username);
            // Without a password, password_begin_ equals username_end_ and the password view is
            // empty; with one, it starts after the ':'.
            url.username_end_ = url.password_begin_ = here();
            if (!password.empty()) {
                out.push_back(':');
                url.password_begin_ = here();
                out.append(password);
            }
            url.password_end_ = here();
            out.push_back('@');
        } else {
            url.username_end_ = url.password_begin_ = url.password_end_ = here();
        }
        url.host_begin_ = here();
        out.append(host);
        url.host_end_ = here();
        if (port) {
            out.push_back(':');
            append_decimal(out, *port);
        }
    } else {
        url.username_begin_ = url.username_end_ = url.password_begin_ = url.password_end_ = here();
        url.host_begin_ = url.host_end_ = here();
        // Without this, a path starting with an empty segment would read back as a host.
        if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') out.append("/.");
    }
    // Taken after any "/." prefix, so path() returns the path alone.
    url.path_begin_ = here();
    out.append(path);
    url.path_end_ = here();
    if (has_query) {
        out.push_back('?');
        // Set only when a query exists, so "?" with nothing after it still reads back as an empty
        // query, not an absent one.
        url.query_begin_ = here();
        out.append(query);
    }
    if (has_fragment) {
        out.push_back('#');
        url.fragment_begin_ = here();
        out.append(fragment);
    }
    url.port_ = port;
    url.host_kind_ = host_kind;
    url.scheme_type_ = type;
    url.opaque_path_ = opaque_path;
    return url;
}

// The parser's buffers are reused by the next parse on this thread; the Url from build keeps its
// own href.
std::optional<Url> parse(std::string_view input) {
    Parser& parser = Parser::local();
    if (!parser.run(input, nullptr)) return std::nullopt;
    return parser.build();
}

std::optional<Url> parse(std::string_view input, const Url& base) {
    Parser& parser = Parser::local();
    if (!parser.run(input, &base)) return std::nullopt;
    return parser.build();
}

// The base string is parsed first, without a base; if it fails, the whole parse fails.
std::optional<Url> parse(std::string_view input, std::string_view base) {
    const auto parsed_base = parse(base);
    if (!parsed_base) return std::nullopt;
    return parse(input, *parsed_base);
}

// Each accessor slices href_ at offsets recorded by build, so the views are valid only while the
// Url lives unchanged.
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
    return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const {
    return std::string_view(href_).substr(password_begin_, password_end_ - password_begin_);
}

std::string_view Url::host() const {
    return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

std::string_view Url::path() const {
    return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

std::optional<std::string_view> Url::query() const {
    // The query ends just before the '#' of the fragment, or at the end of href_ when there is
    // none.
    if (!query_begin_) return std::nullopt;
    const uint32_t end = fragment_begin_ ? *fragment_begin_ - 1 : static_cast<uint32_t>(href_.size());
    return std::string_view(href_).substr(*query_begin_, end - *query_begin_);
}

std::optional<std::string_view> Url::fragment() const {
    if (!fragment_begin_) return std::nullopt;
    return std::string_view(href_).substr(*fragment_begin_);
}

bool Url::is_special() const { return scheme_type_ != SchemeType::NotSpecial; }

std::string Url::protocol() const {
    std::string out(scheme());
    out.push_back(':');
    return out;
}

std::string Url::hostname() const { return std::string(host()); }

std::string Url::host_with_port() const {
    std::string out(host());
    if (port_) {
        out.push_back(':');
        append_decimal(out, *port_);
    }
    return out;
}

std::string Url::search() const {
    const auto q = query();
    // An empty query returns "" like an absent one.
    if (!q || q->empty()) return {};
    std::string out = "?";
    out.append(*q);
    return out;
}

std::string Url::hash() const {
    const auto f = fragment();
    if (!f || f->empty()) return {};
    std::string out = "#";
    out.append(*f);
    return out;
}

// https://url.spec.whatwg.org/#concept-url-origin
std::string Url::origin() const {
    switch (scheme_type_) {
        case SchemeType::Http:
        case SchemeType::Https:
        case SchemeType::Ws:
        case SchemeType::Wss:
        case SchemeType::Ftp: {
            std::string out(scheme());
            out.append("://");
            out.append(host_with_port());
            return out;
        }
        case SchemeType::File:
            // Left to the implementation by the standard; opaque, as it advises when in doubt.
            return "null";
        case SchemeType::NotSpecial:
            break;
    }
    if (scheme() == "blob") {
        const auto inner = parse(path());
        if (inner && (inner->scheme_type_ == SchemeType::Http || inner->scheme_type_ == SchemeType::Https ||
                      inner->scheme_type_ == SchemeType::File)) {
            return inner->origin();
        }
    }
    return "null";
}

// "null" is the one string origin() returns for an opaque origin; every other result contains
// "://".
bool Url::origin_is_opaque() const { return origin() == "null"; }

std::string_view Url::without_query_and_fragment() const {
    // path_end_ lies before any '?' or '#', so the result is the scheme, authority and path.
    return std::string_view(href_).substr(0, path_end_);
}

}  // namespace corvanta::url
