// The groups whose work is a platform effect, through the fake shell: Window, Shell, Dialog, Clipboard, Http
// and Event.
#include <gtest/gtest.h>

#include <limits>

#include "bridge_harness.hpp"

using namespace corvanta;
using namespace corvanta::testing;
using bridge::WindowOp;

namespace {

// The fixture adds helpers for Window manage calls on top of BridgeHarness. port.managed records
// each window action as a pair of target label and action, in the order the core issued them.
class Effects : public ::testing::Test, public BridgeHarness {
protected:
    // Wraps cmd, raw JSON for the inner command, in a manage body. label_member is raw JSON member
    // text placed before cmd, so callers pass it with its quotes, as in "label":"second". An empty
    // label_member leaves the label out entirely.
    Answer manage(std::string_view cmd, std::string_view label_member = "") {
        std::string data = "{";
        if (!label_member.empty()) data += std::string(label_member) + ",";
        data += "\"cmd\":" + std::string(cmd) + "}";
        return call("Window", R"({"cmd":"manage","data":)" + data + "}");
    }
    // Keeps only the operation of each recorded action, dropping labels and payloads. Tests use it
    // to compare the sequence of window calls.
    std::vector<WindowOp> ops() const {
        std::vector<WindowOp> out;
        for (const auto& [label, action] : port.managed) out.push_back(action.op);
        return out;
    }
};

// A valid payload for each sub-command that takes one.
std::string payload_for(WindowOp op) {
    // SetPosition and SetCursorPosition share one payload. The default case relies on the WindowOp
    // enum order: every operation from SetResizable to SetIgnoreCursorEvents takes a boolean, and
    // any other operation gets "", which means no payload member. Reordering the enum changes what
    // this returns.
    switch (op) {
        case WindowOp::SetTitle: return "\"T\"";
        case WindowOp::SetCursorIcon: return "\"hand\"";
        case WindowOp::SetSize: return R"({"type":"Logical","data":{"width":1.5,"height":2}})";
        case WindowOp::SetMinSize: return "null";
        case WindowOp::SetMaxSize: return R"({"type":"Physical","data":{"width":800,"height":600}})";
        case WindowOp::SetPosition:
        case WindowOp::SetCursorPosition: return R"({"type":"Physical","data":{"x":-5,"y":7}})";
        case WindowOp::RequestUserAttention: return R"({"type":"Critical"})";
        case WindowOp::SetIcon: return R"({"icon":[137,80,78,71]})";
        default:
            if (op >= WindowOp::SetResizable && op <= WindowOp::SetIgnoreCursorEvents) return "true";
            return "";
    }
}

// Casting the indices 0 to kWindowOpCount-1 to WindowOp assumes the enum values are contiguous
// from zero. The two toggle operations are skipped in the single-action checks because each
// records several actions (see ToggleMaximize). Every other operation must produce exactly one
// action, aimed at "main" when no label is given.
TEST_F(Effects, EveryManageSubCommandReachesTheWindow) {
    for (size_t i = 0; i < bridge::kWindowOpCount; ++i) {
        const auto op = static_cast<WindowOp>(i);
        const std::string name(bridge::window_op_name(op));
        SCOPED_TRACE(name);
        // Cleared each round, so index 0 is this operation's action.
        port.managed.clear();
        const std::string payload = payload_for(op);
        const Answer answer =
            manage(R"({"type":")" + name + "\"" + (payload.empty() ? "" : ",\"payload\":" + payload) + "}");
        EXPECT_TRUE(answer.ok) << answer;
        ASSERT_FALSE(port.managed.empty());
        if (op != WindowOp::ToggleMaximize && op != WindowOp::ToggleMaximizeIfResizable) {
            EXPECT_EQ(port.managed.size(), 1u);
            EXPECT_EQ(port.managed[0].second.op, op);
            EXPECT_EQ(port.managed[0].first, "main");
        }
    }
}

TEST_F(Effects, ManagePayloadsArriveTyped) {
    // Reads the payload of the newest recorded action. The payload is a variant whose alternative
    // depends on the operation, so each std::get below also asserts the decoded type.
    const auto last = [&] { return port.managed.back().second.payload; };
    manage(R"({"type":"setSize","payload":)" + payload_for(WindowOp::SetSize) + "}");
    auto size = std::get<bridge::Size>(last());
    EXPECT_EQ(size.unit, bridge::Unit::Logical);
    EXPECT_EQ(size.width, 1.5);
    EXPECT_EQ(size.height, 2);
    manage(R"({"type":"setMinSize","payload":null})");
    EXPECT_EQ(std::get<std::optional<bridge::Size>>(last()), std::nullopt);
    manage(R"({"type":"setMaxSize","payload":)" + payload_for(WindowOp::SetMaxSize) + "}");
    EXPECT_EQ(std::get<std::optional<bridge::Size>>(last())->unit, bridge::Unit::Physical);
    // setCursorPosition reuses SetPosition's payload; payload_for gives both the same text, so
    // this is the same Physical position with x -5 and y 7.
    manage(R"({"type":"setCursorPosition","payload":)" + payload_for(WindowOp::SetPosition) + "}");
    auto position = std::get<bridge::Position>(last());
    EXPECT_EQ(position.x, -5);
    EXPECT_EQ(position.y, 7);
    manage(R"({"type":"requestUserAttention","payload":null})");
    EXPECT_EQ(std::get<std::optional<bridge::Attention>>(last()), std::nullopt);
    manage(R"({"type":"requestUserAttention","payload":{"type":"Informational"}})");
    EXPECT_EQ(std::get<std::optional<bridge::Attention>>(last()), bridge::Attention::Informational);
    manage(R"({"type":"setAlwaysOnTop","payload":false})");
    EXPECT_EQ(std::get<bool>(last()), false);
    manage(R"({"type":"setTitle","payload":"Ünïcode </script>"})");
    EXPECT_EQ(std::get<std::string>(last()), "Ünïcode </script>");

    // An RGBA icon needs width times height times 4 bytes: 2 by 1 pixels needs 8, so the next call
    // with 3 bytes fails before reaching the window.
    manage(R"({"type":"setIcon","payload":{"icon":{"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1}}})");
    EXPECT_EQ(std::get<bridge::RgbaIcon>(std::get<bridge::Icon>(last())).rgba.size(), 8u);
    // Of the setIcon calls from here on, only the one reading a file inside the app directory adds
    // an action; the short RGBA data and the file outside the scope both fail.
    const size_t before = port.managed.size();
    EXPECT_EQ(manage(R"({"type":"setIcon","payload":{"icon":{"rgba":[1,2,3],"width":2,"height":1}}})"),
              failed("invalid icon: 2 by 1 pixels need 8 bytes of RGBA data, not 3"));
    // An icon file is read inside the file-access scope only.
    write(app + "/icon.png", "PNG!");
    manage(R"({"type":"setIcon","payload":{"icon":")" + app + R"(/icon.png"}})");
    EXPECT_EQ(std::get<bridge::ImageIcon>(std::get<bridge::Icon>(last())).bytes, std::vector<uint8_t>({'P', 'N', 'G', '!'}));
    write(outside + "/icon.png");
    EXPECT_EQ(manage(R"({"type":"setIcon","payload":{"icon":")" + outside + R"(/icon.png"}})"),
              failed("path not allowed on the configured scope: " + outside + "/icon.png"));
    EXPECT_EQ(port.managed.size(), before + 1);
}

