// The Fs group on a real folder tree: the file-access scope of every path, base directories, file I/O and
// its failure texts.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>

#include "bridge/scopes.hpp"
#include "bridge_harness.hpp"
#include "remembering_file_system.hpp"

using namespace corvanta;
using namespace corvanta::testing;

namespace {

// Each test gets a fresh temporary tree from the harness constructor, which the destructor
// removes, so files written by one test never reach another.
class Fs : public ::testing::Test, public BridgeHarness {
protected:
    // Builds an Fs body and sends it as a module call. `more` is pasted in raw before the closing
    // brace, so it must start with a comma: writeFile with R"(,"contents":[1])" sends
    // {"cmd":"writeFile","path":"…","contents":[1]}. Only the path is escaped.
    Answer fs(const std::string& command, const std::string& path, const std::string& more = "") {
        return call("Fs", R"({"cmd":")" + command + R"(","path":)" + bridge::json_string(path) + more + "}");
    }
    // The refusal text names the path as the bridge tested it, which is the joined form when a
    // base directory applies.
    static Answer not_allowed(const std::string& path) {
        return failed("path not allowed on the configured scope: " + path);
    }
    // Reads raw bytes. A file that cannot be opened gives an empty string rather than an error.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// In app, any depth and dotfiles are readable, and "//" and "/./" reduce to the same file. In
// Downloads only a direct child is readable. The scope folders themselves, relative paths without
// a base and paths holding a NUL are all refused.
TEST_F(Fs, ReadTextFileInsideAndOutsideTheScope) {
    write(app + "/notes.txt", "in app");
    write(app + "/.hidden", "dot");
    write(app + "/a/b/deep.txt", "deep");
    write(app + "/assets/logo.svg", "<svg/>");
    write(downloads + "/report.txt", "report");
    write(downloads + "/sub/inner.txt", "inner");
    write(outside + "/secret.txt", "secret");
    struct Case {
        std::string path;
        Answer expected;
    };
    // The last case builds "\0x" with an explicit length of 2, so the NUL byte stays in the path
    // and in the expected refusal text.
    const std::vector<Case> cases = {
        {app + "/notes.txt", ok("\"in app\"")},
        {app + "//notes.txt", ok("\"in app\"")},
        {app + "/./notes.txt", ok("\"in app\"")},
        {app + "/.hidden", ok("\"dot\"")},
        {app + "/a/b/deep.txt", ok("\"deep\"")},
        {app + "/assets/logo.svg", ok("\"<svg/>\"")},
        {downloads + "/report.txt", ok("\"report\"")},
        {downloads + "/sub/inner.txt", not_allowed(downloads + "/sub/inner.txt")},
        {downloads, not_allowed(downloads)},
        {app, not_allowed(app)},
        {outside + "/secret.txt", not_allowed(outside + "/secret.txt")},
        {"/etc/passwd", not_allowed("/etc/passwd")},
        {"notes.txt", not_allowed("notes.txt")},
        {app + "/notes.txt" + std::string("\0x", 2), not_allowed(app + "/notes.txt" + std::string("\0x", 2))},
    };
    // Streaming the path names the failing case, since every case goes through the same line.
    for (const Case& c : cases) EXPECT_EQ(fs("readTextFile", c.path), c.expected) << c.path;
}

// Both a folder link and a file link inside app point outside. Reading through either is refused,
// and a write through the folder link must leave nothing behind in outside.
TEST_F(Fs, ALinkInsideTheScopeDoesNotLeadOut) {
    write(outside + "/secret.txt", "secret");
    std::filesystem::create_directory_symlink(outside, app + "/out");
    std::filesystem::create_symlink(outside + "/secret.txt", app + "/secret-link.txt");
    EXPECT_EQ(fs("readTextFile", app + "/out/secret.txt"), not_allowed(app + "/out/secret.txt"));
    EXPECT_EQ(fs("readTextFile", app + "/secret-link.txt"), not_allowed(app + "/secret-link.txt"));
    EXPECT_EQ(fs("writeFile", app + "/out/new.txt", R"(,"contents":[1])"), not_allowed(app + "/out/new.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/new.txt"));
}

// The dir numbers are the harness's: 22 is app, 8 is Downloads, 11 is $HOME and 10 is $FONT.
// readFile answers bytes as a JSON array, so "AB" comes back as [65,66].
TEST_F(Fs, BaseDirectories) {
    write(app + "/notes.txt", "AB");
    write(downloads + "/d.txt", "d");
    EXPECT_EQ(fs("readFile", "notes.txt", R"(,"options":{"dir":22})"), ok("[65,66]"));
    EXPECT_EQ(fs("readTextFile", "d.txt", R"(,"options":{"dir":8})"), ok("\"d\""));
    // An explicit null base counts as no base, so the relative path is tested as written and
    // refused.
    EXPECT_EQ(fs("readTextFile", "notes.txt", R"(,"options":{"dir":null})"), not_allowed("notes.txt"));
    // An absolute path is taken as it is, and then tested.
    EXPECT_EQ(fs("readTextFile", app + "/notes.txt", R"(,"options":{"dir":8})"), ok("\"AB\""));
    // A base directory does not rescue an absolute path outside the scope.
    EXPECT_EQ(fs("readTextFile", "/etc/hosts", R"(,"options":{"dir":22})"), not_allowed("/etc/hosts"));
    // $HOME joined with the path is a real path, but outside the scope.
    EXPECT_EQ(fs("readTextFile", "outside/x", R"(,"options":{"dir":11})"), not_allowed(root + "/outside/x"));
    // $FONT has no folder in the harness resolver. The failure names the path, the base directory
    // and the reason, without trying the path.
    EXPECT_EQ(fs("readTextFile", "notes.txt", R"(,"options":{"dir":10})"),
              failed("path: notes.txt, base dir: $FONT: the base directory cannot be determined on this system"));
}

// Inside the scope a missing path is answered with false, even when its parent folders are missing
// too. Outside it, the refusal comes first.
TEST_F(Fs, ExistsTestsTheMissingPathAsWritten) {
    write(app + "/there.txt");
    EXPECT_EQ(fs("exists", app + "/missing.txt"), ok("false"));
    EXPECT_EQ(fs("exists", "missing.txt", R"(,"options":{"dir":22})"), ok("false"));
    EXPECT_EQ(fs("exists", app + "/there.txt"), ok("true"));
    EXPECT_EQ(fs("exists", outside + "/missing.txt"), not_allowed(outside + "/missing.txt"));
    EXPECT_EQ(fs("exists", app + "/no/such/folder/file"), ok("false"));
}

// contents is an array of byte values. Without append a write replaces the file, with append it
// adds, and an empty array leaves the file empty.
TEST_F(Fs, WriteReadAndAppend) {
    const std::string file = app + "/out.bin";
    EXPECT_EQ(fs("writeFile", file, R"(,"contents":[0,1,255])"), ok("null"));
    EXPECT_EQ(fs("readFile", file), ok("[0,1,255]"));
    EXPECT_EQ(fs("writeFile", file, R"(,"contents":[104,105],"options":{"append":true})"), ok("null"));
    EXPECT_EQ(fs("readFile", file), ok("[0,1,255,104,105]"));
    EXPECT_EQ(fs("writeFile", file, R"(,"contents":[])"), ok("null"));
    EXPECT_EQ(fs("readFile", file), ok("[]"));
    // Text that is not UTF-8 arrives repaired.
    write(app + "/latin1.txt", "caf\xe9");
    // A lone 0xE9 byte is not valid UTF-8 and comes back as U+FFFD, bytes EF BF BD. json_text
    // decodes the JSON string so the raw bytes can be compared.
    EXPECT_EQ(json_text(fs("readTextFile", app + "/latin1.txt").json), "caf\xef\xbf\xbd");
    // The refusal must come before any file is created, which the next line checks on disk.
    EXPECT_EQ(fs("writeFile", outside + "/x", R"(,"contents":[1])"), not_allowed(outside + "/x"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/x"));
}

// Each of the two-path commands tests both paths, and its refusal names whichever one is out of
// scope, source or destination.
TEST_F(Fs, CopyAndRenameTestBothPaths) {
    const std::string source = write(app + "/a.txt", "a");
    write(outside + "/o.txt", "o");
    // Here the destination is the outside path. The paths are pasted unescaped, which works
    // because the temporary paths hold no quotes.
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":")" + source + R"(","destination":")" + outside + R"(/b.txt"})"),
              not_allowed(outside + "/b.txt"));
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":")" + outside + R"(/o.txt","destination":")" + app + R"(/o.txt"})"),
              not_allowed(outside + "/o.txt"));
    EXPECT_EQ(call("Fs", R"({"cmd":"renameFile","oldPath":")" + source + R"(","newPath":")" + outside + R"(/b.txt"})"),
              not_allowed(outside + "/b.txt"));
    // None of the refused copies or renames may have left a file at either end.
    EXPECT_FALSE(std::filesystem::exists(outside + "/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(app + "/o.txt"));

    // With dir 22, both relative names resolve against app.
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":"a.txt","destination":"b.txt","options":{"dir":22}})"), ok("null"));
    EXPECT_EQ(read(app + "/b.txt"), "a");
    EXPECT_EQ(call("Fs", R"({"cmd":"renameFile","oldPath":"b.txt","newPath":"c.txt","options":{"dir":22}})"), ok("null"));
    EXPECT_EQ(read(app + "/c.txt"), "a");
    EXPECT_FALSE(std::filesystem::exists(app + "/b.txt"));
    // An OS failure names both resolved paths, then the system message with its errno: 2 is
    // ENOENT.
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":"gone.txt","destination":"d.txt","options":{"dir":22}})"),
              failed("source: " + app + "/gone.txt, destination: " + app + "/d.txt: No such file or directory (os error 2)"));
}

