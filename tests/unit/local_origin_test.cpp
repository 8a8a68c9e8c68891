// The local origin's answers, from the embedded table and from small tables of our own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/manifest.hpp"
#include "asset_test_table.hpp"
#include "content/local_address.hpp"
#include "content/local_origin.hpp"
#include "support/ascii.hpp"
#include "support/url.hpp"

namespace corvanta::content {
namespace {

// Its length anchors the size check in IndexDocumentPolicyHeader, which expects the served policy
// to be exactly this text, then "; ", then the script-src directive.
const std::string kPolicy = kContentSecurityPolicy;
// Passed to every handler as its origin and expected back verbatim as the
// Access-Control-Allow-Origin value.
const std::string kOrigin = "https://chat.example";
// Pinned as the third line of the generated hash list, so that file's order cannot change without
// this test failing.
const std::string kEmptyHash = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";

// EXPECT_TRUE records a failure but lets the read go on, so a missing file yields an empty string
// and a failed test, not an abort.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Table keys begin with "/", so "/index.html" becomes the source tree's dist/index.html with no
// separator added here.
std::string dist(const std::string& key) { return read_file(std::string(CORVANTA_SOURCE_DIR) + "/dist" + key); }

std::string body(const Response& response) { return std::string(response.body.begin(), response.body.end()); }

// Splits on "; " exactly, so "a; b" gives {"a", "b"}; the last piece is taken up to npos. Order
// and repeats are lost, and an empty policy gives {""}.
std::set<std::string> directives(const std::string& policy) {
    std::set<std::string> out;
    for (size_t start = 0;;) {
        size_t end = policy.find("; ", start);
        out.insert(policy.substr(start, end - start));
        if (end == std::string::npos) return out;
        start = end + 2;
    }
}

// What the local origin reads from the application manifest.
LocalOriginConfig manifest_config() {
    // The modification switch is wrapped in braces because the config holds it as its own type,
    // which the manifest field is converted into.
    const Manifest manifest = build_manifest();
    return {manifest.security.csp, {manifest.security.csp_modification_disabled}, manifest.security.plain_http};
}

// A handler over a table, keeping the diagnostic lines it writes.
struct Local {
    // The default config comes from the manifest. The logging callback appends to lines, which is
    // declared before handler and therefore already constructed when the handler starts.
    explicit Local(const AssetTable& table, LocalOriginConfig config = manifest_config())
        : handler(table, kOrigin, std::move(config), {[this](std::string_view line) { lines.emplace_back(line); }}) {}

    // Clearing first makes lines hold only what this one request wrote, so a test can check the
    // lines for each request.
    Result<Response> get(std::string_view url) {
        lines.clear();
        return handler.handle(url);
    }

