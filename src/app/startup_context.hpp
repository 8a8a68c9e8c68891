// What the entry point hands to the window shell: the manifest and its companions. Read-only after start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/manifest.hpp"
#include "support/regex.hpp"
#include "support/result.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"

namespace corvanta {

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
};

struct StartupContext {
    Manifest manifest;
    PackageInfo package;
    std::vector<uint8_t> window_icon;  // 32 x 32, straight RGBA, rows top to bottom
    url::Url dev_server;
    std::shared_ptr<const Regex> shell_open;
    std::map<std::string, std::string> shell_commands;  // empty: no program may be run by name
    std::string bridge_pattern;
    bool tray_icon = false;
};

// The texts converted at start-up; tests replace them to prove the failure path.
struct StartupConversions {
    std::string_view dev_server = kDevServerAddress;
    std::string_view version = kVersionText;
    std::string_view shell_open_pattern = kShellOpenPattern;
};

// Fails with the converter's error text when a conversion fails.
Result<StartupContext> build_startup_context(const StartupConversions& texts = {});

}  // namespace corvanta
