// A call message through admission and dispatch, on a fake shell over a sandbox folder. Input: one byte
// choosing the posting document (bits 0-1: local page, the service's page, a page with an access entry that
// opens everything, a blank document; bit 2: window "second" instead of "main"), then the message text.
// The invoke key is "fuzzfuzzfuzzfuzzfuzz".
//
// Checks beyond "no crash": each call gets at most one reply; every script the bridge runs is one of its
// fixed forms with well-formed JSON data in it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "../common/fake_shell_port.hpp"
#include "app/manifest.hpp"
#include "bridge/bridge.hpp"
#include "platform/path_scope.hpp"

using namespace corvanta;

namespace {

constexpr char kKey[] = "fuzzfuzzfuzzfuzzfuzz";

bool well_formed_json(std::string_view text) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    return !d.HasParseError();
}

[[noreturn]] void fail(const char* what, std::string_view script) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(std::min<size_t>(script.size(), 2000)), script.data());
    std::abort();
}

// Every script the bridge may run, with its data checked.
void check_script(std::string_view s) {
    if (s.starts_with("console.error(") && s.ends_with(")")) {
        if (!well_formed_json(s.substr(14, s.size() - 15))) fail("console.error with malformed data", s);
        return;
    }
    if (s.find("\xe2\x80\xa8") != std::string_view::npos || s.find("\xe2\x80\xa9") != std::string_view::npos)
        fail("line separator in a script", s);
    if (s.starts_with("(function(){var d=window[\"__dispatch\"];if(typeof d===\"function\")d({event:")) return;
    if (s.starts_with("(function(){if(window[\"__registry\"]===void 0)")) return;
    if (s.starts_with("(function(){var r=window[\"__registry\"];")) return;
    constexpr std::string_view reply_head = "__CORVANTA_REPLY__(";
    if (s.starts_with(reply_head) && s.ends_with(")")) {
        const size_t comma = s.find(',');
        if (comma == std::string_view::npos) fail("odd reply", s);
        // The second argument: a string literal that is a JSON string holding one JSON value.
        rapidjson::Document literal;
        literal.Parse(s.data() + comma + 1, s.size() - comma - 2);
        if (literal.HasParseError() || !literal.IsString() ||
            !well_formed_json(std::string_view(literal.GetString(), literal.GetStringLength())))
            fail("reply with malformed data", s);
        return;
    }
    if (s.starts_with("console.warn(\"Couldn't find callback id ")) return;
    fail("unknown script", s);
}

struct World {
    std::string root;
    bridge::Scopes scopes;
    testing::FakeShellPort port;
    std::unique_ptr<bridge::Bridge> bridge;
    size_t runs = 0;

    World() {
        char pattern[] = "/tmp/corvanta-bridge-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        root = std::filesystem::canonical(made).string();
        reset_files();
        const std::string r = root;
        auto resolver = [r](platform::BaseDirectory dir) -> std::optional<std::string> {
            if (dir == platform::BaseDirectory::Font) return std::nullopt;
            if (dir == platform::BaseDirectory::AppData) return r + "/app";
            if (dir == platform::BaseDirectory::Download) return r + "/dl";
            return r + "/other";
        };
        auto built = bridge::build_scopes(build_manifest().bridge, platform::linux_path_rules(), resolver,
                                          platform::real_file_system());
        if (!built) std::abort();
        scopes = std::move(built).value();

        bridge::BridgeConfig config;
        config.invoke_key = kKey;
        config.local_origin = "corvanta://localhost";
        config.shell_open = std::make_shared<const Regex>(std::move(Regex::compile(kShellOpenPattern)).value());
        config.http_scope = {"https://api.example.com/*"};
        config.remote_access = {{"https", "open.example.com", {"main", "second"}, {"tools"}, true}};
        config.page_names = {"__dispatch", "__registry"};
        config.file_access = scopes.file_access.get();
        config.asset_protocol = scopes.asset_protocol.get();
        config.base_directory = resolver;
        config.diagnostics = [](std::string_view) {};
        config.current_directory = [] { return std::optional<std::string>("/"); };
        auto b = bridge::Bridge::create(config, port);
        if (!b) std::abort();
        bridge = std::move(b).value();

        port.labels = {"main", "second"};
        port.open_answer = std::vector<std::string>{root + "/picked", root + "/picked/file.txt"};
        port.save_answer = std::optional<std::string>(root + "/saved.txt");
        port.clipboard = "clip\u2028\xff";
        port.manage_answer = [](const std::string&, const bridge::WindowAction& action) -> Result<bridge::WindowAnswer> {
            if (action.op == bridge::WindowOp::IsMaximized || action.op == bridge::WindowOp::IsResizable)
                return bridge::WindowAnswer{true};
            return bridge::WindowAnswer{bridge::PhysicalPosition{1, 2}};
        };
    }

    ~World() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void reset_files() {
        std::error_code ignored;
        for (const char* dir : {"/app", "/dl", "/other", "/picked"}) std::filesystem::remove_all(root + dir, ignored);
        std::filesystem::create_directories(root + "/app/sub");
        std::filesystem::create_directories(root + "/dl");
        std::filesystem::create_directories(root + "/picked");
        std::ofstream(root + "/app/notes.txt") << "notes";
        std::ofstream(root + "/picked/file.txt") << "picked";
    }
};

World& world() {
    static World w;
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    World& w = world();
    // Keep the sandbox small over a long run.
    if (++w.runs % 2000 == 0) w.reset_files();

    static constexpr const char* kAddresses[] = {"corvanta://localhost/index.html", "https://chat.corvanta.app/c/1",
                                                 "https://open.example.com/x", "about:blank"};
    const std::string label = (data[0] & 4) ? "second" : "main";
    const std::string address = kAddresses[data[0] & 3];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // As the posting function sends it: the document's own address beside the key (bit 3 leaves it out).
    if (!(data[0] & 8) && text.starts_with('{') && text.find("__corvantaDocument") == std::string::npos)
        text = "{\"__corvantaDocument\":\"" + address + "\"," + text.substr(1);

    w.port.scripts.clear();
    w.port.labels = {"main", "second"};
    w.bridge->receive({label, address}, text);

    size_t replies = 0;
    for (const auto& script : w.port.scripts) {
        check_script(script.text);
        if (script.text.starts_with("{let f=window[\"_"))
            ++replies;
    }
    // Each call gets at most one reply; "emit" may also run delivery scripts.
    if (replies > 1) fail("two replies to one call", w.port.scripts.back().text);
    // A window created by the input closes again, so labels stay free.
    w.port.created.clear();
    w.port.managed.clear();
    w.port.opened.clear();
    w.port.open_requests.clear();
    w.port.save_requests.clear();
    w.port.message_requests.clear();
    w.port.clients.clear();
    return 0;
}
