// Admission of call messages: parse failures, the invoke key, local and remote pages, the access list,
// plugin and application commands, and replies as data.
#include <gtest/gtest.h>

#include "app/startup_context.hpp"
#include "bridge_harness.hpp"
#include "support/log_text.hpp"

using namespace corvanta;
using namespace corvanta::testing;

namespace {

// Text that ends every scope refusal, after the ". " that closes the part naming the window or the
// URL.
constexpr char kRemoteLinks[] = "See https://corvanta.app/docs/remote-access and https://corvanta.app/docs/security";

// Adds gtest's fixture to BridgeHarness. The tests use its bridge, port, diagnostics list and
// message helpers.
class Admission : public ::testing::Test, public BridgeHarness {};

// Each malformed text must yield exactly one console.error script, sent to the window that posted
// it, and no diagnostic line. The cases cover empty input, bad tokens, a trailing comma, a second
// value, the wrong top-level type, missing fields, callback values outside u32 (4294967296 is one
// past the maximum, -1 below zero), a fraction, a non-string key, a duplicate field, a lone
// surrogate, nesting 129 deep, and a byte that is invalid UTF-8.
TEST_F(Admission, TextThatIsNoCallMessageGetsOnlyAConsoleError) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"x", "expected value at line 1 column 1"},
        {"{\"cmd\":\"a\",}", "key must be a string at line 1 column 12"},
        {"{\"cmd\":\"a\"}\n{}", "trailing characters at line 2 column 1"},
        {"[1]", "invalid type: sequence, expected struct CallMessage"},
        {"{\"callback\":1,\"error\":2}", "missing field `cmd`"},
        {"{\"cmd\":\"a\",\"error\":2}", "missing field `callback`"},
        {"{\"cmd\":\"a\",\"callback\":\"1\",\"error\":2}", "invalid type: string \"1\", expected u32"},
        {"{\"cmd\":\"a\",\"callback\":4294967296,\"error\":2}", "invalid value: integer `4294967296`, expected u32"},
        {"{\"cmd\":\"a\",\"callback\":-1,\"error\":2}", "invalid value: integer `-1`, expected u32"},
        {"{\"cmd\":\"a\",\"callback\":1.5,\"error\":2}", "invalid type: floating point `1.5`, expected u32"},
        {"{\"cmd\":\"a\",\"callback\":1,\"error\":2,\"__corvantaInvokeKey\":7}", "invalid type: integer `7`, expected a string"},
        {"{\"cmd\":\"a\",\"cmd\":\"b\",\"callback\":1,\"error\":2}", "duplicate field `cmd`"},
        {"{\"cmd\":\"\\ud800\",\"callback\":1,\"error\":2}", "lone surrogate in hex escape at line 1 column 9"},
        {std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"},
        {"{\"cmd\":\"\xff\"}", "invalid character in string at line 1 column 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        port.scripts.clear();
        // The raw text goes in without as_posted.
        bridge->receive({"main", kLocalPage}, c.text);
        ASSERT_EQ(port.scripts.size(), 1u);
        const std::string& script = port.scripts[0].text;
        ASSERT_TRUE(script.starts_with("console.error(") && script.ends_with(")"));
        // "console.error(" is 14 characters long. Skipping those and the closing ")" (15 removed
        // in all) leaves the JSON string argument, which json_text decodes.
        EXPECT_EQ(json_text(script.substr(14, script.size() - 15)), c.error);
        EXPECT_EQ(port.scripts[0].label, "main");
    }
    // Parse failures reach only the page and never the diagnostics sink.
    EXPECT_TRUE(diagnostics.empty());
    // Nesting up to the limit is fine.
    EXPECT_EQ(post(message("x", "\"deep\":" + std::string(127, '[') + std::string(127, ']')))->text(), "not implemented");
}

