/*
 * Fills the application's Manifest from the header's constants and a few literals; members not
 * assigned here keep their declared defaults.
 */
#include "app/manifest.hpp"

namespace corvanta {

namespace {
// A constant array, not a global container: usable from any static initialiser.
constexpr const char* kScopePatterns[] = {"$APPDATA/*", "$APPDATA/**/*", "$APPDATA/assets/*", "$DOWNLOAD/*"};
}

Manifest build_manifest() {
    Manifest m;
    m.identity.product_name = kProductName;
    m.identity.version = kVersionText;
    m.windows = 0;
    m.cli = false;
    m.packaging.identifier = kAppIdentifier;
    // Copies the packaging identifier set just above, so both hold the same text; this assignment
    // must stay after that one.
    m.identity.identifier = m.packaging.identifier;
    m.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
    // A default Updater: inactive, no endpoints, no key, dialog on.
    m.updater = Updater{};
    m.security.csp = kContentSecurityPolicy;
    m.system_tray = false;
    m.bridge.pattern = "brownfield";
    // The file-system and asset scopes list the same four patterns.
    m.bridge.fs_scope.allow.assign(std::begin(kScopePatterns), std::end(kScopePatterns));
    m.bridge.asset_scope.allow.assign(std::begin(kScopePatterns), std::end(kScopePatterns));
    m.bridge.shell_open_pattern = kShellOpenPattern;
    m.build.dev_server_text = kDevServerAddress;
    m.build.content_dir = "../dist";
    return m;
}

}  // namespace corvanta
