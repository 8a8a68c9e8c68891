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
        {kService, "https://chat.example:8443/", Link, Desktop},   // so is another port
        {kService, "https://sub.chat.example/", Link, Desktop},
        // Sign-in flows open their provider from script.
        {kService, "https://accounts.example/oauth?client=1", Script, InApp},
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
        {"data:text/html,x", "https://chat.example/", Script, InApp},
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

TEST(BrowserTab, MailAndTelephoneNavigationsGoToTheDesktop) {
    const LocalAddress local("corvanta://localhost");
    const struct {
        const char* document;
        const char* target;
        bool desktop;
    } cases[] = {
        {kService, "mailto:ada@example.com", true},
        {kService, "MAILTO:ada@example.com", true},
        {kService, "tel:+441234", true},
        {"about:blank", "tel:+441234", true},
        {kService, "https://other.example/", false},  // the view shows it
        {kService, "file:///etc/passwd", false},
        {kService, "mailto", false},
        {kLocal, "mailto:ada@example.com", false},  // a local page's links are its Shell open's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " -> " + c.target);
        EXPECT_EQ(navigation_goes_to_desktop(local, c.document, c.target), c.desktop);
    }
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
