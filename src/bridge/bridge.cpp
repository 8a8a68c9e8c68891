#include "bridge/bridge.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "content/local_origin.hpp"
#include "platform/path_ops.hpp"
#include "support/log_text.hpp"
#include "support/url.hpp"
#include "support/utf8.hpp"

namespace corvanta::bridge {

using namespace detail;

namespace {

constexpr char kNotAllowed[] = "Not allowed by the scope";

// Compares without stopping at the first difference, so the time taken tells nothing about the key.
bool same_key(std::string_view received, std::string_view expected) {
    unsigned char difference = received.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < received.size(); ++i)
        difference |= static_cast<unsigned char>(received[i] ^ expected[i % expected.size()]);
    return difference == 0;
}

// At most eight characters of a received key, for the diagnostic line; the expected key has twenty, so the
// line can never hold it.
std::string key_excerpt(std::string_view received) {
    size_t pos = 0;
    size_t count = 0;
    while (pos < received.size() && count < 8) {
        utf8::decode_next(received, pos);
        ++count;
    }
    std::string excerpt = log_text::escape(json_string(received.substr(0, pos)));
    if (pos < received.size()) excerpt += "...";
    return excerpt;
}

bool has_domain(url::HostKind kind) { return kind == url::HostKind::Domain || kind == url::HostKind::Opaque; }

// "The access entry": the first that fits. Otherwise the remote-page text, in the variant the list calls for.
struct Access {
    std::optional<RemoteAccess> entry;
    std::string refusal;
};

Access find_access(const State& state, const std::string& label, std::string_view document_address) {
    const auto address = url::parse(document_address);
    bool window_named = false;
    bool address_fitted = false;
    {
        std::shared_lock guard(state.access_lock);
        for (const RemoteAccess& entry : state.access) {
            const bool window_fits =
                std::find(entry.windows.begin(), entry.windows.end(), label) != entry.windows.end();
            const bool address_fits = address && has_domain(address->host_kind()) &&
                                      (entry.scheme.empty() || entry.scheme == address->scheme()) &&
                                      entry.domain == address->host();
            if (window_fits && address_fits) return Access{entry, {}};
            window_named = window_named || window_fits;
            address_fitted = address_fitted || address_fits;
        }
    }
    std::string text;
    if (address_fitted && !window_named) {
        text = "Scope not defined for window `" + label + "`. See ";
    } else if (window_named && !address_fitted) {
        text = "Scope not defined for URL `" + std::string(document_address) + "`. See ";
    } else {
        text = "Scope not defined for window `" + label + "` and URL `" + std::string(document_address) + "`. See ";
    }
    return Access{std::nullopt, text + kRemoteAccessLinks};
}

Error group_absent(std::string_view group) {
    return Error{"The `" + std::string(group) + "` module is not enabled. You must enable one of its APIs in the "
                 "allowlist."};
}

// A reading failure that names something unknown: the group itself (absent), or for the Window group a
// name it has no command for (refused).
Error explain_read_failure(std::string_view group, Error failure) {
    if (failure.kind != ErrorKind::UnknownVariant) return failure;
    if (failure.subject == group) return group_absent(group);
    if (group == "Window") return refusal(window_permission(failure.subject));
    return failure;
}

Outcome run_module(const Invocation& call, const CallMessage& message) {
    if (!message.module) return Answer(explain_read_failure("", json::missing_field(kModuleMember)));
    const std::string& group_name = *message.module;
    const auto all = groups();
    const auto group = std::find_if(all.begin(), all.end(), [&](const Group& g) { return g.name == group_name; });
    if (group == all.end()) {
        std::vector<std::string_view> names;
        for (const Group& g : all) names.push_back(g.name);
        return Answer(explain_read_failure(group_name, json::unknown_variant(group_name, names)));
    }

    const json::Value* body = message.argument("message");
    if (body == nullptr) return Answer(json::missing_field("message"));
    if (!body->IsObject()) return Answer(json::invalid_type(*body, "internally tagged enum Cmd"));
    const auto cmd = body->FindMember("cmd");
    if (cmd == body->MemberEnd()) return Answer(json::missing_field("cmd"));
    if (!cmd->value.IsString()) return Answer(json::invalid_type(cmd->value, "variant identifier"));
    const std::string_view command(cmd->value.GetString(), cmd->value.GetStringLength());
    if (std::find(group->commands.begin(), group->commands.end(), command) == group->commands.end())
        return Answer(explain_read_failure(group_name, json::unknown_variant(command, group->commands)));

    Outcome outcome = group->run(call, command, *body);
    if (auto* answer = std::get_if<Answer>(&outcome); answer && !answer->ok())
        return Answer(explain_read_failure(group_name, answer->error()));
    return outcome;
}

void finish(Outcome outcome, const Reply& reply) {
    if (const auto* answer = std::get_if<Answer>(&outcome)) {
        reply.answer(*answer);
    } else {
        std::get<MainStep>(outcome)(reply);
    }
}

bool may_block(const CallMessage& message) {
    if (!message.module) return false;
    const auto all = groups();
    const auto group = std::find_if(all.begin(), all.end(), [&](const Group& g) { return g.name == *message.module; });
    return group != all.end() && group->may_block;
}

// A command that can block goes to the worker pool. The others take microseconds: handing them to a worker
// and back would cost two thread wake-ups, more than a whole round trip between page and native code. Their
// plain answers go back while the call is still being received, which spares the page's process a wake-up
// of its own for the reply (measured: a tenth of the garbage collections in a loop of calls). Steps that
// need the shell (windows, dialogs, clipboard, events) run as tasks of the event loop, never inside the
// receipt of a call.
void dispatch(const std::shared_ptr<State>& state, const std::string& label, CallMessage message, const Reply& reply) {
    if (!may_block(message)) {
        Outcome outcome = run_module(Invocation{state, label}, message);
        if (const auto* answer = std::get_if<Answer>(&outcome)) return reply.answer(*answer);
        state->port.post([step = std::get<MainStep>(std::move(outcome)), reply] { step(reply); });
        return;
    }
    auto shared = std::make_shared<const CallMessage>(std::move(message));
    state->port.spawn([state, label, shared, reply] {
        Outcome outcome = run_module(Invocation{state, label}, *shared);
        state->port.post([outcome = std::move(outcome), reply] { finish(std::move(outcome), reply); });
    });
}

}  // namespace

