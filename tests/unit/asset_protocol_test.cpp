// The asset protocol's answers, from real files under a temporary home and the manifest's scope.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../common/temp_folder.hpp"
#include "app/manifest.hpp"
#include "bridge/scopes.hpp"
#include "content/asset_protocol.hpp"
#include "remembering_file_system.hpp"
#include "support/percent.hpp"

namespace corvanta::content {
namespace {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Given to every handler here as its origin; successful answers are expected to echo it in
// Access-Control-Allow-Origin.
const std::string kOrigin = "http://127.0.0.1:47830";

// Every occurrence of each placeholder is replaced, so "{app}/x" becomes the temporary home's data
// folder followed by "/x".
std::string expand(std::string text, const std::map<std::string, std::string>& places) {
    for (const auto& [name, value] : places) {
        for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    }
    return text;
}

// Bytes that show where they came from: byte i of a file is "0123456789" repeated.
std::string digits(size_t length, size_t from = 0) {
    // Byte i holds the digit (from + i) mod 10, so digits(5, 8) is "89012" and any slice of a
    // digits file is digits(length, offset).
    std::string out(length, '0');
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>('0' + (from + i) % 10);
    return out;
}

// The PNG signature and the start of an IHDR chunk make 16 leading bytes that sniff as image/png;
// the rest is digits so the total is exactly length, which must be at least 16.
std::string png(size_t length) {
    std::string out = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\rIHDR", 8);
    out += digits(length - out.size());
    return out;
}

// Each test gets a fresh temporary tree with a home folder holding the app's data folder and
// Downloads, plus an "out" folder the scope does not cover.
class AssetProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing::make_temp_folder("corvanta-asset");
        places_ = {{"{app}", root_ + "/home/.local/share/io.corvanta.client"},
                   {"{dl}", root_ + "/home/Downloads"},
                   {"{out}", root_ + "/out"}};
        write("{app}/assets/logo.png", png(3000));
        write("{app}/assets/photo.png", png(20000));
        // Larger than kMaxRangeLength by 5000 bytes, so an open-ended range is capped; the
        // expectations below imply a total of 1029000 and a cap of 1024000.
        write("{app}/big.bin", digits(kMaxRangeLength + 5000));
        write("{app}/hundred.txt", digits(100));
        write("{app}/hundred-fifty.txt", digits(150));
        write("{app}/empty.txt", "");
        // The name is the single byte 0xFF, which is not UTF-8, so no decoded URL path can spell
        // it.
        write("{app}/\xff.txt", "not reachable by name");
        write("{dl}/report.txt", digits(40));
        write("{dl}/sub/inner.txt", "x");
        write("{out}/secret.txt", "secret");
        // One link points out of the scope and one stays inside it, to check that the target, not
        // the link's name, decides.
        fs::create_symlink(path("{out}/secret.txt"), path("{app}/link-out.txt"));
        fs::create_symlink(path("{app}/hundred.txt"), path("{app}/link-in.txt"));
        // A FIFO inside the scope; the cases expect no answer for it rather than a read that could
        // block.
        ASSERT_EQ(::mkfifo(path("{app}/pipe").c_str(), 0600), 0);

        // Scopes come from the manifest's bridge settings resolved against the real disk.
        auto scopes = build_scopes(platform::real_file_system());
        ASSERT_TRUE(scopes.ok()) << scopes.error().message;
        scopes_ = std::move(scopes).value();
        // Built only after scopes_ holds a built scope, since the handler is given that scope's
        // asset protocol.
        handler_.emplace(*scopes_.asset_protocol, kOrigin);
    }

    // The environment answers only HOME, so every base folder resolves under the temporary home;
    // the disk parameter lets a test pass a recording file system.
    Result<bridge::Scopes> build_scopes(const platform::FileSystem& disk) const {
        platform::Environment env;
        env.variable = [home = root_ + "/home"](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            return std::nullopt;
        };
        return bridge::build_scopes(build_manifest().bridge, platform::linux_path_rules(),
                                    platform::base_directory_resolver(Platform::Linux, env, kAppIdentifier), disk);
    }
    // remove_all deletes the links themselves without following them, so the targets under "out"
    // go with the tree and nothing outside it is touched.
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& text) const { return expand(text, places_); }
    // "{enc:...}" in a URL becomes the path inside it, expanded and encoded as one URI component.
    std::string url(std::string text) const {
        // The closing brace sought is the second after "{enc:", because the first closes the inner
        // placeholder: in "{enc:{app}/x}" the first '}' ends "{app}" and the second ends the
        // encoded part.
        for (size_t at; (at = text.find("{enc:")) != std::string::npos;) {
            const size_t end = text.find('}', text.find('}', at) + 1);
            // The text between "{enc:" and its brace is expanded, then percent-encoded as one
            // component, so slashes become %2F.
            text.replace(at, end + 1 - at, percent::encode_uri_component(path(text.substr(at + 5, end - at - 5))));
        }
        return text;
    }
    void write(const std::string& name, const std::string& bytes) const {
        // Parent folders are created first; ofstream truncates an existing file, so a rewrite
        // keeps the same file at that path.
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string root_;
    std::map<std::string, std::string> places_;
    bridge::Scopes scopes_;
    std::optional<AssetRequestHandler> handler_;
};