// Passing nullopt leaves the key out. The call is dropped with no reply at all, so post returns
// nullopt, and exactly one diagnostic names the window.
TEST_F(Admission, CallWithoutTheKeyIsDroppedWithOneLine) {
    const std::string body = "\"__corvantaModule\":\"App\",\"message\":{\"cmd\":\"getAppName\"}";
    EXPECT_EQ(post(message("corvanta", body, std::nullopt)), std::nullopt);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], "call dropped: window `main` sent a call without the invoke key");
    EXPECT_TRUE(port.scripts.empty());
    // The same call with the key is answered.
    EXPECT_EQ(post(message("corvanta", body)), ok("\"Corvanta\""));
    // The answered call adds no diagnostic line, so the count stays at 1.
    EXPECT_EQ(diagnostics.size(), 1u);
}

// The wrong keys are empty text, the key with a character added before or after, a 19-character
// prefix with and without an extra character, the key doubled, 4096 characters, quote and
// script-closing text, and control, escape and line-separator characters. For each, the single
// diagnostic must not contain the real key or a newline, and must come back unchanged from
// log_text::escape.
TEST_F(Admission, CallWithAWrongKeyIsDroppedAndTheLineNeverHoldsTheKey) {
    const std::string key = kTestKey;
    const std::vector<std::string> received = {
        "", "x", key + "x", "x" + key, key.substr(0, 19), key.substr(0, 19) + "?", key + key, std::string(4096, 'k'),
        "\"quoted\"\n</script>", "\x7f\u009b[2J\u2028", "\xc2\x9b\x1b]0;x\x07",
    };
    for (const std::string& value : received) {
        SCOPED_TRACE(value);
        diagnostics.clear();
        EXPECT_EQ(post(message("corvanta", "\"__corvantaModule\":\"App\",\"message\":{\"cmd\":\"getAppName\"}", value)),
                  std::nullopt);
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_TRUE(diagnostics[0].starts_with("call dropped: window `main` sent a call with a wrong invoke key "));
        EXPECT_EQ(diagnostics[0].find(key), std::string::npos);
        EXPECT_EQ(diagnostics[0].find('\n'), std::string::npos);
        // Nor anything else that a terminal would act on.
        EXPECT_EQ(log_text::escape(diagnostics[0]), diagnostics[0]);
    }
    EXPECT_TRUE(port.scripts.empty());
}

