/*
 * Tests PathScope, which decides whether a path lies inside the bridge's file scope. It runs the
 * Linux rules on real temporary folders, with links, and the Windows rules on a FakeFileSystem.
 * Both fixtures share one file layout and the verdict tables; placeholders like {app} are expanded
 * into each platform's spelling. Other tests cover the forms handed back for acting on a path,
 * Windows prefix parsing, path rebuilding, build errors, forbidden folders, and agreement between
 * the index of added paths and a plain glob match of each addition. A final test checks concurrent
 * readers during adds.
 */
#include "platform/path_scope.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../common/fake_file_system.hpp"
#include "../common/scope_oracle.hpp"
#include "../common/temp_folder.hpp"
#include "app/manifest.hpp"
#include "bridge/scopes.hpp"
#include "platform/no_follow.hpp"

using namespace corvanta::bridge;
using namespace corvanta::platform;
using corvanta::Platform;
using corvanta::ScopePatterns;
using corvanta::testing::FakeFileSystem;
namespace fs = std::filesystem;

namespace {

// The fs_scope patterns of the built manifest; kManifestChecks states their verdicts on both
// platforms.
ScopePatterns manifest_scope() { return corvanta::build_manifest().bridge.fs_scope; }

// One layout for both rule sets: {app} the application data folder, {dl} Downloads, {out} a folder
// outside the scope. Paths in tables use "/"; each fixture writes them its own way.
constexpr const char* kFiles[] = {
    "{app}/notes.txt",        "{app}/.hidden",          "{app}/a/b/deep.txt",       "{app}/assets/logo.png",
    "{dl}/report.pdf",        "{dl}/sub/inner.txt",     "{out}/secret.txt",         "{out}/picked.txt",
    "{out}/neighbour.txt",    "{out}/folder/child.txt", "{out}/folder/deeper/grandchild.txt",
    "{out}/tree/x/y.txt",     "{out}/treehouse/z.txt",  "{out}/glob/a[1].txt",      "{out}/glob/a1.txt",
    "{out}/br[ab]/f.txt",     "{out}/bra/f.txt",        "{out}/linked/f.txt",
};

// One expectation: a path in placeholder form with "/" separators, and whether is_allowed should
// admit it.
struct Check {
    const char* path;
    bool allowed;
};

// The manifest's four patterns, before anything is added.
const std::vector<Check> kManifestChecks = {
    {"{app}/notes.txt", true},
    {"{app}/.hidden", true},  // the leading-dot option is off
    {"{app}/a/b/deep.txt", true},
    {"{app}/a/./b//deep.txt", true},
    {"{app}/assets/logo.png", true},
    {"{app}/missing.txt", true},  // tested as written
    {"{app}/new/folder/file.txt", true},
    {"{dl}/report.pdf", true},
    {"{dl}/missing.pdf", true},
    {"{dl}/sub/inner.txt", false},
    {"{dl}/sub", true},  // a folder directly in Downloads
    {"{app}", false},
    {"{dl}", false},
    {"{out}/secret.txt", false},
    {"{app}/link-out.txt", false},          // a link inside the scope to a file outside
    {"{app}/linkdir/secret.txt", false},    // through a link to a folder outside
    {"{app}/linkdir/new.txt", false},       // a new file through that link
    {"{app}/dangling", false},              // writing it would create its target outside
    {"{app}/../escape.txt", false},
    {"{app}/new/../../escape.txt", false},  // ".." after a missing folder
    {"{app}/assets/../notes.txt", true},
    {"notes.txt", false},
    {"", false},
};

// Added paths and what they let through.
struct Addition {
    // Written with placeholders and "/", like Check paths.
    const char* path;
    Added kind;
};
// Two entries hold glob characters ("[1]", "[ab]"). They must be taken literally, which
// kAddedChecks checks with their would-be matches a1.txt and bra.
const std::vector<Addition> kAdditions = {
    {"{out}/picked.txt", Added::File},
    {"{out}/folder", Added::Folder},
    {"{out}/tree", Added::FolderRecursive},
    {"{out}/glob/a[1].txt", Added::File},
    {"{out}/br[ab]", Added::FolderRecursive},
};
// Folder admits the folder, its direct children (missing ones too) and subfolders, but not
// grandchildren. FolderRecursive admits the whole tree. "treehouse" shares a prefix with "tree"
// and is refused, so matching works on whole names.
const std::vector<Check> kAddedChecks = {
    {"{out}/picked.txt", true},
    {"{out}/neighbour.txt", false},
    {"{out}/secret.txt", false},
    {"{out}/folder", true},
    {"{out}/folder/child.txt", true},
    {"{out}/folder/missing.txt", true},
    {"{out}/folder/deeper", true},
    {"{out}/folder/deeper/grandchild.txt", false},
    {"{out}/tree", true},
    {"{out}/tree/x", true},
    {"{out}/tree/x/y.txt", true},
    {"{out}/treehouse/z.txt", false},
    {"{out}/glob/a[1].txt", true},
    {"{out}/glob/a1.txt", false},
    {"{out}/br[ab]/f.txt", true},
    {"{out}/bra/f.txt", false},
    {"{app}/notes.txt", true},
};

// Replaces every occurrence of each placeholder; e.g. "{app}/notes.txt" becomes root_ +
// "/home/.local/share/io.corvanta.client/notes.txt" in the Linux fixture.
std::string expand(std::string text, const std::map<std::string, std::string>& places) {
    for (const auto& [name, value] : places) {
        for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    }
    return text;
}

// ---- Linux rules on real folders --------------------------------------------------------------------

class LinuxScope : public ::testing::Test {
protected:
    // Builds a fresh tree under a temporary root with HOME set to root_/home. places_ must agree
    // with the folders that the Linux resolver derives from HOME, or the manifest tables would
    // fail.
    void SetUp() override {
        root_ = corvanta::testing::make_temp_folder("corvanta-scope");
        places_ = {{"{app}", root_ + "/home/.local/share/io.corvanta.client"},
                   {"{dl}", root_ + "/home/Downloads"},
                   {"{out}", root_ + "/out"},
                   {"{root}", root_}};
        for (const char* file : kFiles) make_file(path(file));
        // Names with "*", "?" and "\\" are legal on Linux; AddedPaths uses them to show that added
        // files match literally.
        make_file(path("{out}/glob/b*.txt"));
        make_file(path("{out}/glob/bx.txt"));
        make_file(path("{out}/glob/c?.txt"));
        make_file(path("{out}/glob/cx.txt"));
        make_file(path("{out}/glob/d\\e.txt"));
        // File name with a byte that is not UTF-8, to show that such paths are refused even when
        // they exist.
        make_file(path("{app}/\xff.txt"));
        // Links used by the tables: a file link and a folder link inside {app} pointing outside, a
        // link to nothing, and a folder link outside the scope that AddedPaths adds.
        fs::create_symlink(path("{out}/secret.txt"), path("{app}/link-out.txt"));
        fs::create_symlink(path("{out}"), path("{app}/linkdir"));
        fs::create_symlink(path("{out}/nothing"), path("{app}/dangling"));
        fs::create_directory_symlink(path("{out}/linked"), path("{root}/link-to-linked"));

        // Only HOME is answered; every other variable reads as unset.
        Environment env;
        env.variable = [home = root_ + "/home"](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            return std::nullopt;
        };
        auto built = PathScope::build(manifest_scope(), linux_path_rules(),
                                      base_directory_resolver(Platform::Linux, env, corvanta::kAppIdentifier),
                                      real_file_system());
        ASSERT_TRUE(built.ok()) << built.error().message;
        scope_ = std::move(built).value();
    }
    // remove_all deletes the links themselves without following them, so the targets under {out}
    // are removed once, with their own folder.
    void TearDown() override { fs::remove_all(root_); }

