// A bridge on a fake shell over a real temporary folder tree:
//   {root}/data/io.corvanta.client  the application data folder ($APPDATA, number 22)
//   {root}/Downloads                $DOWNLOAD (8)
//   {root}/outside                  reached by no pattern
// $FONT (10) cannot be determined; $HOME (11) is {root}.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "../common/fake_shell_port.hpp"
#include "../common/temp_folder.hpp"
#include "app/manifest.hpp"
#include "bridge/bridge.hpp"
#include "bridge/call.hpp"

namespace corvanta::testing {

inline constexpr char kTestKey[] = "rT9x.Q2v!LmZ8-wK4@p$";  // 20 characters of the Z85 alphabet
inline constexpr char kLocalPage[] = "corvanta://localhost/index.html";
inline constexpr char kServicePage[] = "https://chat.corvanta.app/c/42?draft=1#end";

// A JSON string's value, or none when json is not one string.
inline std::optional<std::string> json_text(std::string_view json) {
    rapidjson::Document d;
    d.Parse(json.data(), json.size());
    if (d.HasParseError() || !d.IsString()) return std::nullopt;
    return std::string(d.GetString(), d.GetStringLength());
}

// What a reply script carried.
struct SeenReply {
    uint32_t id = 0;
    std::string json;
};

// Reads back a reply script; none for any other script.
inline std::optional<SeenReply> parse_reply(std::string_view script) {
    const std::string head = std::string(bridge::kReplyFunction) + "(";
    if (!script.starts_with(head) || !script.ends_with(")")) return std::nullopt;
    const size_t comma = script.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    SeenReply reply;
    reply.id = static_cast<uint32_t>(std::stoul(std::string(script.substr(head.size(), comma - head.size()))));
    // The second argument is a string literal that is also a JSON string.
    auto text = json_text(script.substr(comma + 1, script.size() - comma - 2));
    if (!text) return std::nullopt;
    reply.json = std::move(*text);
    return reply;
}

// The outcome of one call: a success with its JSON, or a failure with its text.
struct Answer {
    bool ok = false;
    std::string json;  // success: the result; failure: the text as a JSON string
    std::string text() const { return json_text(json).value_or("<not a string: " + json + ">"); }
};

inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << (a.ok ? "ok " : "failed ") << a.json;
}

class BridgeHarness {
public:
    BridgeHarness() {
        root = make_temp_folder("corvanta-bridge");
        app = root + "/data/io.corvanta.client";
        downloads = root + "/Downloads";
        outside = root + "/outside";
        for (const std::string& dir : {app, downloads, outside}) std::filesystem::create_directories(dir);

        const std::string r = root;
        resolver = [r](platform::BaseDirectory dir) -> std::optional<std::string> {
            using platform::BaseDirectory;
            switch (dir) {
                case BaseDirectory::AppData:
                case BaseDirectory::AppConfig:
                case BaseDirectory::App: return r + "/data/io.corvanta.client";
                case BaseDirectory::Download: return r + "/Downloads";
                case BaseDirectory::Home: return r;
                case BaseDirectory::Font: return std::nullopt;
                default: return r + "/other";
            }
        };
        auto built = bridge::build_scopes(build_manifest().bridge, platform::linux_path_rules(), resolver,
                                          platform::real_file_system());
        if (!built) throw std::runtime_error(built.error().message);
        scopes = std::move(built).value();
        config = default_config();
        rebuild();
    }

    ~BridgeHarness() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    bridge::BridgeConfig default_config() {
        bridge::BridgeConfig c;
        c.invoke_key = kTestKey;
        c.local_origin = "corvanta://localhost";
        auto regex = Regex::compile(kShellOpenPattern);
        c.shell_open = std::make_shared<const Regex>(std::move(regex).value());
        c.page_names = {"__dispatch_5f0c", "__registry_9a1e"};
        c.file_access = scopes.file_access.get();
        c.asset_protocol = scopes.asset_protocol.get();
        c.base_directory = resolver;
        c.diagnostics = [this](std::string_view line) { diagnostics.emplace_back(line); };
        c.current_directory = [] { return std::optional<std::string>("/work/here"); };
        return c;
    }