// A failed read records a test failure and returns the empty string so the comparison that follows
// still runs.
std::string body_of(const AssetResponse& response) {
    auto bytes = read_all(response.body);
    EXPECT_TRUE(bytes.ok()) << bytes.error().message;
    return bytes.ok() ? bytes.value() : std::string();
}

struct Case {
    const char* name;
    const char* url;
    std::optional<std::string> range;
    int status;   // 0: the handler fails, the request gets no answer
    // Compared as a whole vector, so both the headers and their order must match.
    Headers headers;
    std::string body;
};

const std::string A = "Access-Control-Allow-Origin";

// The range member is the raw Range header value; no value means the request carries no header.
const std::vector<Case> kCases = {
    {"picture in assets", "asset://localhost/{enc:{app}/assets/logo.png}", {}, 200,
     {{A, kOrigin}, {"content-type", "image/png"}, {"content-length", "3000"}}, png(3000)},
    {"picture longer than the sniffed prefix", "asset://localhost/{enc:{app}/assets/photo.png}", {}, 200,
     {{A, kOrigin}, {"content-type", "image/png"}, {"content-length", "20000"}}, png(20000)},
    {"type from the extension", "asset://localhost/{enc:{dl}/report.txt}", {}, 200,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"content-length", "40"}}, digits(40)},
    {"empty file", "asset://localhost/{enc:{app}/empty.txt}", {}, 200,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"content-length", "0"}}, ""},
    {"link inside the scope", "asset://localhost/{enc:{app}/link-in.txt}", {}, 200,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"content-length", "100"}}, digits(100)},
    {"query and fragment ignored", "asset://localhost/{enc:{app}/hundred.txt}?range=0-9&x#frag", {}, 200,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"content-length", "100"}}, digits(100)},
    {"URL dot segments resolved first", "asset://localhost/x/../{enc:{app}/hundred.txt}", {}, 200,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"content-length", "100"}}, digits(100)},

    // Refusals: 403, no headers, nothing in the body.
    {"encoded .. inside the scope", "asset://localhost/{enc:{app}/assets/../hundred.txt}", {}, 403, {}, ""},
    {"encoded .. between backslashes", "asset://localhost/{enc:{app}/assets\\..\\hundred.txt}", {}, 403, {}, ""},
    {"outside the scope", "asset://localhost/{enc:{out}/secret.txt}", {}, 403, {}, ""},
    {"link out of the scope", "asset://localhost/{enc:{app}/link-out.txt}", {}, 403, {}, ""},
    {"Downloads subfolder", "asset://localhost/{enc:{dl}/sub/inner.txt}", {}, 403, {}, ""},
    {"another host", "asset://example.com/{enc:{app}/hundred.txt}", {}, 403, {}, ""},
    {"localhost as a prefix of another host", "asset://localhost.example/{enc:{app}/hundred.txt}", {}, 403, {}, ""},
    {"no path", "asset://localhost/", {}, 403, {}, ""},
    {"NUL in the path", "asset://localhost/{enc:{app}/hundred.txt}%00", {}, 403, {}, ""},

    // No answer at all.
    {"missing file in the scope", "asset://localhost/{enc:{app}/missing.png}", {}, 0, {}, ""},
    {"folder in the scope", "asset://localhost/{enc:{app}/assets}", {}, 0, {}, ""},
    {"FIFO in the scope", "asset://localhost/{enc:{app}/pipe}", {}, 0, {}, ""},
    {"not UTF-8: the name decodes to U+FFFD", "asset://localhost/{enc:{app}/}%FF.txt", {}, 0, {}, ""},
    {"URL that does not parse", "asset://local host/x", {}, 0, {}, ""},

    // Ranges.
    {"from byte 0 of a long file", "asset://localhost/{enc:{app}/big.bin}", "bytes=0-", 206,
     {{A, kOrigin}, {"content-type", "application/octet-stream"}, {"accept-ranges", "bytes"},
      {"content-range", "bytes 0-1023999/1029000"}, {"content-length", "1024000"}},
     digits(1024000)},
    {"last byte beyond the end", "asset://localhost/{enc:{app}/hundred-fifty.txt}", "bytes=100-199", 206,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"accept-ranges", "bytes"},
      {"content-range", "bytes 100-149/150"}, {"content-length", "50"}},
     digits(50, 100)},
    {"suffix", "asset://localhost/{enc:{app}/hundred.txt}", "bytes=-10", 206,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"accept-ranges", "bytes"},
      {"content-range", "bytes 90-99/100"}, {"content-length", "10"}},
     digits(10, 90)},
    {"suffix longer than the file", "asset://localhost/{enc:{app}/hundred.txt}", "bytes=-500", 206,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"accept-ranges", "bytes"},
      {"content-range", "bytes 0-99/100"}, {"content-length", "100"}},
     digits(100)},
    {"open-ended, unit in capitals, white space", "asset://localhost/{enc:{app}/hundred.txt}", " BYTES=95- ", 206,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"accept-ranges", "bytes"},
      {"content-range", "bytes 95-99/100"}, {"content-length", "5"}},
     digits(5, 95)},
    {"last byte too large to represent", "asset://localhost/{enc:{app}/hundred.txt}", "bytes=98-99999999999999999999999",
     206,
     {{A, kOrigin}, {"content-type", "text/plain"}, {"accept-ranges", "bytes"},
      {"content-range", "bytes 98-99/100"}, {"content-length", "2"}},
     digits(2, 98)},
    {"first byte beyond the end", "asset://localhost/{enc:{app}/hundred.txt}", "bytes=500-600", 416,
     {{"content-range", "bytes */100"}}, ""},
    {"empty file, any range", "asset://localhost/{enc:{app}/empty.txt}", "bytes=0-", 416,
     {{"content-range", "bytes */0"}}, ""},
    {"zero suffix", "asset://localhost/{enc:{app}/hundred.txt}", "bytes=-0", 416, {{"content-range", "bytes */100"}}, ""},
    {"header that is not visible text: whole file", "asset://localhost/{enc:{app}/hundred.txt}",
     std::string("bytes=0-9\xe9"), 200, {{A, kOrigin}, {"content-type", "text/plain"}, {"content-length", "100"}},
     digits(100)},
    {"refusal before the range is read", "asset://localhost/{enc:{out}/secret.txt}", "bytes=0-1", 403, {}, ""},
};