    std::vector<std::string> lines;
    LocalRequestHandler handler;
};

// One row per request: what to ask for, which dist file must come back, the content type, and the
// path named by the expected fallback line.
struct Case {
    std::string url;
    std::string key;          // the file served
    std::string type;
    std::string fallback;     // the request path named by the fallback line, or "" for none
};

TEST(LocalOrigin, AnswersFromTheEmbeddedTable) {
    // A row whose key is "/index.html" also expects the policy header, even when it was reached by
    // fallback. ".example/" after "localhost" loses its leading character and names "example". A
    // fragment ends the path before any "?" in it, so "index#frag?x" names "index".
    const Case cases[] = {
        {"corvanta://localhost", "/index.html", "text/html", ""},
        {"corvanta://localhost/", "/index.html", "text/html", ""},
        {"corvanta://localhost/index.html", "/index.html", "text/html", ""},
        {"corvanta://localhost/index.html?theme=dark#top", "/index.html", "text/html", ""},
        {"corvanta://localhost/?a=1/b", "/index.html", "text/html", ""},
        {"corvanta://localhost/index#frag?x", "/index.html", "text/html", "index"},
        {"corvanta://localhost/assets/index-f5t6VZMD.css", "/assets/index-f5t6VZMD.css", "text/css", ""},
        {"corvanta://localhost/assets/index-f5t6VZMD.css/", "/assets/index-f5t6VZMD.css", "text/css", ""},
        {"corvanta://localhost/%61ssets/index-f5t6VZMD.css", "/assets/index-f5t6VZMD.css", "text/css", ""},
        {"corvanta://localhost/assets\\index-f5t6VZMD.css", "/assets/index-f5t6VZMD.css", "text/css", ""},
        {"corvanta://localhost//assets/./index-f5t6VZMD.css", "/assets/index-f5t6VZMD.css", "text/css", ""},
        // A server form is no Windows prefix: its segments name the asset as any others do.
        {"corvanta://localhost///index.html", "/index.html", "text/html", ""},
        {"corvanta://localhost///assets/index-f5t6VZMD.css", "/assets/index-f5t6VZMD.css", "text/css", ""},
        {"corvanta://localhost/%5C%5Cassets%5Cindex-f5t6VZMD.css", "/assets/index-f5t6VZMD.css", "text/css", ""},
        {"corvanta://localhost/assets/index-La-kQqQl.js", "/assets/index-La-kQqQl.js", "text/javascript", ""},
        {"corvanta://localhost/assets/iconfont-DvGM4phq.woff", "/assets/iconfont-DvGM4phq.woff", "application/font-woff", ""},
        {"corvanta://localhost/assets/iconfont-CjmWofF8.woff2", "/assets/iconfont-CjmWofF8.woff2", "application/font-woff", ""},
        {"corvanta://localhost/assets/iconfont-CRNTZH89.ttf", "/assets/iconfont-CRNTZH89.ttf", "application/font-sfnt", ""},
        {"corvanta://localhost/assets/weixin-B3zYe8Iz.png", "/assets/weixin-B3zYe8Iz.png", "image/png", ""},
        {"corvanta://localhost/assets/tessarin-Cl_cn6fO.png", "/assets/tessarin-Cl_cn6fO.png", "image/png", ""},
        {"corvanta://localhost/corvanta.svg", "/corvanta.svg", "image/svg+xml", ""},
        {"corvanta://localhost/bundler.svg", "/bundler.svg", "image/svg+xml", ""},
        // Not in the table: the fallbacks end in the index document, sniffed as HTML whatever was asked for.
        {"corvanta://localhost/settings", "/index.html", "text/html", "settings"},
        {"corvanta://localhost/settings/", "/index.html", "text/html", "settings"},
        {"corvanta://localhost/assets/missing-Xy12.png", "/index.html", "text/html", "assets/missing-Xy12.png"},
        {"corvanta://localhost/assets/index-La-kQqQl.JS", "/index.html", "text/html", "assets/index-La-kQqQl.JS"},
        {"corvanta://localhost/index", "/index.html", "text/html", "index"},
        // ".." stays in the key, so nothing outside the table is ever named.
        {"corvanta://localhost/assets/../index.html", "/index.html", "text/html", "assets/../index.html"},
        {"corvanta://localhost/../dist/index.html", "/index.html", "text/html", "../dist/index.html"},
        {"corvanta://localhost/%2e%2e/assets/index-f5t6VZMD.css", "/index.html", "text/html", "../assets/index-f5t6VZMD.css"},
        {"corvanta://localhost/C:/assets/index-f5t6VZMD.css", "/index.html", "text/html", "C:/assets/index-f5t6VZMD.css"},
        // The line names the path with its controls escaped: a request cannot start a line of its own.
        {"corvanta://localhost/x%0D%0AAsset%20%60y%60%20found", "/index.html", "text/html",
         "x\\u000d\\u000aAsset `y` found"},
        {"corvanta://localhost/%1B[2J%7F%C2%9B%E2%80%A8%E2%80%A9%00", "/index.html", "text/html",
         "\\u001b[2J\\u007f\\u009b\\u2028\\u2029\\u0000"},
        // Ill-formed UTF-8 is decoded as U+FFFD before it is named.
        {"corvanta://localhost/%9B%FF", "/index.html", "text/html", "\ufffd\ufffd"},
        // Another host: an empty path, so the index document, without a fallback line.
        {"corvanta://example.com/assets/index-f5t6VZMD.css", "/index.html", "text/html", ""},
        {"corvanta://localhost.example/", "/index.html", "text/html", "example"},
        {"other://localhost/assets/index-f5t6VZMD.css", "/index.html", "text/html", ""},
        {"", "/index.html", "text/html", ""},
    };
    // One handler serves every row; get clears lines per request, so the rows do not leak lines
    // into each other.
    Local local(embedded_assets());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Result<Response> answer = local.get(c.url);
        // Every row must succeed, including foreign hosts, other schemes and the empty address:
        // each of these ends in the index document.
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->reason, "OK");
        ASSERT_GE(answer->headers.size(), 2u);
        // The header order is fixed: the allowed origin first, the content type second.
        EXPECT_EQ(answer->headers[0], std::make_pair(std::string("Access-Control-Allow-Origin"), kOrigin));
        EXPECT_EQ(answer->headers[1], std::make_pair(std::string("content-type"), c.type));
        const bool html = c.key == "/index.html";
        // Only the index document gets a third header, the policy; every other asset has exactly
        // two.
        EXPECT_EQ(answer->headers.size(), html ? 3u : 2u);
        if (html) {
            EXPECT_EQ(answer->headers[2].first, "Content-Security-Policy");
        }
        // The body must equal the file on disk byte for byte, whichever route found it.
        EXPECT_EQ(body(*answer), dist(c.key));
        if (c.fallback.empty()) {
            EXPECT_TRUE(local.lines.empty());
        } else {
            // For "settings/" this expects "Asset `settings` not found; fallback to
            // settings.html", so the trailing slash is gone from the named path.
            EXPECT_EQ(local.lines, std::vector<std::string>{"Asset `" + c.fallback + "` not found; fallback to " +
                                                             c.fallback + ".html"});
        }
    }
}

