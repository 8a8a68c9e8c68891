// Test variants only (main.cpp enables it under CORVANTA_TEST_HOOKS; the product never does): after the
// first window's page has loaded, evaluates the JavaScript of CORVANTA_TEST_PROBE (it may await) and
// writes "PROBE " + the result as JSON to standard output, so tests read back what a page did.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/gtk/app_state.hpp"
#include "shell/gtk/file_drop.hpp"
#include "shell/test_probe.hpp"

namespace corvanta::shell {
namespace {

bool probe_enabled = false;

void on_probe_done(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string line = "PROBE ";
    if (value) {
        char* json = jsc_value_to_json(value, 0);
        line += json ? json : "undefined";
        g_free(json);
        g_object_unref(value);
    } else {
        line += std::string("error: ") + (error ? error->message : "unknown");
        if (error) g_error_free(error);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

constexpr char kDropHandlers[] = "corvanta-test-drop-handlers";

// CORVANTA_TEST_DROP: newline-separated paths handed to the window's drop handlers once, as a drop on a local
// document would.
void simulate_drop(WebKitWebView* view) {
    const char* paths = std::getenv("CORVANTA_TEST_DROP");
    auto* handlers = static_cast<gtk::DropHandlers*>(g_object_get_data(G_OBJECT(view), kDropHandlers));
    if (!paths || !handlers || g_object_get_data(G_OBJECT(view), "corvanta-test-dropped")) return;
    if (!handlers->takes_over()) return;  // the page's own drop, as for a real one
    g_object_set_data(G_OBJECT(view), "corvanta-test-dropped", GINT_TO_POINTER(1));
    std::vector<std::string> list;
    char** parts = g_strsplit(paths, "\n", -1);
    for (char** p = parts; *p; ++p)
        if (**p) list.emplace_back(*p);
    g_strfreev(parts);
    handlers->hover(list);
    handlers->dropped(list);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // After the probe below has had time to listen.
    g_timeout_add_full(G_PRIORITY_DEFAULT, 1500,
                       [](gpointer data) -> gboolean {
                           simulate_drop(static_cast<WebKitWebView*>(data));
                           return G_SOURCE_REMOVE;
                       },
                       g_object_ref(view), g_object_unref);
    const char* probe = std::getenv("CORVANTA_TEST_PROBE");
    if (!probe) return;
    std::string body = std::string("return await (") + probe + ");";
    // CORVANTA_TEST_PROBE_WORLD runs the probe in a script world of that name instead of the page's: the
    // page's content security policy does not apply there, so a test reaches what the policy would block.
    webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr,
                                                   std::getenv("CORVANTA_TEST_PROBE_WORLD"), nullptr, nullptr,
                                                   on_probe_done, nullptr);
}

}  // namespace

void enable_test_probe() { probe_enabled = true; }

namespace gtk {
void keep_drop_handlers_for_tests(WebKitWebView* view, DropHandlers handlers) {
    if (!probe_enabled) return;
    g_object_set_data_full(G_OBJECT(view), kDropHandlers, new DropHandlers(std::move(handlers)),
                           [](gpointer p) { delete static_cast<DropHandlers*>(p); });
}

void attach_test_probe(WebKitWebView* view) {
    if (probe_enabled) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}
}  // namespace gtk

}  // namespace corvanta::shell
