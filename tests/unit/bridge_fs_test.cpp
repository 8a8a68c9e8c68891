// The Fs group on a real folder tree: the file-access scope of every path, base directories, file I/O and
// its failure texts.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "bridge_harness.hpp"

using namespace corvanta;
using namespace corvanta::testing;

namespace {

class Fs : public ::testing::Test, public BridgeHarness {
protected:
    Answer fs(const std::string& command, const std::string& path, const std::string& more = "") {
        return call("Fs", R"({"cmd":")" + command + R"(","path":)" + bridge::json_string(path) + more + "}");
    }
    static Answer not_allowed(const std::string& path) {
        return failed("path not allowed on the configured scope: " + path);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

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
    for (const Case& c : cases) EXPECT_EQ(fs("readTextFile", c.path), c.expected) << c.path;
}

TEST_F(Fs, ALinkInsideTheScopeDoesNotLeadOut) {
    write(outside + "/secret.txt", "secret");
    std::filesystem::create_directory_symlink(outside, app + "/out");
    std::filesystem::create_symlink(outside + "/secret.txt", app + "/secret-link.txt");
    EXPECT_EQ(fs("readTextFile", app + "/out/secret.txt"), not_allowed(app + "/out/secret.txt"));
    EXPECT_EQ(fs("readTextFile", app + "/secret-link.txt"), not_allowed(app + "/secret-link.txt"));
    EXPECT_EQ(fs("writeFile", app + "/out/new.txt", R"(,"contents":[1])"), not_allowed(app + "/out/new.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/new.txt"));
}

TEST_F(Fs, BaseDirectories) {
    write(app + "/notes.txt", "AB");
    write(downloads + "/d.txt", "d");
    EXPECT_EQ(fs("readFile", "notes.txt", R"(,"options":{"dir":22})"), ok("[65,66]"));
    EXPECT_EQ(fs("readTextFile", "d.txt", R"(,"options":{"dir":8})"), ok("\"d\""));
    EXPECT_EQ(fs("readTextFile", "notes.txt", R"(,"options":{"dir":null})"), not_allowed("notes.txt"));
    // An absolute path is taken as it is, and then tested.
    EXPECT_EQ(fs("readTextFile", app + "/notes.txt", R"(,"options":{"dir":8})"), ok("\"AB\""));
    EXPECT_EQ(fs("readTextFile", "/etc/hosts", R"(,"options":{"dir":22})"), not_allowed("/etc/hosts"));
    // $HOME joined with the path is a real path, but outside the scope.
    EXPECT_EQ(fs("readTextFile", "outside/x", R"(,"options":{"dir":11})"), not_allowed(root + "/outside/x"));
    EXPECT_EQ(fs("readTextFile", "notes.txt", R"(,"options":{"dir":10})"),
              failed("path: notes.txt, base dir: $FONT: the base directory cannot be determined on this system"));
}

TEST_F(Fs, ExistsTestsTheMissingPathAsWritten) {
    write(app + "/there.txt");
    EXPECT_EQ(fs("exists", app + "/missing.txt"), ok("false"));
    EXPECT_EQ(fs("exists", "missing.txt", R"(,"options":{"dir":22})"), ok("false"));
    EXPECT_EQ(fs("exists", app + "/there.txt"), ok("true"));
    EXPECT_EQ(fs("exists", outside + "/missing.txt"), not_allowed(outside + "/missing.txt"));
    EXPECT_EQ(fs("exists", app + "/no/such/folder/file"), ok("false"));
}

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
    EXPECT_EQ(json_text(fs("readTextFile", app + "/latin1.txt").json), "caf\xef\xbf\xbd");
    EXPECT_EQ(fs("writeFile", outside + "/x", R"(,"contents":[1])"), not_allowed(outside + "/x"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/x"));
}

TEST_F(Fs, CopyAndRenameTestBothPaths) {
    const std::string source = write(app + "/a.txt", "a");
    write(outside + "/o.txt", "o");
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":")" + source + R"(","destination":")" + outside + R"(/b.txt"})"),
              not_allowed(outside + "/b.txt"));
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":")" + outside + R"(/o.txt","destination":")" + app + R"(/o.txt"})"),
              not_allowed(outside + "/o.txt"));
    EXPECT_EQ(call("Fs", R"({"cmd":"renameFile","oldPath":")" + source + R"(","newPath":")" + outside + R"(/b.txt"})"),
              not_allowed(outside + "/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside + "/b.txt"));
    EXPECT_FALSE(std::filesystem::exists(app + "/o.txt"));

    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":"a.txt","destination":"b.txt","options":{"dir":22}})"), ok("null"));
    EXPECT_EQ(read(app + "/b.txt"), "a");
    EXPECT_EQ(call("Fs", R"({"cmd":"renameFile","oldPath":"b.txt","newPath":"c.txt","options":{"dir":22}})"), ok("null"));
    EXPECT_EQ(read(app + "/c.txt"), "a");
    EXPECT_FALSE(std::filesystem::exists(app + "/b.txt"));
    EXPECT_EQ(call("Fs", R"({"cmd":"copyFile","source":"gone.txt","destination":"d.txt","options":{"dir":22}})"),
              failed("source: " + app + "/gone.txt, destination: " + app + "/d.txt: No such file or directory (os error 2)"));
}

