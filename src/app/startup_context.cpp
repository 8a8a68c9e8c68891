/*
 * Builds the StartupContext: the manifest plus three start-up texts converted to a URL, a version
 * and a compiled pattern. The first conversion that fails returns its error, and no context is
 * assembled.
 */
#include "app/startup_context.hpp"

#include "app/window_icon.hpp"

namespace corvanta {

Result<StartupContext> build_startup_context(const StartupConversions& texts) {
    Manifest manifest = build_manifest();
    auto dev_server = url::parse(texts.dev_server);
    // Fails with this fixed message, not one from the converter.
    if (!dev_server) return Error{"relative URL without a base"};

    auto version = parse_semver(texts.version);
    if (!version) return version.error();
    auto shell_open = Regex::compile(texts.shell_open_pattern);
    if (!shell_open) return shell_open.error();

    // The compiled pattern is held by a shared pointer, so copies of the context refer to one
    // Regex.
    StartupContext ctx{
        .manifest = std::move(manifest),
        .package = {kProductName, std::move(version).value(), kAuthors, kDescription},
        .window_icon = std::vector<uint8_t>(kWindowIcon.begin(), kWindowIcon.end()),
        .dev_server = std::move(*dev_server),
        .shell_open = std::make_shared<const Regex>(std::move(shell_open).value()),
        .shell_commands = {},
        .bridge_pattern = "brownfield",
        .tray_icon = false,
    };
    return ctx;
}

}  // namespace corvanta