BridgeConfig bridge_config(const StartupContext& context, std::string invoke_key, Scopes& scopes,
                           platform::PathScope::Resolver base_directory, PageScriptNames page_names) {
    const Manifest& manifest = context.manifest;
    BridgeConfig config;
    config.invoke_key = std::move(invoke_key);
    config.remote_access = manifest.security.remote_access;
    config.local_origin = content::local_origin(manifest.security.plain_http);
    config.package_name = context.package.name;
    config.package_version = context.package.version.to_string();
    config.shell_open = context.shell_open;
    config.shell_open_pattern = manifest.bridge.shell_open_pattern;
    config.http_scope = manifest.bridge.http_scope;
    config.page_names = std::move(page_names);
    config.file_access = scopes.file_access.get();
    config.asset_protocol = scopes.asset_protocol.get();
    config.base_directory = std::move(base_directory);
    config.diagnostics = content::write_to_stderr;
    config.current_directory = []() -> std::optional<std::string> {
        std::string buffer(4096, '\0');
        if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
        buffer.resize(std::strlen(buffer.c_str()));
        return buffer;
    };
    return config;
}

Result<std::unique_ptr<Bridge>> Bridge::create(BridgeConfig config, ShellPort& port) {
    if (config.invoke_key.empty()) return Error{"the invoke key is empty"};
    if (config.file_access == nullptr || config.asset_protocol == nullptr) return Error{"the path scopes are missing"};
    auto state = std::make_shared<State>(std::move(config), port);
    glob::Options options;
    options.case_sensitive = true;
    options.literal_separator = false;
    options.separators = glob::Separators::Slash;
    for (const std::string& pattern : state->config.http_scope) {
        auto compiled = glob::Pattern::compile(pattern, options);
        if (!compiled) return Error{"invalid glob pattern: " + compiled.error().message};
        state->http_scope.push_back(std::move(compiled).value());
    }
    state->access = state->config.remote_access;
    if (!state->config.diagnostics) state->config.diagnostics = [](std::string_view) {};
    return std::unique_ptr<Bridge>(new Bridge(std::move(state)));
}

Bridge::Bridge(std::shared_ptr<State> state) : state_(std::move(state)) {}
Bridge::~Bridge() = default;

bool Bridge::is_local(std::string_view address) const { return state_->local.contains(address); }

