// Fuzzes the URL parser with arbitrary bytes, alone and against fixed bases. Whatever parses must
// serialise to printable ASCII, and its serialisation must parse again to the same URL.
#include "support/url.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace url = corvanta::url;

namespace {

[[noreturn]] void fail(const char* what, const url::Url& u) {
    std::fprintf(stderr, "url_fuzz: %s: href \"%s\"\n", what, u.href().c_str());
    std::abort();
}

void check(const std::optional<url::Url>& parsed) {
    if (!parsed) return;
    const url::Url& u = *parsed;
    for (char ch : u.href()) {
        if (ch < 0x20 || ch > 0x7e) fail("href is not printable ASCII", u);
    }
    const auto again = url::parse(u.href());
    if (!again) fail("href does not parse again", u);
    if (again->href() != u.href()) fail("href changes when parsed again", u);
    if (again->scheme() != u.scheme() || again->username() != u.username() ||
        again->password() != u.password() || again->host() != u.host() || again->host_kind() != u.host_kind() ||
        again->port() != u.port() || again->path() != u.path() || again->query() != u.query() ||
        again->fragment() != u.fragment() || again->has_opaque_path() != u.has_opaque_path()) {
        fail("components change when parsed again", u);
    }
    if (again->origin() != u.origin()) fail("origin changes when parsed again", u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::optional<url::Url> bases[] = {
        url::parse("https://user:pass@example.org:8080/dir/page.html?query#fragment"),
        url::parse("file:///C:/dir/file.txt"),
        url::parse("non-special://host/a/b"),
        url::parse("about:blank"),
    };
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check(url::parse(input));
    for (const auto& base : bases) {
        if (!base) std::abort();
        check(url::parse(input, *base));
    }
    return 0;
}