// The manifest's four directives unchanged, and "script-src" with "'self'" and the three hashes: the
// bundle's, the inline script's, the module element's empty text.
TEST(LocalOrigin, IndexDocumentPolicyHeader) {
    // Each whitespace-separated pair in the generated file is an owner and a source; only the
    // source, the quoted hash, is kept.
    std::istringstream expected(read_file(std::string(CORVANTA_BINARY_DIR) + "/generated/expected_hashes.txt"));
    std::vector<std::string> hashes;
    for (std::string owner, source; expected >> owner >> source;) hashes.push_back(source);
    // Exactly three pairs are required before any index can be used below.
    ASSERT_EQ(hashes.size(), 3u);
    ASSERT_EQ(hashes[2], kEmptyHash);

    Local local(embedded_assets());
    Result<Response> answer = local.get("corvanta://localhost/");
    ASSERT_TRUE(answer);
    // Asked for in lower case, while the header is set as "Content-Security-Policy": header()
    // matches names without regard to case.
    const std::string* policy = answer->header("content-security-policy");
    ASSERT_NE(policy, nullptr);
    const std::set<std::string> want = {
        "default-src 'self' 'unsafe-inline' 'unsafe-eval'",
        "img-src 'self' asset://localhost data:",
        "font-src 'self' asset://localhost data:",
        "asset: https://asset.localhost",
        "script-src 'self' " + hashes[0] + " " + hashes[1] + " " + hashes[2],
    };
    EXPECT_EQ(directives(*policy), want);
    // The set comparison ignores repeats and extra separators. This length, the policy plus "; "
    // plus "script-src 'self' " plus three hashes joined by two spaces, leaves room for nothing
    // else.
    EXPECT_EQ(policy->size(), kPolicy.size() + 2 + std::string("script-src 'self' ").size() + hashes[0].size() + 1 +
                                  hashes[1].size() + 1 + hashes[2].size());
    // No style-src directive is created, even though default-src already allows inline code.
    EXPECT_EQ(policy->find("style-src"), std::string::npos);
}