// Each case answered three times: without kept files, then twice by a handler that keeps them (the second
// from the file and type the first kept), all alike.
TEST_F(AssetProtocol, Answers) {
    // One set of kept files serves the keeping handler across all cases, so later cases also meet
    // entries left by earlier ones.
    RecentFiles recent;
    const AssetRequestHandler keeping(*scopes_.asset_protocol, kOrigin, &recent);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> range;
        if (c.range) range = *c.range;
        // The plain handler first, then the keeping handler twice, so the third answer may come
        // from what the second kept and must still match.
        for (const AssetRequestHandler* handler : {static_cast<const AssetRequestHandler*>(&*handler_), &keeping, &keeping}) {
            auto answer = handler->handle(url(c.url), range);
            // Status 0 expects an error result; nothing else is checked for those cases.
            if (c.status == 0) {
                EXPECT_FALSE(answer.ok());
                continue;
            }
            ASSERT_TRUE(answer.ok()) << answer.error().message;
            EXPECT_EQ(answer->status, c.status);
            // The reason phrase must be the one reason_phrase gives for the expected status.
            EXPECT_EQ(answer->reason, reason_phrase(c.status));
            EXPECT_EQ(answer->headers, c.headers);
            EXPECT_EQ(body_of(*answer), c.body);
        }
    }
}