// Only scheme, host and port are compared with the local origin, so path, query and fragment do
// not matter. An explicit port or a longer host name makes the page not local, and empty or
// unparsable text is never local.
TEST_F(Admission, LocalPagesAreThoseOfTheLocalOrigin) {
    struct Case {
        const char* address;
        bool local;
    };
    const Case cases[] = {
        {"corvanta://localhost/index.html", true},
        {"corvanta://localhost", true},
        {"corvanta://localhost/a/b?c#d", true},
        {"corvanta://localhost:8080/", false},
        {"corvanta://localhost.evil/", false},
        {"corvanta://user@localhost/", true},  // userinfo is not part of the origin
        {"https://localhost/", false},
        {"https://chat.corvanta.app/", false},
        {"about:blank", false},
        {"data:text/html,<p>x", false},
        {"", false},
        {"not a url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(bridge->is_local(c.address), c.local) << c.address;
}

// Module calls, plugin calls and the application's own commands from this page all get the same
// refusal naming the window and the URL.
TEST_F(Admission, EveryCallFromTheServicePageGetsTheRemotePageText) {
    port.labels = {"quenvale"};
    const std::string refusal =
        "Scope not defined for window `quenvale` and URL `" + std::string(kServicePage) + "`. " + kRemoteLinks;
    for (const std::string& text : {module_message("App", "{\"cmd\":\"getAppName\"}"),
                                    module_message("Os", "{\"cmd\":\"platform\"}"), message("plugin:x|y"),
                                    message("greet")}) {
        EXPECT_EQ(post(text, "quenvale", kServicePage), failed(refusal)) << text;
    }
    // The page-load notice is accepted and never answered.
    const size_t before = port.scripts.size();
    // The page-load notice produces no script and no diagnostic.
    bridge->receive({"quenvale", kServicePage}, message("__initialized", "\"url\":\"https://chat.corvanta.app/\""));
    EXPECT_EQ(port.scripts.size(), before);
    EXPECT_TRUE(diagnostics.empty());
}

// The answer follows the page given with each call, so a remote call in between does not change
// how the next local call is treated.
TEST_F(Admission, TheOriginIsDecidedOnEveryCall) {
    const std::string text = module_message("App", "{\"cmd\":\"getAppName\"}");
    EXPECT_EQ(post(text, "main", kLocalPage), ok("\"Corvanta\""));
    EXPECT_FALSE(post(text, "main", "https://chat.corvanta.app/")->ok);
    EXPECT_EQ(post(text, "main", kLocalPage), ok("\"Corvanta\""));
}

// A call is local only when both the window's committed document and the posting document are local: the
// last messages of a left page can arrive after its successor committed, and a message without the posting
// document's address (no posting function sends one) proves nothing.
TEST_F(Admission, TheDocumentThatPostedDecides) {
    const std::string text = module_message("App", "{\"cmd\":\"getAppName\"}");
    const std::string remote = "http://127.0.0.1:47871/chat?x=1";
    const std::string refusal = "Scope not defined for window `main` and URL `" + remote + "`. " + kRemoteLinks;
    struct Case {
        std::string committed;
        std::optional<std::string> sender;
        bool local;
    };
    const Case cases[] = {
        {kLocalPage, kLocalPage, true},
        {kLocalPage, "corvanta://localhost/other.html", true},
        {kLocalPage, remote, false},  // a remote page's late messages after a local page committed
        {remote, kLocalPage, false},  // a local page's late messages after a remote page committed
        {remote, remote, false},
    };
    for (const Case& c : cases) {
        const auto answer = post(text, "main", c.committed, c.sender);
        if (c.local) {
            EXPECT_EQ(answer, ok("\"Corvanta\"")) << c.committed << " " << *c.sender;
        } else {
            ASSERT_TRUE(answer && !answer->ok) << c.committed << " " << *c.sender;
        }
    }
    // The refusal names the posting document.
    EXPECT_EQ(post(text, "main", kLocalPage, remote), failed(refusal));
    // Without the posting document's address nothing is local.
    const std::string bare = module_message("App", "{\"cmd\":\"getAppName\"}");
    // The text is sent without as_posted, so it carries no posting address. Its refusal arrives
    // only after the queued tasks run.
    bridge->receive({"main", kLocalPage, 0, ++calls}, bare);
    port.run_queued();
    ASSERT_FALSE(port.scripts.empty());
    EXPECT_NE(port.scripts.back().text.find("Scope not defined"), std::string::npos);
}

// RemoteAccess is built as {scheme, domain, windows, plugins, enable_bridge}. Module calls need
// enable_bridge, a listed plugin passes the scope and then fails the plugin lookup, an unlisted
// plugin is refused, and the application's own command passes. An empty scheme matches any scheme.
// A near miss on the window, on the URL, or one of each picks which refusal text is used. The
// first matching entry decides.
TEST_F(Admission, TheAccessListDecidesRemoteCalls) {
    const std::string address = "https://chat.corvanta.app/c/1";
    const std::string module_call = module_message("App", "{\"cmd\":\"getAppName\"}");
    const RemoteAccess fitting{"https", "chat.corvanta.app", {"quenvale"}, {"tools"}, false};
    struct Case {
        const char* name;
        std::vector<RemoteAccess> entries;
        std::string text;
        Answer expected;
    };
    const std::string window_text = "Scope not defined for window `quenvale`. " + std::string(kRemoteLinks);
    const std::string url_text = "Scope not defined for URL `" + address + "`. " + kRemoteLinks;
    const std::string both_text =
        "Scope not defined for window `quenvale` and URL `" + address + "`. " + kRemoteLinks;
    RemoteAccess open_bridge = fitting;
    open_bridge.enable_bridge = true;
    const std::vector<Case> cases = {
        {"closed module calls", {fitting}, module_call, failed("Not allowed by the scope")},
        {"open module calls", {open_bridge}, module_call, ok("\"Corvanta\"")},
        {"listed plugin", {fitting}, message("plugin:tools|run"), failed("plugin tools not found")},
        {"unlisted plugin", {fitting}, message("plugin:other|run"), failed("Not allowed by the scope")},
        {"own command", {fitting}, message("greet"), failed("not implemented")},
        {"no scheme in the entry", {{"", "chat.corvanta.app", {"quenvale"}, {}, true}}, module_call, ok("\"Corvanta\"")},
        {"entry for another window", {{"https", "chat.corvanta.app", {"other"}, {}, true}}, module_call, failed(window_text)},
        {"entry for another domain", {{"https", "corvanta.app", {"quenvale"}, {}, true}}, module_call, failed(url_text)},
        {"entry for another scheme", {{"http", "chat.corvanta.app", {"quenvale"}, {}, true}}, module_call, failed(url_text)},
        {"both kinds of near miss",
         {{"https", "chat.corvanta.app", {"other"}, {}, true}, {"https", "x.app", {"quenvale"}, {}, true}},
         module_call,
         failed(both_text)},
        {"first fitting entry wins", {fitting, open_bridge}, module_call, failed("Not allowed by the scope")},
    };
    port.labels = {"quenvale"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is replaced for each case, so entries never carry over between cases.
        bridge->set_remote_access(c.entries);
        EXPECT_EQ(post(c.text, "quenvale", address), c.expected);
    }
    // An address whose host is an IP address has no domain name.
    bridge->set_remote_access({{"http", "127.0.0.1", {"quenvale"}, {}, true}});
    EXPECT_EQ(post(module_call, "quenvale", "http://127.0.0.1:8123/"),
              failed("Scope not defined for URL `http://127.0.0.1:8123/`. " + std::string(kRemoteLinks)));
}

// The plugin name is the text between "plugin:" and "|", or the whole rest when there is no "|".
// An empty name leaves two spaces in the error. The module-dispatch command without its module
// field fails as a missing field.
TEST_F(Admission, LocalPluginAndApplicationCommands) {
    EXPECT_EQ(post(message("plugin:store|get")), failed("plugin store not found"));
    EXPECT_EQ(post(message("plugin:store")), failed("plugin store not found"));
    EXPECT_EQ(post(message("plugin:|x")), failed("plugin  not found"));
    EXPECT_EQ(post(message("greet", "\"name\":\"Ann\"")), failed("not implemented"));
    EXPECT_EQ(post(message("corvanta", "\"message\":{\"cmd\":\"getAppName\"}")),
              failed("missing field `__corvantaModule`"));
    // The page-load notice of a local page is not answered either.
    EXPECT_EQ(post(message("__initialized", "\"url\":\"corvanta://localhost/\"")), std::nullopt);
}

// Clipboard text comes back as the same data, with each invalid UTF-8 sequence replaced by U+FFFD:
// "\xff" and "\xfe" give one each, and the cut-off "\xe2\x80" gives one. The reply script must
// carry no raw U+2028, U+2029 or newline.
TEST_F(Admission, RepliesAreDataHoweverHostileTheResult) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"');alert(1);('\"", "\"');alert(1);('\""},
        {"</script><script>alert(1)</script>", "</script><script>alert(1)</script>"},
        {"line\u2028separator\u2029paragraph", "line\u2028separator\u2029paragraph"},
        {"back\\slash`${x}`", "back\\slash`${x}`"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {"bad \xff\xfe utf-8 \xe2\x80", "bad \xef\xbf\xbd\xef\xbf\xbd utf-8 \xef\xbf\xbd"},
        {"\x01\x1f\x7f", "\x01\x1f\x7f"},
    };
    for (const auto& [clipboard, expected] : cases) {
        SCOPED_TRACE(clipboard);
        port.clipboard = clipboard;
        const size_t before = port.scripts.size();
        // The reply script for this call is the first one added after `before`.
        const Answer answer = call("Clipboard", "{\"cmd\":\"readText\",\"data\":null}");
        ASSERT_TRUE(answer.ok);
        EXPECT_EQ(json_text(answer.json), expected);
        const std::string& script = port.scripts.at(before).text;
        EXPECT_EQ(script.find("\xe2\x80\xa8"), std::string::npos);
        EXPECT_EQ(script.find("\xe2\x80\xa9"), std::string::npos);
        EXPECT_EQ(script.find('\n'), std::string::npos);
    }
    // Failure texts too: a plugin name is the page's own text.
    const std::string name = "\"</script>\u2028";
    // An error text that echoes the page's own input must decode back to that input unchanged.
    EXPECT_EQ(post(message("plugin:" + name + "|x"))->text(), "plugin " + name + " not found");
}

