// Test variants only (main.cpp enables it under CORVANTA_TEST_HOOKS; the product never links it): after the
// first window's page has loaded, evaluates the JavaScript of CORVANTA_TEST_PROBE (it may await) and
// writes "PROBE " + the result as JSON to standard output, so tests read back what a page did.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/file_drop.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/test_seam.hpp"
#include "shell/test_probe.hpp"

namespace corvanta::shell {
namespace {

using gtk::DropHandlers;
using gtk::GObjectPtr;

// What the hooks keep for one web view, owned by their connection to it.
struct ProbedView {
    std::optional<DropHandlers> drops;
    bool dropped = false;
};

struct DropLater {
    GObjectPtr<WebKitWebView> view;  // keeps the view, and so its ProbedView, until the drop
    ProbedView* probed;
};

void on_probe_done(GObject* source, GAsyncResult* result, gpointer) {
    gtk::GErrorPtr error;
    const auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
    std::string line = "PROBE ";
    if (value) {
        const gtk::GCharPtr json(jsc_value_to_json(value.get(), 0));
        line += json ? json.get() : "undefined";
    } else {
        line += "error: " + error.message_or("unknown");
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// CORVANTA_TEST_DROP: newline-separated paths handed to the window's drop handlers once, as a drop on a local
// document would.
void simulate_drop(ProbedView& probed) {
    const char* paths = std::getenv("CORVANTA_TEST_DROP");
    if (!paths || !probed.drops || probed.dropped) return;
    if (!probed.drops->takes_over()) return;  // the page's own drop, as for a real one
    probed.dropped = true;
    std::vector<std::string> list;
    const gtk::GStrvPtr parts(g_strsplit(paths, "\n", -1));
    for (char** p = parts.get(); *p; ++p)
        if (**p) list.emplace_back(*p);
    probed.drops->hover(list);
    probed.drops->dropped(list);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // After the probe below has had time to listen.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 1500,
        [](gpointer later) -> gboolean {
            simulate_drop(*static_cast<DropLater*>(later)->probed);
            return G_SOURCE_REMOVE;
        },
        gtk::give_owned(std::make_unique<DropLater>(
            DropLater{GObjectPtr<WebKitWebView>::ref(view), static_cast<ProbedView*>(data)})),
        [](gpointer later) { gtk::take_owned<DropLater>(later); });
    const char* probe = std::getenv("CORVANTA_TEST_PROBE");
    if (!probe) return;
    std::string body = std::string("return await (") + probe + ");";
    // CORVANTA_TEST_PROBE_WORLD runs the probe in a script world of that name instead of the page's: the
    // page's content security policy does not apply there, so a test reaches what the policy would block.
    webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr,
                                                   std::getenv("CORVANTA_TEST_PROBE_WORLD"), nullptr, nullptr,
                                                   on_probe_done, nullptr);
}

void attach(WebKitWebView* view, const DropHandlers* drops) {
    auto probed = std::make_unique<ProbedView>();
    if (drops) probed->drops = *drops;
    gtk::connect_owned(view, "load-changed", G_CALLBACK(on_load_changed), std::move(probed));
}

}  // namespace

void enable_test_probe() { gtk::test_seam().window_built = attach; }

}  // namespace corvanta::shell
