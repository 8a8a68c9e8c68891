// What pages that are not local get from their window: where their new windows open, and the permission
// answers kept for them.
#include <gtest/gtest.h>

#include "app/manifest.hpp"
#include "content/browser_tab.hpp"

namespace corvanta::content {
namespace {

constexpr const char* kService = "https://chat.example/c/1";
constexpr const char* kLocal = "corvanta://localhost/index.html";

TEST(BrowserTab, WhereNewWindowsOpen) {
    const LocalAddress local("corvanta://localhost");
    const auto shell_open = Regex::compile(kShellOpenPattern);
    ASSERT_TRUE(shell_open);
    using enum NewWindowPlace;
    using enum OpenedBy;
    struct Case {
        const char* opener;
        const char* target;
        OpenedBy by;
        NewWindowPlace expected;
    };
    const Case cases[] = {
        // The service: its own site in the app, other sites in the desktop's browser.
        {kService, "https://chat.example/share/2", Link, InApp},
        {kService, "https://chat.example/share/2", Script, InApp},
        {kService, "https://other.example/page?q=1#x", Link, Desktop},
        {kService, "http://chat.example/", Link, Desktop},         // another scheme is another site
        {kService, "https://chat.example:8443/", Link, InApp},     // another port is not
        {kService, "https://chat.example:8443/", Script, InApp},
        {kService, "https://CHAT.example/", Script, InApp},
        {kService, "https://sub.chat.example/", Link, Desktop},    // hosts are compared whole
        {kService, "https://other.example/page", Script, Desktop},  // a script's window to another site too
        {kService, "https://chat.example.other.example/", Script, Desktop},
        // Sign-in flows open their provider, from script or a link, and talk back to the opener.
        {kService, "https://accounts.example/auth?client_id=c&response_type=code&redirect_uri=x", Script, InApp},
        {kService, "https://accounts.example/auth?response_type=code&client_id=c", Link, InApp},
        {kService, "https://accounts.example/auth?client%5Fid=c&response_type=code", Script, InApp},
        {kService, "https://accounts.example/par?client_id=c&request_uri=urn:x", Script, InApp},
        {kService, "https://idp.example/sso?SAMLRequest=fVLL&RelayState=1", Script, InApp},
        {kService, "https://accounts.example/oauth?client=1", Script, Desktop},  // not an authorization request
        {kService, "https://accounts.example/auth?client_id=c", Script, Desktop},
        {kService, "https://accounts.example/auth?response_type=code", Script, Desktop},
        {kService, "https://accounts.example/auth#client_id=c&response_type=code", Script, Desktop},
        {kService, "https://accounts.example/client_id/response_type", Script, Desktop},
        {kService, "ftp://accounts.example/?client_id=c&response_type=code", Script, Nowhere},
        {kService, "", Script, InApp},
        {kService, "about:blank", Script, InApp},
        {kService, "mailto:ada@example.com", Link, Desktop},
        {kService, "tel:+441234", Link, Desktop},  // which the shell-open pattern would not admit
        {kService, "mailto:ada@example.com", Script, Desktop},
        // Never a local document, a file or another program's scheme.
        {kService, "corvanta://localhost/index.html", Link, Nowhere},
        {kService, "corvanta://localhost/index.html", Script, Nowhere},
        {kService, "file:///etc/passwd", Link, Nowhere},
        {kService, "asset://localhost/%2Fetc%2Fpasswd", Script, Nowhere},
        {kService, "javascript:alert(1)", Link, Nowhere},
        {kService, "data:text/html,x", Script, Nowhere},
        {kService, "ftp://chat.example/", Link, Nowhere},
        {kService, "not a url", Link, Nowhere},
        // Blobs: the opener's own in the app, another site's nowhere.
        {kService, "blob:https://chat.example/1b4e28ba", Script, InApp},
        {kService, "blob:https://other.example/1b4e28ba", Script, Nowhere},
        // Openers without an origin of their own share no site with anything.
        {"about:blank", "https://chat.example/", Link, Desktop},
        {"data:text/html,x", "https://chat.example/", Script, Desktop},
        {"data:text/html,x", "https://accounts.example/a?client_id=c&response_type=code", Script, InApp},
        {"", "https://chat.example/", Link, Desktop},
        // A local opener whose address only looks local is not local.
        {"corvanta://localhost:1/index.html", "file:///etc/passwd", Link, Nowhere},
        // Local documents: links leave through the shell-open pattern; every other window is the app's.
        {kLocal, "https://other.example/", Link, Desktop},
        {kLocal, "mailto:ada@example.com", Link, Desktop},
        {kLocal, "tel:+441234", Link, Nowhere},
        {kLocal, "file:///etc/passwd", Link, Nowhere},
        {kLocal, "corvanta://localhost/other.html", Link, InApp},
        {kLocal, "https://other.example/", Script, InApp},
        {kLocal, "", Link, InApp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + " -> " + c.target + (c.by == Link ? " (link)" : " (script)"));
        EXPECT_EQ(new_window_place(local, &*shell_open, {c.opener, c.target, c.by}), c.expected);
    }
    // Without a shell-open pattern a local document hands nothing to the desktop; a remote one still does.
    EXPECT_EQ(new_window_place(local, nullptr, {kLocal, "https://other.example/", Link}), Nowhere);
    EXPECT_EQ(new_window_place(local, nullptr, {kService, "https://other.example/", Link}), Desktop);
}

TEST(BrowserTab, NavigationSteps) {
    const LocalAddress local("corvanta://localhost");
    const auto shell_open = Regex::compile(kShellOpenPattern);
    ASSERT_TRUE(shell_open);
    using enum NavigationStep;
    using enum OpenedBy;
    struct Case {
        const char* document;
        const char* target;
        bool asked, modified, gesture;
        OpenedBy by;
        NavigationStep expected;
    };
    const Case cases[] = {
        // In place: the view shows what it can; mail and telephone addresses go to the desktop's handler on
        // the user's click, and the page stays.
        {kService, "https://other.example/", false, false, true, Link, Follow},
        {kService, "file:///etc/passwd", false, false, true, Link, Follow},
        {kService, "mailto", false, false, true, Link, Follow},
        {kService, "", false, false, false, Script, Follow},
        {kService, "mailto:ada@example.com", false, false, true, Link, Desktop},
        {kService, "MAILTO:ada@example.com", false, false, true, Link, Desktop},
        {kService, "tel:+441234", false, false, true, Link, Desktop},
        {"about:blank", "tel:+441234", false, false, true, Link, Desktop},
        {kService, "mailto:ada@example.com", false, false, false, Script, Ignore},  // no click, no program
        // A local page keeps its document too; only what its Shell open admits leaves.
        {kLocal, "mailto:ada@example.com", false, false, true, Link, Desktop},
        {kLocal, "tel:+441234", false, false, true, Link, Ignore},
        {kLocal, "mailto:ada@example.com", false, false, false, Script, Ignore},
        {kLocal, "corvanta://localhost/other.html", false, false, true, Link, Follow},
        // New windows, asked for or by a modified click, go where new_window_place says.
        {kService, "https://chat.example/share/2", true, false, true, Link, Follow},
        {kService, "https://other.example/", true, false, true, Link, Desktop},
        {kService, "https://other.example/", false, true, true, Link, Desktop},
        {kService, "mailto:ada@example.com", true, false, true, Link, Desktop},
        {kService, "file:///etc/passwd", true, false, true, Link, Ignore},
        {kService, "file:///etc/passwd", false, true, true, Link, Follow},  // a modified click stays a click
        {kLocal, "https://other.example/", false, true, true, Link, Desktop},
        {kLocal, "tel:+441234", true, false, true, Link, Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " -> " + c.target + (c.asked ? " asked" : "") +
                     (c.modified ? " modified" : "") + (c.gesture ? " gesture" : ""));
        EXPECT_EQ(navigation_step(local, &*shell_open, {c.document, c.target, c.asked, c.modified, c.gesture, c.by}),
                  c.expected);
    }
    EXPECT_EQ(navigation_step(local, nullptr, {kLocal, "mailto:ada@example.com", false, false, true, Link}), Ignore);
}

TEST(BrowserTab, WhoTakesDroppedFiles) {
    const LocalAddress local("corvanta://localhost");
    EXPECT_TRUE(window_takes_drops(local, kLocal, true));
    EXPECT_FALSE(window_takes_drops(local, kLocal, false));  // the page's, as in a browser
    EXPECT_FALSE(window_takes_drops(local, kService, true));
    EXPECT_FALSE(window_takes_drops(local, kService, false));
    EXPECT_FALSE(window_takes_drops(local, "", true));  // nothing committed yet
}

TEST(BrowserTab, PermissionSteps) {
    PermissionAnswers answers;
    answers.set(Permission::Notifications, "https://chat.example", true);
    answers.set(Permission::Location, "https://chat.example", false);
    answers.set(Permission::Camera, "https://other.example", true);
    using enum PermissionStep;
    const struct {
        std::optional<Permission> kind;
        const char* document;
        bool device_info;
        PermissionStep expected;
    } cases[] = {
        {Permission::Notifications, kService, false, Allow},
        {Permission::Location, kService, false, Deny},
        {Permission::Camera, kService, false, Ask},
        {Permission::Camera, "https://other.example/x", false, Allow},
        {Permission::Notifications, "http://chat.example/", false, Ask},  // another origin
        {std::nullopt, kService, false, Deny},                           // a kind nobody can be asked about
        {Permission::Notifications, "about:blank", false, Deny},         // no origin of its own
        {Permission::Notifications, "", false, Deny},
        {std::nullopt, kService, true, Deny},                            // device labels follow media answers
        {std::nullopt, "https://other.example/", true, Allow},
        {std::nullopt, "data:text/html,x", true, Deny},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + (c.kind ? " " + std::string(permission_name(*c.kind)) : " ?") +
                     (c.device_info ? " devices" : ""));
        EXPECT_EQ(permission_step(answers, c.kind, c.document, c.device_info), c.expected);
    }
    EXPECT_TRUE(remembers(PromptAnswer::Allow));
    EXPECT_TRUE(remembers(PromptAnswer::Block));
    EXPECT_FALSE(remembers(PromptAnswer::Dismissed));
}

TEST(BrowserTab, PermissionOrigins) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://chat.example/c/1?x#y", "https://chat.example"},
        {"http://127.0.0.1:47810/", "http://127.0.0.1:47810"},
        {"https://chat.example:443/", "https://chat.example"},
        {"about:blank", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"corvanta://localhost/index.html", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [document, origin] : cases) {
        SCOPED_TRACE(document);
        EXPECT_EQ(permission_origin(document), origin);
    }
}

