/*
 * Checks how named base directories resolve to paths for each platform and how they map to their
 * numbers and variable names. A fake Environment built from maps stands in for environment
 * variables, file reads and Windows known-folder queries, so each resolution depends only on the
 * test's data; the resolve wrapper fixes the application identifier. Cases cover Windows known
 * folders, Linux XDG defaults, XDG variables and user-dirs.dirs parsing, the fallback to the
 * account's home, the real system environment's executable path, and the web view's profile and
 * cache folders. Every expected value is whole, so a trailing separator or a fallback chosen where
 * none belongs fails.
 */
#include "platform/base_dirs.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace corvanta::platform;
using corvanta::Platform;

namespace {

// The application identifier is appended as the last path component of every app-specific
// directory, as the expected paths below show.
constexpr char kId[] = "io.corvanta.client";

// Each lambda captures its map by value, so the returned Environment stays valid after the
// arguments are gone. A missing entry yields nullopt, which stands for an unset variable, an
// unreadable file or a folder the system does not report. executable and account_home are left at
// Environment's defaults, and tests that need them assign them afterwards.
Environment fake_environment(std::map<std::string, std::string> variables,
                             std::map<std::string, std::string> files = {},
                             std::map<KnownFolder, std::string> known = {}) {
    Environment env;
    // The map is keyed by std::string, so the view is copied before find().
    env.variable = [variables](std::string_view name) -> std::optional<std::string> {
        auto it = variables.find(std::string(name));
        return it == variables.end() ? std::nullopt : std::optional(it->second);
    };
    env.read_file = [files](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional(it->second);
    };
    env.known_folder = [known](KnownFolder f) -> std::optional<std::string> {
        auto it = known.find(f);
        return it == known.end() ? std::nullopt : std::optional(it->second);
    };
    return env;
}

// Binds kId so that each case names only the directory, the platform and the environment.
std::optional<std::string> resolve(BaseDirectory dir, Platform platform, const Environment& env) {
    return resolve_base_directory(dir, platform, env, kId);
}

}  // namespace

// Numbers run without gaps from 1 to 25. Each number must map to a directory whose variable name
// maps back to the same directory.
TEST(BaseDirectories, NumbersAndVariables) {
    const std::vector<std::pair<int, std::string_view>> table = {
        {1, "$AUDIO"},     {2, "$CACHE"},      {3, "$CONFIG"},   {4, "$DATA"},         {5, "$LOCALDATA"},
        {6, "$DESKTOP"},   {7, "$DOCUMENT"},   {8, "$DOWNLOAD"}, {9, "$EXE"},          {10, "$FONT"},
        {11, "$HOME"},     {12, "$PICTURE"},   {13, "$PUBLIC"},  {14, "$RUNTIME"},     {15, "$TEMPLATE"},
        {16, "$VIDEO"},    {17, "$RESOURCE"},  {18, "$APP"},     {19, "$LOG"},         {20, "$TEMP"},
        {21, "$APPCONFIG"}, {22, "$APPDATA"},  {23, "$APPLOCALDATA"}, {24, "$APPCACHE"}, {25, "$APPLOG"}};
    for (const auto& [number, variable] : table) {
        const auto by_number = base_directory_from_number(number);
        ASSERT_TRUE(by_number) << number;
        EXPECT_EQ(variable_name(*by_number), variable);
        EXPECT_EQ(base_directory_from_variable(variable), by_number);
    }
    // Zero and 26 lie just outside the range.
    EXPECT_FALSE(base_directory_from_number(0));
    EXPECT_FALSE(base_directory_from_number(26));
    // Variable lookup is case-sensitive and needs the leading "$".
    EXPECT_FALSE(base_directory_from_variable("$appdata"));
    EXPECT_FALSE(base_directory_from_variable("APPDATA"));
}