// A kept file serves the next answer only while its path names it unchanged; every answer reads the body
// afresh.
TEST_F(AssetProtocol, KeptFilesFollowTheDisk) {
    RecentFiles recent;
    const AssetRequestHandler keeping(*scopes_.asset_protocol, kOrigin, &recent);
    const std::string address = url("asset://localhost/{enc:{app}/hundred.txt}");
    // "bytes=0-" over the 100-byte file asks for the whole file as a range, so a kept entry would
    // be reused on every call.
    auto ask = [&] { return keeping.handle(address, std::string_view("bytes=0-")); };
    auto expect = [&](const std::string& type, const std::string& body) {
        auto answer = ask();
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        ASSERT_NE(answer->header("content-type"), nullptr);
        EXPECT_EQ(*answer->header("content-type"), type);
        EXPECT_EQ(body_of(*answer), body);
    };
    expect("text/plain", digits(100));
    // The first answer leaves exactly one kept file.
    EXPECT_EQ(recent.size(), 1u);

    {
        SCOPED_TRACE("rewritten in place, longer");
        // Same path, same file, new content: the type must follow the new bytes, so a kept type is
        // not reused once the file changes.
        write("{app}/hundred.txt", png(3000));
        expect("image/png", png(3000));
    }
    {
        SCOPED_TRACE("rewritten in place, same length");
        std::string other = png(3000);
        // Same length 3000 with bytes 100 to 104 changed, so the size alone cannot reveal the
        // change; the body must still carry the new bytes.
        other.replace(100, 5, "abcde");
        write("{app}/hundred.txt", other);
        expect("image/png", other);
    }
    {
        SCOPED_TRACE("replaced by another file");
        write("{app}/next.txt", "<!DOCTYPE html><p>x");
        // rename puts a different file under the same path; its HTML start must sniff as
        // text/html.
        fs::rename(path("{app}/next.txt"), path("{app}/hundred.txt"));
        expect("text/html", "<!DOCTYPE html><p>x");
    }
    {
        SCOPED_TRACE("swapped for a link that leaves the scope");
        fs::remove(path("{app}/hundred.txt"));
        // The path now leads out of the scope, so a kept entry for it must not answer; a 403 is
        // expected instead.
        fs::create_symlink(path("{out}/secret.txt"), path("{app}/hundred.txt"));
        auto answer = ask();
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer->status, 403);
    }
    {
        SCOPED_TRACE("removed");
        fs::remove(path("{app}/hundred.txt"));
        write("{app}/hundred.txt", digits(100));
        expect("text/plain", digits(100));
        fs::remove(path("{app}/hundred.txt"));
        // With the file gone the handler fails outright rather than answering from the kept entry.
        EXPECT_FALSE(ask().ok());
    }
}

// Only documents of the local origin are answered, whatever the path; the headers name the document that
// asks (a frame's own), the window's committed top document decides only when they are absent.
TEST_F(AssetProtocol, OnlyLocalDocumentsAreAnswered) {
    const LocalAddress local("corvanta://localhost");
    const std::string page = "corvanta://localhost/index.html";
    const std::string service = "http://127.0.0.1:47830/";
    using Opt = std::optional<std::string_view>;
    // origin and referer are the request's headers, top is the window's committed top document,
    // and answered the expected outcome.
    struct Requester {
        const char* name;
        Opt origin;
        Opt referer;
        std::string_view top;
        bool answered;
    };
    // The headers win over top: a local Origin is answered under a remote top, a remote referrer
    // is refused under a local top, and with no headers the top decides.
    const Requester cases[] = {
        {"fetch from a local page", "corvanta://localhost", page, page, true},
        {"image of a local page", {}, {}, page, true},
        {"image of a local page with a referrer", {}, page, page, true},
        {"fetch from the service", "http://127.0.0.1:47830", service, service, false},
        {"image of the service", {}, {}, service, false},
        {"frame of the service", {}, service, service, false},
        {"fetch from a frame of another origin in a local page", "http://127.0.0.1:47830", service, page, false},
        {"frame of another origin in a local page navigating", {}, service, page, false},
        {"opaque origin", "null", {}, page, false},
        {"local origin on another port", "corvanta://localhost:8080", {}, page, false},
        {"local host with another scheme", "http://localhost", {}, page, false},
        {"nothing committed yet", {}, {}, "", false},
        {"a local page's fetch while the top is remote", "corvanta://localhost", {}, service, true},
    };
    for (const Requester& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetRequester requester{c.origin, c.referer, c.top};
        // The predicate is checked on its own and then through handle, which must agree with it.
        EXPECT_EQ(asset_requester_is_local(requester, local), c.answered);
        // With "bytes=0-1" an answered request gives 206, so a 403 shows the refusal came before
        // the range was read.
        auto answer = handler_->handle(requester, local, url("asset://localhost/{enc:{app}/hundred.txt}"), "bytes=0-1");
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        if (c.answered) {
            EXPECT_EQ(answer->status, 206);
        } else {
            EXPECT_EQ(answer->status, 403);
            // A refusal carries no headers at all, not even the allowed origin.
            EXPECT_TRUE(answer->headers.empty());
            EXPECT_EQ(body_of(*answer), "");
        }
    }
}