    std::string path(const std::string& text) const { return expand(text, places_); }
    // Creates missing parent folders, then writes one byte so the file exists.
    static void make_file(const std::string& file) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file) << "x";
    }

    std::string root_;
    std::map<std::string, std::string> places_;
    std::unique_ptr<PathScope> scope_;
};

// The shared table, then Linux-only spellings. The two path checks on invalid UTF-8 show that an
// existing file and a missing one are refused alike.
TEST_F(LinuxScope, ManifestPatterns) {
    for (const Check& c : kManifestChecks) {
        EXPECT_EQ(scope_->is_allowed(path(c.path)), c.allowed) << c.path;
    }
    // The real folder is "home"; on Linux, case is significant, so "HOME" is a different, unlisted
    // path.
    EXPECT_FALSE(scope_->is_allowed(path("{root}/HOME/.local/share/io.corvanta.client/notes.txt")));  // case counts
    EXPECT_FALSE(scope_->is_allowed(path("{app}/\xff.txt")));       // not UTF-8
    EXPECT_FALSE(scope_->is_allowed(path("{app}/new\xff.txt")));
    // An embedded NUL followed by ".." must be refused as a whole rather than read up to the NUL.
    EXPECT_FALSE(scope_->is_allowed(path("{app}/notes.txt") + std::string(1, '\0') + "/../../x"));
}

