/*
 * Resolves each BaseDirectory to a folder for Windows or Linux from an Environment of optional
 * lookups, and maps directories to and from their numbers and $-variable names. ask turns a
 * missing lookup or an empty answer into none, so every rule sees either a usable string or
 * nothing. Linux rules rebuild home, the XDG folders and the user-dirs.dirs entries on every call,
 * and web_view_folders reuses both resolvers.
 */
#include "platform/base_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace corvanta::platform {

namespace {

// Position i holds the variable of the directory numbered i, so Audio (1) is $AUDIO and AppLog
// (25) is $APPLOG; position 0 belongs to no directory.
constexpr std::array<std::string_view, 26> kVariables = {
    "",           "$AUDIO",  "$CACHE",   "$CONFIG",   "$DATA",   "$LOCALDATA", "$DESKTOP",
    "$DOCUMENT",  "$DOWNLOAD", "$EXE",   "$FONT",     "$HOME",   "$PICTURE",   "$PUBLIC",
    "$RUNTIME",   "$TEMPLATE", "$VIDEO", "$RESOURCE", "$APP",    "$LOG",       "$TEMP",
    "$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};

using Path = std::optional<std::string>;

// Not a base directory that patterns or commands can name: the application's state folder on Linux.
constexpr auto kStateFolder = static_cast<BaseDirectory>(0);

// An empty function and an empty answer both give none, so callers may read front() and back() of
// any answer.
template <typename F, typename... Args>
Path ask(const F& f, Args&&... args) {
    if (!f) return std::nullopt;
    Path answer = f(std::forward<Args>(args)...);
    if (answer && answer->empty()) return std::nullopt;
    return answer;
}

// Adds one separator unless the base already ends in it or '/': "/home/u" with "x" gives
// "/home/u/x", "/" gives "/x"; no base gives none.
Path join(const Path& base, std::string_view name, char separator) {
    if (!base) return std::nullopt;
    std::string out = *base;
    if (out.empty() || (out.back() != separator && out.back() != '/')) out.push_back(separator);
    out += name;
    return out;
}

// Cuts at the last separator: "/usr/bin/app" gives "/usr/bin", "/app" keeps the root "/", and a
// bare name has no parent.
Path parent_of(const Path& file, std::string_view separators) {
    if (!file) return std::nullopt;
    const size_t cut = file->find_last_of(separators);
    if (cut == std::string::npos) return std::nullopt;
    if (cut == 0) return file->substr(0, 1);
    return file->substr(0, cut);
}

// ---- Windows: known folders -------------------------------------------------------------------------

Path resolve_windows(BaseDirectory dir, const Environment& env, std::string_view identifier) {
    auto known = [&](KnownFolder f) { return ask(env.known_folder, f); };
    // Shared by App, AppConfig, AppData and, with "logs" added, by both log directories.
    auto app_folder = [&] { return join(known(KnownFolder::RoamingAppData), identifier, '\\'); };
    switch (dir) {
        case BaseDirectory::App:
        case BaseDirectory::AppConfig:
        case BaseDirectory::AppData: return app_folder();
        case BaseDirectory::AppLocalData:
        case BaseDirectory::AppCache: return join(known(KnownFolder::LocalAppData), identifier, '\\');
        case BaseDirectory::AppLog:
        case BaseDirectory::Log: return join(app_folder(), "logs", '\\');
        case BaseDirectory::Download: return known(KnownFolder::Downloads);
        case BaseDirectory::Config:
        case BaseDirectory::Data: return known(KnownFolder::RoamingAppData);
        case BaseDirectory::Cache:
        case BaseDirectory::LocalData: return known(KnownFolder::LocalAppData);
        case BaseDirectory::Desktop: return known(KnownFolder::Desktop);
        case BaseDirectory::Document: return known(KnownFolder::Documents);
        case BaseDirectory::Picture: return known(KnownFolder::Pictures);
        case BaseDirectory::Public: return known(KnownFolder::Public);
        case BaseDirectory::Template: return known(KnownFolder::Templates);
        case BaseDirectory::Video: return known(KnownFolder::Videos);
        case BaseDirectory::Audio: return known(KnownFolder::Music);
        case BaseDirectory::Home: return known(KnownFolder::Profile);
        case BaseDirectory::Resource: return parent_of(ask(env.executable), "\\/");
        case BaseDirectory::Temp:
            // GetTempPath's documented order; the Windows folder stands last.
            for (std::string_view name : {"TMP", "TEMP", "USERPROFILE", "SystemRoot"}) {
                if (Path value = ask(env.variable, name)) {
                    while (value->size() > 3 && (value->back() == '\\' || value->back() == '/')) value->pop_back();
                    return value;
                }
            }
            return std::nullopt;
        case BaseDirectory::Executable:
        case BaseDirectory::Font:
        case BaseDirectory::Runtime: return std::nullopt;
    }
    return std::nullopt;
}

// ---- Linux: XDG base directories and user directories -----------------------------------------------

Path absolute_variable(const Environment& env, std::string_view name) {
    Path value = ask(env.variable, name);
    // Relative paths in these variables are invalid and ignored, as the XDG base-directory rules say.
    if (value && value->front() != '/') return std::nullopt;
    return value;
}

// Keeps at least one character, so "/" stays the root while "/home/u//" becomes "/home/u"; none
// stays none.
Path strip_trailing_slashes(Path path) {
    if (path) {
        while (path->size() > 1 && path->back() == '/') path->pop_back();
    }
    return path;
}

enum class UserDir { Listed, Disabled, Unlisted };

// One entry of user-dirs.dirs: lines like XDG_DOWNLOAD_DIR="$HOME/Downloads", where the value is either
// relative to $HOME or absolute; a later line wins. An entry equal to $HOME means the user turned the
// folder off.
std::pair<UserDir, Path> user_dir(const Environment& env, const Path& home, const Path& config,
                                   std::string_view key) {
    // No config folder, no file or an unreadable one all count as unlisted, never as disabled.
    const Path text = config ? ask(env.read_file, *config + "/user-dirs.dirs") : std::nullopt;
    if (!text) return {UserDir::Unlisted, std::nullopt};
    const std::string wanted = "XDG_" + std::string(key) + "_DIR";
    std::pair<UserDir, Path> found{UserDir::Unlisted, std::nullopt};
    // Every accepted line overwrites found, so the last valid line wins while malformed lines
    // leave an earlier result in place.
    size_t line_start = 0;
    while (line_start < text->size()) {
        size_t line_end = text->find('\n', line_start);
        if (line_end == std::string::npos) line_end = text->size();
        std::string_view line(text->data() + line_start, line_end - line_start);
        line_start = line_end + 1;

        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with(wanted)) continue;
        line.remove_prefix(wanted.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // After optional blanks the key must be followed by '='; this also rejects a longer key
        // that merely begins with the wanted one.
        if (!line.starts_with('=')) continue;
        line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.starts_with('"')) continue;
        line.remove_prefix(1);

        std::string value;
        bool relative_to_home = false;
        // $HOME counts only as a whole word, followed by '/', the closing quote or the end; any
        // other value must be absolute or the line is skipped.
        if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
            relative_to_home = true;
            line.remove_prefix(5);
        } else if (!line.starts_with('/')) {
            continue;
        }
        bool closed = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value.push_back(line[i]);
        }
        if (!closed) continue;
        if (relative_to_home) {
            if (!home) continue;
            // home has no trailing slash here, so "$HOME/Downloads" with home /home/u yields
            // /home/u/Downloads.
            value = *home + value;
        }
        Path resolved = strip_trailing_slashes(value);
        // "$HOME" or "$HOME/" resolves to home itself and marks the folder as turned off; any
        // other value is listed.
        if (home && *resolved == *strip_trailing_slashes(home)) {
            found = {UserDir::Disabled, std::nullopt};
        } else {
            found = {UserDir::Listed, resolved};
        }
    }
    return found;
}

