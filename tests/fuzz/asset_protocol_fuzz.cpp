// Arbitrary request URLs and range headers through the asset protocol's handler, over a small folder of
// real files in the manifest's scope. Every answer keeps its invariants, and none is larger than the
// bound: a whole file, one capped range, or at most kMaxRangeParts parts that never repeat a byte.
//
// Input: "<name>\n<range header>". A name that holds "://" is the whole URL; any other is a file name
// in the application data folder. Without "\n" the request has no range header.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "app/manifest.hpp"
#include "bridge/scopes.hpp"
#include "content/asset_protocol.hpp"
#include "content/byte_range.hpp"
#include "support/percent.hpp"

namespace {

using namespace corvanta;
using namespace corvanta::content;
namespace fs = std::filesystem;

void check(bool condition) {
    if (!condition) std::abort();
}

// Byte i of every file is i % 251, so any part of an answer can be checked against its position.
char byte_at(uint64_t i) { return static_cast<char>(i % 251); }

struct Fixture {
    Fixture() {
        std::string templ = (fs::temp_directory_path() / "corvanta-asset-fuzz-XXXXXX").string();
        check(::mkdtemp(templ.data()) != nullptr);
        root = templ;
        app = root + "/home/.local/share/" + std::string(kAppIdentifier);
        fs::create_directories(app + "/dir");
        for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{100}, uint64_t{150}, uint64_t{8192},
                              uint64_t{20000}, kMaxRangeLength + 50000}) {
            std::string bytes(size, '\0');
            for (uint64_t i = 0; i < size; ++i) bytes[i] = byte_at(i);
            std::ofstream(app + "/" + (size > 20000 ? std::string("big") : std::to_string(size)), std::ios::binary) << bytes;
        }
        std::ofstream(root + "/outside") << "secret";
        fs::create_symlink(root + "/outside", app + "/out-link");
        check(::mkfifo((app + "/pipe").c_str(), 0600) == 0);

        platform::Environment env;
        env.variable = [home = root + "/home"](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            return std::nullopt;
        };
        auto built = bridge::build_scopes(build_manifest().bridge, platform::linux_path_rules(),
                                          platform::base_directory_resolver(Platform::Linux, env, kAppIdentifier),
                                          platform::real_file_system());
        check(built.ok());
        scopes = std::move(built).value();
        handler.emplace(*scopes.asset_protocol, "http://127.0.0.1:47830");
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static Fixture& instance() {
        static Fixture fixture;
        return fixture;
    }

    std::string root, app;
    bridge::Scopes scopes;
    std::optional<AssetRequestHandler> handler;
};

uint64_t number(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        check(c >= '0' && c <= '9');
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// "bytes S-E/L" with S <= E < L; returns S and E. L must be length, or sets it when length is unknown (0).
ByteRange read_content_range(std::string_view value, uint64_t& length) {
    check(value.starts_with("bytes "));
    value.remove_prefix(6);
    const size_t dash = value.find('-'), slash = value.find('/');
    check(dash != std::string_view::npos && slash != std::string_view::npos && dash < slash);
    const ByteRange range{number(value.substr(0, dash)), number(value.substr(dash + 1, slash - dash - 1))};
    if (length == 0) length = number(value.substr(slash + 1));
    check(number(value.substr(slash + 1)) == length);
    check(range.first <= range.last && range.last < length && range.length() <= kMaxRangeLength);
    return range;
}

bool holds_file_bytes(std::string_view bytes, uint64_t from) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != byte_at(from + i)) return false;
    }
    return true;
}

void check_multipart(const AssetResponse& response) {
    uint64_t length = 0;
    const std::string& type = response.headers[1].second;
    constexpr std::string_view kPrefix = "multipart/byteranges; boundary=";
    check(type.starts_with(kPrefix));
    const std::string boundary = type.substr(kPrefix.size());
    check(boundary.size() >= 30 && boundary.size() <= 60);

    auto body = read_all(response.body);
    check(body.ok());
    std::string_view rest = body.value();
    const std::string delimiter = "\r\n--" + boundary + "\r\ncontent-type: ";
    size_t parts = 0;
    uint64_t content = 0;
    while (rest.starts_with(delimiter)) {
        rest.remove_prefix(delimiter.size());
        const size_t end = rest.find("\r\n");
        check(end != std::string_view::npos && !rest.substr(0, end).empty());
        rest.remove_prefix(end + 2);
        constexpr std::string_view kRange = "content-range: ";
        check(rest.starts_with(kRange));
        rest.remove_prefix(kRange.size());
        const size_t line_end = rest.find("\r\n\r\n");
        check(line_end != std::string_view::npos);
        const ByteRange range = read_content_range(rest.substr(0, line_end), length);
        rest.remove_prefix(line_end + 4);
        check(rest.size() >= range.length() && holds_file_bytes(rest.substr(0, range.length()), range.first));
        rest.remove_prefix(range.length());
        content += range.length();
        ++parts;
    }
    check(rest == "\r\n--" + boundary + "--\r\n");
    check(parts >= 1 && parts <= kMaxRangeParts);
    check(content <= length);  // no byte of the file twice
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& fixture = Fixture::instance();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string_view name = input.substr(0, newline);
    std::optional<std::string_view> range;
    if (newline != std::string_view::npos) range = input.substr(newline + 1);

    const std::string url = name.find("://") != std::string_view::npos
                                ? std::string(name)
                                : "asset://localhost/" + percent::encode_uri_component(fixture.app + "/" + std::string(name));
    const Result<AssetResponse> answer = fixture.handler->handle(url, range);
    if (!answer.ok()) return 0;
    const AssetResponse& response = answer.value();
    check(response.reason == reason_phrase(response.status));

    switch (response.status) {
        case 403:
            check(response.headers.empty() && response.body.size() == 0);
            return 0;
        case 416:
            check(response.headers.size() == 1 && response.headers[0].first == "content-range");
            check(response.headers[0].second.starts_with("bytes */"));
            check(response.body.size() == 0);
            return 0;
        case 200:
        case 206: break;
        default: check(false);
    }
    check(response.headers.size() >= 3);
    check(response.headers[0] == std::pair<std::string, std::string>("Access-Control-Allow-Origin", "http://127.0.0.1:47830"));
    check(response.headers[1].first == "content-type");
    if (response.status == 200) {
        check(response.headers.size() == 3 && response.headers[2].first == "content-length");
        const uint64_t length = number(response.headers[2].second);
        check(response.body.size() == length);
        if (length <= 20000) {
            auto body = read_all(response.body);
            check(body.ok() && holds_file_bytes(body.value(), 0));
        }
        return 0;
    }

    check(response.headers[2] == std::pair<std::string, std::string>("accept-ranges", "bytes"));
    if (response.headers.size() == 3) {
        check_multipart(response);
        return 0;
    }
    uint64_t length = 0;
    check(response.headers.size() == 5 && response.headers[3].first == "content-range" &&
          response.headers[4].first == "content-length");
    const ByteRange part = read_content_range(response.headers[3].second, length);
    check(number(response.headers[4].second) == part.length() && response.body.size() == part.length());
    auto body = read_all(response.body);
    check(body.ok() && holds_file_bytes(body.value(), part.first));
    return 0;
}