TEST_F(Admission, TheReplyHandsIdAndResultTextToThePageScript) {
    const std::string text = message("greet");  // callback 1, error 2
    bridge->receive({"main", kLocalPage}, as_posted(text, kLocalPage));
    ASSERT_EQ(port.scripts.size(), 1u);
    // The reply function gets the error id 2 and a JSON string that itself holds the JSON result
    // text, so the result is encoded twice.
    EXPECT_EQ(port.scripts[0].text, "__CORVANTA_REPLY__(2,\"\\\"not implemented\\\"\")");
}

// A port whose clipboard answers twice.
class EchoingPort : public FakeShellPort {
public:
    // Calls the completion three times, first with a value, then with an error, then with another
    // value.
    void read_clipboard_text(bridge::Completion<std::optional<std::string>> done) override {
        done(std::optional<std::string>("first"));
        done(Error{"second"});
        done(std::optional<std::string>("third"));
    }
};

TEST(AdmissionOnce, EachCallIsAnsweredAtMostOnce) {
    EchoingPort port;
    BridgeHarness harness;
    auto made = bridge::Bridge::create(harness.config, port);
    ASSERT_TRUE(made.ok());
    (*made)->receive({"main", kLocalPage}, harness.as_posted(harness.module_message("Clipboard", "{\"cmd\":\"readText\"}"), kLocalPage));
    ASSERT_EQ(port.scripts.size(), 1u);
    // Only the first completion reaches the page: one script, holding "first".
    EXPECT_EQ(parse_reply(port.scripts[0].text)->json, "\"first\"");
}