TEST(BaseDirectories, WindowsKnownFolders) {
    Environment env = fake_environment(
        {{"TEMP", "C:\\Users\\Ann\\AppData\\Local\\Temp\\"}, {"USERPROFILE", "C:\\Users\\Ann"}}, {},
        {{KnownFolder::RoamingAppData, "C:\\Users\\Ann\\AppData\\Roaming"},
         {KnownFolder::LocalAppData, "C:\\Users\\Ann\\AppData\\Local"},
         {KnownFolder::Downloads, "D:\\Downloads"},
         {KnownFolder::Desktop, "C:\\Users\\Ann\\Desktop"},
         {KnownFolder::Documents, "C:\\Users\\Ann\\Documents"},
         {KnownFolder::Music, "C:\\Users\\Ann\\Music"},
         {KnownFolder::Pictures, "C:\\Users\\Ann\\Pictures"},
         {KnownFolder::Public, "C:\\Users\\Public"},
         {KnownFolder::Templates, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
         {KnownFolder::Videos, "C:\\Users\\Ann\\Videos"},
         {KnownFolder::Profile, "C:\\Users\\Ann"}});
    // Resource resolves to the directory holding this executable, without a trailing separator.
    env.executable = [] { return std::optional<std::string>("C:\\Program Files\\Corvanta\\corvanta.exe"); };

    // The application folders are a known folder plus "\\" plus kId: Roaming for app data, config
    // and logs, and Local for local data and cache.
    const std::string roaming_app = "C:\\Users\\Ann\\AppData\\Roaming\\io.corvanta.client";
    const std::string local_app = "C:\\Users\\Ann\\AppData\\Local\\io.corvanta.client";
    // Cache and LocalData come from the Local folder, Config and Data from Roaming. Exe, Font and
    // Runtime have no Windows value. Temp drops the trailing backslash that TEMP carries.
    const std::map<int, std::optional<std::string>> expected = {
        {1, "C:\\Users\\Ann\\Music"},
        {2, "C:\\Users\\Ann\\AppData\\Local"},
        {3, "C:\\Users\\Ann\\AppData\\Roaming"},
        {4, "C:\\Users\\Ann\\AppData\\Roaming"},
        {5, "C:\\Users\\Ann\\AppData\\Local"},
        {6, "C:\\Users\\Ann\\Desktop"},
        {7, "C:\\Users\\Ann\\Documents"},
        {8, "D:\\Downloads"},
        {9, std::nullopt},
        {10, std::nullopt},
        {11, "C:\\Users\\Ann"},
        {12, "C:\\Users\\Ann\\Pictures"},
        {13, "C:\\Users\\Public"},
        {14, std::nullopt},
        {15, "C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
        {16, "C:\\Users\\Ann\\Videos"},
        {17, "C:\\Program Files\\Corvanta"},
        {18, roaming_app},
        {19, roaming_app + "\\logs"},
        {20, "C:\\Users\\Ann\\AppData\\Local\\Temp"},
        {21, roaming_app},
        {22, roaming_app},
        {23, local_app},
        {24, local_app},
        {25, roaming_app + "\\logs"},
    };
    // Dereferencing is sound here because the first test proves that every number from 1 to 25
    // maps to a directory.
    for (const auto& [number, path] : expected) {
        EXPECT_EQ(resolve(*base_directory_from_number(number), Platform::Windows, env), path) << number;
    }

    // A known folder the system does not report leaves its directories undetermined.
    Environment bare = fake_environment({});
    // With no known folders and no executable path reported, app data, downloads and the resource
    // directory all stay undetermined.
    EXPECT_EQ(resolve(BaseDirectory::AppData, Platform::Windows, bare), std::nullopt);
    EXPECT_EQ(resolve(BaseDirectory::Download, Platform::Windows, bare), std::nullopt);
    EXPECT_EQ(resolve(BaseDirectory::Resource, Platform::Windows, bare), std::nullopt);
    // GetTempPath's order: TMP before TEMP, the profile after both.
    EXPECT_EQ(resolve(BaseDirectory::Temp, Platform::Windows,
                      fake_environment({{"TMP", "E:\\t"}, {"TEMP", "C:\\x"}})),
              "E:\\t");
    // With neither TMP nor TEMP set, USERPROFILE is the temp directory.
    EXPECT_EQ(resolve(BaseDirectory::Temp, Platform::Windows, fake_environment({{"USERPROFILE", "C:\\Users\\B"}})),
              "C:\\Users\\B");
}

// Only HOME and XDG_RUNTIME_DIR are set, so every other XDG base falls back to its default under
// HOME.
TEST(BaseDirectories, LinuxXdgDefaults) {
    Environment env = fake_environment({{"HOME", "/home/ann"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}});
    env.executable = [] { return std::optional<std::string>("/opt/corvanta/bin/corvanta"); };
    // The data home plus kId. AppConfig and AppLocalData share it on Linux, logs go in its "logs"
    // subfolder, and only AppCache lives under the cache home.
    const std::string app = "/home/ann/.local/share/io.corvanta.client";
    const std::map<int, std::optional<std::string>> expected = {
        {1, std::nullopt},  // user directories other than Downloads only from user-dirs.dirs
        {2, "/home/ann/.cache"},
        {3, "/home/ann/.config"},
        {4, "/home/ann/.local/share"},
        {5, "/home/ann/.local/share"},
        {6, std::nullopt},
        {7, std::nullopt},
        {8, "/home/ann/Downloads"},
        {9, "/home/ann/.local/bin"},
        {10, "/home/ann/.local/share/fonts"},
        {11, "/home/ann"},
        {12, std::nullopt},
        {13, std::nullopt},
        {14, "/run/user/1000"},
        {15, std::nullopt},
        {16, std::nullopt},
        {17, "/opt/corvanta/bin"},
        {18, app},
        {19, app + "/logs"},
        {20, "/tmp"},
        {21, app},
        {22, app},
        {23, app},
        {24, "/home/ann/.cache/io.corvanta.client"},
        {25, app + "/logs"},
    };
    // Other defaults checked here: Downloads is HOME/Downloads even without user-dirs.dirs, Exe is
    // ~/.local/bin, Font is the data home's fonts folder, Temp is /tmp without TMPDIR, and
    // Resource is the executable's directory.
    for (const auto& [number, path] : expected) {
        EXPECT_EQ(resolve(*base_directory_from_number(number), Platform::Linux, env), path) << number;
    }
}

TEST(BaseDirectories, LinuxXdgVariablesAndUserDirs) {
    // Lines the parser must handle: a comment, "$HOME/" expansion, a non-ASCII name kept byte for
    // byte, an absolute path with a trailing slash, a relative path, a repeated key, a bare
    // "$HOME/", leading blanks with spaces around "=" and escaped quotes, and a value missing its
    // closing quote.
    const std::string user_dirs =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
        "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n"
        "XDG_MUSIC_DIR=\"relative/not/allowed\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
        "XDG_PICTURES_DIR=\"$HOME/Photos\"\n"
        "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
        "  XDG_TEMPLATES_DIR = \"$HOME/My \\\"Templates\\\"\"\n"
        "XDG_VIDEOS_DIR=\"$HOME/Videos\n";
    // HOME carries a trailing slash that must not double up in "/home/ann/Desktop". user-dirs.dirs
    // is read from XDG_CONFIG_HOME. An empty XDG_RUNTIME_DIR leaves Runtime undetermined, and
    // TMPDIR loses its trailing slash.
    Environment env = fake_environment({{"HOME", "/home/ann/"},
                                        {"XDG_DATA_HOME", "/srv/data"},
                                        {"XDG_CONFIG_HOME", "/srv/config"},
                                        {"XDG_CACHE_HOME", "relative/cache"},
                                        {"XDG_RUNTIME_DIR", ""},
                                        {"TMPDIR", "/var/tmp/"}},
                                       {{"/srv/config/user-dirs.dirs", user_dirs}});
    // Documents drops the trailing slash, Music is rejected for being relative, and Templates
    // keeps the quotes it had escaped.
    const std::map<BaseDirectory, std::optional<std::string>> expected = {
        {BaseDirectory::AppData, "/srv/data/io.corvanta.client"},
        {BaseDirectory::AppCache, "/home/ann/.cache/io.corvanta.client"},  // a relative value is ignored
        {BaseDirectory::Config, "/srv/config"},
        {BaseDirectory::Runtime, std::nullopt},
        {BaseDirectory::Temp, "/var/tmp"},
        {BaseDirectory::Desktop, "/home/ann/Desktop"},
        {BaseDirectory::Download, "/home/ann/Téléchargements"},
        {BaseDirectory::Document, "/data/docs"},
        {BaseDirectory::Audio, std::nullopt},
        {BaseDirectory::Picture, "/home/ann/Photos"},   // the later line wins
        {BaseDirectory::Public, std::nullopt},          // "$HOME/" turns the folder off
        {BaseDirectory::Template, "/home/ann/My \"Templates\""},
        {BaseDirectory::Video, std::nullopt},           // unterminated
    };
    for (const auto& [dir, path] : expected) {
        EXPECT_EQ(resolve(dir, Platform::Linux, env), path) << variable_name(dir);
    }

    // Downloads turned off is not replaced by the fallback: "$DOWNLOAD/*" must not become "$HOME/*".
    Environment off = fake_environment({{"HOME", "/home/ann"}},
                                       {{"/home/ann/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME\"\n"}});
    // With XDG_CONFIG_HOME unset, the file is read from HOME/.config, and a bare "$HOME" disables
    // Downloads just as "$HOME/" does.
    EXPECT_EQ(resolve(BaseDirectory::Download, Platform::Linux, off), std::nullopt);

    // No usable HOME: the account's entry, else nothing that hangs off home.
    Environment account = fake_environment({{"HOME", "not/absolute"}});
    // A HOME that is not absolute is ignored, and the account's home entry is used in its place.
    account.account_home = [] { return std::optional<std::string>("/var/lib/ann"); };
    EXPECT_EQ(resolve(BaseDirectory::AppData, Platform::Linux, account), "/var/lib/ann/.local/share/io.corvanta.client");
    // With no HOME and no account_home answer, every directory under home is undetermined,
    // Downloads included.
    EXPECT_EQ(resolve(BaseDirectory::AppData, Platform::Linux, fake_environment({})), std::nullopt);
    EXPECT_EQ(resolve(BaseDirectory::Download, Platform::Linux, fake_environment({})), std::nullopt);
}

// Queries the real host. The executable path must be absolute and start with "/".
TEST(BaseDirectories, SystemEnvironmentAnswers) {
    const Environment env = system_environment();
    const auto exe = env.executable();
    ASSERT_TRUE(exe);
    EXPECT_EQ(exe->front(), '/');
    const auto resource = resolve(BaseDirectory::Resource, Platform::Linux, env);
    ASSERT_TRUE(resource);
    // Passes only when the Resource directory is a leading part of the executable's path.
    EXPECT_EQ(*exe, *resource + exe->substr(resource->size()));
}

// The web view's own folders lie apart from the application data folder that the scopes admit.
TEST(BaseDirectories, WebViewFolders) {
    struct Case {
        const char* name;
        Platform platform;
        Environment env;
        std::optional<WebViewFolders> folders;
    };
    // On Linux the profile lies under the state home (default ~/.local/state), the cache under the
    // cache home, and the earlier profile under the data home, each with kId appended. A trailing
    // slash is dropped and a relative XDG_STATE_HOME is ignored. Without a home the whole result
    // is nullopt. On Windows both the profile and the cache are LocalAppData plus kId, with no
    // earlier profile.
    const Case cases[] = {
        {"Linux defaults", Platform::Linux, fake_environment({{"HOME", "/home/ann"}}),
         WebViewFolders{"/home/ann/.local/state/io.corvanta.client", "/home/ann/.cache/io.corvanta.client",
                        "/home/ann/.local/share/io.corvanta.client"}},
        {"Linux variables", Platform::Linux,
         fake_environment({{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "/s/"}, {"XDG_CACHE_HOME", "/c"},
                           {"XDG_DATA_HOME", "/d"}}),
         WebViewFolders{"/s/io.corvanta.client", "/c/io.corvanta.client", "/d/io.corvanta.client"}},
        {"Linux relative state home is ignored", Platform::Linux,
         fake_environment({{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "state"}}),
         WebViewFolders{"/home/ann/.local/state/io.corvanta.client", "/home/ann/.cache/io.corvanta.client",
                        "/home/ann/.local/share/io.corvanta.client"}},
        {"Linux without a home", Platform::Linux, fake_environment({}), std::nullopt},
        {"Windows", Platform::Windows,
         fake_environment({}, {}, {{KnownFolder::LocalAppData, "C:\\Users\\Ann\\AppData\\Local"}}),
         WebViewFolders{"C:\\Users\\Ann\\AppData\\Local\\io.corvanta.client",
                        "C:\\Users\\Ann\\AppData\\Local\\io.corvanta.client", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = web_view_folders(c.platform, c.env, kId);
        // Both results must be empty or both present. When both are empty, there is nothing more
        // to compare.
        ASSERT_EQ(got.has_value(), c.folders.has_value());
        if (!got) continue;
        EXPECT_EQ(got->profile, c.folders->profile);
        EXPECT_EQ(got->cache, c.folders->cache);
        EXPECT_EQ(got->earlier_profile, c.folders->earlier_profile);
    }
}