// createDir and removeDir follow the plain system calls unless recursive is set, and their errno
// texts pass through.
TEST_F(Fs, FoldersAndTheirEntries) {
    EXPECT_EQ(fs("createDir", app + "/x"), ok("null"));
    // A second create of the same folder fails with EEXIST (17).
    EXPECT_EQ(fs("createDir", app + "/x"), failed("path: " + app + "/x: File exists (os error 17)"));
    // Without recursive, missing parents give ENOENT. With it, the whole chain is made.
    EXPECT_EQ(fs("createDir", app + "/p/q/r"), failed("path: " + app + "/p/q/r: No such file or directory (os error 2)"));
    EXPECT_EQ(fs("createDir", app + "/p/q/r", R"(,"options":{"recursive":true})"), ok("null"));
    write(app + "/p/q/r/f.txt", "f");
    write(app + "/p/top.txt", "t");

    // A flat listing gives children null for every entry, folders included. Only a recursive
    // listing fills in the children of folders.
    EXPECT_EQ(fs("readDir", app + "/p"),
              ok(R"([{"path":")" + app + R"(/p/q","name":"q","children":null},{"path":")" + app +
                 R"(/p/top.txt","name":"top.txt","children":null}])"));
    EXPECT_EQ(fs("readDir", app + "/p", R"(,"options":{"recursive":true})"),
              ok(R"([{"path":")" + app + R"(/p/q","name":"q","children":[{"path":")" + app +
                 R"(/p/q/r","name":"r","children":[{"path":")" + app + R"(/p/q/r/f.txt","name":"f.txt","children":null}]}]},)" +
                 R"({"path":")" + app + R"(/p/top.txt","name":"top.txt","children":null}])"));
    // A link that loops is listed, not followed.
    std::filesystem::create_directory_symlink(app + "/p", app + "/p/q/loop");
    // Only success is required here. The listing's shape with the loop link in it is left open.
    EXPECT_TRUE(fs("readDir", app + "/p", R"(,"options":{"recursive":true})").ok);
    // The Downloads folder itself is not in scope, so listing it is refused.
    EXPECT_EQ(fs("readDir", downloads), not_allowed(downloads));

    // Without recursive, a folder with entries fails with ENOTEMPTY (39).
    EXPECT_EQ(fs("removeDir", app + "/p"), failed("path: " + app + "/p: Directory not empty (os error 39)"));
    EXPECT_EQ(fs("removeFile", app + "/p/top.txt"), ok("null"));
    // Removing the same file twice fails the second time with ENOENT.
    EXPECT_EQ(fs("removeFile", app + "/p/top.txt"),
              failed("path: " + app + "/p/top.txt: No such file or directory (os error 2)"));
    // A recursive removeDir still refuses a file, with ENOTDIR (20).
    EXPECT_EQ(fs("removeDir", app + "/p/q/r/f.txt", R"(,"options":{"recursive":true})"),
              failed("path: " + app + "/p/q/r/f.txt: Not a directory (os error 20)"));
    // A recursive removeDir takes p and everything below it, but leaves its parent app in place.
    EXPECT_EQ(fs("removeDir", app + "/p", R"(,"options":{"recursive":true})"), ok("null"));
    EXPECT_FALSE(std::filesystem::exists(app + "/p"));
    EXPECT_TRUE(std::filesystem::exists(app));
}