// Range headers that do not parse are all answered alike.
// The file checked is the file opened: a folder on the way swapped for a link out of the scope after the
// check (the scope answers as the disk was before) makes the open fail. The direct open of the written form
// meets the link and takes the long way, whose check was made before the swap.
TEST_F(AssetProtocol, ALinkSwappedInAfterTheCheckLeadsNowhere) {
    // Records the scope's disk queries so that after replay the scope sees the disk as it was when
    // recorded, while the handler's open meets the real disk.
    testing::RememberingFileSystem disk;
    auto scopes = build_scopes(disk);
    ASSERT_TRUE(scopes.ok()) << scopes.error().message;
    const AssetRequestHandler handler(*scopes->asset_protocol, kOrigin);
    write("{out}/f.txt", "secret");
    const std::string address = url("asset://localhost/{enc:{app}/sub/f.txt}");
    // Runs once with each WalkMode setting, labelled "one call" and "walked".
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walked" : "one call");
        const testing::WalkMode mode(walk);
        // Rebuilds sub as a real folder and clears the recording so this round's check is recorded
        // afresh.
        fs::remove_all(path("{app}/sub"));
        write("{app}/sub/f.txt", "in");
        disk.forget();
        const auto checked = handler.handle(address, std::nullopt);
        // The first answer must succeed with 200 before the swap, otherwise the later failure
        // would prove nothing.
        ASSERT_TRUE(checked.ok() && checked->status == 200);
        // That answer opened the written form directly and asked the disk nothing: the long way's check.
        ASSERT_EQ(scopes->asset_protocol->allowed_form(path("{app}/sub/f.txt")), path("{app}/sub/f.txt"));

        fs::remove_all(path("{app}/sub"));
        // sub now links to "out", which holds an f.txt with the secret text, so following the link
        // would read outside the scope.
        fs::create_directory_symlink(path("{out}"), path("{app}/sub"));
        disk.replay();
        const auto swapped = handler.handle(address, std::nullopt);
        // The body is printed only if the call unexpectedly succeeded.
        ASSERT_FALSE(swapped.ok()) << body_of(*swapped);
        // The message is the system text for ELOOP: the open refused to pass through the
        // swapped-in link instead of reading the secret.
        EXPECT_EQ(swapped.error().message,
                  "cannot open " + path("{app}/sub/f.txt") + ": Too many levels of symbolic links");
    }
}

// A forbidden folder inside the scope is refused whichever way the path reaches it: as written, where the
// written form is opened directly, or through a link, where the resolved form is checked first.
TEST_F(AssetProtocol, ForbiddenFoldersAreRefusedEitherWay) {
    write("{app}/profile/cookies.sqlite", "secret");
    write("{app}/real/f.txt", "in");
    fs::create_directory_symlink(path("{app}/profile"), path("{app}/profile-link"));
    fs::create_directory_symlink(path("{app}/real"), path("{app}/real-link"));
    // handler_ was built in SetUp before this call, so the refusals show it consults the scope at
    // request time.
    ASSERT_TRUE(bridge::forbid_in_both(scopes_, {path("{app}/profile")}).ok());
    const std::pair<const char*, int> cases[] = {
        {"{app}/profile/cookies.sqlite", 403},
        {"{app}/profile-link/cookies.sqlite", 403},
        {"{app}/real/f.txt", 200},
        {"{app}/real-link/f.txt", 200},
    };
    for (const auto& [file, status] : cases) {
        const auto answer = handler_->handle(url(std::string("asset://localhost/{enc:") + file + "}"), std::nullopt);
        ASSERT_TRUE(answer.ok()) << file << ": " << answer.error().message;
        EXPECT_EQ(answer->status, status) << file;
        // A refusal carries an empty body; an allowed file carries its content "in".
        EXPECT_EQ(body_of(*answer), status == 200 ? "in" : "") << file;
    }
}

TEST_F(AssetProtocol, MalformedRangesAre416) {
    // Each value is malformed as a whole; one bad element fails the header even beside a valid
    // one, as in "bytes=5-1,0-9", and a list of only empty elements is malformed while empty
    // elements beside real ones are not.
    const char* values[] = {"",          "bytes",     "bytes=",       "bytes=,",     "bytes 0-9",  "bytes:0-9",
                            "items=0-9", "bytes=5-1", "bytes=abc",    "bytes=1-2-3", "bytes=0-9;", "bytes=--5",
                            "bytes=+1-", "bytes=0x1-", "bytes=0 -9",  "bytes=1,2",   "bytes=0-9,x", "bytes = 0-9",
                            "bytes=-",   "bytes=5-1,0-9"};
    for (const char* value : values) {
        auto answer = handler_->handle(url("asset://localhost/{enc:{app}/hundred.txt}"), std::string_view(value));
        ASSERT_TRUE(answer.ok()) << value;
        EXPECT_EQ(answer->status, 416) << value;
        // A malformed header gets only content-range with the total size, unlike a header that is
        // not visible text, which is ignored and answered with the whole file.
        EXPECT_EQ(answer->headers, (Headers{{"content-range", "bytes */100"}})) << value;
        EXPECT_EQ(answer->body.size(), 0u) << value;
    }
}

struct Multipart {
    const char* range;
    // Each value is one part's content-range without the total, such as "0-9".
    std::vector<std::string> parts;  // the content-range values, in the order sent
};

