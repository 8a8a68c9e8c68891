// The application's two path scopes, built from the same settings, and what is done to both at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/manifest.hpp"
#include "platform/path_scope.hpp"
#include "support/result.hpp"

namespace corvanta::bridge {

// The application's two scopes, built from the same manifest settings.
struct Scopes {
    std::unique_ptr<platform::PathScope> file_access;
    std::unique_ptr<platform::PathScope> asset_protocol;
};
Result<Scopes> build_scopes(const BridgeSettings& bridge, const platform::PathRules& rules,
                            const platform::PathScope::Resolver& resolve, const platform::FileSystem& fs);

// What the file dialogs and file drop do with every path: the file-access scope first, then the
// asset-protocol scope.
Result<Ok> add_to_both(platform::PathScope& file_access, platform::PathScope& asset_protocol, std::string_view path, platform::Added kind);

// The web view's own folders are out of reach of both scopes, whatever is added to them.
Result<Ok> forbid_in_both(Scopes& scopes, const std::vector<std::string>& folders);

}  // namespace corvanta::bridge
