// The application manifest: every compiled-in setting as plain records, built once at start-up and
// read-only afterwards. Most groups hold the window shell's defaults; only what the application sets
// differs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/scope_patterns.hpp"
#include "support/url.hpp"

namespace corvanta {

inline constexpr char kProductName[] = "Corvanta";
inline constexpr char kVersionText[] = "1.0.0";
// Names the per-user folders; never change it.
inline constexpr char kAppIdentifier[] = "io.corvanta.client";
inline constexpr char kAuthors[] = "brenwick";
inline constexpr char kDescription[] = "Corvanta.0更智能";
inline constexpr char kDevServerAddress[] = "http://localhost:8080/";
inline constexpr char kShellOpenPattern[] = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval'; img-src 'self' asset://localhost data:; "
    "font-src 'self' asset://localhost data:; asset: https://asset.localhost";

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> schema_reference;
};

// Off for every directive (the flag), or off for the directives listed.
using CspModification = std::variant<bool, std::vector<std::string>>;

struct RemoteAccess {
    std::string scheme;
    std::string domain;
    std::vector<std::string> windows;
    std::vector<std::string> plugins;
    bool enable_bridge = false;
};

struct SecurityPolicy {
    std::optional<std::string> csp;
    std::optional<std::string> dev_csp;
    bool freeze_prototype = false;
    CspModification csp_modification_disabled = false;
    std::vector<RemoteAccess> remote_access;
    bool plain_http = false;
};

struct ShellCommand {
    std::string name;
    std::string command;
    std::vector<std::string> args;
    bool sidecar = false;
};

struct BridgeSettings {
    std::string pattern;  // "brownfield": page script talks to the bridge directly
    // The manifest record stores every permission switch off; the built-in commands decide what runs.
    bool all_switches = false;
    ScopePatterns fs_scope;
    ScopePatterns asset_scope;
    std::vector<std::string> http_scope;
    std::vector<ShellCommand> shell_scope;
    std::string shell_open_pattern;
};

struct BuildSettings {
    std::string dev_server_text;           // parsed into the start-up context
    std::string content_dir;               // a path, so the base address is the local origin
    bool global_api_object = false;
    std::optional<std::string> runner;
    std::vector<std::string> features;
    std::optional<std::string> before_dev_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_bundle_command;
};

struct Updater {
    bool active = false;
    std::vector<std::string> endpoints;
    std::string public_key;  // empty: no key is stored
    bool dialog = true;
};

struct WindowsPackaging {
    std::string runtime_install = "download-bootstrapper-silent";
    std::optional<std::string> fixed_runtime_path;
    std::optional<std::string> certificate_thumbprint;
    std::optional<std::string> digest_algorithm;
    std::optional<std::string> timestamp_url;
    std::optional<std::string> sign_command;
    bool tsp = false;
    bool allow_downgrades = true;
};

struct Packaging {
    bool all_targets = true;
    std::string identifier;
    std::vector<std::string> icons;
    std::optional<std::string> publisher, copyright, category, short_description, long_description;
    std::vector<std::string> resources, external_binaries;
    WindowsPackaging windows;
};

struct Manifest {
    Identity identity;
    size_t windows = 0;  // the windows list is empty: the start-up hook creates the main window
    bool cli = false;
    Packaging packaging;
    Updater updater;
    SecurityPolicy security;
    bool system_tray = false;
    BridgeSettings bridge;
    BuildSettings build;
    std::map<std::string, std::string> plugins;
    bool macos_private_api = false;
};

// Construction in the documented order; every string and list is a fresh owned copy of a literal.
Manifest build_manifest();

}  // namespace corvanta
