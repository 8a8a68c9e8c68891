// Dispatch of module calls from a local page: absent groups, refusals, the Window-name table, argument
// failures, and the commands whose answers need no effect (App, Notification, Path).
#include <gtest/gtest.h>

#include "bridge_harness.hpp"
#include "platform/path_ops.hpp"

using namespace corvanta;
using namespace corvanta::testing;

namespace {

// Builds the exact failure text for a group that is not enabled. The group name goes in verbatim
// between backticks, so the empty group in AbsentAndUnknownGroups expects empty backticks.
std::string absent(std::string_view group) {
    return "The `" + std::string(group) + "` module is not enabled. You must enable one of its APIs in the allowlist.";
}

// Builds the failure text for a command outside the allowlist. The argument is the allowlist entry
// as the bridge names it: either a single entry such as "app > show", or a compound such as "shell
// > execute or shell > sidecar" when more than one entry could grant the command.
std::string refused(std::string_view permission) {
    return "'" + std::string(permission) + "' not in the allowlist (https://corvanta.app/docs/allowlist)";
}

// One dispatch case: the group is passed as the module name, the body is the raw JSON text a page
// would send, and the expected Answer is compared in full. A row therefore pins both success or
// failure and the exact message.
struct Row {
    const char* group;
    std::string body;
    Answer expected;
};

// The fixture mixes gtest with BridgeHarness, so call, post, port, config and the directory
// strings come from the harness. Each TEST_F gets a fresh harness, which means port counters and
// recorded effects start empty in every test.
class Dispatch : public ::testing::Test, public BridgeHarness {
protected:
    // Runs the rows in order against one harness, so files written or effects recorded by an
    // earlier row are visible to later rows. EXPECT_EQ keeps going after a mismatch, and the
    // streamed group and body identify the failing row.
    void check(const std::vector<Row>& rows) {
        for (const Row& row : rows) EXPECT_EQ(call(row.group, row.body), row.expected) << row.group << " " << row.body;
    }
};

// Every group here gets the same "not enabled" text, whether the group exists but is disabled or
// is unknown. "fs" fails although "Fs" works in other tests, so the group lookup is case
// sensitive.
TEST_F(Dispatch, AbsentAndUnknownGroups) {
    check({
        {"Process", R"({"cmd":"exit","exitCode":0})", failed(absent("Process"))},
        {"Os", R"({"cmd":"platform"})", failed(absent("Os"))},
        {"Cli", R"({"cmd":"cliMatches"})", failed(absent("Cli"))},
        {"GlobalShortcut", R"({"cmd":"register","shortcut":"A"})", failed(absent("GlobalShortcut"))},
        {"Updater", "{}", failed(absent("Updater"))},
        {"", "{}", failed(absent(""))},
        {"fs", R"({"cmd":"readFile"})", failed(absent("fs"))},
        // A command that happens to be named like its group reads as the group's absence.
        {"App", R"({"cmd":"App"})", failed(absent("App"))},
    });
}

// The first row shows that members beside cmd are ignored. The unknown-variant messages list each
// group's accepted commands in a fixed order, so adding or renaming an App or Clipboard command
// changes these expected strings. A body that is a bare string rather than an object fails before
// any command is chosen.
TEST_F(Dispatch, ReadingTheCommand) {
    check({
        {"App", R"({"cmd":"getAppName","extra":[1,2]})", ok("\"Corvanta\"")},
        {"App", R"({"cmd":"quit"})",
         failed("unknown variant `quit`, expected one of `getAppVersion`, `getAppName`, `getShellVersion`, `show`, `hide`")},
        {"Clipboard", R"({"cmd":"clear"})", failed("unknown variant `clear`, expected `writeText` or `readText`")},
        {"App", R"({"command":"getAppName"})", failed("missing field `cmd`")},
        {"App", R"({"cmd":5})", failed("invalid type: integer `5`, expected variant identifier")},
        {"App", R"("getAppName")", failed("invalid type: string \"getAppName\", expected internally tagged enum Cmd")},
    });
    // post bypasses call and sends a hand-built envelope that names the module but has no
    // `message` member. Dereferencing the result expects an answer to come back even when the
    // envelope itself is incomplete.
    EXPECT_EQ(*post(message("corvanta", "\"__corvantaModule\":\"App\"")), failed("missing field `message`"));
}

// port.spawned counts tasks handed to the worker pool. Each row measures the difference across its
// own call, so earlier rows cannot skew later ones.
TEST_F(Dispatch, OnlyCommandsThatMayBlockGoToTheWorkerPool) {
    const struct {
        const char* group;
        const char* body;
        int spawned;
    } rows[] = {
        {"App", R"({"cmd":"getAppName"})", 0},
        {"Path", R"({"cmd":"basename","path":"/a/b"})", 0},
        {"Os", R"({"cmd":"platform"})", 0},
        {"Fs", R"({"cmd":"exists","path":"/nowhere"})", 1},
        {"Shell", R"({"cmd":"open","path":"https://example.com"})", 1},
        {"Dialog", R"({"cmd":"messageDialog","message":"m"})", 1},
        {"Http", R"({"cmd":"createClient"})", 1},
    };
    for (const auto& row : rows) {
        // Os answers 0 even though the group is absent, because it fails at dispatch before
        // anything is spawned. The Fs, Shell, Dialog and Http rows each spawn exactly one task,
        // whether the command then succeeds or not.
        const int before = port.spawned;
        call(row.group, row.body);
        EXPECT_EQ(port.spawned - before, row.spawned) << row.group << " " << row.body;
    }
}

// Several rows carry arguments that could not be decoded: options 7, pid "x", and a missing
// program. They still fail with the permission text, which shows that the allowlist test runs on
// the command name before the arguments are read. The four process commands share one compound
// permission.
TEST_F(Dispatch, RefusedCommandsFailBeforeTheirArgumentsAreRead) {
    check({
        {"App", R"({"cmd":"show"})", failed(refused("app > show"))},
        {"App", R"({"cmd":"hide","anything":{}})", failed(refused("app > hide"))},
        {"Shell", R"({"cmd":"execute","program":"sh","args":["-c","rm -rf ~"]})",
         failed(refused("shell > execute or shell > sidecar"))},
        {"Shell", R"({"cmd":"executeAndReturn"})", failed(refused("shell > execute or shell > sidecar"))},
        {"Shell", R"({"cmd":"stdinWrite","pid":"x"})", failed(refused("shell > execute or shell > sidecar"))},
        {"Shell", R"({"cmd":"killChild","pid":1})", failed(refused("shell > execute or shell > sidecar"))},
        {"Notification", R"({"cmd":"notification","options":{"title":"Hi"}})", failed(refused("notification > all"))},
        {"Notification", R"({"cmd":"notification","options":7})", failed(refused("notification > all"))},
    });
    // No refused Shell row reached the fake shell's open list, so refusal stops before any effect.
    EXPECT_TRUE(port.opened.empty());
}

// These answers are fixed values produced without touching the port. The notification queries
// report a denied permission and false rather than asking the platform fake.
TEST_F(Dispatch, AnswersWithoutEffects) {
    check({
        {"App", R"({"cmd":"getAppName"})", ok("\"Corvanta\"")},
        {"App", R"({"cmd":"getAppVersion"})", ok("\"1.0.0\"")},
        {"App", R"({"cmd":"getShellVersion"})", ok("\"1.0.0\"")},
        {"Notification", R"({"cmd":"requestNotificationPermission"})", ok("\"denied\"")},
        {"Notification", R"({"cmd":"isNotificationPermissionGranted"})", ok("false")},
    });
}

// Every name in a Window command is checked against the group's table. A known operation maps to
// its own permission; maximize toggles map to the pair of maximize and unmaximize; the devtools
// toggle maps to "devtools". Any name the table lacks, such as "setSizes", "Center" with a capital
// letter or a top-level "scaleFactor", falls back to the bare "window" permission. A cmd equal to
// the group name reads as the group's absence.
TEST_F(Dispatch, WindowNamesTheGroupDoesNotKnowAreRefused) {
    // Builds a manage body whose inner command type is the given text, with no payload. That lets
    // a row test the name alone.
    const auto manage = [](std::string_view type) {
        return R"({"cmd":"manage","data":{"cmd":{"type":")" + std::string(type) + R"("}}})";
    };
    // The setCursorIcon rows show that string values are checked too, not just keys. The payload
    // "hand" passes and answers null, while the payload "center" is refused as window > center.
    check({
        {"Window", R"({"cmd":"center"})", failed(refused("window > center"))},
        {"Window", R"({"cmd":"setTitle","title":"x"})", failed(refused("window > setTitle"))},
        {"Window", R"({"cmd":"print"})", failed(refused("window > print"))},
        {"Window", R"({"cmd":"toggleMaximize"})", failed(refused("window > maximize and window > unmaximize"))},
        {"Window", R"({"cmd":"__toggleMaximize"})", failed(refused("window > maximize and window > unmaximize"))},
        {"Window", R"({"cmd":"__toggleDevtools"})", failed(refused("devtools"))},
        {"Window", R"({"cmd":"scaleFactor"})", failed(refused("window"))},
        {"Window", R"({"cmd":"Window"})", failed(absent("Window"))},
        {"Window", manage("__toggleDevtools"), failed(refused("devtools"))},
        {"Window", manage("setSizes"), failed(refused("window"))},
        {"Window", manage("Center"), failed(refused("window"))},
        // Names at any depth of the command take the same road.
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setSize","payload":{"type":"Pixels","data":{}}}}})",
         failed(refused("window"))},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setCursorIcon","payload":"hand"}}})", ok("null")},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setCursorIcon","payload":"center"}}})",
         failed(refused("window > center"))},
    });
    // Other groups answer the reader's text unchanged.
    EXPECT_EQ(call("Http", R"({"cmd":"httpRequest","client":1,"options":{"method":"GET","url":"https://x/","body":{"type":"Xml","payload":""}}})"),
              failed("unknown variant `Xml`, expected one of `Form`, `Json`, `Text`, `Bytes`"));
}