TEST(BrowserTab, PermissionAnswersAreKeptByKindAndOrigin) {
    PermissionAnswers answers;
    answers.set(Permission::Notifications, "https://chat.example", true);
    answers.set(Permission::Location, "https://chat.example", false);
    answers.set(Permission::Notifications, "https://other.example", false);
    EXPECT_EQ(answers.find(Permission::Notifications, "https://chat.example"), true);
    EXPECT_EQ(answers.find(Permission::Notifications, "https://other.example"), false);
    EXPECT_EQ(answers.find(Permission::Camera, "https://chat.example"), std::nullopt);
    EXPECT_EQ(answers.find(Permission::Notifications, "http://chat.example"), std::nullopt);

    EXPECT_FALSE(answers.devices_visible("https://chat.example"));
    answers.set(Permission::Camera, "https://other.example", true);
    EXPECT_FALSE(answers.devices_visible("https://chat.example"));
    EXPECT_TRUE(answers.devices_visible("https://other.example"));
    answers.set(Permission::Microphone, "https://chat.example", false);
    EXPECT_FALSE(answers.devices_visible("https://chat.example"));
    answers.set(Permission::MicrophoneAndCamera, "https://chat.example", true);
    EXPECT_TRUE(answers.devices_visible("https://chat.example"));

    // Only notifications outlive the run.
    const std::string text = answers.remembered_text();
    EXPECT_EQ(text, "notifications https://chat.example allow\nnotifications https://other.example block\n");
    const PermissionAnswers read = PermissionAnswers::from_remembered_text(text);
    EXPECT_EQ(read.remembered_text(), text);
    EXPECT_EQ(read.origins(Permission::Notifications, true), std::vector<std::string>{"https://chat.example"});
    EXPECT_EQ(read.origins(Permission::Notifications, false), std::vector<std::string>{"https://other.example"});
    EXPECT_EQ(read.find(Permission::Location, "https://chat.example"), std::nullopt);
}