TEST_F(Fs, FoldersAndTheirEntries) {
    EXPECT_EQ(fs("createDir", app + "/x"), ok("null"));
    EXPECT_EQ(fs("createDir", app + "/x"), failed("path: " + app + "/x: File exists (os error 17)"));
    EXPECT_EQ(fs("createDir", app + "/p/q/r"), failed("path: " + app + "/p/q/r: No such file or directory (os error 2)"));
    EXPECT_EQ(fs("createDir", app + "/p/q/r", R"(,"options":{"recursive":true})"), ok("null"));
    write(app + "/p/q/r/f.txt", "f");
    write(app + "/p/top.txt", "t");

    EXPECT_EQ(fs("readDir", app + "/p"),
              ok(R"([{"path":")" + app + R"(/p/q","name":"q","children":null},{"path":")" + app +
                 R"(/p/top.txt","name":"top.txt","children":null}])"));
    EXPECT_EQ(fs("readDir", app + "/p", R"(,"options":{"recursive":true})"),
              ok(R"([{"path":")" + app + R"(/p/q","name":"q","children":[{"path":")" + app +
                 R"(/p/q/r","name":"r","children":[{"path":")" + app + R"(/p/q/r/f.txt","name":"f.txt","children":null}]}]},)" +
                 R"({"path":")" + app + R"(/p/top.txt","name":"top.txt","children":null}])"));
    // A link that loops is listed, not followed.
    std::filesystem::create_directory_symlink(app + "/p", app + "/p/q/loop");
    EXPECT_TRUE(fs("readDir", app + "/p", R"(,"options":{"recursive":true})").ok);
    EXPECT_EQ(fs("readDir", downloads), not_allowed(downloads));

    EXPECT_EQ(fs("removeDir", app + "/p"), failed("path: " + app + "/p: Directory not empty (os error 39)"));
    EXPECT_EQ(fs("removeFile", app + "/p/top.txt"), ok("null"));
    EXPECT_EQ(fs("removeFile", app + "/p/top.txt"),
              failed("path: " + app + "/p/top.txt: No such file or directory (os error 2)"));
    EXPECT_EQ(fs("removeDir", app + "/p/q/r/f.txt", R"(,"options":{"recursive":true})"),
              failed("path: " + app + "/p/q/r/f.txt: Not a directory (os error 20)"));
    EXPECT_EQ(fs("removeDir", app + "/p", R"(,"options":{"recursive":true})"), ok("null"));
    EXPECT_FALSE(std::filesystem::exists(app + "/p"));
    EXPECT_TRUE(std::filesystem::exists(app));
}

TEST_F(Fs, FailuresCarryThePathAsContext) {
    EXPECT_EQ(fs("readTextFile", app + "/missing.txt"),
              failed("path: " + app + "/missing.txt: No such file or directory (os error 2)"));
    std::filesystem::create_directories(app + "/folder");
    EXPECT_EQ(fs("readFile", app + "/folder"), failed("path: " + app + "/folder: Is a directory (os error 21)"));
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
    const std::string pipe = app + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    write(app + "/plain.txt", "p");
    const std::string quoted = bridge::json_string(pipe);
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
        auto answer = std::async(std::launch::async, run);
        if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << name << " waits on the FIFO";
            // A peer on the other side lets the command finish.
            const int peer = ::open(pipe.c_str(), (name == "writeFile" ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
            answer.wait();
            if (peer >= 0) ::close(peer);
            continue;
        }
        const Answer got = answer.get();
        EXPECT_FALSE(got.ok) << name;
        EXPECT_NE(got.text().find(pipe), std::string::npos) << name << ": " << got;
    }
}