bool Bridge::receive(const CallOrigin& origin, std::string_view text) {
    State& state = *state_;
    auto parsed = parse_call_message(text);
    if (!parsed) {
        state.port.run_script(origin.label, console_error_script(parsed.error().message));
        return false;
    }
    CallMessage& message = *parsed;

    if (!message.key) {
        state.config.diagnostics("call dropped: window `" + log_text::escape(origin.label) +
                                 "` sent a call without the invoke key");
        return false;
    }
    if (!same_key(*message.key, state.config.invoke_key)) {
        state.config.diagnostics("call dropped: window `" + log_text::escape(origin.label) +
                                 "` sent a call with a wrong invoke key " +
                                 key_excerpt(*message.key));
        return false;
    }

    // Local or remote is decided by the document that posted. The shell gives the address of the window's
    // top document as it was when that document committed, never a pending one; the posting function adds
    // its own document's address beside the key. The two differ only for a document that has been left
    // while its messages were on their way: a navigation into another web process can commit before the
    // last messages of the page it replaces arrive, and those calls stay that page's. A call is local only
    // when both addresses are.
    const std::string_view address = message.sender ? std::string_view(*message.sender) : origin.address;
    const bool local = message.sender && is_local(*message.sender) && is_local(origin.address);
    Access access;
    if (!local) access = find_access(state, origin.label, address);

    if (message.cmd == kPageLoadNotice) {
        // The application adds no page-load hooks; the new document starts without listeners.
        state.listeners.forget_window(origin.label);
        return false;
    }

    const Reply reply(state.port, origin.label, origin.document, origin.call, message.callback, message.error);
    if (!local && !access.entry) {
        reply.fail(access.refusal);
        return true;
    }
    if (message.cmd == kModuleCall) {
        if (!local && !access.entry->enable_bridge) {
            reply.fail(kNotAllowed);
            return true;
        }
        dispatch(state_, origin.label, std::move(message), reply);
        return true;
    }
    if (message.cmd.starts_with(kPluginPrefix)) {
        const std::string_view rest = std::string_view(message.cmd).substr(kPluginPrefix.size());
        const std::string plugin(rest.substr(0, rest.find('|')));
        if (!local) {
            const auto& plugins = access.entry->plugins;
            if (std::find(plugins.begin(), plugins.end(), plugin) == plugins.end()) {
                reply.fail(kNotAllowed);
                return true;
            }
        }
        reply.fail("plugin " + plugin + " not found");
        return true;
    }
    reply.fail("not implemented");
    return true;
}

void Bridge::set_remote_access(std::vector<RemoteAccess> entries) {
    std::unique_lock guard(state_->access_lock);
    state_->access = std::move(entries);
}

const ListenerRegistry& Bridge::listeners() const { return state_->listeners; }
const PageScriptNames& Bridge::page_names() const { return state_->config.page_names; }
void Bridge::window_destroyed(const std::string& label) { state_->listeners.forget_window(label); }