// Each failure is the decoder's own message, passed through unchanged. A duplicate member is an
// error, not last-wins. A base directory must be within 1..25, so both 0 and 26 fail. File
// contents must be an array of values in 0..255. askDialog needs exactly two button labels. The
// second Shell row puts `with` before an ill-typed path, and the program name is what fails. A
// manage label is type-checked before the inner command is read.
TEST_F(Dispatch, ArgumentsThatDoNotFitTheirTypes) {
    check({
        {"Fs", R"({"cmd":"readFile","path":5})", failed("invalid type: integer `5`, expected path string")},
        {"Fs", R"({"cmd":"readFile"})", failed("missing field `path`")},
        {"Fs", R"({"cmd":"readFile","path":"a","path":"b"})", failed("duplicate field `path`")},
        {"Fs", R"({"cmd":"readFile","path":"a","options":{"dir":"x"}})", failed("invalid type: string \"x\", expected u16")},
        {"Fs", R"({"cmd":"readFile","path":"a","options":{"dir":26}})",
         failed("invalid value: integer `26`, expected a base directory number from 1 to 25")},
        {"Fs", R"({"cmd":"readFile","path":"a","options":{"dir":0}})",
         failed("invalid value: integer `0`, expected a base directory number from 1 to 25")},
        {"Fs", R"({"cmd":"readFile","path":"a","options":[]})", failed("invalid type: sequence, expected struct FileOperationOptions")},
        {"Fs", R"({"cmd":"writeFile","path":"a","contents":[1,256]})", failed("invalid value: integer `256`, expected u8")},
        {"Fs", R"({"cmd":"writeFile","path":"a","contents":"abc"})", failed("invalid type: string \"abc\", expected a sequence")},
        {"Fs", R"({"cmd":"writeFile","path":"a"})", failed("missing field `contents`")},
        {"Fs", R"({"cmd":"readDir","path":"a","options":{"recursive":null}})", failed("invalid type: null, expected a boolean")},
        {"Fs", R"({"cmd":"copyFile","source":"a"})", failed("missing field `destination`")},
        {"Fs", R"({"cmd":"renameFile","newPath":1,"oldPath":"a"})", failed("invalid type: integer `1`, expected path string")},
        {"Path", R"({"cmd":"join","paths":"a/b"})", failed("invalid type: string \"a/b\", expected a sequence")},
        {"Path", R"({"cmd":"join","paths":["a",null]})", failed("invalid type: null, expected a string")},
        {"Path", R"({"cmd":"resolvePath","path":"a","directory":-3})",
         failed("invalid value: integer `-3`, expected u16")},
        {"Event", R"({"cmd":"listen","event":"x","handler":"7"})", failed("invalid type: string \"7\", expected u32")},
        {"Event", R"({"cmd":"listen","event":"a b","handler":7})",
         failed("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")},
        {"Event", R"({"cmd":"emit","event":"a.b"})",
         failed("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")},
        {"Event", R"({"cmd":"emit","event":"ok","windowLabel":"a b"})",
         failed("Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.")},
        {"Event", R"({"cmd":"unlisten","event":"ok","eventId":1.5})", failed("invalid type: floating point `1.5`, expected u32")},
        {"Dialog", R"({"cmd":"askDialog","message":"?","buttonLabels":["Yes"]})", failed("invalid length 1, expected a tuple of size 2")},
        {"Dialog", R"({"cmd":"messageDialog","title":"t"})", failed("missing field `message`")},
        {"Dialog", R"({"cmd":"openDialog","options":{"filters":[{"name":"Images"}]}})", failed("missing field `extensions`")},
        {"Dialog", R"({"cmd":"openDialog"})", failed("missing field `options`")},
        {"Shell", R"({"cmd":"open","path":"https://example.com","with":"bash"})", failed("unknown program name: bash")},
        {"Shell", R"({"cmd":"open","with":"sh -c id","path":7})", failed("unknown program name: sh -c id")},
        {"Http", R"({"cmd":"httpRequest","client":1,"options":{"method":"GET","url":"nope"}})",
         failed("invalid value: string \"nope\", expected an absolute URL")},
        {"Http", R"({"cmd":"httpRequest","client":1,"options":{"url":"https://x/"}})", failed("missing field `method`")},
        {"Http", R"({"cmd":"createClient","options":{"connectTimeout":"soon"}})",
         failed("data did not match any variant of untagged enum Duration")},
        {"Http", R"({"cmd":"dropClient","client":-1})", failed("invalid value: integer `-1`, expected u32")},
        {"Clipboard", R"({"cmd":"writeText","data":null})", failed("invalid type: null, expected a string")},
        {"Window", R"({"cmd":"manage"})", failed("missing field `data`")},
        {"Window", R"({"cmd":"manage","data":{}})", failed("missing field `cmd`")},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setTitle"}}})", failed("missing field `payload`")},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setResizable","payload":"yes"}}})",
         failed("invalid type: string \"yes\", expected a boolean")},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setSize","payload":{"type":"Physical","data":{"width":-1,"height":2}}}}})",
         failed("invalid value: integer `-1`, expected u32")},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setSize","payload":{"type":"Logical","data":{"width":1}}}}})",
         failed("missing field `height`")},
        {"Window", R"({"cmd":"manage","data":{"cmd":{"type":"setIcon","payload":{"icon":true}}}})",
         failed("data did not match any variant of untagged enum Icon")},
        {"Window", R"({"cmd":"manage","data":{"label":5,"cmd":{"type":"center"}}})",
         failed("invalid type: integer `5`, expected a string")},
    });
}