// Hostile numbers and titles fail while the call is read, so the window never sees them.
TEST_F(Effects, OutOfRangeNumbersAndNulTitlesNeverReachTheWindow) {
    // Sizes must lie in 0..32767 and positions in -32768..32767, both inclusive; fractions inside
    // the range pass, as 1.5 did earlier, but 32767.5 and -0.5 fall outside. The failure prints
    // the number in short form, so 4000000000 appears as 4e+09. An icon's width is range-checked
    // before its pixel count, and a 0 by 0 icon fails as having no pixels.
    const struct {
        std::string type;
        std::string payload;
        std::string failure;
    } cases[] = {
        {"setSize", R"({"type":"Logical","data":{"width":1e300,"height":600}})",
         "width out of range: 1e+300 is not a number from 0 to 32767"},
        {"setSize", R"({"type":"Physical","data":{"width":4000000000,"height":600}})",
         "width out of range: 4e+09 is not a number from 0 to 32767"},
        {"setSize", R"({"type":"Logical","data":{"width":800,"height":-1}})",
         "height out of range: -1 is not a number from 0 to 32767"},
        {"setMinSize", R"({"type":"Logical","data":{"width":-0.5,"height":10}})",
         "width out of range: -0.5 is not a number from 0 to 32767"},
        {"setMaxSize", R"({"type":"Logical","data":{"width":10,"height":32767.5}})",
         "height out of range: 32767.5 is not a number from 0 to 32767"},
        {"setPosition", R"({"type":"Logical","data":{"x":-1e19,"y":0}})",
         "x out of range: -1e+19 is not a number from -32768 to 32767"},
        {"setPosition", R"({"type":"Physical","data":{"x":0,"y":2147483647}})",
         "y out of range: 2147483647 is not a number from -32768 to 32767"},
        {"setCursorPosition", R"({"type":"Logical","data":{"x":32768,"y":0}})",
         "x out of range: 32768 is not a number from -32768 to 32767"},
        {"setTitle", R"("a\u0000b")", "invalid title: a window title cannot hold NUL (U+0000)"},
        {"setIcon", R"({"icon":{"rgba":[],"width":4294967295,"height":0}})",
         "width out of range: 4294967295 is not a number from 0 to 32767"},
        {"setIcon", R"({"icon":{"rgba":[],"width":0,"height":0}})", "invalid icon: it has no pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " " + c.payload);
        EXPECT_EQ(manage(R"({"type":")" + c.type + R"(","payload":)" + c.payload + "}"), failed(c.failure));
    }
    // None of the failing calls recorded an action, so every check happens while the call is
    // decoded.
    EXPECT_TRUE(port.managed.empty());

    // The edges of each range are allowed.
    manage(R"({"type":"setSize","payload":{"type":"Logical","data":{"width":0,"height":32767}}})");
    // The exact range ends pass, along with the zero width and 32767 height in the previous call.
    manage(R"({"type":"setPosition","payload":{"type":"Logical","data":{"x":-32768,"y":32767}}})");
    // Only NUL is refused in a title; other control characters such as U+0001 pass.
    manage(R"({"type":"setTitle","payload":"a\u0001b"})");
    EXPECT_EQ(port.managed.size(), 3u);

    // A description is held to the same rules, field by field, and opens no window.
    const struct {
        std::string options;
        std::string failure;
    } descriptions[] = {
        {R"({"label":"w","width":1e300})", "width out of range: 1e+300 is not a number from 0 to 32767"},
        {R"({"label":"w","height":-600})", "height out of range: -600 is not a number from 0 to 32767"},
        {R"({"label":"w","x":40000,"y":0})", "x out of range: 40000 is not a number from -32768 to 32767"},
        {R"({"label":"w","y":-40000})", "y out of range: -40000 is not a number from -32768 to 32767"},
        {R"({"label":"w","minWidth":-1})", "minWidth out of range: -1 is not a number from 0 to 32767"},
        {R"({"label":"w","min-height":4e9})", "minHeight out of range: 4e+09 is not a number from 0 to 32767"},
        {R"({"label":"w","maxWidth":1e20})", "maxWidth out of range: 1e+20 is not a number from 0 to 32767"},
        {R"({"label":"w","maxHeight":-1e-300})", "maxHeight out of range: -1e-300 is not a number from 0 to 32767"},
        {R"({"label":"w","title":"a\u0000b"})", "invalid title: a window title cannot hold NUL (U+0000)"},
    };
    // createWebview options are checked with the same ranges. The "min-height" row shows that this
    // spelling is accepted and reported as minHeight. Even a tiny negative such as -1e-300 is out
    // of range.
    for (const auto& d : descriptions) {
        SCOPED_TRACE(d.options);
        EXPECT_EQ(call("Window", R"({"cmd":"createWebview","data":{"options":)" + d.options + "}}"), failed(d.failure));
    }
    // No failing description reached the fake, so validation finishes before any window is
    // created.
    EXPECT_TRUE(port.created.empty());
}

TEST_F(Effects, ManageActsOnTheLabelledWindow) {
    // The fake knows two windows; a label not in this list is reported as not found.
    port.labels = {"main", "second"};
    // A missing label, an empty label and a null label all act on "main"; the index 2 check below
    // covers the null case.
    manage(R"({"type":"center"})");
    manage(R"({"type":"center"})", R"("label":"")");
    manage(R"({"type":"center"})", R"("label":null)");
    manage(R"({"type":"center"})", R"("label":"second")");
    ASSERT_EQ(port.managed.size(), 4u);
    EXPECT_EQ(port.managed[2].first, "main");
    EXPECT_EQ(port.managed[3].first, "second");
    // An unknown label fails and records no action, as the unchanged count shows.
    EXPECT_EQ(manage(R"({"type":"center"})", R"("label":"gone")"),
              failed("webview not found: invalid label or it was closed"));
    EXPECT_EQ(port.managed.size(), 4u);
}

// The shell answers typed values; the page gets them as JSON written by the core.
TEST_F(Effects, WindowReadsAreWrittenAsData) {
    // The fake's default title comes back as a JSON string.
    EXPECT_EQ(manage(R"({"type":"title"})"), ok("\"Corvanta\""));
    // Each Monitor is built as name (optional), size, position and scale factor; the side monitor
    // has no name and a negative x.
    const bridge::Monitor side{std::nullopt, {1280, 1024}, {-1280, 0}, 1};
    const bridge::Monitor main{std::string("DELL \"U2720Q\""), {3840, 2160}, {0, 0}, 2};
    const struct {
        std::string type;
        bridge::WindowAnswer answer;
        std::string json;
    } cases[] = {
        {"innerSize", bridge::PhysicalSize{800, 600}, R"({"width":800,"height":600})"},
        {"outerPosition", bridge::PhysicalPosition{-8, -31}, R"({"x":-8,"y":-31})"},
        {"scaleFactor", 2.0, "2"},
        {"scaleFactor", 1.25, "1.25"},
        {"scaleFactor", std::numeric_limits<double>::quiet_NaN(), "null"},
        {"isFocused", false, "false"},
        {"title", std::string("a\"b\\c\n\u2028"), "\"a\\\"b\\\\c\\n\u2028\""},
        {"title", std::string(""), R"("")"},
        {"currentMonitor", std::optional<bridge::Monitor>{}, "null"},
        {"primaryMonitor", std::optional<bridge::Monitor>{main},
         R"({"name":"DELL \"U2720Q\"","size":{"width":3840,"height":2160},"position":{"x":0,"y":0},"scaleFactor":2})"},
        {"availableMonitors", std::vector<bridge::Monitor>{},  "[]"},
        {"availableMonitors", std::vector<bridge::Monitor>{main, side},
         R"([{"name":"DELL \"U2720Q\"","size":{"width":3840,"height":2160},"position":{"x":0,"y":0},"scaleFactor":2},)"
         R"({"name":null,"size":{"width":1280,"height":1024},"position":{"x":-1280,"y":0},"scaleFactor":1}])"},
        {"theme", Theme::Dark, R"("dark")"},
        {"theme", Theme::Light, R"("light")"},
        {"center", std::monostate{}, "null"},
    };
    // Each case swaps the fake's answer and checks the JSON the core writes. A NaN scale becomes
    // null. Quote, backslash and newline are escaped, while U+2028 is left raw. An empty optional
    // monitor becomes null, a missing name becomes a null member, Theme is written in lower case,
    // and monostate is written as null.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " " + c.json);
        // The lambda captures the current case by reference; it is called only within this
        // iteration's manage call, so the reference is still live.
        port.manage_answer = [&c](const std::string&, const bridge::WindowAction&) -> Result<bridge::WindowAnswer> {
            return c.answer;
        };
        EXPECT_EQ(manage(R"({"type":")" + c.type + "\"}"), ok(c.json));
    }
    // A failure from the fake is passed to the page unchanged as the call's failure text.
    port.manage_answer = [](const std::string&, const bridge::WindowAction&) -> Result<bridge::WindowAnswer> {
        return Error{"webview not found: invalid label or it was closed"};
    };
    EXPECT_EQ(manage(R"({"type":"close"})"), failed("webview not found: invalid label or it was closed"));
}