// What the check approved is what gets acted on: the resolved form, or for acts on a final link itself the
// resolved folder with the last name as written. Both have the verdict of is_allowed.
TEST_F(LinuxScope, AllowedFormsAndEntries) {
    // Both accessors must return a value exactly when is_allowed says yes, for every manifest
    // check.
    for (const Check& c : kManifestChecks) {
        EXPECT_EQ(scope_->allowed_form(path(c.path)).has_value(), c.allowed) << c.path;
        EXPECT_EQ(scope_->allowed_entry(path(c.path)).has_value(), c.allowed) << c.path;
    }
    make_file(path("{app}/real/f.txt"));
    // A folder link and a file link that stay inside {app}, so they are allowed and show the
    // difference between form and entry.
    fs::create_directory_symlink(path("{app}/real"), path("{app}/real-link"));
    fs::create_symlink(path("{app}/real/f.txt"), path("{app}/f-link"));
    struct Case {
        std::string path, form, entry;
    };
    // The form follows every link; the entry resolves the folders but keeps a final link's own
    // name, as in {app}/f-link.
    const std::vector<Case> cases = {
        {"{app}/notes.txt", "{app}/notes.txt", "{app}/notes.txt"},
        {"{app}//./notes.txt", "{app}/notes.txt", "{app}/notes.txt"},
        {"{app}/new/file.txt", "{app}/new/file.txt", "{app}/new/file.txt"},
        {"{app}/assets/../notes.txt", "{app}/notes.txt", "{app}/notes.txt"},
        {"{app}/real-link/f.txt", "{app}/real/f.txt", "{app}/real/f.txt"},
        {"{app}/real-link/new.txt", "{app}/real/new.txt", "{app}/real/new.txt"},
        {"{app}/real-link", "{app}/real", "{app}/real-link"},
        {"{app}/f-link", "{app}/real/f.txt", "{app}/f-link"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scope_->allowed_form(path(c.path)), path(c.form)) << c.path;
        EXPECT_EQ(scope_->allowed_entry(path(c.path)), path(c.entry)) << c.path;
    }
}

// The written form taken as canonical: what the asset protocol opens without following any link. Wherever
// that open succeeds the path names no link, and the form and verdict are allowed_form's; a link on the
// way, or nothing there, makes the open fail and leaves the verdict to allowed_form.
TEST_F(LinuxScope, AllowedIfCanonicalAgreesWhereTheOpenSucceeds) {
    // After forbidding {app}/a, deep.txt is refused even though a manifest pattern matches it.
    ASSERT_TRUE(scope_->forbid_folder(path("{app}/a")).ok());
    struct Case {
        const char* path;
        std::optional<const char*> form;
        bool opens;  // without following a link
    };
    const std::vector<Case> cases = {
        {"{app}/notes.txt", "{app}/notes.txt", true},
        {"{app}//./notes.txt", "{app}/notes.txt", true},
        {"{dl}/report.pdf", "{dl}/report.pdf", true},
        {"{app}/a/b/deep.txt", {}, false},                 // forbidden
        {"{out}/secret.txt", {}, false},                   // outside
        {"{dl}/sub/inner.txt", {}, false},
        {"{app}/link-out.txt", "{app}/link-out.txt", false},  // allowed as written; the open meets the link
        {"{app}/linkdir/secret.txt", "{app}/linkdir/secret.txt", false},
        {"{app}/missing.txt", "{app}/missing.txt", false},
        {"{app}/assets/../notes.txt", {}, false},          // ".." is resolved the long way
        {"notes.txt", {}, false},                          // relative
        {"{app}/\xff.txt", {}, false},                    // not UTF-8
    };
    for (const Case& c : cases) {
        const std::string written = path(c.path);
        // The written path comes back normalized if its verdict could be reached without resolving
        // links, and nullopt otherwise.
        const std::optional<std::string> form = scope_->allowed_if_canonical(written);
        EXPECT_EQ(form, c.form ? std::optional(path(*c.form)) : std::nullopt) << c.path;
        if (!form) continue;
        // Opening without following links tells whether the path names no link; only then must the
        // form match allowed_form.
        const bool opens = corvanta::no_follow::open(*form, O_RDONLY).ok();
        EXPECT_EQ(opens, c.opens) << c.path;
        if (opens) {
            EXPECT_EQ(scope_->allowed_form(written), form) << c.path;
        }
    }
    // The same agreement must hold across the whole manifest table, not only these cases.
    for (const Check& c : kManifestChecks) {
        const std::optional<std::string> form = scope_->allowed_if_canonical(path(c.path));
        if (form && corvanta::no_follow::open(*form, O_RDONLY).ok()) {
            EXPECT_EQ(scope_->allowed_form(path(c.path)), form) << c.path;
        }
    }
}

// Additions are checked after every manifest pattern is in place, so kAddedChecks also confirms
// that manifest verdicts survive.
TEST_F(LinuxScope, AddedPaths) {
    for (const Addition& a : kAdditions) ASSERT_TRUE(scope_->add(path(a.path), a.kind).ok()) << a.path;
    for (const Check& c : kAddedChecks) {
        EXPECT_EQ(scope_->is_allowed(path(c.path)), c.allowed) << c.path;
    }
    // Glob characters that only Linux file names may hold.
    ASSERT_TRUE(scope_->add(path("{out}/glob/b*.txt"), Added::File).ok());
    ASSERT_TRUE(scope_->add(path("{out}/glob/c?.txt"), Added::File).ok());
    ASSERT_TRUE(scope_->add(path("{out}/glob/d\\e.txt"), Added::File).ok());
    EXPECT_TRUE(scope_->is_allowed(path("{out}/glob/b*.txt")));
    EXPECT_FALSE(scope_->is_allowed(path("{out}/glob/bx.txt")));
    EXPECT_TRUE(scope_->is_allowed(path("{out}/glob/c?.txt")));
    EXPECT_FALSE(scope_->is_allowed(path("{out}/glob/cx.txt")));
    EXPECT_TRUE(scope_->is_allowed(path("{out}/glob/d\\e.txt")));

    // A folder dropped through a link: its files are checked in canonical form, which the twin covers.
    ASSERT_TRUE(scope_->add(path("{root}/link-to-linked"), Added::FolderRecursive).ok());
    EXPECT_TRUE(scope_->is_allowed(path("{root}/link-to-linked/f.txt")));
    EXPECT_TRUE(scope_->is_allowed(path("{out}/linked/f.txt")));

    // Invalid UTF-8 and empty paths are refused at add time.
    EXPECT_FALSE(scope_->add(path("{out}/\xff"), Added::File).ok());
    EXPECT_FALSE(scope_->add("", Added::File).ok());
}

