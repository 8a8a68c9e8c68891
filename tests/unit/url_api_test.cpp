// The URL parser beyond the WHATWG conformance data: byte input, the component views, very long
// numbers, and parsing from several threads at once.
#include "support/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace url = corvanta::url;

namespace {

std::string href_of(std::string_view input) {
    const auto parsed = url::parse(input);
    return parsed ? parsed->href() : "(failure)";
}

// The input is bytes; ill-formed UTF-8 is read as U+FFFD, as decoding it to code points does, and that
// happens before tabs and newlines are removed.
TEST(Url, IllFormedUtf8BecomesReplacementCharacter) {
    const struct {
        std::string input, href;
    } cases[] = {
        {"http://h/\xff", "http://h/%EF%BF%BD"},
        {"http://h/\xe2\x82", "http://h/%EF%BF%BD"},                        // truncated sequence: one U+FFFD
        {"http://h/\xed\xa0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // encoded surrogate
        {"http://h/\xc3\t\xa9", "http://h/%EF%BF%BD%EF%BF%BD"},             // not "é" once the tab is gone
        {"http://h/?\xc3\xa9\xc3", "http://h/?%C3%A9%EF%BF%BD"},
        {"sc:\x80#\xf4\x90\x80\x80", "sc:%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"http://%41\t.com/\xff", "http://a.com/%EF%BF%BD"},  // repaired input and a decoded host
        {"http://\xff/", "(failure)"},
        {"http://ex%ffample/", "(failure)"},
    };
    for (const auto& c : cases) EXPECT_EQ(href_of(c.input), c.href) << c.input;
}

TEST(Url, ComponentViews) {
    const auto u = url::parse("HTTPS://user:pw@Example.COM:443/a/./b/../c?x=1#frag");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->href(), "https://user:pw@example.com/a/c?x=1#frag");
    EXPECT_EQ(u->scheme(), "https");
    EXPECT_EQ(u->username(), "user");
    EXPECT_EQ(u->password(), "pw");
    EXPECT_EQ(u->host(), "example.com");
    EXPECT_EQ(u->host_kind(), url::HostKind::Domain);
    EXPECT_EQ(u->port(), std::nullopt);  // the scheme's default
    EXPECT_EQ(u->path(), "/a/c");
    EXPECT_EQ(u->query(), "x=1");
    EXPECT_EQ(u->fragment(), "frag");
    EXPECT_TRUE(u->is_special());
    EXPECT_FALSE(u->has_opaque_path());
    EXPECT_EQ(u->without_query_and_fragment(), "https://user:pw@example.com/a/c");
    EXPECT_EQ(u->origin(), "https://example.com");
    EXPECT_FALSE(u->origin_is_opaque());

    // An empty query or fragment is present, but the WHATWG getters show it as "".
    const auto empty = url::parse("sc:opaque?#");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->has_opaque_path());
    EXPECT_EQ(empty->host_kind(), url::HostKind::None);
    EXPECT_EQ(empty->query(), "");
    EXPECT_EQ(empty->fragment(), "");
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");
    EXPECT_EQ(url::parse("sc:opaque")->query(), std::nullopt);
    EXPECT_TRUE(empty->origin_is_opaque());
}

TEST(Url, HostKinds) {
    const struct {
        const char* input;
        url::HostKind kind;
        const char* host;
    } cases[] = {
        {"http://0x7f.1/", url::HostKind::IPv4, "127.0.0.1"},
        {"http://[0:0::1]:8080/", url::HostKind::IPv6, "[::1]"},
        {"sc://H%C3%A9/", url::HostKind::Opaque, "H%C3%A9"},
        {"file:///etc", url::HostKind::Empty, ""},
        {"file://localhost/etc", url::HostKind::Empty, ""},
        {"http://b\xc3\xbc" "cher.example/", url::HostKind::Domain, "xn--bcher-kva.example"},
        {"mailto:x@y", url::HostKind::None, ""},
    };
    for (const auto& c : cases) {
        const auto u = url::parse(c.input);
        ASSERT_TRUE(u.has_value()) << c.input;
        EXPECT_EQ(u->host_kind(), c.kind) << c.input;
        EXPECT_EQ(u->host(), c.host) << c.input;
    }
}

TEST(Url, ParsesAgainstBaseGivenAsText) {
    EXPECT_EQ(url::parse("../b?q", "http://a/x/y/z")->href(), "http://a/x/b?q");
    EXPECT_FALSE(url::parse("b", "not a url").has_value());
    EXPECT_FALSE(url::parse("b", "about:blank").has_value());  // a base with an opaque path
}

// Paths of the asset protocol: dot segments, encoded or not, cannot climb above the root.
TEST(Url, AssetAddressesResolveDotSegments) {
    EXPECT_EQ(href_of("asset://localhost/home/user/../../../etc/passwd"), "asset://localhost/etc/passwd");
    EXPECT_EQ(href_of("asset://localhost/a/%2e%2E/%2e/b?x#y"), "asset://localhost/b?x#y");
    EXPECT_EQ(url::parse("asset://localhost/%2Fhome%2Fu%2Fa%20b.png?v=1#top")->without_query_and_fragment(),
              "asset://localhost/%2Fhome%2Fu%2Fa%20b.png");
}

// Numbers far beyond any valid value are still read to the end, without overflow.
TEST(Url, VeryLongNumbers) {
    EXPECT_EQ(href_of("http://h:" + std::string(100000, '0') + "80/"), "http://h/");
    EXPECT_EQ(href_of("http://h:" + std::string(100, '9') + "/"), "(failure)");
    EXPECT_EQ(href_of("http://" + std::string(100000, '0') + "1/"), "http://0.0.0.1/");
    EXPECT_EQ(href_of("http://" + std::string(100, '9') + "/"), "(failure)");
    EXPECT_EQ(href_of("http://0x" + std::string(100, 'f') + "/"), "(failure)");
    EXPECT_EQ(href_of("http://1.2.3.0x" + std::string(100000, '0') + "4/"), "http://1.2.3.4/");
}

TEST(Url, LongInputs) {
    std::string climbing = "http://h/";
    for (int i = 0; i < 100000; ++i) climbing += "a/";
    for (int i = 0; i < 100001; ++i) climbing += "../";
    EXPECT_EQ(href_of(climbing + "x"), "http://h/x");
    std::string at_signs = "http://";
    for (int i = 0; i < 100000; ++i) at_signs += "u@";
    const auto many = url::parse(at_signs + "h/");
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->host(), "h");
    EXPECT_EQ(many->username().size(), 100000 * 4 - 3);  // "u%40u%40...u"
}

// Each thread has its own parser buffers; the UTS 46 processor is shared.
TEST(Url, ParsesConcurrently) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://b\xc3\xbc" "cher.example/k?x#y", "https://xn--bcher-kva.example/k?x#y"},
        {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
        {"file:///C|/a/../b", "file:///C:/b"},
        {"https://\xe4\xbe\x8b\xe3\x81\x88.\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88/", "https://xn--r8jz45g.xn--zckzah/"},
    };
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                const auto& [input, href] = cases[(t + static_cast<size_t>(round)) % cases.size()];
                if (href_of(input) != href) ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    for (const auto& [input, href] : cases) EXPECT_EQ(href_of(input), href);
}

}  // namespace