TEST_F(Effects, ToggleMaximize) {
    // __toggleMaximize first asks IsResizable, then IsMaximized, then acts. The fake starts
    // unmaximized, so the first call maximizes, and the fake's state after that makes the second
    // call unmaximize.
    EXPECT_EQ(manage(R"({"type":"__toggleMaximize"})"), ok("null"));
    EXPECT_EQ(ops(), (std::vector<WindowOp>{WindowOp::IsResizable, WindowOp::IsMaximized, WindowOp::Maximize}));
    port.managed.clear();
    manage(R"({"type":"__toggleMaximize"})");
    EXPECT_EQ(ops(), (std::vector<WindowOp>{WindowOp::IsResizable, WindowOp::IsMaximized, WindowOp::Unmaximize}));
    port.managed.clear();
    // With the window not resizable, the toggle stops after the first query and still answers
    // null.
    port.window_state[WindowOp::IsResizable] = false;
    EXPECT_EQ(manage(R"({"type":"__toggleMaximize"})"), ok("null"));
    EXPECT_EQ(ops(), (std::vector<WindowOp>{WindowOp::IsResizable}));
    port.managed.clear();
    // The plain toggleMaximize skips the resizable query.
    manage(R"({"type":"toggleMaximize"})");
    EXPECT_EQ(ops(), (std::vector<WindowOp>{WindowOp::IsMaximized, WindowOp::Maximize}));
}

TEST_F(Effects, CreateWebview) {
    // Wraps the options in a createWebview body; each failing case below must leave port.created
    // unchanged.
    const auto create = [&](std::string_view options) {
        return call("Window", R"({"cmd":"createWebview","data":{"options":)" + std::string(options) + "}}");
    };
    // The relative url is kept as an app path rather than resolved to a full address, as
    // url.app_path() shows below.
    EXPECT_EQ(create(R"({"label":"second","url":"about.html","width":300})"), ok("null"));
    ASSERT_EQ(port.created.size(), 1u);
    EXPECT_EQ(port.created[0].label, "second");
    EXPECT_EQ(port.created[0].width, 300);
    EXPECT_EQ(*port.created[0].url.app_path(), "about.html");
    // Labels are unique across all windows, including the existing "main".
    EXPECT_EQ(create(R"({"label":"second"})"), failed("a window with label `second` already exists"));
    EXPECT_EQ(create(R"({"label":"main"})"), failed("a window with label `main` already exists"));
    EXPECT_EQ(create(R"({"label":"two words"})"),
              failed("Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    EXPECT_EQ(create(R"({"label":"third","width":"wide"})"), failed("invalid type: string \"wide\", expected f64"));
    // Unknown option members are rejected. Only the start of the message is checked, so the list
    // of expected names that follows can change without breaking this test.
    EXPECT_TRUE(create(R"({"label":"third","colour":"red"})").text().starts_with("unknown field `colour`, expected one of "));
    EXPECT_EQ(call("Window", R"({"cmd":"createWebview","data":{}})"), failed("missing field `options`"));
    EXPECT_EQ(port.created.size(), 1u);
}