// A home reached through a link (/home -> /var/home) whose name holds glob characters: the base folders are
// literal text, and files in them are admitted by both spellings, existing or about to be written.
TEST(PathScopeBuild, BaseFoldersThroughALinkAndWithGlobCharacters) {
    // The real home's name contains "[1]", and HOME points at a link to it, to test both link
    // resolution and literal base folders.
    const std::string root = corvanta::testing::make_temp_folder("corvanta-linked-home");
    const std::string real = root + "/var/ann[1]";
    const std::string link = root + "/home";
    const std::string app = "/.local/share/io.corvanta.client";
    for (const std::string& file : std::vector<std::string>{app + "/notes.txt", app + "/deep/er/x.txt",
                                                            "/Downloads/d.txt", "/Downloads/sub/e.txt"}) {
        fs::create_directories(fs::path(real + file).parent_path());
        std::ofstream(real + file) << "x";
    }
    // A neighbour that "ann[1]" would match as a pattern.
    fs::create_directories(root + "/var/ann1" + app);
    std::ofstream(root + "/var/ann1" + app + "/notes.txt") << "x";
    fs::create_directory_symlink(real, link);

    Environment env;
    env.variable = [link](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return link;
        return std::nullopt;
    };
    auto scope = PathScope::build(manifest_scope(), linux_path_rules(),
                                  base_directory_resolver(Platform::Linux, env, corvanta::kAppIdentifier),
                                  real_file_system());
    ASSERT_TRUE(scope.ok()) << scope.error().message;
    // Each file is checked under both the link and the real spelling, including a file not yet
    // created.
    for (const std::string& home : {link, real}) {
        for (const std::string& file :
             std::vector<std::string>{app + "/notes.txt", app + "/deep/er/x.txt", app + "/new.txt", "/Downloads/d.txt"})
            EXPECT_TRUE((*scope)->is_allowed(home + file)) << home + file;
        // These refusals mirror the table: the app folder itself, a nested Downloads file and
        // Downloads itself.
        for (const std::string& file : std::vector<std::string>{app, "/Downloads/sub/e.txt", "/Downloads"})
            EXPECT_FALSE((*scope)->is_allowed(home + file)) << home + file;
    }
    EXPECT_FALSE((*scope)->is_allowed(root + "/var/ann1" + app + "/notes.txt"));
    fs::remove_all(root);
}

// The resolver knows only AppData, so the download pattern is skipped; that is why the asset
// protocol refuses report.pdf here.
TEST_F(LinuxScope, BothScopesGrowTogether) {
    auto scopes = build_scopes(corvanta::build_manifest().bridge, linux_path_rules(),
                               [this](BaseDirectory dir) -> std::optional<std::string> {
                                   if (dir == BaseDirectory::AppData) return path("{app}");
                                   return std::nullopt;  // "$DOWNLOAD/*" is skipped
                               },
                               real_file_system());
    ASSERT_TRUE(scopes.ok()) << scopes.error().message;
    EXPECT_TRUE(scopes->file_access->is_allowed(path("{app}/notes.txt")));
    EXPECT_FALSE(scopes->asset_protocol->is_allowed(path("{dl}/report.pdf")));
    // add_to_both adds the same path to each scope, so afterwards both admit it.
    ASSERT_TRUE(add_to_both(*scopes->file_access, *scopes->asset_protocol, path("{out}/picked.txt"), Added::File).ok());
    EXPECT_TRUE(scopes->file_access->is_allowed(path("{out}/picked.txt")));
    EXPECT_TRUE(scopes->asset_protocol->is_allowed(path("{out}/picked.txt")));
}