    // After changing `config`.
    void rebuild() {
        auto made = bridge::Bridge::create(config, port);
        if (!made) throw std::runtime_error(made.error().message);
        bridge = std::move(made).value();
    }

    // A call message as the bridge script posts it, with fresh callback ids (odd: success, even: failure).
    std::string message(std::string_view cmd, std::string_view members = "", std::optional<std::string_view> key = kTestKey) {
        next_id_ += 2;
        std::string text = "{\"cmd\":" + bridge::json_string(cmd) + ",\"callback\":" + std::to_string(next_id_ - 1) +
                           ",\"error\":" + std::to_string(next_id_);
        if (key) text += ",\"__corvantaInvokeKey\":" + bridge::json_string(*key);
        if (!members.empty()) text += "," + std::string(members);
        return text + "}";
    }

    std::string module_message(std::string_view group, std::string_view body) {
        return message("corvanta", "\"__corvantaModule\":" + bridge::json_string(group) + ",\"message\":" + std::string(body));
    }

    // Posts text and answers the reply it got; none when it got no reply.
    uint64_t calls = 0;  // numbers the posted messages as a shell does

    // A message as the posting function sends it: with its document's address beside the key.
    static std::string as_posted(const std::string& text, const std::string& sender) {
        if (!text.starts_with("{\"cmd\":") || text.find("\"__corvantaInvokeKey\"") == std::string::npos ||
            text.find("\"__corvantaDocument\"") != std::string::npos)
            return text;
        return "{\"__corvantaDocument\":" + bridge::json_string(sender) + "," + text.substr(1);
    }

    // address is the window's committed document; sender the posting document's own (the same unless a
    // test plays a left page whose messages arrive late).
    std::optional<Answer> post(const std::string& text, const std::string& label = "main",
                               const std::string& address = kLocalPage, std::optional<std::string> sender = {}) {
        const size_t before = port.scripts.size();
        const size_t answered_before = port.answered.size();
        const uint64_t number = ++calls;
        const bool will_answer = bridge->receive({label, address, 0, number}, as_posted(text, sender.value_or(address)));
        port.run_queued();
        std::optional<Answer> answer;
        for (size_t i = before; i < port.scripts.size(); ++i) {
            if (auto reply = parse_reply(port.scripts[i].text)) {
                if (answer) ADD_FAILURE() << "two replies to one call";
                answer = Answer{reply->id % 2 == 1, reply->json};
            }
        }
        // What receive promised, and the shell's number for the message on every answer.
        if (will_answer != answer.has_value()) ADD_FAILURE() << "receive said " << will_answer << " for " << text;
        for (size_t i = answered_before; i < port.answered.size(); ++i)
            if (port.answered[i].call != number) ADD_FAILURE() << "an answer carries another message's number";
        return answer;
    }

    // A module call from a local page in window "main".
    Answer call(std::string_view group, std::string_view body) {
        auto answer = post(module_message(group, body));
        if (!answer) {
            ADD_FAILURE() << "no reply to " << group << " " << body;
            return {};
        }
        return *answer;
    }

    std::string write(const std::string& path, std::string_view contents = "text") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::string root, app, downloads, outside;
    platform::PathScope::Resolver resolver;
    bridge::Scopes scopes;
    FakeShellPort port;
    std::vector<std::string> diagnostics;
    bridge::BridgeConfig config;
    std::unique_ptr<bridge::Bridge> bridge;

private:
    uint32_t next_id_ = 0;
};

// The success JSON a string result is written as.
inline std::string quoted_json(std::string_view text) { return bridge::json_string(text); }

inline Answer ok(std::string json) { return Answer{true, std::move(json)}; }
inline Answer failed(std::string_view text) { return Answer{false, bridge::json_string(text)}; }

inline bool operator==(const Answer& a, const Answer& b) { return a.ok == b.ok && a.json == b.json; }

}  // namespace corvanta::testing
