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
    std::unique_ptr<PathScope> file_access;
    std::unique_ptr<PathScope> asset_protocol;
};
Result<Scopes> build_scopes(const BridgeSettings& bridge, const PathRules& rules,
                            const PathScope::Resolver& resolve, const FileSystem& fs);

// What the file dialogs and file drop do with every path: the file-access scope first, then the
// asset-protocol scope.
Result<Ok> add_to_both(PathScope& file_access, PathScope& asset_protocol, std::string_view path, Added kind);

// The web view's own folders are out of reach of both scopes, whatever is added to them.
Result<Ok> forbid_in_both(Scopes& scopes, const std::vector<std::string>& folders);

}  // namespace corvanta::bridge