TEST_F(Effects, ShellOpenWithinThePattern) {
    const std::string rejected =
        "failed to open: Scoped command argument at position 0 was found, but failed regex validation "
        "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";
    const auto open = [&](std::string_view target, std::string_view with = "") {
        std::string body = R"({"cmd":"open","path":)" + bridge::json_string(target);
        if (!with.empty()) body += R"(,"with":)" + bridge::json_string(with);
        return call("Shell", body + "}");
    };
    for (const char* target : {"file:///etc/passwd", "ftp://example.com/x", "https://a", "http://", "javascript:alert(1)",
                               "-https://example.com", " https://example.com", "HTTPS://example.com", "/usr/bin/xterm",
                               "https://-rf", ""}) {
        EXPECT_EQ(open(target), failed(rejected)) << target;
    }
    EXPECT_TRUE(port.opened.empty());
    for (const char* target : {"https://example.com", "http://ab", "mailto:ann@example.com", "tel:123", "https://é.fr/x"}) {
        EXPECT_EQ(open(target), ok("null")) << target;
    }
    EXPECT_EQ(open("https://example.com", "firefox"), ok("null"));
    EXPECT_EQ(port.opened.back().second, bridge::Program::Firefox);
    EXPECT_EQ(port.opened.back().first, "https://example.com");
    // Every accepted program name maps to a Program value whose program_name gives back the same
    // text.
    for (const char* name : {"open", "start", "xdg-open", "gio", "gnome-open", "kde-open", "wslview", "firefox",
                             "google-chrome", "chromium", "safari"}) {
        EXPECT_EQ(open("https://example.com", name), ok("null")) << name;
        EXPECT_EQ(bridge::program_name(*port.opened.back().second), name);
    }
    // A failure from the fake opener is reported with the "failed to open: " prefix.
    port.open_target_answer = Error{"no handler for mailto"};
    EXPECT_EQ(open("mailto:xy"), failed("failed to open: no handler for mailto"));
}

TEST_F(Effects, ShellOpenNeverHandsAProgramAnOption) {
    // A looser pattern than this application's admits a target beginning with "-"; it is still refused.
    config.shell_open = std::make_shared<const Regex>(Regex::compile(".+").value());
    config.shell_open_pattern = ".+";
    rebuild();
    // A target starting with "-" is refused with or without a program. A dash later in the target,
    // as in "notes -x.txt", is allowed.
    for (const char* with : {"", "firefox", "xdg-open"}) {
        std::string body = R"({"cmd":"open","path":"--new-instance")";
        if (*with) body += R"(,"with":")" + std::string(with) + "\"";
        EXPECT_EQ(call("Shell", body + "}"), failed("failed to open: a target may not begin with \"-\"")) << with;
    }
    EXPECT_TRUE(port.opened.empty());
    EXPECT_EQ(call("Shell", R"({"cmd":"open","path":"notes -x.txt"})"), ok("null"));
}

TEST_F(Effects, PickedFilesAndFoldersBecomeReadable) {
    const std::string picked = write(outside + "/picked.txt", "picked");
    write(outside + "/neighbour.txt");
    write(outside + "/flat/child.txt", "child");
    write(outside + "/flat/deeper/grandchild.txt", "grandchild");
    write(outside + "/tree/x/y.txt", "y");
    const auto read = [&](const std::string& path) {
        return call("Fs", R"({"cmd":"readTextFile","path":)" + bridge::json_string(path) + "}");
    };
    // The picked file lies outside the file scope, so it cannot be read before the dialog returns
    // it.
    EXPECT_FALSE(read(picked).ok);

    // Picking a file adds that file alone to the file and asset scopes; the neighbour file stays
    // unreadable.
    port.open_answer = std::vector<std::string>{picked};
    EXPECT_EQ(call("Dialog", R"({"cmd":"openDialog","options":{"title":"Pick","filters":[{"name":"Text","extensions":["txt"]}]}})"),
              ok(quoted_json(picked)));
    EXPECT_EQ(read(picked), ok("\"picked\""));
    EXPECT_FALSE(read(outside + "/neighbour.txt").ok);
    EXPECT_TRUE(scopes.asset_protocol->is_allowed(picked));
    ASSERT_EQ(port.open_requests.size(), 1u);
    EXPECT_EQ(port.open_requests[0].title, "Pick");
    EXPECT_EQ(port.open_requests[0].filters[0].extensions, std::vector<std::string>{"txt"});

    // A non-recursive folder pick grants direct children only, so the grandchild stays unreadable
    // until the recursive pick below.
    port.open_answer = std::vector<std::string>{outside + "/flat"};
    call("Dialog", R"({"cmd":"openDialog","options":{"directory":true}})");
    EXPECT_EQ(read(outside + "/flat/child.txt"), ok("\"child\""));
    EXPECT_FALSE(read(outside + "/flat/deeper/grandchild.txt").ok);

    port.open_answer = std::vector<std::string>{outside + "/tree", outside + "/flat/deeper"};
    // With multiple picks the answer is a JSON array, while a single pick is a bare string. A
    // recursive pick grants whole subtrees.
    EXPECT_EQ(call("Dialog", R"({"cmd":"openDialog","options":{"directory":true,"recursive":true,"multiple":true}})"),
              ok("[" + quoted_json(outside + "/tree") + "," + quoted_json(outside + "/flat/deeper") + "]"));
    EXPECT_EQ(read(outside + "/tree/x/y.txt"), ok("\"y\""));
    EXPECT_EQ(read(outside + "/flat/deeper/grandchild.txt"), ok("\"grandchild\""));

    // An empty selection answers null, and a dialog failure is passed through as text.
    port.open_answer = std::vector<std::string>{};
    EXPECT_EQ(call("Dialog", R"({"cmd":"openDialog","options":{}})"), ok("null"));
    port.open_answer = Error{"the dialog failed"};
    EXPECT_EQ(call("Dialog", R"({"cmd":"openDialog","options":{}})"), failed("the dialog failed"));

    // A path returned by the save dialog becomes writable, as the writeFile call then shows.
    port.save_answer = std::optional<std::string>(outside + "/saved.txt");
    EXPECT_EQ(call("Dialog", R"({"cmd":"saveDialog","options":{"defaultPath":"/tmp/x.txt"}})"),
              ok(quoted_json(outside + "/saved.txt")));
    EXPECT_EQ(port.save_requests[0].default_path, "/tmp/x.txt");
    EXPECT_EQ(call("Fs", R"({"cmd":"writeFile","path":")" + outside + R"(/saved.txt","contents":[33]})"), ok("null"));
    port.save_answer = std::optional<std::string>();
    EXPECT_EQ(call("Dialog", R"({"cmd":"saveDialog","options":{}})"), ok("null"));
}