// A plain answer goes back while the call is received; a step that needs the shell waits for the event loop.
TEST_F(Admission, PlainAnswersGoAtOnceAndShellStepsWaitForTheEventLoop) {
    // With queue_tasks set, steps that need the shell wait in port.queued. The version and Os
    // replies go out during receive, and the clipboard reply comes third, only after run_queued.
    port.queue_tasks = true;
    port.clipboard = "copied";
    bridge->receive({"main", kLocalPage}, as_posted(module_message("Clipboard", "{\"cmd\":\"readText\"}"), kLocalPage));
    bridge->receive({"main", kLocalPage}, as_posted(module_message("App", "{\"cmd\":\"getAppVersion\"}"), kLocalPage));
    bridge->receive({"main", kLocalPage}, as_posted(module_message("Os", "{\"cmd\":\"platform\"}"), kLocalPage));
    ASSERT_EQ(port.scripts.size(), 2u);
    EXPECT_EQ(parse_reply(port.scripts[0].text)->json, "\"1.0.0\"");
    // The Os reply is an error saying that module is not enabled.
    EXPECT_TRUE(json_text(parse_reply(port.scripts[1].text)->json)->starts_with("The `Os` module is not enabled."));
    EXPECT_EQ(port.queued.size(), 1u);
    port.run_queued();
    ASSERT_EQ(port.scripts.size(), 3u);
    EXPECT_EQ(parse_reply(port.scripts[2].text)->json, "\"copied\"");
}