// The web view's folders stay out of reach of both scopes, by either spelling, whatever is added: the
// manifest's patterns, a picked folder, a dropped file.
TEST_F(LinuxScope, ForbiddenFoldersBeatEveryAddition) {
    // Both scopes are built the same way as in the previous test, with Downloads unknown.
    auto scopes = build_scopes(corvanta::build_manifest().bridge, linux_path_rules(),
                               [this](BaseDirectory dir) -> std::optional<std::string> {
                                   if (dir == BaseDirectory::AppData) return path("{app}");
                                   return std::nullopt;
                               },
                               real_file_system());
    ASSERT_TRUE(scopes.ok()) << scopes.error().message;
    make_file(path("{app}/profile/cookies.sqlite"));
    make_file(path("{app}/profile/storage/x/db"));
    make_file(path("{out}/cache/WebKitCache/entry"));
    fs::create_directory_symlink(path("{out}/cache"), path("{root}/cache-link"));
    // One folder is given directly and one through a link, so both spellings of the cache are
    // forbidden.
    ASSERT_TRUE(forbid_in_both(*scopes, {path("{app}/profile"), path("{root}/cache-link")}).ok());
    // Adding the forbidden folders, a parent of one, and a forbidden file must not undo the ban.
    for (const char* picked : {"{app}/profile", "{out}/cache", "{out}"})
        ASSERT_TRUE(add_to_both(*scopes->file_access, *scopes->asset_protocol, path(picked), Added::FolderRecursive).ok());
    ASSERT_TRUE(add_to_both(*scopes->file_access, *scopes->asset_protocol, path("{app}/profile/cookies.sqlite"),
                            Added::File).ok());
    for (PathScope* scope : {scopes->file_access.get(), scopes->asset_protocol.get()}) {
        for (const char* refused : {"{app}/profile", "{app}/profile/cookies.sqlite", "{app}/profile/storage/x/db",
                                    "{app}/profile/new.txt", "{out}/cache", "{out}/cache/WebKitCache/entry",
                                    "{root}/cache-link/WebKitCache/entry"})
            EXPECT_FALSE(scope->is_allowed(path(refused))) << refused;
        // profile-notes.txt shares a prefix with the forbidden "profile" yet is allowed, so
        // forbidding works on whole names.
        for (const char* allowed : {"{app}/notes.txt", "{app}/profile-notes.txt", "{out}/secret.txt"})
            EXPECT_TRUE(scope->is_allowed(path(allowed))) << allowed;
    }
}

// ---- Windows rules on a fake file system ------------------------------------------------------------

class WindowsScope : public ::testing::Test {
protected:
    // The fake file system takes the Windows rules, so its lookups fold case and treat both
    // slashes as separators the way the scope expects.
    WindowsScope() : fs_(windows_path_rules()) {}

    void SetUp() override {
        // The Windows spellings of the three placeholders; path() then turns "/" into "\\".
        places_ = {{"{app}", "C:\\Users\\Ann\\AppData\\Roaming\\io.corvanta.client"},
                   {"{dl}", "C:\\Users\\Ann\\Downloads"},
                   {"{out}", "C:\\Users\\Ann\\Documents"}};
        for (const char* file : kFiles) fs_.add_tree(path(file));
        fs_.add_link(path("{app}/link-out.txt"), "\\\\?\\C:\\Users\\Ann\\Documents\\secret.txt");
        fs_.add_link(path("{app}/linkdir"), "\\\\?\\C:\\Users\\Ann\\Documents");
        // A link with no target stands in for the dangling link of the Linux layout.
        fs_.add_link(path("{app}/dangling"), std::nullopt);
        fs_.add_tree(path("{app}/locked/x"));
        // A folder whose contents cannot be read; the spellings table expects such paths to be
        // refused.
        fs_.add_unreadable(path("{app}/locked/x"));

        Environment env;
        // Only RoamingAppData and Downloads are known; any other folder yields nullopt.
        env.known_folder = [](KnownFolder f) -> std::optional<std::string> {
            if (f == KnownFolder::RoamingAppData) return "C:\\Users\\Ann\\AppData\\Roaming";
            if (f == KnownFolder::Downloads) return "C:\\Users\\Ann\\Downloads";
            return std::nullopt;
        };
        auto built = PathScope::build(manifest_scope(), windows_path_rules(),
                                      base_directory_resolver(Platform::Windows, env, corvanta::kAppIdentifier), fs_);
        ASSERT_TRUE(built.ok()) << built.error().message;
        scope_ = std::move(built).value();
    }

    // Expands, then swaps every "/" for "\\"; e.g. "{dl}/report.pdf" becomes
    // "C:\\Users\\Ann\\Downloads\\report.pdf".
    std::string path(const std::string& text) const {
        std::string out = expand(text, places_);
        std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }

    FakeFileSystem fs_;
    std::map<std::string, std::string> places_;
    std::unique_ptr<PathScope> scope_;
};