// Several ranges: the exact layout, with the boundary the answer names.
TEST_F(AssetProtocol, MultipartAnswers) {
    // The last case merges 0-0 with 0-3 into one part placed first, ahead of 5-5, just as 40-59,
    // 0-49 and 10-19 all merge into 0-59.
    const std::vector<Multipart> cases = {
        {"bytes=0-9,20-29", {"0-9", "20-29"}},
        {"bytes=20-29,0-9", {"20-29", "0-9"}},             // order kept
        {"bytes=0-9,10-19", {"0-9", "10-19"}},             // adjacent: kept apart
        {"bytes=0-9, 500-600,-5", {"0-9", "95-99"}},       // unsatisfiable one dropped
        {"bytes=500-600,0-9", {"0-9"}},                    // one left, still multipart
        {"bytes=,0-1,,2-3,", {"0-1", "2-3"}},              // empty list elements
        {"bytes=40-59,0-49,10-19", {"0-59"}},              // overlapping: coalesced
        {"bytes=0-0,5-5,0-3", {"0-3", "5-5"}},
    };
    // Boundaries of all answers are collected to check they are all different.
    std::set<std::string> boundaries;
    for (const Multipart& c : cases) {
        SCOPED_TRACE(c.range);
        auto answer = handler_->handle(url("asset://localhost/{enc:{app}/hundred.txt}"), std::string_view(c.range));
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        EXPECT_EQ(answer->status, 206);
        // Exactly three headers: no content-length is sent for a multipart answer.
        ASSERT_EQ(answer->headers.size(), 3u);
        // Taken by position, since content-type is expected second.
        const std::string type = answer->headers[1].second;
        std::smatch match;
        // The boundary must be 30 to 60 lowercase hexadecimal digits.
        ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/byteranges; boundary=([0-9a-f]{30,60})")))
            << type;
        const std::string boundary = match[1];
        boundaries.insert(boundary);
        EXPECT_EQ(answer->headers, (Headers{{A, kOrigin}, {"content-type", type}, {"accept-ranges", "bytes"}}));

        std::string expected;
        for (const std::string& part : c.parts) {
            // stoul stops at the '-', so "20-29" gives first 20 and last 29, and the part's bytes
            // are digits(10, 20).
            const size_t first = std::stoul(part), last = std::stoul(part.substr(part.find('-') + 1));
            // Each part opens with CRLF, the delimiter, its content-type and content-range lines
            // and a blank line before the bytes.
            expected += "\r\n--" + boundary + "\r\ncontent-type: text/plain\r\ncontent-range: bytes " + part +
                        "/100\r\n\r\n" + digits(last - first + 1, first);
        }
        // The closing delimiter ends with "--" and a final CRLF.
        expected += "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(body_of(*answer), expected);
    }
    // Equal sizes mean no two answers shared a boundary.
    EXPECT_EQ(boundaries.size(), cases.size());  // fresh for every answer
}