TEST_F(Admission, ADocumentLeftBeforeItsAnswerGetsOnlyTheWarning) {
    port.queue_tasks = true;
    bridge->receive({"main", kLocalPage}, as_posted(module_message("Fs", "{\"cmd\":\"readTextFile\",\"path\":\"/etc/hostname\"}"), kLocalPage));
    bridge->receive({"main", kLocalPage}, as_posted(module_message("Event", "{\"cmd\":\"listen\",\"event\":\"e\",\"handler\":9}"), kLocalPage));
    // Marks the window as having left its document before the queued steps run.
    port.left = {"main"};  // the page navigated while the calls ran
    port.run_queued();
    ASSERT_EQ(port.scripts.size(), 2u);
    for (const auto& script : port.scripts) {
        // Each late answer becomes a warning about its callback id, and its result is never passed
        // to JSON.parse.
        EXPECT_TRUE(script.text.starts_with("console.warn(\"Couldn't find callback id ")) << script.text;
        EXPECT_EQ(script.text.find("JSON.parse"), std::string::npos);
    }
    // The listen call whose document left registers no listener.
    EXPECT_TRUE(bridge->listeners().window_event_targets("main", "e").empty());
}

TEST(AdmissionSetup, BadSettingsFailToBuild) {
    BridgeHarness harness;
    FakeShellPort port;
    harness.config.invoke_key.clear();
    // An empty invoke key makes create fail.
    EXPECT_EQ(bridge::Bridge::create(harness.config, port).error().message, "the invoke key is empty");
    harness.config = harness.default_config();
    // "[a" is an unclosed bracket class, so the glob is rejected and create fails.
    harness.config.http_scope = {"https://x/[a"};
    EXPECT_TRUE(bridge::Bridge::create(harness.config, port).error().message.starts_with("invalid glob pattern: "));
}

}  // namespace

namespace {

// The product's own settings, as the window shell builds them from the start-up context.
TEST(AdmissionProduct, TheProductSettingsRefuseTheServiceAndServeLocalPages) {
    BridgeHarness harness;
    auto context = build_startup_context();
    ASSERT_TRUE(context.ok());
    // The config is built from the real start-up context. Its local origin, package name and
    // version, and shell open pattern are checked, and both the remote access list and the HTTP
    // scope must be empty.
    bridge::BridgeConfig config =
        bridge::bridge_config(*context, kTestKey, harness.scopes, harness.resolver, {"__d", "__r"});
    EXPECT_EQ(config.local_origin, "corvanta://localhost");
    EXPECT_EQ(config.package_name, "Corvanta");
    EXPECT_EQ(config.package_version, "1.0.0");
    EXPECT_EQ(config.shell_open_pattern, kShellOpenPattern);
    EXPECT_TRUE(config.remote_access.empty());
    EXPECT_TRUE(config.http_scope.empty());
    // Replaces the diagnostics sink with one that does nothing.
    config.diagnostics = [](std::string_view) {};

    FakeShellPort port;
    port.labels = {"quenvale"};
    auto made = bridge::Bridge::create(config, port);
    ASSERT_TRUE(made.ok());
    const std::string call = harness.module_message("App", "{\"cmd\":\"getAppName\"}");
    (*made)->receive({"quenvale", "https://chat.corvanta.app/"}, harness.as_posted(call, "https://chat.corvanta.app/"));
    (*made)->receive({"quenvale", "corvanta://localhost/index.html"}, harness.as_posted(call, "corvanta://localhost/index.html"));
    (*made)->receive({"quenvale", "corvanta://localhost/"},
                     harness.as_posted(harness.module_message("Shell", R"({"cmd":"open","path":"ftp://example.com"})"),
                                       "corvanta://localhost/"));
    // The three calls come from the service page, from a local page, and from a local shell open
    // of an ftp address.
    ASSERT_EQ(port.scripts.size(), 3u);
    EXPECT_EQ(json_text(parse_reply(port.scripts[0].text)->json),
              "Scope not defined for window `quenvale` and URL `https://chat.corvanta.app/`. See "
              "https://corvanta.app/docs/remote-access and https://corvanta.app/docs/security");
    EXPECT_EQ(parse_reply(port.scripts[1].text)->json, "\"Corvanta\"");
    // The regex allows only mailto, tel, http and https targets, so ftp fails validation.
    EXPECT_EQ(json_text(parse_reply(port.scripts[2].text)->json),
              "failed to open: Scoped command argument at position 0 was found, but failed regex validation "
              "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
    // Nothing is opened.
    EXPECT_TRUE(port.opened.empty());
}

}  // namespace