TEST_F(Effects, MessageDialogs) {
    // The type is matched without regard to case ("WARNING", "Error"), and "question" maps to
    // Info. messageDialog uses Ok with its one label, askDialog uses YesNo, and confirmDialog uses
    // OkCancel. The answer is port.message_answer.
    EXPECT_EQ(call("Dialog", R"({"cmd":"messageDialog","message":"Hello","type":"WARNING","buttonLabel":"Got it"})"),
              ok("null"));
    port.message_answer = false;
    EXPECT_EQ(call("Dialog", R"({"cmd":"askDialog","title":"Q","message":"Sure?","type":"Error","buttonLabels":["Go","Stay"]})"),
              ok("false"));
    port.message_answer = true;
    EXPECT_EQ(call("Dialog", R"({"cmd":"confirmDialog","message":"Delete?","type":"question"})"), ok("true"));
    ASSERT_EQ(port.message_requests.size(), 3u);
    EXPECT_EQ(port.message_requests[0].level, bridge::MessageLevel::Warning);
    EXPECT_EQ(port.message_requests[0].buttons, bridge::MessageButtons::Ok);
    EXPECT_EQ(port.message_requests[0].labels, std::vector<std::string>{"Got it"});
    EXPECT_EQ(port.message_requests[1].level, bridge::MessageLevel::Error);
    EXPECT_EQ(port.message_requests[1].buttons, bridge::MessageButtons::YesNo);
    EXPECT_EQ(port.message_requests[1].title, "Q");
    EXPECT_EQ(port.message_requests[1].labels, (std::vector<std::string>{"Go", "Stay"}));
    EXPECT_EQ(port.message_requests[2].level, bridge::MessageLevel::Info);
    EXPECT_EQ(port.message_requests[2].buttons, bridge::MessageButtons::OkCancel);
}

TEST_F(Effects, Clipboard) {
    // An empty fake clipboard reads as null, and an unused data member on readText is accepted.
    EXPECT_EQ(call("Clipboard", R"({"cmd":"readText","data":null})"), ok("null"));
    EXPECT_EQ(call("Clipboard", R"({"cmd":"writeText","data":"copied"})"), ok("null"));
    EXPECT_EQ(call("Clipboard", R"({"cmd":"readText"})"), ok("\"copied\""));
    // A write failure from the fake comes back as the call's failure text.
    port.clipboard_write_answer = Error{"clipboard unavailable"};
    EXPECT_EQ(call("Clipboard", R"({"cmd":"writeText","data":"x"})"), failed("clipboard unavailable"));
}