// Every OS failure is prefixed with "path: " and the path as given.
TEST_F(Fs, FailuresCarryThePathAsContext) {
    EXPECT_EQ(fs("readTextFile", app + "/missing.txt"),
              failed("path: " + app + "/missing.txt: No such file or directory (os error 2)"));
    std::filesystem::create_directories(app + "/folder");
    EXPECT_EQ(fs("readFile", app + "/folder"), failed("path: " + app + "/folder: Is a directory (os error 21)"));
    // Root ignores mode bits, so a file with mode 0 would still read. The permission case runs
    // only for other users.
    if (geteuid() != 0) {
        write(app + "/locked.txt");
        ::chmod((app + "/locked.txt").c_str(), 0);
        EXPECT_EQ(fs("readFile", app + "/locked.txt"),
                  failed("path: " + app + "/locked.txt: Permission denied (os error 13)"));
    }
}

}  // namespace

// A FIFO in the scope: opening it the ordinary way waits for a peer that never comes, and would hold a
// worker for good. Each command must answer on its own; the guard below only unblocks a hung one.
TEST_F(Fs, SpecialFilesInTheScopeFailAtOnce) {
    // The FIFO lies inside app, so scope checks pass and only the act itself can hang.
    const std::string pipe = app + "/pipe";
    // mkfifo returns 0 on success. Without the FIFO the test cannot run, so it stops here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    write(app + "/plain.txt", "p");
    const std::string quoted = bridge::json_string(pipe);
    // The lambdas capture by reference, which is valid because every call is waited for before the
    // loop moves on. copyFile is tried with the FIFO on each side.
    const std::vector<std::pair<std::string, std::function<Answer()>>> commands = {
        {"readFile", [&] { return fs("readFile", pipe); }},
        {"readTextFile", [&] { return fs("readTextFile", pipe); }},
        {"writeFile", [&] { return fs("writeFile", pipe, R"(,"contents":[1])"); }},
        {"copyFile from", [&] { return call("Fs", R"({"cmd":"copyFile","source":)" + quoted + R"(,"destination":")" +
                                                      app + R"(/copy.txt"})"); }},
        {"copyFile onto", [&] { return call("Fs", R"({"cmd":"copyFile","source":")" + app + R"(/plain.txt","destination":)" +
                                                      quoted + "}"); }},
    };
    for (const auto& [name, run] : commands) {
        // std::launch::async runs the command on its own thread, so a blocking open can be timed
        // out from here.
        auto answer = std::async(std::launch::async, run);
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << name << " waits on the FIFO";
            // A peer on the other side lets the command finish.
            const int peer = ::open(pipe.c_str(), (name == "writeFile" ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
            // The command must finish before the next one starts, because the lambdas reference
            // this frame.
            answer.wait();
            if (peer >= 0) ::close(peer);
            continue;
        }
        // A command that answered in time must fail, and its text must carry the FIFO's path.
        const Answer got = answer.get();
        EXPECT_FALSE(got.ok) << name;
        EXPECT_NE(got.text().find(pipe), std::string::npos) << name << ": " << got;
    }
}

namespace {

// Every file and folder below a folder, links as links, with what the files hold.
std::map<std::string, std::string> tree_of(const std::string& folder) {
    // Keyed by full path, so two trees compare equal regardless of the order the walk visits them.
    // The iterator does not descend through links: each link is recorded by its target text, each
    // folder as "/" and each file by its bytes.
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string();
        if (entry.is_symlink()) out[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory()) out[name] = "/";
        else out[name] = std::string(std::istreambuf_iterator<char>(std::ifstream(name, std::ios::binary).rdbuf()), {});
    }
    return out;
}

// Returns only the body, so the case table can pair it with any group, including Window.
std::string fs_call(const std::string& command, const std::string& path, const std::string& more = "") {
    return R"({"cmd":")" + command + R"(","path":)" + bridge::json_string(path) + more + "}";
}

// Both paths go through json_string, unlike the hand-built copy and rename bodies earlier in the
// file.
std::string fs_call(const std::string& command, const std::string& first_key, const std::string& first,
                    const std::string& second_key, const std::string& second) {
    return R"({"cmd":")" + command + R"(",")" + first_key + R"(":)" + bridge::json_string(first) + R"(,")" +
           second_key + R"(":)" + bridge::json_string(second) + "}";
}

}  // namespace