// Any path containing a whole ".." component is refused before scope or base directory handling.
// The dir 10 row proves it: it gets the traversal text rather than the base-directory failure that
// PathCommands shows for directory 10. Both paths of copyFile and renameFile are checked,
// whichever one holds the "..".
TEST_F(Dispatch, ParentComponentsAreRefusedBeforeAnyScopeTest) {
    const std::string traversal = "cannot traverse directory, rewrite the path without the use of `../`";
    // The in-scope file exists, so in the copy and rename rows the only failing path is the one
    // with "..".
    const std::string inside = app + "/notes.txt";
    write(inside);
    check({
        {"Fs", R"({"cmd":"readTextFile","path":")" + app + R"(/../io.corvanta.client/notes.txt"})", failed(traversal)},
        {"Fs", R"({"cmd":"readTextFile","path":"../notes.txt","options":{"dir":22}})", failed(traversal)},
        {"Fs", R"({"cmd":"readTextFile","path":"..","options":{"dir":22}})", failed(traversal)},
        {"Fs", R"({"cmd":"exists","path":"/etc/.."})", failed(traversal)},
        {"Fs", R"({"cmd":"readTextFile","path":"../x","options":{"dir":10}})", failed(traversal)},
        {"Fs", R"({"cmd":"copyFile","source":")" + inside + R"(","destination":"a/../b"})", failed(traversal)},
        {"Fs", R"({"cmd":"renameFile","oldPath":"x/..","newPath":")" + inside + R"("})", failed(traversal)},
        // Only a whole component counts.
        {"Fs", R"({"cmd":"exists","path":")" + app + R"(/..notes"})", ok("false")},
        {"Fs", R"({"cmd":"exists","path":")" + app + R"(/notes..txt"})", ok("false")},
    });
}