TEST_F(Effects, HttpRequestsAreRefusedWhateverTheClient) {
    // The options reach the fake as typed values: maxRedirections 3 and a connectTimeout given as
    // a bare number of seconds.
    const Answer created = call("Http", R"({"cmd":"createClient","options":{"maxRedirections":3,"connectTimeout":5}})");
    ASSERT_TRUE(created.ok);
    const std::string id = created.json;
    ASSERT_EQ(port.client_options.size(), 1u);
    EXPECT_EQ(port.client_options[0].max_redirections, 3u);
    EXPECT_EQ(port.client_options[0].connect_timeout, std::chrono::seconds(5));
    EXPECT_TRUE(call("Http", R"({"cmd":"createClient"})").ok);

    // With no http_scope configured, every request is refused: for a real client, for id 0 and for
    // the largest u32. The scope test therefore comes before the client lookup.
    for (const std::string& client : {id, std::string("0"), std::string("4294967295")}) {
        EXPECT_EQ(call("Http", R"({"cmd":"httpRequest","client":)" + client +
                                   R"(,"options":{"method":"GET","url":"https://api.example.com/v1?q=1#x"}})"),
                  failed("url not allowed on the configured scope: https://api.example.com/v1?q=1#x"));
    }
    // Dropping a client twice succeeds both times, and the transport never received a request.
    EXPECT_EQ(call("Http", R"({"cmd":"dropClient","client":)" + id + "}"), ok("null"));
    EXPECT_EQ(call("Http", R"({"cmd":"dropClient","client":)" + id + "}"), ok("null"));
    EXPECT_TRUE(port.clients[0]->requests.empty());
}

TEST_F(Effects, HttpRequestsInsideAScope) {
    // Scope entries are patterns in which "*" matches any run of characters, "/" included; the
    // failure quotes the URL exactly as the page sent it.
    config.http_scope = {"https://api.example.com/*", "https://files.example.com/v1/*"};
    rebuild();
    const std::string id = call("Http", R"({"cmd":"createClient"})").json;
    const auto request = [&](const std::string& client, const std::string& options) {
        return call("Http", R"({"cmd":"httpRequest","client":)" + client + R"(,"options":)" + options + "}");
    };
    // The scope is tested before the client is looked up.
    EXPECT_EQ(request("7", R"({"method":"GET","url":"https://other.example.com/"})"),
              failed("url not allowed on the configured scope: https://other.example.com/"));
    // Letter case counts (the parsed URL's host is lower case already); "*" also matches "/".
    EXPECT_EQ(request("7", R"({"method":"GET","url":"https://files.example.com/V1/x"})"),
              failed("url not allowed on the configured scope: https://files.example.com/V1/x"));
    // The upper-case host is lowered before the scope test and matches, so this request reaches
    // the client lookup, and client 7 does not exist.
    EXPECT_EQ(request("7", R"({"method":"GET","url":"https://FILES.example.com/v1/a/b"})"),
              failed("http client dropped or not initialized"));

    auto& transport = *port.clients[0];
    transport.answer = bridge::HttpResponse{"https://api.example.com/final", 200,
                                            {{"Content-Type", "application/json"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}},
                                            std::vector<uint8_t>{'{', '"', 'o', 'k', '"', ':', '1', '}'}};
    // Response header names come back in lower case. Repeated headers are joined with ", " in
    // headers and listed one by one in rawHeaders, and a JSON body is parsed into data. On the way
    // out, the method is upper-cased, query members are appended with "+" for space and %26 for
    // "&", and the fragment is dropped. A Json body adds Content-Type after the page's headers.
    // The timeout is 2 s plus 500000000 ns, which is 2500 ms.
    EXPECT_EQ(request(id, R"({"method":"post","url":"https://api.example.com/a/b?x=1#frag","query":{"q":"a b&c"},)"
                          R"("headers":{"X-Trace":"1"},"body":{"type":"Json","payload":{"n":[1,2]}},"timeout":{"secs":2,"nanos":500000000}})"),
              ok(R"({"url":"https://api.example.com/final","status":200,"headers":{"content-type":"application/json",)"
                 R"("set-cookie":"a=1, b=2"},"rawHeaders":{"content-type":["application/json"],"set-cookie":["a=1","b=2"]},)"
                 R"("data":{"ok":1}})"));
    ASSERT_EQ(transport.requests.size(), 1u);
    const bridge::HttpRequest& sent = transport.requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, "https://api.example.com/a/b?x=1&q=a+b%26c");
    EXPECT_EQ(sent.headers, (bridge::HeaderList{{"X-Trace", "1"}, {"Content-Type", "application/json"}}));
    EXPECT_EQ(std::string(sent.body->begin(), sent.body->end()), R"({"n":[1,2]})");
    EXPECT_EQ(sent.timeout, std::chrono::milliseconds(2500));

    // Response types: text, binary, and JSON that is not JSON.
    transport.answer.value().body = {'h', 'i'};
    // responseType 2 answers text and 3 answers an array of byte values. With no responseType, a
    // body that does not parse as JSON falls back to text, so "hi" comes back as a string.
    EXPECT_TRUE(request(id, R"({"method":"GET","url":"https://api.example.com/t","responseType":2})").json.ends_with(R"("data":"hi"})"));
    EXPECT_TRUE(request(id, R"({"method":"GET","url":"https://api.example.com/t","responseType":3})").json.ends_with(R"("data":[104,105]})"));
    EXPECT_TRUE(request(id, R"({"method":"GET","url":"https://api.example.com/t"})").json.ends_with(R"("data":"hi"})"));

    // Nothing the page sends can split a header or the request line.
    EXPECT_EQ(request(id, R"({"method":"GET /x HTTP/1.1\r\n","url":"https://api.example.com/t"})"),
              failed("invalid HTTP method: GET /x HTTP/1.1\r\n"));
    // A CR or LF in a header value is refused, as is a space in a header name; a method containing
    // CRLF was refused the same way above.
    EXPECT_EQ(request(id, R"({"method":"GET","url":"https://api.example.com/t","headers":{"X":"1\r\nEvil: 2"}})"),
              failed("invalid header value for X"));
    EXPECT_EQ(request(id, R"({"method":"GET","url":"https://api.example.com/t","headers":{"X Y":"1"}})"),
              failed("invalid header name: \"X Y\""));

    // Forms: text parts URL-encoded; a file part makes it multipart, and its file must be in the file-access scope.
    request(id, R"({"method":"POST","url":"https://api.example.com/f","body":{"type":"Form","payload":{"a":"1 2","b":"&"}}})");
    // Form text parts are URL-encoded: space becomes "+" and "&" becomes %26. The form
    // Content-Type is the last header.
    EXPECT_EQ(std::string(transport.requests.back().body->begin(), transport.requests.back().body->end()), "a=1+2&b=%26");
    EXPECT_EQ(transport.requests.back().headers.back().second, "application/x-www-form-urlencoded");
    write(outside + "/upload.txt");
    EXPECT_EQ(request(id, R"({"method":"POST","url":"https://api.example.com/f","body":{"type":"Form","payload":{"f":{"file":")" +
                              outside + R"(/upload.txt"}}}})"),
              failed("path not allowed on the configured scope: " + outside + "/upload.txt"));
    // A file part's path must be in the file scope; the file outside it failed above. The quote in
    // the part name is written as %22, the filename is the path's last component, and mime sets
    // the part's Content-Type.
    write(app + "/upload.txt", "DATA");
    EXPECT_TRUE(request(id, R"({"method":"POST","url":"https://api.example.com/f","body":{"type":"Form","payload":{"f\"x":{"file":")" +
                                app + R"(/upload.txt","mime":"text/plain"},"t":"v"}}})")
                    .ok);
    const std::string body(transport.requests.back().body->begin(), transport.requests.back().body->end());
    EXPECT_NE(body.find("Content-Disposition: form-data; name=\"f%22x\"; filename=\"upload.txt\"\r\nContent-Type: text/plain\r\n\r\nDATA\r\n"),
              std::string::npos);
    // A file part switches the whole body to multipart with a generated boundary.
    EXPECT_TRUE(transport.requests.back().headers.back().second.starts_with("multipart/form-data; boundary="));

    // A transport failure is passed through, and a dropped id then fails like an unknown one.
    transport.answer = Error{"Could not connect: Connection refused"};
    EXPECT_EQ(request(id, R"({"method":"GET","url":"https://api.example.com/t"})"),
              failed("Could not connect: Connection refused"));
    call("Http", R"({"cmd":"dropClient","client":)" + id + "}");
    EXPECT_EQ(request(id, R"({"method":"GET","url":"https://api.example.com/t"})"),
              failed("http client dropped or not initialized"));
}

// Redirects are followed by the core, one hop at a time, each tested against the scope before it is sent.
TEST_F(Effects, HttpRedirectsStayInsideTheScope) {
    // "data:*" is in scope only so that the non-HTTP case fails for its scheme rather than the
    // scope.
    config.http_scope = {"https://api.example.com/*", "https://files.example.com/v1/*", "data:*"};
    rebuild();
    using Hops = std::map<std::string, Result<bridge::HttpResponse>>;
    // The fake transport answers by looking up each request URL in a map. redirect maps a URL to a
    // response with a Location header, and done maps it to a 200 response with a one-byte body.
    const auto redirect = [](const std::string& from, uint16_t status, const std::string& location) {
        return std::pair<const std::string, Result<bridge::HttpResponse>>(
            from, bridge::HttpResponse{from, status, {{"Location", location}}, {}});
    };
    const auto done = [](const std::string& at) {
        return std::pair<const std::string, Result<bridge::HttpResponse>>(at, bridge::HttpResponse{at, 200, {}, {'1'}});
    };
    const std::string a = "https://api.example.com/a";
    // Relative locations resolve against the current URL, and the fragment is dropped before
    // sending but kept in failure texts; "../v2/d" from /v1/c gives /v2/d. A scheme-relative
    // location takes https. Status 300 is not followed, and a redirect without Location is
    // returned as is. A limit of N sends N plus 1 requests before failing, so 2 gives 3 sends and
    // the default 20 gives 21.
    const struct {
        std::string name;
        std::string client;  // createClient's options
        Hops hops;
        Answer answer;                  // the page's: the final url and status, or the failure
        std::vector<std::string> sent;  // what reached the transport
    } cases[] = {
        {"relative, inside", "{}", {redirect(a, 302, "/b?q=1#f"), done("https://api.example.com/b?q=1")},
         ok(R"({"url":"https://api.example.com/b?q=1","status":200)"), {a, "https://api.example.com/b?q=1"}},
        {"to another host", "{}", {redirect(a, 301, "https://evil.example.net/x?y#z")},
         failed("url not allowed on the configured scope: https://evil.example.net/x?y#z"), {a}},
        {"scheme-relative", "{}", {redirect(a, 307, "//evil.example.net/")},
         failed("url not allowed on the configured scope: https://evil.example.net/"), {a}},
        {"second hop leaves", "{}",
         {redirect(a, 308, "https://files.example.com/v1/c"), redirect("https://files.example.com/v1/c", 302, "../v2/d")},
         failed("url not allowed on the configured scope: https://files.example.com/v2/d"),
         {a, "https://files.example.com/v1/c"}},
        {"down to plain http", "{}", {redirect(a, 302, "http://api.example.com/a")},
         failed("url not allowed on the configured scope: http://api.example.com/a"), {a}},
        {"inside, but not HTTP", "{}", {redirect(a, 302, "data:,x")},
         failed("redirect to an address that is not HTTP: data:,x"), {a}},
        {"unreadable location", "{}", {redirect(a, 302, "https://[")}, failed("invalid redirect location: https://["), {a}},
        {"no location", "{}", {{a, bridge::HttpResponse{a, 302, {}, {}}}}, ok(R"({"url":"https://api.example.com/a","status":302)"),
         {a}},
        {"not a redirect status", "{}", {{a, bridge::HttpResponse{a, 300, {{"location", "https://evil.example.net/"}}, {}}}},
         ok(R"({"url":"https://api.example.com/a","status":300)"), {a}},
        // A client that follows none answers the redirect itself, wherever it points.
        {"follows none", R"({"maxRedirections":0})", {redirect(a, 302, "https://evil.example.net/")},
         ok(R"({"url":"https://api.example.com/a","status":302)"), {a}},
        {"limit", R"({"maxRedirections":2})", {redirect(a, 302, a)}, failed("too many redirects: more than 2"), {a, a, a}},
        {"default limit", "{}", {redirect(a, 302, a)}, failed("too many redirects: more than 20"),
         std::vector<std::string>(21, a)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case creates its own client, so port.clients.back() is a fresh transport with no
        // earlier requests.
        const std::string id = call("Http", R"({"cmd":"createClient","options":)" + c.client + "}").json;
        auto& transport = *port.clients.back();
        transport.answers = c.hops;
        const Answer answer = call("Http", R"({"cmd":"httpRequest","client":)" + id +
                                               R"(,"options":{"method":"GET","url":")" + a + R"("}})");
        // A successful answer is compared by prefix because the data member follows the url and
        // status.
        if (c.answer.ok) {
            EXPECT_TRUE(answer.ok && answer.json.starts_with(c.answer.json)) << answer;
        } else {
            EXPECT_EQ(answer, c.answer);
        }
        std::vector<std::string> sent;
        for (const auto& r : transport.requests) sent.push_back(r.url);
        EXPECT_EQ(sent, c.sent);
    }
}

// What the next hop carries: Fetch's method and body rules, and credentials only to the same origin.
TEST_F(Effects, HttpRedirectsRewriteTheRequestAsFetchDoes) {
    // The explicit port 8443 makes that host a separate origin from the same host on the default
    // port.
    config.http_scope = {"https://*.example.com/*", "https://api.example.com:8443/*"};
    rebuild();
    const std::string id = call("Http", R"({"cmd":"createClient"})").json;
    auto& transport = *port.clients.back();
    // 301 and 302 turn POST into GET, and 303 turns anything but HEAD into GET; each such change
    // drops the body and its Content-Type. PUT on 302, and any method on 307 or 308, keep the
    // method and body. Authorization is dropped when the origin changes, whether the host or the
    // port differs; an upper-case host is the same origin. X-Kept is always carried.
    const struct {
        std::string method;
        uint16_t status;
        std::string location;
        std::string method_after;
        bool body_kept;
        bool authorization_kept;
    } cases[] = {
        {"POST", 301, "/next", "GET", false, true},
        {"POST", 302, "/next", "GET", false, true},
        {"PUT", 302, "/next", "PUT", true, true},
        {"PUT", 303, "/next", "GET", false, true},
        {"HEAD", 303, "/next", "HEAD", true, true},
        {"POST", 307, "/next", "POST", true, true},
        {"POST", 308, "https://other.example.com/next", "POST", true, false},
        {"GET", 302, "https://api.example.com:8443/next", "GET", true, false},
        {"GET", 302, "https://API.example.com/next", "GET", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + std::to_string(c.status) + " " + c.location);
        // Cleared per case so that index 1 is always the redirected request.
        transport.requests.clear();
        transport.answers = {{"https://api.example.com/a",
                              bridge::HttpResponse{"https://api.example.com/a", c.status, {{"Location", c.location}}, {}}}};
        EXPECT_TRUE(call("Http", R"({"cmd":"httpRequest","client":)" + id + R"(,"options":{"method":")" + c.method +
                                     R"(","url":"https://api.example.com/a","headers":{"Authorization":"Bearer t","X-Kept":"1"},)"
                                     R"("body":{"type":"Json","payload":{"n":1}}}})")
                        .ok);
        ASSERT_EQ(transport.requests.size(), 2u);
        const bridge::HttpRequest& next = transport.requests[1];
        EXPECT_EQ(next.method, c.method_after);
        EXPECT_EQ(next.body.has_value(), c.body_kept);
        // The expected order puts Authorization first, then X-Kept, then Content-Type, matching
        // how the core rebuilds the next request's headers.
        bridge::HeaderList expected{{"X-Kept", "1"}};
        if (c.authorization_kept) expected.insert(expected.begin(), {"Authorization", "Bearer t"});
        if (c.body_kept) expected.emplace_back("Content-Type", "application/json");
        EXPECT_EQ(next.headers, expected);
    }
}

// Results carry bytes the system gave, which need not be UTF-8. The shell gets every answer as well-formed
// UTF-8 (a web view would read anything else as an empty answer and the call would never settle), with
// U+FFFD where the bytes were.
TEST_F(Effects, AnswersWithBytesThatAreNotUtf8ReachTheShellRepaired) {
    config.http_scope = {"https://api.example.com/*"};
    rebuild();
    // The name holds a byte that cannot start a UTF-8 sequence; the repaired form has U+FFFD in
    // its place.
    const std::string bad = "\xff.txt";
    const std::string repaired = "\xEF\xBF\xBD.txt";
    write(app + "/odd/" + bad);
    port.open_answer = std::vector<std::string>{outside + "/" + bad};
    port.save_answer = std::optional<std::string>(outside + "/" + bad);
    // "\xC3" followed by "(" is a cut-off sequence: the one lead byte becomes U+FFFD and the "("
    // is kept.
    port.clipboard = "a\xC3(" + bad;
    const std::string client = call("Http", R"({"cmd":"createClient"})").json;
    // Both the header value and the one-byte body are invalid UTF-8; with no responseType the body
    // comes back as repaired text.
    port.clients.back()->answer =
        bridge::HttpResponse{"https://api.example.com/", 200, {{"X-Name", bad}}, std::vector<uint8_t>{0xff}};

    struct Case {
        std::string group, body, expected;
    };
    const std::vector<Case> cases = {
        {"Fs", R"({"cmd":"readDir","path":)" + bridge::json_string(app + "/odd") + "}",
         R"([{"path":")" + app + "/odd/" + repaired + R"(","name":")" + repaired + R"(","children":null}])"},
        {"Dialog", R"({"cmd":"openDialog","options":{}})", "\"" + outside + "/" + repaired + "\""},
        {"Dialog", R"({"cmd":"saveDialog","options":{}})", "\"" + outside + "/" + repaired + "\""},
        {"Clipboard", R"({"cmd":"readText"})", "\"a\xEF\xBF\xBD(" + repaired + "\""},
        {"Http", R"({"cmd":"httpRequest","client":)" + client + R"(,"options":{"method":"GET","url":"https://api.example.com/"}})",
         R"({"url":"https://api.example.com/","status":200,"headers":{"x-name":")" + repaired +
             R"("},"rawHeaders":{"x-name":[")" + repaired + R"("]},"data":")" + "\xEF\xBF\xBD" + R"("})"},
    };
    // The check reads port.answered, the text the fake shell received, rather than the Answer,
    // because the repair applies to what reaches the shell.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group + " " + c.body);
        const Answer answer = call(c.group, c.body);
        EXPECT_TRUE(answer.ok) << answer;
        ASSERT_FALSE(port.answered.empty());
        EXPECT_EQ(port.answered.back().json, c.expected);
    }
}

TEST_F(Effects, ListenUnlistenAndEmit) {
    port.labels = {"main", "quenvale", "other"};
    // The listen call comes from "main" and targets events from "quenvale"; the answer is the new
    // listener's numeric id.
    const Answer listened = call("Event", R"({"cmd":"listen","event":"saved","windowLabel":"quenvale","handler":77})");
    ASSERT_TRUE(listened.ok);
    const uint32_t id = static_cast<uint32_t>(std::stoul(listened.json));
    // Each call records its effect scripts before one final script, so the listen script is second
    // from last; it runs in the calling window, not in the source window.
    const std::string& listen_script = port.scripts[port.scripts.size() - 2].text;
    EXPECT_EQ(port.scripts[port.scripts.size() - 2].label, "main");
    EXPECT_EQ(listen_script, bridge::listen_script(config.page_names, "saved", std::string("quenvale"), id, 77));
    EXPECT_NE(listen_script.find("window[\"__registry_9a1e\"]"), std::string::npos);
    EXPECT_NE(listen_script.find("handler:window[\"_77\"]"), std::string::npos);
    EXPECT_TRUE(bridge->listeners().has_listener("main", std::string("quenvale"), "saved"));

    // A second listener gets a distinct id. "main" now listens to "quenvale" and to any window,
    // yet appears only once among the targets.
    const Answer second = call("Event", R"({"cmd":"listen","event":"saved","handler":78})");
    EXPECT_NE(second.json, listened.json);
    EXPECT_EQ(bridge->listeners().window_event_targets("quenvale", "saved"), std::vector<std::string>{"main"});

    port.scripts.clear();
    EXPECT_EQ(call("Event", R"({"cmd":"emit","event":"saved","payload":{"n":"</script>\u2028"}})"), ok("null"));
    std::vector<std::string> targets;
    // The last script is the call's final one, so the loop stops before it.
    for (size_t i = 0; i + 1 < port.scripts.size(); ++i) targets.push_back(port.scripts[i].label);
    EXPECT_EQ(targets, (std::vector<std::string>{"main", "quenvale", "other"}));
    EXPECT_EQ(port.scripts[0].text,
              "(function(){var d=window[\"__dispatch_5f0c\"];if(typeof d===\"function\")d({event:\"saved\","
              "windowLabel:\"main\",payload:JSON.parse(\"{\\\"n\\\":\\\"</script>\\u2028\\\"}\")});})();");

    port.scripts.clear();
    // An emit with a windowLabel reaches that window only, and a missing payload is sent as null.
    call("Event", R"({"cmd":"emit","event":"saved","windowLabel":"other"})");
    ASSERT_EQ(port.scripts.size(), 2u);
    EXPECT_EQ(port.scripts[0].label, "other");
    EXPECT_NE(port.scripts[0].text.find("payload:JSON.parse(\"null\")"), std::string::npos);

    // unlisten removes only the listener with that id, so the any-window listener stays.
    EXPECT_EQ(call("Event", R"({"cmd":"unlisten","event":"saved","eventId":)" + listened.json + "}"), ok("null"));
    EXPECT_FALSE(bridge->listeners().has_listener("main", std::string("quenvale"), "saved"));
    EXPECT_TRUE(bridge->listeners().has_listener("main", std::nullopt, "saved"));
    // A new document starts without listeners.
    post(message("__initialized", "\"url\":\"corvanta://localhost/\""));
    EXPECT_FALSE(bridge->listeners().has_listener("main", std::nullopt, "saved"));
}

// add takes a listening window, a source label (nullopt for any source) and an event. Targets for
// a source are listeners bound to it plus those for any source. remove with an unknown id returns
// false, and forget_window drops every listener of that window.
TEST(ListenerRegistry, WindowEventsReachListenersForAnyWindowOrTheSource) {
    bridge::ListenerRegistry registry;
    registry.add("a", std::string("quenvale"), "moved");
    registry.add("b", std::nullopt, "moved");
    registry.add("c", std::string("other"), "moved");
    registry.add("d", std::nullopt, "resized");
    EXPECT_EQ(registry.window_event_targets("quenvale", "moved"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(registry.window_event_targets("other", "moved"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(registry.window_event_targets("x", "closed"), std::vector<std::string>{});
    EXPECT_FALSE(registry.remove("a", "moved", 999));
    registry.forget_window("b");
    EXPECT_EQ(registry.window_event_targets("quenvale", "moved"), (std::vector<std::string>{"a"}));
}

}  // namespace