// Two inline scripts, each carrying the placeholder, so each answer must put two nonces in place
// of it.
const std::string kNonced = "<!DOCTYPE html><html><head><script nonce=\"" + std::string(kScriptNoncePlaceholder) +
                            "\">a()</script><script nonce=\"" + std::string(kScriptNoncePlaceholder) +
                            "\">b()</script></head></html>";

// Skips the 7 characters of `nonce="` and takes the text up to the next quote; with no closing
// quote, the rest of the text is taken.
std::vector<std::string> nonces_in(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = text.find("nonce=\"", at)) != std::string::npos;) {
        at += 7;
        out.push_back(text.substr(at, text.find('"', at) - at));
    }
    return out;
}

TEST(LocalOrigin, FreshNoncesForEveryAnswer) {
    // One hash shared by all documents, plus two hashes listed for this document only; all three
    // must appear after the nonces.
    testing::TestTable test({{"/index.html", kNonced}},
                            {.shared_hashes = {"'sha256-SHARED='"},
                             .document_hashes = {{"/index.html", {{HashKind::Script, "'sha256-A='"}, {HashKind::Script, "'sha256-B='"}}}}});
    // A policy without script-src, so the whole script-src directive in the answer is built by the
    // handler.
    Local local(test.table(), {"default-src 'self'", {}, false});
    std::set<std::string> seen;
    // Two answers from one handler: all four nonces must differ, within one answer and across
    // answers.
    for (int round = 0; round < 2; ++round) {
        Result<Response> answer = local.get("corvanta://localhost/index.html");
        ASSERT_TRUE(answer);
        std::vector<std::string> nonces = nonces_in(body(*answer));
        ASSERT_EQ(nonces.size(), 2u);
        for (const std::string& nonce : nonces) {
            EXPECT_FALSE(nonce.empty());
            // Only decimal digits, so each nonce can sit inside the quoted 'nonce-…' source
            // unchanged.
            EXPECT_EQ(nonce.find_first_not_of("0123456789"), std::string::npos) << nonce;
            EXPECT_TRUE(seen.insert(nonce).second) << "nonce used twice: " << nonce;
        }
        // The order inside script-src is 'self', the nonces in document order, the shared hash,
        // then the document's own hashes.
        EXPECT_EQ(directives(*answer->header("Content-Security-Policy")),
                  (std::set<std::string>{"default-src 'self'", "script-src 'self' 'nonce-" + nonces[0] + "' 'nonce-" +
                                                                   nonces[1] + "' 'sha256-SHARED=' 'sha256-A=' 'sha256-B='"}));
    }
}