TEST(BrowserTab, RememberedTextKeepsOnlyWellFormedLines) {
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"notifications https://a.example allow", "notifications https://a.example allow\n"},
        {"notifications https://a.example block\r\n", ""},  // the answer is "block\r"
        {"notifications https://a.example maybe\n", ""},
        {"notifications https://a.example\n", ""},
        {"notifications  allow\n", ""},
        {"notifications https://a.example/path allow\n", ""},  // not an origin as written
        {"notifications https://A.example allow\n", ""},
        {"notifications https://a.example https://b.example allow\n", ""},
        {"location https://a.example allow\n", ""},  // not a kind kept across runs
        {"show notifications https://a.example allow\n", ""},
        {"\n\nnotifications http://127.0.0.1:1 block\nnotifications https://a.example allow",
         "notifications http://127.0.0.1:1 block\nnotifications https://a.example allow\n"},
        {"notifications https://a.example allow\nnotifications https://a.example block\n",
         "notifications https://a.example block\n"},  // the last answer counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PermissionAnswers::from_remembered_text(c.text).remembered_text(), c.kept);
    }
}

TEST(BrowserTab, NotificationBodyIsText) {
    EXPECT_EQ(notification_body("plain"), "plain");
    EXPECT_EQ(notification_body("<b>bold</b> & <a href=\"x\">link</a>"),
              "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;link&lt;/a&gt;");
    EXPECT_EQ(notification_body("&amp;"), "&amp;amp;");
    EXPECT_EQ(notification_body(""), "");
}

}  // namespace
}  // namespace corvanta::content
