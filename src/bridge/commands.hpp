// Inside the bridge: the shared state, the reply handle and the command groups' entry points.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bridge/bridge.hpp"
#include "bridge/json_args.hpp"
#include "content/local_address.hpp"
#include "support/glob.hpp"

namespace corvanta::bridge {

struct Bridge::State {
    State(BridgeConfig c, ShellPort& p) : config(std::move(c)), port(p), local(config.local_origin) {}

    BridgeConfig config;
    ShellPort& port;
    content::LocalAddress local;
    std::vector<glob::Pattern> http_scope;

    mutable std::shared_mutex access_lock;
    std::vector<RemoteAccess> access;

    ListenerRegistry listeners;

    // A client's transport, and how many redirects the core follows for it (none: the default limit).
    struct Client {
        std::shared_ptr<HttpClient> transport;
        std::optional<uint32_t> max_redirections;
    };
    std::mutex clients_lock;
    std::unordered_map<uint32_t, Client> clients;
};

namespace detail {

using State = Bridge::State;

// A command's answer: JSON text, or a failure text.
using Answer = Result<std::string>;

// The two callback ids of one call; answers at most once. Main thread only.
class Reply {
public:
    Reply(ShellPort& port, std::string label, uint64_t document, uint64_t call, uint32_t callback, uint32_t error);
    void answer(const Answer& answer) const;
    void succeed(std::string_view json) const;
    void fail(std::string_view text) const;
    const std::string& label() const { return shared_->label; }
    // Whether the calling document is still shown; work with effects in the page checks it first.
    bool document_current() const { return shared_->port->is_current(shared_->label, shared_->document); }

private:
    void deliver(uint32_t id, std::string_view json) const;

    struct Shared {
        ShellPort* port;
        std::string label;
        uint64_t document;
        uint64_t call;
        uint32_t callback;
        uint32_t error;
        std::atomic<bool> answered{false};
    };
    std::shared_ptr<Shared> shared_;
};

// Work that continues on the main thread (port operations) and answers through the reply.
using MainStep = std::function<void(Reply)>;
using Outcome = std::variant<Answer, MainStep>;

// One module call being run.
struct Invocation {
    std::shared_ptr<State> state;
    std::string label;  // the calling window
};

using Handler = Outcome (*)(const Invocation& call, std::string_view command, const json::Value& message);

struct Group {
    std::string_view name;
    std::span<const std::string_view> commands;
    Handler run;
    // Touches files, starts programs or waits on the network or the user, so runs on the worker pool.
    bool may_block = false;
};

// The built-in groups, in the order their names are listed in "unknown variant" texts.
std::span<const Group> groups();

Outcome run_app(const Invocation&, std::string_view, const json::Value&);
Outcome run_fs(const Invocation&, std::string_view, const json::Value&);
Outcome run_path(const Invocation&, std::string_view, const json::Value&);
Outcome run_window(const Invocation&, std::string_view, const json::Value&);
Outcome run_shell(const Invocation&, std::string_view, const json::Value&);
Outcome run_event(const Invocation&, std::string_view, const json::Value&);
Outcome run_dialog(const Invocation&, std::string_view, const json::Value&);
Outcome run_notification(const Invocation&, std::string_view, const json::Value&);
Outcome run_http(const Invocation&, std::string_view, const json::Value&);
Outcome run_clipboard(const Invocation&, std::string_view, const json::Value&);

extern const std::vector<std::string_view> kAppCommands, kFsCommands, kPathCommands, kWindowCommands,
    kShellCommands, kEventCommands, kDialogCommands, kNotificationCommands, kHttpCommands, kClipboardCommands;

// "'{permission}' not in the allowlist ({link})".
Error refusal(std::string_view permission);
// The Window group's permission name for a name it does not know.
std::string_view window_permission(std::string_view name);

// The bytes of a regular file inside the file-access scope, opened in its checked form without following
// any link; FIFOs, sockets and devices are refused rather than waited on. Failures read
// "path: {path}: {cause}".
Result<std::vector<uint8_t>> read_scoped_file(const State& state, const std::string& path);

// Context, ": ", cause.
Error with_context(std::string_view context, std::string_view cause);
// "{strerror} (os error {n})".
std::string os_error_text(int error_number);

inline constexpr char kUnknownBaseDirectory[] = "the base directory cannot be determined on this system";

// JSON text of simple values.
inline std::string json_null() { return "null"; }
inline std::string json_bool(bool value) { return value ? "true" : "false"; }
inline std::string json_uint(uint64_t value) { return std::to_string(value); }

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;
void write_string(JsonWriter& writer, std::string_view text);
inline std::string text_of(const rapidjson::StringBuffer& buffer) {
    return std::string(buffer.GetString(), buffer.GetSize());
}
// Well-formed JSON text of a value (nested no deeper than a call message may be).
std::string to_json(const json::Value& value);

// The base directory's folder joined with path; none when the folder cannot be determined.
std::optional<std::string> resolve_in_base(const State& state, platform::BaseDirectory dir, std::string_view path);

// Reads a base-directory number: "invalid value: integer `26`, expected a base directory number from 1 to 25".
Result<platform::BaseDirectory> read_base_directory(const json::Value& value);

}  // namespace detail
}  // namespace corvanta::bridge
