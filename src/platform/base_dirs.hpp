// The base directories that scope patterns name by a leading variable ("$APPDATA") and the Fs and Path
// commands name by number. Resolution is a pure function of the platform, an injectable view of the
// environment and the application identifier, so both platforms' rules are tested anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace corvanta::platform {

enum class BaseDirectory : uint8_t {
    Audio = 1,
    Cache = 2,
    Config = 3,
    Data = 4,
    LocalData = 5,
    Desktop = 6,
    Document = 7,
    Download = 8,
    Executable = 9,
    Font = 10,
    Home = 11,
    Picture = 12,
    Public = 13,
    Runtime = 14,
    Template = 15,
    Video = 16,
    Resource = 17,
    App = 18,
    Log = 19,
    Temp = 20,
    AppConfig = 21,
    AppData = 22,
    AppLocalData = 23,
    AppCache = 24,
    AppLog = 25,
};

std::optional<BaseDirectory> base_directory_from_number(int64_t number);
// The exact variable text, "$" included ("$APPDATA").
std::optional<BaseDirectory> base_directory_from_variable(std::string_view variable);
std::string_view variable_name(BaseDirectory dir);

// Windows known folders the table uses (FOLDERID_RoamingAppData, FOLDERID_LocalAppData, ...).
enum class KnownFolder : uint8_t {
    RoamingAppData,
    LocalAppData,
    Downloads,
    Desktop,
    Documents,
    Music,
    Pictures,
    Public,
    Templates,
    Videos,
    Profile,
};

// What resolution may ask of the system. An empty function answers "unknown".
struct Environment {
    std::function<std::optional<std::string>(std::string_view name)> variable;
    std::function<std::optional<std::string>(KnownFolder)> known_folder;  // Windows
    std::function<std::optional<std::string>()> executable;               // the running program's path
    std::function<std::optional<std::string>(const std::string& path)> read_file;
    std::function<std::optional<std::string>()> account_home;  // the passwd entry, when HOME is unusable
};

// The running system's view (Linux): getenv, /proc/self/exe, the passwd entry, files on disk.
Environment system_environment();

// The folder, or none when the platform has none for it or the environment does not tell.
std::optional<std::string> resolve_base_directory(BaseDirectory dir, Platform platform, const Environment& env,
                                                  std::string_view identifier);

// The web view's own folders, which no path scope may ever reach: its profile (cookies, local storage,
// IndexedDB, service workers, the spelling dictionary, the instance lock) and its caches (HTTP, shaders).
// On Linux the profile is application state ($XDG_STATE_HOME/<identifier>), apart from the application data
// folder that the scopes admit; earlier_profile names where it lay before, so a signed-in user stays
// signed in. On Windows both are the local application-data folder joined with the identifier.
struct WebViewFolders {
    std::string profile;
    std::string cache;
    std::optional<std::string> earlier_profile;
};
std::optional<WebViewFolders> web_view_folders(Platform platform, const Environment& env, std::string_view identifier);

}  // namespace corvanta::platform
