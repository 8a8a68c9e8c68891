/*
 * Builds the file-access and asset-protocol PathScopes from the same rules, and applies each
 * change to both, stopping at the first failure.
 */
#include "bridge/scopes.hpp"

#include <utility>

namespace corvanta::bridge {

Result<Scopes> build_scopes(const BridgeSettings& bridge, const platform::PathRules& rules,
                            const platform::PathScope::Resolver& resolve, const platform::FileSystem& fs) {
    // The file-access scope is built first, and its failure returns before the asset-protocol
    // scope is tried.
    auto file_access = platform::PathScope::build(bridge.fs_scope, rules, resolve, fs);
    if (!file_access) return file_access.error();
    auto asset_protocol = platform::PathScope::build(bridge.asset_scope, rules, resolve, fs);
    if (!asset_protocol) return asset_protocol.error();
    return Scopes{std::move(file_access).value(), std::move(asset_protocol).value()};
}

Result<Ok> add_to_both(platform::PathScope& file_access, platform::PathScope& asset_protocol, std::string_view path, platform::Added kind) {
    // If the file-access add fails, the asset-protocol scope is left alone. If the asset-protocol
    // add fails, the file-access addition stays in place.
    if (auto added = file_access.add(path, kind); !added) return added;
    return asset_protocol.add(path, kind);
}

Result<Ok> forbid_in_both(Scopes& scopes, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        // Each folder is forbidden in both scopes before the next folder is handled. A failure
        // stops the loop, and folders already forbidden stay forbidden.
        for (platform::PathScope* scope : {scopes.file_access.get(), scopes.asset_protocol.get()}) {
            if (auto forbidden = scope->forbid_folder(folder); !forbidden) return forbidden;
        }
    }
    return Ok{};
}

}  // namespace corvanta::bridge