TEST(LocalOrigin, PolicyVariants) {
    // The \xFF byte is not valid UTF-8; the expected body below shows it replaced by EF BF BD.
    testing::TestTable test({{"/index.html", "<!doctype html><p>\xFF</p>"}}, {.shared_hashes = {"'sha256-H='"}});
    const struct {
        std::optional<std::string> policy;
        std::optional<std::string> header;  // as a set of directives
    } cases[] = {
        // A directive named twice keeps its later occurrence.
        {"img-src a; default-src 'self'; img-src b", "img-src b; default-src 'self'; script-src 'self' 'sha256-H='"},
        // An existing 'self' is not added again.
        {"script-src https://cdn.example 'self'", "script-src https://cdn.example 'self' 'sha256-H='"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new handler for each policy, since the policy is fixed when the handler is built.
        Local local(test.table(), {c.policy, {}, false});
        Result<Response> answer = local.get("corvanta://localhost/");
        ASSERT_TRUE(answer);
        const std::string* header = answer->header("Content-Security-Policy");
        // Without a configured policy (nullopt) there is no header at all, not an empty one.
        ASSERT_EQ(header != nullptr, c.header.has_value());
        if (header) {
            EXPECT_EQ(directives(*header), directives(*c.header));
        }
        // Invalid UTF-8 in a document becomes U+FFFD, with or without a policy.
        EXPECT_EQ(body(*answer), "<!doctype html><p>\xEF\xBF\xBD</p>");
        // The type is still text/html when no policy is set.
        EXPECT_EQ(*answer->header("content-type"), "text/html");
    }
}

TEST(LocalOrigin, Failures) {
    // Without an index document, a path that is not in the table has no answer.
    testing::TestTable no_index(std::map<std::string, std::string>{{"/a.css", "a{}"}});
    Local local(no_index.table());
    // A path that is in the table is served even with no index document to fall back to.
    EXPECT_TRUE(local.get("corvanta://localhost/a.css"));
    Result<Response> missing = local.get("corvanta://localhost/b.css");
    ASSERT_FALSE(missing);
    // The error names the requested path.
    EXPECT_NE(missing.error().message.find("b.css"), std::string::npos);
    // The fallback line is written before the request finally fails.
    EXPECT_EQ(local.lines.size(), 1u);

    // A value that does not decompress counts as absent: the fallbacks go on.
    testing::TestTable spoiled({{"/a.css", "a{}"}, {"/index.html", "<html>x</html>"}}, {.truncated = {"/a.css"}});
    // Here the truncated "/a.css" is passed over and the request falls through to the index
    // document.
    Local fallback(spoiled.table());
    Result<Response> answer = fallback.get("corvanta://localhost/a.css");
    ASSERT_TRUE(answer);
    EXPECT_EQ(body(*answer), "<html>x</html>");
    EXPECT_EQ(fallback.lines, std::vector<std::string>{"Asset `a.css` not found; fallback to a.css.html"});

    // No nonce without the secure random source.
    testing::TestTable nonced({{"/index.html", kNonced}});
    // Built directly to supply the second callback, the random source. Returning nullopt leaves
    // the nonced document with no nonce, so the request must fail.
    LocalRequestHandler broken(nonced.table(), kOrigin, {kPolicy, {}, false},
                               {[](std::string_view) {}, []() -> std::optional<uint64_t> { return std::nullopt; }});
    EXPECT_FALSE(broken.handle("corvanta://localhost/"));
}

// The other fallback candidates: "<path>.html" and "<path>/index.html", in that order, and the leading
// character of the raw path removed as a whole character.
TEST(LocalOrigin, FallbackCandidatesInOrder) {
    testing::TestTable test({{"/docs.html", "<html>docs page</html>"},
                             {"/docs/index.html", "<html>docs index</html>"},
                             {"/guide/index.html", "<html>guide index</html>"},
                             {"/index.html", "<html>root</html>"},
                             {"/notes.txt.html", "plain words"}});
    Local local(test.table());
    // The type comes from the request path, not from the served key.
    Result<Response> notes = local.get("corvanta://localhost/notes.txt");
    ASSERT_TRUE(notes);
    EXPECT_EQ(body(*notes), "plain words");
    EXPECT_EQ(*notes->header("content-type"), "text/plain");

    // "docs" has both candidates and gets "/docs.html", the first. "guide" has only
    // "/guide/index.html". The last row's bytes C3 A4 directly after the host are one character,
    // and dropping it leaves "index.html".
    const std::pair<std::string, std::string> cases[] = {
        {"corvanta://localhost/docs", "<html>docs page</html>"},
        {"corvanta://localhost/guide", "<html>guide index</html>"},
        {"corvanta://localhost/guide/", "<html>guide index</html>"},
        {"corvanta://localhost%C3%A4index.html", "<html>root</html>"},  // "ä" is dropped whole
    };
    for (const auto& [url, text] : cases) {
        Result<Response> answer = local.get(url);
        ASSERT_TRUE(answer) << url;
        EXPECT_EQ(body(*answer), text) << url;
    }
    (void)local.get("corvanta://localhost%C3%A4index.html");
    EXPECT_TRUE(local.lines.empty());
}

// Local or not, for document addresses and Origin/Referer values: the same verdict as comparing the parsed
// scheme, host and port, however the address is spelled.
TEST(LocalAddress, SameVerdictAsTheParse) {
    // Three origin forms: the custom scheme, loopback http with a port, and https on a localhost
    // subdomain.
    const std::string_view origins[] = {"corvanta://localhost", "http://127.0.0.1:47830", "https://corvanta.localhost"};
    // The tails try ports equal to and differing from the defaults, userinfo, a longer host, a
    // backslash and an encoded slash after the origin.
    const std::string_view tails[] = {"", "/", "/index.html", "?q", "#f", "/a/../b?x#y", ":8080/", ":47830/", ":443/",
                                      "@evil.example/", ".evil.example/", "evil/", "\\x", "/\0x", "%2F"};
    for (const std::string_view origin : origins) {
        const LocalAddress local(origin);
        const auto want = url::parse(origin);
        ASSERT_TRUE(want);
        // The reference verdict: the address parses and its scheme, host and port equal those of
        // the origin.
        auto reference = [&](std::string_view address) {
            const auto got = url::parse(address);
            return got && got->scheme() == want->scheme() && got->host() == want->host() && got->port() == want->port();
        };
        for (const std::string_view tail : tails) {
            // Each tail is tried as written, with a leading space, and with the origin in upper
            // case.
            for (const std::string& address : {std::string(origin) + std::string(tail), " " + std::string(origin) + std::string(tail),
                                               ascii::upper(origin) + std::string(tail)}) {
                EXPECT_EQ(local.contains(address), reference(address)) << origin << " | " << address;
            }
        }
        // Fixed answers that must hold whatever the parse says: "@evil" turns the origin into
        // userinfo, and "null" and "" are never local.
        EXPECT_TRUE(local.contains(std::string(origin) + "/x"));
        EXPECT_FALSE(local.contains(std::string(origin) + "@evil/"));
        EXPECT_FALSE(local.contains("null"));
        EXPECT_FALSE(local.contains(""));
    }
}

// Empty and "." segments are dropped, a trailing slash goes, and one "/" is put in front:
// "a//b/./c/" gives "/a/b/c". ".." segments are kept as they are.
TEST(AssetKey, Normalisation) {
    const std::pair<std::string, std::string> cases[] = {
        {"index.html", "/index.html"},
        {"", "/"},
        {"/", "/"},
        {"./.", "/"},
        {"a//b/./c/", "/a/b/c"},
        {"a\\b\\c.css", "/a/b/c.css"},
        {"../x", "/../x"},
        {"a/../../b", "/a/../../b"},
        {"...", "/..."},
        // Drive and device prefixes stay in front, so such a key is never in the table.
        {"C:/index.html", "C:/index.html"},
        {"c:index.html", "c:/index.html"},
        {"\\\\?\\C:\\index.html", "\\\\?\\C:/index.html"},
        {"\\\\?\\UNC\\server\\share\\index.html", "\\\\?\\UNC\\server\\share/index.html"},
        {"\\\\.\\COM1\\index.html", "\\\\.\\COM1/index.html"},
        // Server forms are no prefix: their segments are like any others.
        {"//index.html", "/index.html"},
        {"\\\\server", "/server"},
        {"\\\\server\\", "/server"},
        {"//server//share", "/server/share"},
        {"//server/share/index.html", "/server/share/index.html"},
        {"\\\\server\\share", "/server/share"},
        {"/\\assets\\index.css", "/assets/index.css"},
    };
    for (const auto& [candidate, key] : cases) EXPECT_EQ(normalise_asset_key(candidate), key) << candidate;
}

// Data addresses have the origin "null". On Windows the local scheme becomes an https or, with
// plain_http, an http host under localhost; on Linux it stays as it is.
TEST(WindowOrigin, PerStartAddress) {
    const struct {
        StartAddress start;
        bool plain_http;
        Platform platform;
        std::string origin;
    } cases[] = {
        {{"data", "", std::nullopt}, false, Platform::Windows, "null"},
        {{"https", "chat.example", std::nullopt}, false, Platform::Windows, "https://chat.example"},
        {{"https", "chat.example", 8443}, false, Platform::Linux, "https://chat.example:8443"},
        {{"http", "127.0.0.1", 8080}, true, Platform::Windows, "http://127.0.0.1:8080"},
        {{"http", "[::1]", 3000}, false, Platform::Linux, "http://[::1]:3000"},
        {{"corvanta", "localhost", std::nullopt}, false, Platform::Windows, "https://corvanta.localhost"},
        {{"corvanta", "localhost", std::nullopt}, true, Platform::Windows, "http://corvanta.localhost"},
        {{"corvanta", "localhost", std::nullopt}, false, Platform::Linux, "corvanta://localhost"},
        {{"file", "", std::nullopt}, false, Platform::Windows, "https://file.localhost"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window_origin(c.start, c.plain_http, c.platform), c.origin) << c.start.scheme << " " << c.start.host;
    }
    // local_origin gives the same answers as window_origin gives for the corvanta localhost start
    // address.
    EXPECT_EQ(local_origin(false, Platform::Windows), "https://corvanta.localhost");
    EXPECT_EQ(local_origin(false, Platform::Linux), "corvanta://localhost");
}

TEST(WindowsInterception, FilterAndRewrite) {
    // The filter is the scheme chosen by the switch, the local scheme name, a dot, then "*", so
    // any host under that label matches.
    const std::string filter = windows_request_filter(kLocalScheme, false);
    EXPECT_EQ(filter, "https://corvanta.*");
    EXPECT_EQ(windows_request_filter(kLocalScheme, true), "http://corvanta.*");

    // "corvantax" fails because the filter needs a dot right after the scheme name; another domain
    // under that label still matches.
    const std::pair<std::string, bool> requests[] = {
        {"https://corvanta.localhost/", true},
        {"https://corvanta.localhost/assets/index-f5t6VZMD.css?x", true},
        {"https://corvanta.example.com/", true},
        {"http://corvanta.localhost/", false},  // the plain-http form is not intercepted with the switch off
        {"https://corvantax.localhost/", false},
        {"https://asset.localhost/C%3A%5Cx", false},
    };
    for (const auto& [url, intercepted] : requests) EXPECT_EQ(wildcard_matches(filter, url), intercepted) << url;
    EXPECT_TRUE(wildcard_matches("http://corvanta.*", "http://corvanta.localhost/"));
    // "?" matches exactly one character and "*" any run of characters, so "a?c" cannot match "ac".
    EXPECT_TRUE(wildcard_matches("a?c*", "abc"));
    EXPECT_FALSE(wildcard_matches("a?c", "ac"));

    EXPECT_EQ(windows_rewrite("https://corvanta.localhost/index.html", kLocalScheme, false),
              "corvanta://localhost/index.html");
    // Every occurrence of the intercepted prefix is rewritten, including the one inside the query
    // string.
    EXPECT_EQ(windows_rewrite("https://corvanta.localhost/?next=https://corvanta.localhost/x", kLocalScheme, false),
              "corvanta://localhost/?next=corvanta://localhost/x");
    EXPECT_EQ(windows_rewrite("http://corvanta.localhost/", kLocalScheme, true), "corvanta://localhost/");
    // When the switch does not match the request's scheme, the address is returned unchanged.
    EXPECT_EQ(windows_rewrite("http://corvanta.localhost/", kLocalScheme, false), "http://corvanta.localhost/");

    // Through the handler: another domain than localhost serves the index document.
    Local local(embedded_assets());
    // After the rewrite, the host is not localhost, so the handler serves the index document
    // rather than the named stylesheet.
    Result<Response> answer =
        local.get(windows_rewrite("https://corvanta.example.com/assets/index-f5t6VZMD.css", kLocalScheme, false));
    ASSERT_TRUE(answer);
    EXPECT_EQ(body(*answer), dist("/index.html"));
}

}  // namespace
}  // namespace corvanta::content