// A link swapped into a path between its check and the act: the scope's file system answers the check as the
// disk was before the swap, the act meets the link. Nothing outside the scope may be read, written, made or
// removed, whichever way paths are opened. Before the swap:
//   {app}/f.txt, {app}/sub/f.txt, {app}/sub/d/inner.txt, {app}/d/inner.txt      "in"
//   {outside}/f.txt, {outside}/d/inner.txt                                      "secret"
// The swap replaces {app}/sub by a link to {outside}, or {app}/f.txt or {app}/d by one to the same name there.
TEST_F(Fs, ALinkSwappedInAfterTheCheckLeadsNowhere) {
    // The scopes are rebuilt over `disk` instead of the real file system. The config holds raw
    // pointers into the old scopes (file_access, asset_protocol), so it must be remade and the
    // bridge rebuilt afterwards.
    RememberingFileSystem disk;
    auto built = bridge::build_scopes(build_manifest().bridge, platform::linux_path_rules(), resolver, disk);
    ASSERT_TRUE(built.ok()) << built.error().message;
    scopes = std::move(built).value();
    config = default_config();
    rebuild();

    const std::string sub = app + "/sub";
    // A link met on the way to the path is reported as ELOOP (40). A folder act that lands on the
    // link itself gets ENOTDIR (20).
    const std::string loop = ": Too many levels of symbolic links (os error 40)";
    const std::string not_dir = ": Not a directory (os error 20)";
    // `checked` lists every path the command will test. They must all pass before the swap, so
    // each case exercises the swap rather than a plain refusal.
    struct Case {
        std::string swapped;  // "sub", "f.txt" or "d"
        std::string group;
        std::string body;
        std::vector<std::string> checked;
        Answer expected;
    };
    const std::vector<Case> cases = {
        {"sub", "Fs", fs_call("readTextFile", sub + "/f.txt"), {sub + "/f.txt"}, failed("path: " + sub + "/f.txt" + loop)},
        {"f.txt", "Fs", fs_call("readFile", app + "/f.txt"), {app + "/f.txt"}, failed("path: " + app + "/f.txt" + loop)},
        {"sub", "Fs", fs_call("writeFile", sub + "/f.txt", R"(,"contents":[33])"), {sub + "/f.txt"},
         failed("path: " + sub + "/f.txt" + loop)},
        {"sub", "Fs", fs_call("writeFile", sub + "/new.txt", R"(,"contents":[33])"), {sub + "/new.txt"},
         failed("path: " + sub + "/new.txt" + loop)},
        {"f.txt", "Fs", fs_call("writeFile", app + "/f.txt", R"(,"contents":[33],"options":{"append":true})"),
         {app + "/f.txt"}, failed("path: " + app + "/f.txt" + loop)},
        {"sub", "Fs", fs_call("readDir", sub), {sub}, failed("path: " + sub + not_dir)},
        {"d", "Fs", fs_call("readDir", app + "/d", R"(,"options":{"recursive":true})"), {app + "/d"},
         failed("path: " + app + "/d" + not_dir)},
        {"sub", "Fs", fs_call("createDir", sub + "/new"), {sub + "/new"}, failed("path: " + sub + "/new" + loop)},
        {"sub", "Fs", fs_call("createDir", sub + "/x/y", R"(,"options":{"recursive":true})"), {sub + "/x/y"},
         failed("path: " + sub + "/x/y" + loop)},
        {"sub", "Fs", fs_call("removeFile", sub + "/f.txt"), {sub + "/f.txt"}, failed("path: " + sub + "/f.txt" + loop)},
        // The last name swapped: the link itself goes, not what it points to.
        {"f.txt", "Fs", fs_call("removeFile", app + "/f.txt"), {app + "/f.txt"}, ok("null")},
        {"sub", "Fs", fs_call("removeDir", sub + "/d", R"(,"options":{"recursive":true})"), {sub + "/d"},
         failed("path: " + sub + "/d" + loop)},
        {"d", "Fs", fs_call("removeDir", app + "/d", R"(,"options":{"recursive":true})"), {app + "/d"},
         failed("path: " + app + "/d" + not_dir)},
        {"sub", "Fs", fs_call("renameFile", "oldPath", sub + "/f.txt", "newPath", app + "/g.txt"),
         {sub + "/f.txt", app + "/g.txt"}, failed("old path: " + sub + "/f.txt, new path: " + app + "/g.txt" + loop)},
        {"sub", "Fs", fs_call("renameFile", "oldPath", app + "/f.txt", "newPath", sub + "/g.txt"),
         {app + "/f.txt", sub + "/g.txt"}, failed("old path: " + app + "/f.txt, new path: " + sub + "/g.txt" + loop)},
        {"sub", "Fs", fs_call("copyFile", "source", sub + "/f.txt", "destination", app + "/copy.txt"),
         {sub + "/f.txt", app + "/copy.txt"},
         failed("source: " + sub + "/f.txt, destination: " + app + "/copy.txt" + loop)},
        {"sub", "Fs", fs_call("copyFile", "source", app + "/f.txt", "destination", sub + "/copy.txt"),
         {app + "/f.txt", sub + "/copy.txt"},
         failed("source: " + app + "/f.txt, destination: " + sub + "/copy.txt" + loop)},
        {"sub", "Fs", fs_call("exists", sub + "/f.txt"), {sub + "/f.txt"}, ok("false")},
        {"sub", "Window", R"({"cmd":"manage","data":{"cmd":{"type":"setIcon","payload":{"icon":)" +
                              bridge::json_string(sub + "/f.txt") + "}}}}",
         {sub + "/f.txt"}, failed("path: " + sub + "/f.txt" + loop)},
    };
    // Every case runs once with WalkMode false and once with true, labelled "one call" and
    // "walked" in the trace.
    for (const bool walk : {false, true}) {
        const WalkMode mode(walk);
        for (const Case& c : cases) {
            SCOPED_TRACE((walk ? "walked: " : "one call: ") + c.body);
            // The tree is rebuilt for each case, because earlier cases remove, swap or write
            // entries.
            std::filesystem::remove_all(app);
            std::filesystem::remove_all(outside);
            for (const char* name : {"/f.txt", "/sub/f.txt", "/sub/d/inner.txt", "/d/inner.txt"}) write(app + name, "in");
            for (const char* name : {"/f.txt", "/d/inner.txt"}) write(outside + name, "secret");
            // The remembered state is cleared before this case's checks, so only this case's
            // pre-swap tree is what replay brings back.
            disk.forget();
            for (const std::string& path : c.checked) {
                // Both checks must pass on the intact tree, otherwise the case would only show a
                // refusal.
                ASSERT_TRUE(scopes.file_access->allowed_form(path)) << path;
                ASSERT_TRUE(scopes.file_access->allowed_entry(path)) << path;
            }

            // The tree shows any write, creation or removal in outside, though not a read. Reads
            // are judged by the expected answer text instead.
            const auto before = tree_of(outside);
            // "sub" becomes a link to outside itself. "f.txt" and "d" become links to the same
            // name inside outside.
            std::filesystem::remove_all(app + "/" + c.swapped);
            std::filesystem::create_symlink(c.swapped == "sub" ? outside : outside + "/" + c.swapped,
                                            app + "/" + c.swapped);
            // After the swap, replay makes the scope answer as the disk was before it, while the
            // act meets the link.
            disk.replay();
            // The Window case must not hand the icon to the shell. The managed list is cleared so
            // only this call can fill it.
            port.managed.clear();
            EXPECT_EQ(call(c.group, c.body), c.expected);
            EXPECT_EQ(tree_of(outside), before);
            EXPECT_TRUE(port.managed.empty());
        }
    }
}