namespace detail {

Reply::Reply(ShellPort& port, std::string label, uint64_t document, uint64_t call, uint32_t callback,
             uint32_t error)
    : shared_(std::make_shared<Shared>()) {
    shared_->port = &port;
    shared_->label = std::move(label);
    shared_->document = document;
    shared_->call = call;
    shared_->callback = callback;
    shared_->error = error;
}

void Reply::answer(const Answer& answer) const {
    if (answer) {
        succeed(*answer);
    } else {
        fail(answer.error().message);
    }
}

void Reply::succeed(std::string_view json) const { deliver(shared_->callback, json); }

void Reply::fail(std::string_view text) const { deliver(shared_->error, json_string(text)); }

// A document that has been left gets the warning its callback's absence would give, never the result.
//
// Every answer leaves through here, so here it is made well-formed UTF-8. Results carry what the system
// gave (file names, picked paths, header values), which need not be UTF-8; the web view reads such an
// answer as an empty string and the call would never settle. Each ill-formed sequence becomes U+FFFD, as
// in the local origin's paths and documents: the call succeeds, and the text shows where bytes were lost.
void Reply::deliver(uint32_t id, std::string_view json) const {
    if (shared_->answered.exchange(true)) return;
    if (!document_current()) {
        shared_->port->run_script(shared_->label, missing_callback_script(id));
    } else if (utf8::is_valid(json)) {
        shared_->port->answer_call(shared_->label, shared_->call, id, json);
    } else {
        shared_->port->answer_call(shared_->label, shared_->call, id, utf8::repair(json));
    }
}

Error refusal(std::string_view permission) {
    return Error{"'" + std::string(permission) + "' not in the allowlist (" + kAllowlistLink + ")"};
}

std::string_view window_permission(std::string_view name) {
    static constexpr std::string_view kOwnNames[] = {
        "center",        "requestUserAttention", "setResizable",   "setTitle",        "maximize",
        "unmaximize",    "minimize",             "unminimize",     "show",            "hide",
        "close",         "setDecorations",       "setAlwaysOnTop", "setContentProtected", "setSize",
        "setMinSize",    "setMaxSize",           "setPosition",    "setFullscreen",   "setIcon",
        "setSkipTaskbar", "setCursorGrab",       "setCursorVisible", "setCursorIcon", "setCursorPosition",
        "setIgnoreCursorEvents", "startDragging", "print",
    };
    static const std::vector<std::string> kPermissions = [] {
        std::vector<std::string> out;
        for (std::string_view n : kOwnNames) out.push_back("window > " + std::string(n));
        return out;
    }();
    for (size_t i = 0; i < std::size(kOwnNames); ++i)
        if (kOwnNames[i] == name) return kPermissions[i];
    if (name == "toggleMaximize" || name == "__toggleMaximize") return "window > maximize and window > unmaximize";
    if (name == "__toggleDevtools") return "devtools";
    return "window";
}

Error with_context(std::string_view context, std::string_view cause) {
    return Error{std::string(context) + ": " + std::string(cause)};
}

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

void write_string(JsonWriter& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

std::string to_json(const json::Value& value) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    value.Accept(writer);
    return text_of(buffer);
}

std::optional<std::string> resolve_in_base(const State& state, platform::BaseDirectory dir, std::string_view path) {
    if (!state.config.base_directory) return std::nullopt;
    const auto base = state.config.base_directory(dir);
    if (!base) return std::nullopt;
    return platform::path_ops::join_base(*base, path);
}

Result<platform::BaseDirectory> read_base_directory(const json::Value& value) {
    auto number = json::read_u16(value);
    if (!number) return number.error();
    if (auto dir = platform::base_directory_from_number(*number)) return *dir;
    return json::invalid_value(value, "a base directory number from 1 to 25");
}

const std::vector<std::string_view> kAppCommands{"getAppVersion", "getAppName", "getShellVersion", "show", "hide"};
const std::vector<std::string_view> kFsCommands{"readFile",  "readTextFile", "writeFile",  "readDir",    "copyFile",
                                                "createDir", "removeDir",    "removeFile", "renameFile", "exists"};
const std::vector<std::string_view> kPathCommands{"resolvePath", "resolve", "normalize", "join",
                                                  "dirname",     "extname", "basename",  "isAbsolute"};
const std::vector<std::string_view> kWindowCommands{"createWebview", "manage"};
const std::vector<std::string_view> kShellCommands{"execute", "executeAndReturn", "stdinWrite", "killChild", "open"};
const std::vector<std::string_view> kEventCommands{"listen", "unlisten", "emit"};
const std::vector<std::string_view> kDialogCommands{"openDialog", "saveDialog", "messageDialog", "askDialog",
                                                    "confirmDialog"};
const std::vector<std::string_view> kNotificationCommands{"notification", "requestNotificationPermission",
                                                          "isNotificationPermissionGranted"};
const std::vector<std::string_view> kHttpCommands{"createClient", "dropClient", "httpRequest"};
const std::vector<std::string_view> kClipboardCommands{"writeText", "readText"};

std::span<const Group> groups() {
    static const Group kGroups[] = {
        {"App", kAppCommands, run_app},
        {"Fs", kFsCommands, run_fs, true},
        {"Path", kPathCommands, run_path},
        {"Window", kWindowCommands, run_window},
        {"Shell", kShellCommands, run_shell, true},
        {"Event", kEventCommands, run_event},
        {"Dialog", kDialogCommands, run_dialog, true},
        {"Notification", kNotificationCommands, run_notification},
        {"Http", kHttpCommands, run_http, true},
        {"Clipboard", kClipboardCommands, run_clipboard},
    };
    return kGroups;
}

}  // namespace detail
}  // namespace corvanta::bridge