TEST_F(WindowsScope, ManifestPatterns) {
    for (const Check& c : kManifestChecks) {
        EXPECT_EQ(scope_->is_allowed(path(c.path)), c.allowed) << c.path;
        // Under Windows rules, allowed_if_canonical always declines, leaving every check to the
        // full path.
        EXPECT_EQ(scope_->allowed_if_canonical(path(c.path)), std::nullopt) << c.path;  // always the long way
    }
    const std::vector<Check> spellings = {
        {"c:/users/ann/appdata/roaming/IO.CORVANTA.CLIENT/NOTES.TXT", true},
        {"C:/Users/Ann/AppData/Roaming/io.corvanta.client/a/B/DEEP.txt", true},
        {"\\\\?\\C:\\Users\\Ann\\AppData\\Roaming\\io.corvanta.client\\notes.txt", true},
        {"\\\\?\\c:\\users\\ann\\appdata\\roaming\\io.corvanta.client\\Missing.txt", true},
        {"C:\\Users\\Ann\\AppData\\Roaming\\io.corvanta.client\\ÉTÉ.txt", true},
        {"C:\\USERS\\ANN\\DOWNLOADS\\REPORT.PDF", true},
        {"C:\\Users\\Ann\\Downloads\\SUB\\inner.txt", false},
        {"C:\\Users\\Ann\\AppData\\Roaming\\io.corvanta.client\\locked\\x", false},  // cannot tell
        {"\\\\server\\share\\io.corvanta.client\\notes.txt", false},
        {"\\\\.\\C:\\Users\\Ann\\Documents\\secret.txt", false},
    };
    for (const Check& c : spellings) {
        EXPECT_EQ(scope_->is_allowed(c.path), c.allowed) << c.path;
    }
}

TEST_F(WindowsScope, AddedPaths) {
    for (const Addition& a : kAdditions) ASSERT_TRUE(scope_->add(path(a.path), a.kind).ok()) << a.path;
    for (const Check& c : kAddedChecks) {
        EXPECT_EQ(scope_->is_allowed(path(c.path)), c.allowed) << c.path;
    }
    // Case and separators do not matter for added files either.
    EXPECT_TRUE(scope_->is_allowed("c:/users/ann/documents/PICKED.TXT"));
    EXPECT_TRUE(scope_->is_allowed("\\\\?\\C:\\Users\\Ann\\Documents\\folder\\child.txt"));
    // A path added that does not exist yet still gets its long-path twin.
    ASSERT_TRUE(scope_->add("D:\\later\\file.txt", Added::File).ok());
    fs_.add_tree("D:\\later\\file.txt");
    EXPECT_TRUE(scope_->is_allowed("D:\\later\\file.txt"));
    EXPECT_FALSE(scope_->is_allowed("D:\\later\\other.txt"));
}

// ---- rules, building ---------------------------------------------------------------------------------

// One reader of Windows prefixes for the path scopes and the asset keys: kind, extent and parts.
TEST(PathRules, WindowsPrefix) {
    // length counts the bytes of the prefix; e.g. "\\\\server\\share" is 2 + 6 + 1 + 5 = 14. first
    // and second are the server and share, or the drive or device name.
    const struct {
        std::string_view path;
        PrefixKind kind;
        size_t length;
        std::string_view first, second;
    } cases[] = {
        {"C:\\x", PrefixKind::Disk, 2, "C:", ""},
        {"c:x", PrefixKind::Disk, 2, "c:", ""},
        {"1:\\x", PrefixKind::None, 0, "", ""},
        {"\\\\server\\share\\x", PrefixKind::Unc, 14, "server", "share"},
        {"//server/share", PrefixKind::Unc, 14, "server", "share"},
        {"\\\\server\\", PrefixKind::Unc, 9, "server", ""},
        {"\\\\?\\C:\\x", PrefixKind::VerbatimDisk, 6, "C:", ""},
        {"\\\\?\\pictures\\x", PrefixKind::Verbatim, 12, "pictures", ""},
        {"\\\\?\\UNC\\srv\\sh\\x", PrefixKind::VerbatimUnc, 14, "srv", "sh"},
        {"\\\\?\\unc/srv/sh", PrefixKind::VerbatimUnc, 14, "srv", "sh"},  // any case, either separator
        {"\\\\.\\COM1\\x", PrefixKind::Device, 8, "COM1", ""},
        {"\\\\.", PrefixKind::Device, 3, "", ""},
        {"\\\\?x\\y", PrefixKind::Unc, 6, "?x", "y"},  // "?" must stand alone to mean verbatim
        {"/x", PrefixKind::None, 0, "", ""},
        {"", PrefixKind::None, 0, "", ""},
    };
    for (const auto& c : cases) {
        const WindowsPrefix prefix = windows_prefix(c.path);
        EXPECT_EQ(prefix.kind, c.kind) << c.path;
        EXPECT_EQ(prefix.length, c.length) << c.path;
        EXPECT_EQ(prefix.first, c.first) << c.path;
        EXPECT_EQ(prefix.second, c.second) << c.path;
    }
}