// A link that stays inside the scope is taken as before: reads, writes and listings go through it; removing
// and renaming act on the link, never on what it points to.
TEST_F(Fs, LinksInsideTheScopeKeepWorking) {
    // All three links stay inside app, so every command here is in scope.
    const std::string real = app + "/real", dir_link = app + "/real-dir", file_link = app + "/f-link";
    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "walked" : "one call");
        const WalkMode mode(walk);
        // Cleared each pass, because the previous pass wrote through the link and moved and
        // removed the file link.
        std::filesystem::remove_all(app);
        write(real + "/f.txt", "real");
        std::filesystem::create_directory_symlink(real, dir_link);
        std::filesystem::create_symlink(real + "/f.txt", file_link);

        EXPECT_EQ(fs("readTextFile", dir_link + "/f.txt"), ok("\"real\""));
        // Writing through the file link changes real/f.txt to "A" (byte 65), which the last check
        // of the pass confirms.
        EXPECT_EQ(fs("writeFile", file_link, R"(,"contents":[65])"), ok("null"));
        EXPECT_EQ(fs("readTextFile", file_link), ok("\"A\""));
        EXPECT_EQ(fs("exists", file_link), ok("true"));
        EXPECT_EQ(fs("readDir", dir_link), ok(R"([{"path":")" + dir_link + R"(/f.txt","name":"f.txt","children":null}])"));
        EXPECT_EQ(call("Fs", fs_call("copyFile", "source", file_link, "destination", app + "/copy.txt")), ok("null"));
        EXPECT_EQ(read(app + "/copy.txt"), "A");
        // With recursive, an existing target through the link counts as done. Without it, the
        // create fails with EEXIST.
        EXPECT_EQ(fs("createDir", dir_link, R"(,"options":{"recursive":true})"), ok("null"));
        EXPECT_EQ(fs("createDir", dir_link), failed("path: " + dir_link + ": File exists (os error 17)"));
        // removeDir acts on the link itself, not the folder it points to, so it fails with ENOTDIR
        // either way.
        EXPECT_EQ(fs("removeDir", dir_link), failed("path: " + dir_link + ": Not a directory (os error 20)"));
        EXPECT_EQ(fs("removeDir", dir_link, R"(,"options":{"recursive":true})"),
                  failed("path: " + dir_link + ": Not a directory (os error 20)"));
        // Rename moves the link, not its target. symlink_status checks for the link itself,
        // because exists would follow it.
        EXPECT_EQ(call("Fs", fs_call("renameFile", "oldPath", file_link, "newPath", app + "/moved-link")), ok("null"));
        EXPECT_TRUE(std::filesystem::is_symlink(app + "/moved-link"));
        EXPECT_EQ(fs("removeFile", app + "/moved-link"), ok("null"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(app + "/moved-link")));
        EXPECT_EQ(read(real + "/f.txt"), "A");
    }
}