// Overlapping ranges cannot multiply the file: the parts never repeat a byte and stay few.
TEST_F(AssetProtocol, MultipartAnswersAreBounded) {
    const std::string big = url("asset://localhost/{enc:{app}/big.bin}");
    std::string repeated = "bytes=0-";
    // 5001 identical open-ended ranges merge into one, which is then capped at kMaxRangeLength to
    // 0-1023999.
    for (int i = 0; i < 5000; ++i) repeated += ",0-";
    auto answer = handler_->handle(big, std::string_view(repeated));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 206);
    // The body stays within one capped part plus 500 bytes for framing, instead of 5001 copies.
    EXPECT_LT(answer->body.size(), kMaxRangeLength + 500);
    EXPECT_NE(body_of(*answer).find("content-range: bytes 0-1023999/1029000\r\n"), std::string::npos);

    std::string chained = "bytes=0-1023999";  // overlapping neighbours: merged, then capped again
    // Range i covers i×1000 to i×1000+1023999, each overlapping the next, so all 40 merge into
    // 0-1028999 at the file's end, then cap back to 0-1023999.
    for (int i = 1; i < 40; ++i) chained += "," + std::to_string(i * 1000) + "-" + std::to_string(i * 1000 + 1023999);
    answer = handler_->handle(big, std::string_view(chained));
    ASSERT_TRUE(answer.ok());
    EXPECT_NE(body_of(*answer).find("content-range: bytes 0-1023999/1029000\r\n"), std::string::npos);
    EXPECT_LT(answer->body.size(), kMaxRangeLength + 500);

    // Ranges that do not overlap are served as asked, in order, adjacent ones apart.
    std::string apart = "bytes=0-0", adjacent = "bytes=0-0";  // 33 ranges each
    for (int i = 1; i <= 32; ++i) {
        apart += "," + std::to_string(2 * i) + "-" + std::to_string(2 * i);
        adjacent += "," + std::to_string(i) + "-" + std::to_string(i);
    }
    const std::string hundred = url("asset://localhost/{enc:{app}/hundred.txt}");
    for (const auto& [value, step] : {std::pair{apart, 2}, std::pair{adjacent, 1}}) {
        answer = handler_->handle(hundred, std::string_view(value));
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer->status, 206);
        const std::string body = body_of(*answer);
        size_t at = 0;
        for (int i = 0; i <= 32; ++i) {
            const std::string n = std::to_string(step * i);
            // Searching on from the last match checks the parts come in the order asked; the byte
            // at offset n is digits(1, n).
            at = body.find("content-range: bytes " + n + "-" + n + "/100\r\n\r\n" + digits(1, step * i) + "\r\n--", at);
            ASSERT_NE(at, std::string::npos) << "part " << i << " of " << value;
        }
        // Each part holds five newlines and the closing delimiter two, so 33 separate parts give
        // 167; merging adjacent ranges would give fewer.
        EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 33 * 5 + 2);
    }

    // Up to the bound every range is a part; past it the header is ignored and the whole file streamed.
    const auto disjoint = [](size_t count) {
        // Single bytes ten apart, so no two ranges overlap or touch and each stays its own part.
        std::string value = "bytes=0-0";
        for (size_t i = 1; i < count; ++i) value += "," + std::to_string(10 * i) + "-" + std::to_string(10 * i);
        return value;
    };
    answer = handler_->handle(big, std::string_view(disjoint(kMaxRangeParts)));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 206);
    // The last part starts at 10×(kMaxRangeParts−1); 1990 fits a bound of 200.
    EXPECT_NE(body_of(*answer).find("content-range: bytes 1990-1990/1029000"), std::string::npos);
    answer = handler_->handle(big, std::string_view(disjoint(kMaxRangeParts + 1)));
    ASSERT_TRUE(answer.ok());
    // One range past the bound: the header is ignored and the whole file comes back as 200 without
    // accept-ranges.
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->headers,
              (Headers{{A, kOrigin}, {"content-type", "application/octet-stream"}, {"content-length", "1029000"}}));
    ASSERT_EQ(answer->body.parts().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<FileSpan>(answer->body.parts()[0]));
    EXPECT_EQ(body_of(*answer), digits(1029000));
    // The bound counts parts, after overlapping ranges are merged.
    answer = handler_->handle(big, std::string_view(disjoint(kMaxRangeParts) + ",0-0,10-10"));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 206);
}

// A whole-file answer refers to the file; nothing of it is read until the body is streamed.
TEST_F(AssetProtocol, WholeFileIsStreamed) {
    const std::string name = path("{app}/huge.bin");
    // 4 GiB, beyond what a 32-bit length could hold.
    const uint64_t size = uint64_t{4} << 30;  // sparse: no disk space used
    {
        // The file is created, extended to the full size, and only its last four bytes are
        // written.
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ASSERT_EQ(::pwrite(fd, "tail", 4, static_cast<off_t>(size - 4)), 4);
        ::close(fd);
    }
    auto answer = handler_->handle(url("asset://localhost/{enc:{app}/huge.bin}"), std::nullopt);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(*answer->header("content-length"), std::to_string(size));
    // The body reports the full size while holding a single file span, so nothing was read to
    // build it.
    EXPECT_EQ(answer->body.size(), size);
    ASSERT_EQ(answer->body.parts().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<FileSpan>(answer->body.parts()[0]));

    // The last range of it reads back through the same reader.
    answer = handler_->handle(url("asset://localhost/{enc:{app}/huge.bin}"), std::string_view("bytes=-6"));
    ASSERT_TRUE(answer.ok());
    // The last six bytes are two zero bytes from the unwritten part of the file followed by
    // "tail".
    EXPECT_EQ(body_of(*answer), std::string("\0\0tail", 6));
}

// A file cut short while its answer streams fails the stream instead of passing for a whole answer.
TEST_F(AssetProtocol, TruncatedFileFailsTheStream) {
    auto answer = handler_->handle(url("asset://localhost/{enc:{app}/big.bin}"), std::nullopt);
    ASSERT_TRUE(answer.ok());
    // The reader takes the body over; the header already promised the full 1029000 bytes.
    BodyReader reader(std::move(answer->body));
    std::vector<uint8_t> chunk(65536);
    auto first = reader.read(chunk);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, chunk.size());
    // The file shrinks after 65536 bytes were read, so the promised length can no longer be met.
    fs::resize_file(path("{app}/big.bin"), 100000);
    // Holds the last read's result after the loop, which must be an error rather than a clean end.
    Result<size_t> n = size_t{0};
    uint64_t total = *first;
    while ((n = reader.read(chunk)).ok() && *n > 0) total += *n;
    EXPECT_FALSE(n.ok());
    EXPECT_LT(total, 1029000u);
}