// resolvePath joins a relative path to the numbered base directory: 22 gives the app directory and
// 8 gives downloads, as the expected answers show. An absolute path ignores the base, and no
// directory returns the path as given. resolve starts from the harness's working directory
// "/work/here", restarts at any absolute element and drops trailing slashes. join does not restart
// at "/b": "a" + "/b" + "../c" collapses to "a/c". normalize keeps a trailing slash. extname takes
// only the last dot segment, and a leading-dot name has no extension. basename strips a matching
// ext once.
TEST_F(Dispatch, PathCommands) {
    check({
        {"Path", R"({"cmd":"resolvePath","path":"notes.txt","directory":22})", ok(quoted_json(app + "/notes.txt"))},
        {"Path", R"({"cmd":"resolvePath","path":"notes.txt","directory":8})", ok(quoted_json(downloads + "/notes.txt"))},
        {"Path", R"({"cmd":"resolvePath","path":"/etc/hosts","directory":22})", ok("\"/etc/hosts\"")},
        {"Path", R"({"cmd":"resolvePath","path":"a/b"})", ok("\"a/b\"")},
        {"Path", R"({"cmd":"resolvePath","path":"a","directory":10})",
         failed("path: a, base dir: $FONT: the base directory cannot be determined on this system")},
        {"Path", R"({"cmd":"resolve","paths":["a","../b","./c"]})", ok("\"/work/here/b/c\"")},
        {"Path", R"({"cmd":"resolve","paths":["a","/x/y/","z/"]})", ok("\"/x/y/z\"")},
        {"Path", R"({"cmd":"resolve","paths":[]})", ok("\"/work/here\"")},
        {"Path", R"({"cmd":"normalize","path":"/a//b/./c/../d/"})", ok("\"/a/b/d/\"")},
        {"Path", R"({"cmd":"join","paths":["a","","/b","../c"]})", ok("\"a/c\"")},
        {"Path", R"({"cmd":"dirname","path":"/a/b.txt"})", ok("\"/a\"")},
        {"Path", R"({"cmd":"dirname","path":"/"})", failed("Couldn't get the parent directory")},
        {"Path", R"({"cmd":"dirname","path":""})", failed("Couldn't get the parent directory")},
        {"Path", R"({"cmd":"extname","path":"/a/b.tar.gz"})", ok("\"gz\"")},
        {"Path", R"({"cmd":"extname","path":"/a/.bashrc"})", failed("Couldn't get the extension of the file")},
        {"Path", R"({"cmd":"extname","path":"/a/b"})", failed("Couldn't get the extension of the file")},
        {"Path", R"({"cmd":"basename","path":"/a/b.txt"})", ok("\"b.txt\"")},
        {"Path", R"({"cmd":"basename","path":"/a/b.txt","ext":".txt"})", ok("\"b\"")},
        {"Path", R"({"cmd":"basename","path":"/a/b.txt.txt","ext":".txt"})", ok("\"b.txt\"")},
        {"Path", R"({"cmd":"basename","path":"/"})", failed("Couldn't get the basename")},
        {"Path", R"({"cmd":"basename","path":"a/.."})", failed("Couldn't get the basename")},
        {"Path", R"({"cmd":"isAbsolute","path":"/a"})", ok("true")},
        {"Path", R"({"cmd":"isAbsolute","path":"a"})", ok("false")},
    });
}

TEST(PathOps, PathTextFollowsThePlatform) {
    using namespace corvanta::platform::path_ops;
    // Normalisation keeps a trailing slash ("a/../" becomes "./") and keeps leading ".." for
    // relative paths. For absolute paths it drops ".." at the root, so "/../a" becomes "/a" and
    // "/a/b/../../.." becomes "/". The empty path becomes ".".
    const std::pair<const char*, const char*> normalised[] = {
        {"", "."},       {".", "."},         {"./", "./"},     {"/", "/"},          {"//", "/"},
        {"a/..", "."},   {"a/../", "./"},    {"../a", "../a"}, {"../../a/..", "../.."}, {"/../a", "/a"},
        {"a/./b", "a/b"}, {"a//b//", "a/b/"}, {"/a/b/../../..", "/"},
    };
    for (const auto& [in, out] : normalised) EXPECT_EQ(normalize(in), out) << in;
    // With nothing to join, or only empty parts, the result is "." rather than an empty string.
    EXPECT_EQ(join({}), ".");
    EXPECT_EQ(join({"", ""}), ".");
    EXPECT_EQ(join({"/a", "b/", "c"}), "/a/b/c");
    // resolve never climbs above the root, however many ".." components follow.
    EXPECT_EQ(resolve("/cwd", {"/"}), "/");
    EXPECT_EQ(resolve("/cwd", {"../../.."}), "/");
    // dirname returns an empty string, not ".", for a bare relative name. It returns nullopt only
    // when there is no parent at all: "/" and the empty path.
    const std::pair<const char*, std::optional<std::string>> parents[] = {
        {"a", ""}, {"a/", ""}, {"./a", "."}, {"/a", "/"}, {"a/b/", "a"}, {"a//b", "a"}, {"/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [in, out] : parents) EXPECT_EQ(dirname(in), out) << in;
    // A trailing dot gives an empty extension rather than nullopt. A name that starts with a dot
    // still has an extension when another dot follows, as ".a.b" gives "b".
    EXPECT_EQ(extname("a."), "");
    EXPECT_EQ(extname(".a.b"), "b");
    EXPECT_EQ(extname(".."), std::nullopt);
    EXPECT_EQ(basename("a/b/", std::nullopt), "b");
    // Stripping ".txt" from ".txt" would leave nothing, so the name is returned whole.
    EXPECT_EQ(basename(".txt", std::string(".txt")), ".txt");
    // An empty relative part returns the base unchanged, and a base with a trailing slash is not
    // given a second one.
    EXPECT_EQ(join_base("/base", ""), "/base");
    EXPECT_EQ(join_base("/base/", "x"), "/base/x");
    // The second argument is the set of separator characters. A backslash splits components only
    // when it is listed, so the same text with "/" alone has no ".." component.
    EXPECT_TRUE(has_parent_component("a\\..\\b", "/\\"));
    EXPECT_FALSE(has_parent_component("a\\..\\b", "/"));
}

}  // namespace