// A path that ends in "/" or "/." names a folder; the checked form has no such ending, and the act must
// still fail as it did on the path as written.
TEST_F(Fs, TrailingSeparatorsAskForAFolder) {
    // The trailing "/" or "/." must still give the system's answer for the path as written, even
    // though the checked form drops it.
    const std::string notes = app + "/notes.txt", folder = app + "/folder";
    const std::string not_dir = ": Not a directory (os error 20)";
    struct Case {
        std::string command, path, more;
        Answer expected;
    };
    // Writing to a name with a trailing slash fails with EISDIR (21) whether or not the file
    // exists. exists answers false for a file asked as a folder.
    const std::vector<Case> cases = {
        {"readTextFile", notes + "/", "", failed("path: " + notes + "/" + not_dir)},
        {"readTextFile", notes + "/.", "", failed("path: " + notes + "/." + not_dir)},
        {"writeFile", app + "/new.txt/", R"(,"contents":[1])",
         failed("path: " + app + "/new.txt/: Is a directory (os error 21)")},
        {"writeFile", notes + "/", R"(,"contents":[1])", failed("path: " + notes + "/: Is a directory (os error 21)")},
        {"exists", notes + "/", "", ok("false")},
        {"exists", folder + "/", "", ok("true")},
        {"removeFile", notes + "/", "", failed("path: " + notes + "/" + not_dir)},
        {"readDir", folder + "/", "", ok(R"([{"path":")" + folder + R"(/x","name":"x","children":null}])")},
    };
    for (const bool walk : {false, true}) {
        const WalkMode mode(walk);
        // Rewritten each pass, so the second mode starts from the same files.
        write(notes, "n");
        write(folder + "/x");
        for (const Case& c : cases) {
            EXPECT_EQ(fs(c.command, c.path, c.more), c.expected)
                << (walk ? "walked: " : "one call: ") << c.command << " " << c.path;
        }
        // None of the failed writes changed notes.txt, and none created new.txt.
        EXPECT_EQ(read(notes), "n");
        EXPECT_FALSE(std::filesystem::exists(app + "/new.txt"));
    }
}