// Windows rebuilding turns every separator into "\\", drops "." and doubled separators, and keeps
// ".." and a drive root's trailing separator. Linux keeps "\\" as an ordinary character and
// collapses a leading "//".
TEST(PathRules, RebuildTable) {
    const std::vector<std::pair<std::string, std::string>> windows = {
        {"C:/Users//Ann/./x/", "C:\\Users\\Ann\\x"},
        {"c:\\", "c:\\"},
        {"C:x/y", "C:x\\y"},
        {"\\\\?\\C:\\a/b", "\\\\?\\C:\\a\\b"},
        {"//server/share/a", "\\\\server\\share\\a"},
        {"\\\\?\\UNC\\server\\share\\a", "\\\\?\\UNC\\server\\share\\a"},
        {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
        {"\\a\\..\\b", "\\a\\..\\b"},
        {"$APPDATA/**/*", "$APPDATA\\**\\*"},
    };
    for (const auto& [in, out] : windows) EXPECT_EQ(rebuild_path(in, windows_path_rules()), out) << in;
    const std::vector<std::pair<std::string, std::string>> linux_paths = {
        {"/a//b/./c/", "/a/b/c"}, {"//a", "/a"}, {"a\\b/c", "a\\b/c"}, {"/", "/"}, {"./a", "a"}, {"C:/x", "C:/x"},
    };
    for (const auto& [in, out] : linux_paths) EXPECT_EQ(rebuild_path(in, linux_path_rules()), out) << in;

    EXPECT_EQ(long_path_form(split_path("C:/a", windows_path_rules()), windows_path_rules()), "\\\\?\\C:\\a");
    EXPECT_EQ(long_path_form(split_path("\\\\srv\\sh\\a", windows_path_rules()), windows_path_rules()),
              "\\\\?\\UNC\\srv\\sh\\a");
    EXPECT_EQ(long_path_form(split_path("C:a", windows_path_rules()), windows_path_rules()), std::nullopt);
    EXPECT_EQ(long_path_form(split_path("/a", linux_path_rules()), linux_path_rules()), std::nullopt);
}

// One bad glob fails the whole build. The reported offset counts the expanded text:
// "/data/io.corvanta.client/" is 25 bytes long, so "[" sits at byte 25.
TEST(PathScopeBuild, FailsOnBadPatternAndSkipsUnknownFolders) {
    FakeFileSystem fake(linux_path_rules());
    auto resolve = [](BaseDirectory dir) -> std::optional<std::string> {
        if (dir == BaseDirectory::AppData) return "/data/io.corvanta.client";
        return std::nullopt;
    };
    ScopePatterns bad;
    bad.allow = {"$APPDATA/*", "$APPDATA/[x"};
    auto failed = PathScope::build(bad, linux_path_rules(), resolve, fake);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "invalid glob pattern: unclosed character class at byte 25");

    ScopePatterns patterns;
    patterns.allow = {"$DOWNLOAD/*", "$APPDATA/../../*", "$NOSUCH/*", "/abs/*"};
    // The deny pattern on the unresolved folder is dropped before it is compiled, so its unclosed
    // class never fails the build.
    patterns.deny = {"$APPDATA/secret/*", "$DOWNLOAD/[x"};  // skipped before it is compiled
    auto built = PathScope::build(patterns, linux_path_rules(), resolve, fake);
    ASSERT_TRUE(built.ok()) << built.error().message;
    const PathScope& scope = **built;
    EXPECT_TRUE(scope.is_allowed("/data/io.corvanta.client/x"));  // ".." after the variable is dropped
    EXPECT_FALSE(scope.is_allowed("/data/x"));
    EXPECT_FALSE(scope.is_allowed("/data/io.corvanta.client/secret/x"));  // forbidden wins
    EXPECT_TRUE(scope.is_allowed("/abs/x"));
    EXPECT_TRUE(scope.is_allowed("$NOSUCH/x"));  // no variable of the table: a relative pattern as written
}

// With the option on, "*" and "**" do not match names that start with ".", for manifest patterns
// and added folders alike; a dot file added by its own name is still admitted. No resolver is
// needed, as no pattern names a variable.
TEST(PathScopeBuild, LiteralLeadingDotWhenTheManifestAsks) {
    FakeFileSystem fake(linux_path_rules());
    ScopePatterns patterns;
    patterns.allow = {"/d/*", "/d/**/*"};
    patterns.require_literal_leading_dot = true;
    auto built = PathScope::build(patterns, linux_path_rules(), nullptr, fake);
    ASSERT_TRUE(built.ok());
    PathScope& scope = **built;
    EXPECT_TRUE(scope.is_allowed("/d/x"));
    EXPECT_FALSE(scope.is_allowed("/d/.env"));
    EXPECT_FALSE(scope.is_allowed("/d/.git/config"));
    ASSERT_TRUE(scope.add("/e", Added::FolderRecursive).ok());
    ASSERT_TRUE(scope.add("/f", Added::Folder).ok());
    ASSERT_TRUE(scope.add("/g/.profile", Added::File).ok());
    EXPECT_TRUE(scope.is_allowed("/e/a/b"));
    EXPECT_FALSE(scope.is_allowed("/e/a/.b"));
    EXPECT_FALSE(scope.is_allowed("/f/.b"));
    EXPECT_TRUE(scope.is_allowed("/g/.profile"));
}

// ---- the index gives the glob walk's verdicts --------------------------------------------------------