Path resolve_linux(BaseDirectory dir, const Environment& env, std::string_view identifier) {
    // HOME is used only when absolute; otherwise the passwd entry is asked, and a relative answer
    // from it is dropped too, leaving no home.
    Path home = absolute_variable(env, "HOME");
    if (!home) home = ask(env.account_home);
    if (home && home->front() != '/') home.reset();
    home = strip_trailing_slashes(home);

    // An absolute XDG variable wins; otherwise the folder under home, or none without home:
    // HOME=/home/u and no XDG_CACHE_HOME give /home/u/.cache.
    auto xdg = [&](std::string_view variable, std::string_view fallback) {
        if (Path value = absolute_variable(env, variable)) return strip_trailing_slashes(value);
        return home ? Path(*home + std::string(fallback)) : std::nullopt;
    };
    const Path data = xdg("XDG_DATA_HOME", "/.local/share");
    const Path config = xdg("XDG_CONFIG_HOME", "/.config");
    const Path cache = xdg("XDG_CACHE_HOME", "/.cache");
    const Path state_home = xdg("XDG_STATE_HOME", "/.local/state");
    // Disabled and unlisted folders both resolve to none here; only Download tells them apart.
    auto listed = [&](std::string_view key) { return user_dir(env, home, config, key).second; };

    // Checked before the switch because the state folder value 0 is none of its cases.
    if (dir == kStateFolder) return join(state_home, identifier, '/');
    switch (dir) {
        case BaseDirectory::App:
        case BaseDirectory::AppConfig:
        case BaseDirectory::AppData:
        case BaseDirectory::AppLocalData: return join(data, identifier, '/');
        case BaseDirectory::AppCache: return join(cache, identifier, '/');
        case BaseDirectory::AppLog:
        case BaseDirectory::Log: return join(join(data, identifier, '/'), "logs", '/');
        case BaseDirectory::Cache: return cache;
        case BaseDirectory::Config: return config;
        case BaseDirectory::Data:
        case BaseDirectory::LocalData: return data;
        case BaseDirectory::Download: {
            auto [state, path] = user_dir(env, home, config, "DOWNLOAD");
            // A missing entry falls back to ~/Downloads; an entry turned off gives none.
            if (state == UserDir::Unlisted) return join(home, "Downloads", '/');
            return path;
        }
        case BaseDirectory::Audio: return listed("MUSIC");
        case BaseDirectory::Desktop: return listed("DESKTOP");
        case BaseDirectory::Document: return listed("DOCUMENTS");
        case BaseDirectory::Picture: return listed("PICTURES");
        case BaseDirectory::Public: return listed("PUBLICSHARE");
        case BaseDirectory::Template: return listed("TEMPLATES");
        case BaseDirectory::Video: return listed("VIDEOS");
        case BaseDirectory::Executable: return join(home, ".local/bin", '/');
        case BaseDirectory::Font: return join(data, "fonts", '/');
        case BaseDirectory::Home: return home;
        case BaseDirectory::Runtime: return strip_trailing_slashes(absolute_variable(env, "XDG_RUNTIME_DIR"));
        case BaseDirectory::Resource: return parent_of(ask(env.executable), "/");
        case BaseDirectory::Temp: {
            Path tmp = strip_trailing_slashes(absolute_variable(env, "TMPDIR"));
            // Temp always has a value on Linux: /tmp when TMPDIR is unset, empty or relative.
            return tmp ? tmp : Path("/tmp");
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<BaseDirectory> base_directory_from_number(int64_t number) {
    // Only 1 through 25, the enumerators, are accepted, so 0, the state folder's value, can never
    // be named by a command.
    if (number < 1 || number > 25) return std::nullopt;
    return static_cast<BaseDirectory>(number);
}

std::optional<BaseDirectory> base_directory_from_variable(std::string_view variable) {
    for (size_t i = 1; i < kVariables.size(); ++i) {
        if (kVariables[i] == variable) return static_cast<BaseDirectory>(i);
    }
    return std::nullopt;
}

std::string_view variable_name(BaseDirectory dir) { return kVariables[static_cast<size_t>(dir)]; }

std::optional<std::string> resolve_base_directory(BaseDirectory dir, Platform platform, const Environment& env,
                                                  std::string_view identifier) {
    return platform == Platform::Windows ? resolve_windows(dir, env, identifier)
                                         : resolve_linux(dir, env, identifier);
}

std::optional<WebViewFolders> web_view_folders(Platform platform, const Environment& env, std::string_view identifier) {
    if (platform == Platform::Windows) {
        Path local = resolve_windows(BaseDirectory::AppLocalData, env, identifier);
        if (!local) return std::nullopt;
        // Profile and cache share the local application-data folder here, with no earlier profile.
        return WebViewFolders{*local, *local, std::nullopt};
    }
    Path profile = resolve_linux(kStateFolder, env, identifier);
    Path cache = resolve_linux(BaseDirectory::AppCache, env, identifier);
    if (!profile || !cache) return std::nullopt;
    // With HOME=/home/u, identifier app and no XDG variables: profile /home/u/.local/state/app,
    // cache /home/u/.cache/app, earlier profile /home/u/.local/share/app.
    return WebViewFolders{*profile, *cache, resolve_linux(BaseDirectory::AppData, env, identifier)};
}

Environment system_environment() {
    // known_folder stays empty, so every Windows known folder resolves to none with this
    // environment.
    Environment env;
    env.variable = [](std::string_view name) -> Path {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? Path(value) : std::nullopt;
    };
    env.executable = []() -> Path {
        std::vector<char> buffer(4096);
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        // readlink does not terminate the text; a result filling the whole buffer may be cut
        // short, so it is rejected.
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::nullopt;
        return std::string(buffer.data(), static_cast<size_t>(n));
    };
    env.read_file = [](const std::string& path) -> Path {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (in.bad()) return std::nullopt;
        return text;
    };
    env.account_home = []() -> Path {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf returns -1 when it reports no limit; 16384 bytes are used then.
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd entry{};
        passwd* result = nullptr;
        // A nonzero return is an error, a null result means no entry for this user, and an entry
        // without a home directory counts as unknown.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
            !result->pw_dir) {
            return std::nullopt;
        }
        return std::string(result->pw_dir);
    };
    return env;
}

}  // namespace corvanta::platform
