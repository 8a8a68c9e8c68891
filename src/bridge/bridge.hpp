// The page-script bridge's native side: admission of every call message a document posts, dispatch of
// module calls to the command groups, and the reply scripts. Platform effects go through the ShellPort.
//
// Admission runs on the main thread, one message at a time in posting order. A module call then runs as a
// task of the port (arguments, scopes, file I/O off the main thread); its port operations and its reply
// run on the main thread. Every call is answered at most once, through one of its two callback ids.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/manifest.hpp"
#include "app/startup_context.hpp"
#include "bridge/events.hpp"
#include "bridge/scopes.hpp"
#include "bridge/shell_port.hpp"
#include "support/regex.hpp"
#include "support/result.hpp"

namespace corvanta::bridge {

// Documentation of our own that refusal texts point to.
inline constexpr char kAllowlistLink[] = "https://corvanta.app/docs/allowlist";
inline constexpr char kRemoteAccessLinks[] =
    "https://corvanta.app/docs/remote-access and https://corvanta.app/docs/security";

inline constexpr char kShellVersion[] = "1.0.0";

struct BridgeConfig {
    std::string invoke_key;
    std::vector<RemoteAccess> remote_access;
    std::string local_origin;  // scheme://host[:port] of the local origin, e.g. "corvanta://localhost"
    std::string package_name = kProductName;
    std::string package_version = kVersionText;
    std::string shell_version = kShellVersion;
    std::shared_ptr<const Regex> shell_open;  // none: every target fails the pattern
    std::string shell_open_pattern = kShellOpenPattern;
    std::vector<std::string> http_scope;
    PageScriptNames page_names;  // the dispatcher and registry globals of the bridge script
    // Both outlive the bridge; file dialogs add to both.
    platform::PathScope* file_access = nullptr;
    platform::PathScope* asset_protocol = nullptr;
    platform::PathScope::Resolver base_directory;
    // One line each, without line end: the calls dropped for their key.
    std::function<void(std::string_view)> diagnostics;
    // The folder the Path group's "resolve" starts from; none when unknown (then "/").
    std::function<std::optional<std::string>()> current_directory;
};

// The product's settings: the start-up context's manifest, package and shell-open pattern, the scopes built
// from it, the system's base directories, standard error for diagnostics.
BridgeConfig bridge_config(const StartupContext& context, std::string invoke_key, Scopes& scopes,
                           platform::PathScope::Resolver base_directory, PageScriptNames page_names);

// Where a call message comes from: the posting window, and the address of its top document as it was when
// that document committed (never the address of a navigation still pending).
struct CallOrigin {
    std::string label;
    std::string address;
    // The posting document, as the shell numbers a window's documents (see ShellPort::is_current).
    uint64_t document = 0;
    // The shell's number for this message, handed back with its answer (ShellPort::answer_call).
    uint64_t call = 0;
};

class Bridge {
public:
    // Fails when an HTTP scope pattern does not compile ("invalid glob pattern: ...").
    static Result<std::unique_ptr<Bridge>> create(BridgeConfig config, ShellPort& port);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // A text posted by a document. Main thread. Whether the call will be answered (once, through
    // ShellPort::answer_call or, for a document since left, with the missing-callback warning); texts that
    // are no call, dropped calls and the page-load notice are never answered.
    bool receive(const CallOrigin& origin, std::string_view text);

    // Whether the address is a local page's (same scheme, host and port as the local origin).
    bool is_local(std::string_view address) const;

    // The remote bridge access list may be replaced at run time; readers take it under its lock.
    void set_remote_access(std::vector<RemoteAccess> entries);

    // For the window shell's window events and close requests.
    const ListenerRegistry& listeners() const;
    const PageScriptNames& page_names() const;
    // A window was destroyed: its listeners go.
    void window_destroyed(const std::string& label);

    struct State;

private:
    explicit Bridge(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace corvanta::bridge