TEST(PathScopeIndex, AgreesWithGlobWalk) {
    // Runs every combination of the two rule sets and the two leading-dot settings.
    for (const PathRules& rules : {linux_path_rules(), windows_path_rules()}) {
        for (bool literal_dot : {false, true}) {
            const bool win = rules.style == PathStyle::Windows;
            const std::string top = win ? "C:" : "";
            const char sep = rules.separator;
            // The names pair cases ("a"/"A", "é"/"É", "k" with the Kelvin sign), add glob
            // characters and "..", and include a dot name, to stress folding and escaping.
            const std::vector<std::string> names = {"a", "A", "b", ".d", "[x]", "x", "é", "É", "k", "\u212A", ".."};
            // Fixed seeds make each failing path reproducible.
            std::mt19937 rng(literal_dot ? 7 : 11);
            auto random_path = [&](size_t max_depth) {
                std::string out = top;
                const size_t depth = 1 + rng() % max_depth;
                for (size_t i = 0; i < depth; ++i) {
                    out += (win && rng() % 4 == 0) ? '/' : sep;
                    out += names[rng() % names.size()];
                }
                if (win && rng() % 6 == 0) out = "\\\\?\\" + out;
                return out;
            };

            FakeFileSystem files(rules);
            // Forty random existing trees, so some added paths resolve to real entries and others
            // do not.
            for (int i = 0; i < 40; ++i) files.add_tree(random_path(4));

            ScopePatterns manifest;
            manifest.allow = {top + "/a/*", top + "/b/**/*"};
            manifest.require_literal_leading_dot = literal_dot;
            // Two scopes from one manifest: one takes additions and the other stays as the
            // baseline for the manifest verdict.
            auto with_adds = PathScope::build(manifest, rules, nullptr, files);
            auto manifest_only = PathScope::build(manifest, rules, nullptr, files);
            ASSERT_TRUE(with_adds.ok() && manifest_only.ok());

            // The compiled reference patterns use the scope's own match options, so case folding
            // and the dot rule agree.
            corvanta::glob::Options options = (*with_adds)->match_options();
            std::vector<corvanta::glob::Pattern> walked;
            for (int i = 0; i < 60; ++i) {
                const std::string path = random_path(3);
                const auto kind = static_cast<Added>(rng() % 3);
                ASSERT_TRUE((*with_adds)->add(path, kind).ok()) << path;
                // added_patterns gives the glob texts that an addition stands for; they are
                // compiled one by one as the reference walk.
                for (const std::string& text : corvanta::testing::added_patterns(path, kind, rules, files)) {
                    auto compiled = corvanta::glob::Pattern::compile(text, options);
                    ASSERT_TRUE(compiled.ok()) << text << ": " << compiled.error().message;
                    walked.push_back(std::move(compiled).value());
                }
            }
            size_t allowed = 0;
            for (int i = 0; i < 4000; ++i) {
                const std::string path = random_path(5);
                const auto tested = (*with_adds)->tested_form(path);
                bool expected = (*manifest_only)->is_allowed(path);
                // Expected is the manifest verdict, or else any reference pattern matching the
                // form the scope actually tests.
                for (size_t k = 0; tested && !expected && k < walked.size(); ++k) expected = walked[k].matches(*tested);
                ASSERT_EQ((*with_adds)->is_allowed(path), expected) << path << " tested as " << tested.value_or("-");
                allowed += expected;
            }
            // Requires more than 200 admitted paths out of 4000, so the comparison covers admitted
            // paths as well as refusals.
            EXPECT_GT(allowed, 200u);
        }
    }
}

// ---- threads -----------------------------------------------------------------------------------------

TEST(PathScopeThreads, ChecksWhileAdding) {
    FakeFileSystem files(linux_path_rules());
    ScopePatterns manifest;
    manifest.allow = {"/data/*"};
    auto built = PathScope::build(manifest, linux_path_rules(), nullptr, files);
    ASSERT_TRUE(built.ok());
    PathScope& scope = **built;
    std::atomic<int> added{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (added.load() < 2000) {
                // seen is read before checking, and add finished before added was stored, so
                // /drop/f(seen-1) must already be allowed.
                const int seen = added.load();
                // Whatever was added before the read began stays allowed; the manifest's pattern always is.
                if (seen > 0 && !scope.is_allowed("/drop/f" + std::to_string(seen - 1))) wrong = true;
                // The manifest pattern must hold and unrelated paths must stay refused while adds
                // are in progress.
                if (!scope.is_allowed("/data/x") || scope.is_allowed("/elsewhere")) wrong = true;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // Alternates FolderRecursive (even i) and File (odd i), so both kinds of entry are added
        // concurrently.
        ASSERT_TRUE(scope.add("/drop/f" + std::to_string(i), i % 2 ? Added::File : Added::FolderRecursive).ok());
        added.store(i + 1);
    }
    for (auto& t : readers) t.join();
    EXPECT_FALSE(wrong.load());
    // 1998 is even, so it was added recursively and a path below it is admitted.
    EXPECT_TRUE(scope.is_allowed("/drop/f1998/inner"));
}

}  // namespace