// Reading in chunks of any size gives the same bytes as reading the body at once.
TEST_F(AssetProtocol, ChunkedReadsMatch) {
    // Three ranges make a multipart body, mixing framing text with file spans.
    auto answer = handler_->handle(url("asset://localhost/{enc:{app}/hundred.txt}"), std::string_view("bytes=0-9,20-29,-3"));
    ASSERT_TRUE(answer.ok());
    const std::string whole = body_of(*answer);
    for (size_t chunk : {1u, 7u, 64u, 4096u}) {
        // Each chunk size reads the same body again with a fresh reader.
        BodyReader reader(answer->body);
        std::string out;
        std::vector<uint8_t> buffer(chunk);
        for (Result<size_t> n = reader.read(buffer); n.ok() && *n > 0; n = reader.read(buffer)) {
            out.append(reinterpret_cast<const char*>(buffer.data()), *n);
        }
        EXPECT_EQ(out, whole) << chunk;
        // Reading to the end leaves nothing remaining.
        EXPECT_EQ(reader.remaining(), 0u);
    }
}

TEST(AssetAddress, WindowsFormAndRewrite) {
    // A Windows path with a drive colon, backslashes, a space, '#' and '?', all of which must be
    // percent-encoded.
    const std::string path = R"(C:\Users\Ann\AppData\Roaming\io.corvanta.client\assets\a b#1?.png)";
    const std::string encoded = "C%3A%5CUsers%5CAnn%5CAppData%5CRoaming%5Cio.corvanta.client%5Cassets%5Ca%20b%231%3F.png";
    // The Windows form uses the asset.localhost host with https, or http when plain is true, and
    // the whole path as one encoded segment.
    EXPECT_EQ(asset_address(path, false, Platform::Windows), "https://asset.localhost/" + encoded);
    EXPECT_EQ(asset_address(path, true, Platform::Windows), "http://asset.localhost/" + encoded);
    // The Linux form uses the asset scheme directly; ( ) ' ~ ! * stay unencoded as in
    // encodeURIComponent, while '/' becomes %2F.
    EXPECT_EQ(asset_address("/home/ann/x (1)'~!*.png", false, Platform::Linux),
              "asset://localhost/%2Fhome%2Fann%2Fx%20(1)'~!*.png");
    // Non-ASCII characters are encoded byte by byte from their UTF-8 form.
    EXPECT_EQ(asset_address("/tmp/\xc3\xa9t\xc3\xa9", false, Platform::Linux), "asset://localhost/%2Ftmp%2F%C3%A9t%C3%A9");

    EXPECT_EQ(asset_request_filter(false), "https://asset.*");
    EXPECT_EQ(asset_request_filter(true), "http://asset.*");
    EXPECT_EQ(asset_rewrite("https://asset.localhost/" + encoded, false), "asset://localhost/" + encoded);
    EXPECT_EQ(asset_rewrite("http://asset.localhost/" + encoded, true), "asset://localhost/" + encoded);
    // A scheme that does not match the plain flag is left as it is.
    EXPECT_EQ(asset_rewrite("http://asset.localhost/x", false), "http://asset.localhost/x");  // not intercepted
    // Another domain after the scheme's name keeps it as the host, and so is refused.
    EXPECT_EQ(asset_rewrite("https://asset.example.com/x", false), "asset://example.com/x");
    // The filter must match the addresses asset_address builds, or those requests would never
    // reach the handler.
    EXPECT_TRUE(wildcard_matches(asset_request_filter(false), asset_address(path, false, Platform::Windows)));
}

// The Windows form, rewritten, reaches the same answers.
TEST_F(AssetProtocol, RewrittenWindowsForm) {
    const std::string file = path("{app}/hundred.txt");
    // The trailing "?q" is dropped as a query once rewritten, so the answer is still the file.
    const std::string windows = "https://asset.localhost/" + percent::encode_uri_component(file) + "?q";
    auto answer = handler_->handle(asset_rewrite(windows, false), std::nullopt);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(body_of(*answer), digits(100));

    answer = handler_->handle(asset_rewrite("https://asset.example.com/" + percent::encode_uri_component(file), false),
                              std::nullopt);
    ASSERT_TRUE(answer.ok());
    // The rewrite makes example.com the host, and any host other than localhost is refused.
    EXPECT_EQ(answer->status, 403);
}

}  // namespace
}  // namespace corvanta::content
