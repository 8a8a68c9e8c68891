#include "shell/gtk/recovery.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/browser_policy.hpp"

namespace corvanta::embedded {
extern const char offline_page[];
}

namespace corvanta::shell::gtk {
namespace {

// Status when the web view cannot run at all.
constexpr int kWebViewUnusableStatus = 3;

struct Recovery {
    WebKitWebView* view = nullptr;  // the recovery lives as long as the view's handlers
    unsigned failures = 0;      // consecutive failed loads, for the retry delay
    bool showing_error = false;    // the built-in page stands in for the address
    bool alternate_pending = false;  // the built-in page has been asked for and not committed yet
    content::CrashCount crashes;
    gulong network_handler = 0;
    guint retry_timer = 0;
    std::string failed_address;

    Recovery() = default;
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;
    ~Recovery() {
        if (network_handler) g_signal_handler_disconnect(g_network_monitor_get_default(), network_handler);
        stop_timer();
    }
    void stop_timer() {
        if (retry_timer) g_source_remove(retry_timer);
        retry_timer = 0;
    }
};

void retry(Recovery* r) {
    r->stop_timer();
    if (r->showing_error && !r->failed_address.empty()) webkit_web_view_load_uri(r->view, r->failed_address.c_str());
}

gboolean on_retry_timer(gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    r->retry_timer = 0;
    retry(r);
    return G_SOURCE_REMOVE;
}

void show_error_page(Recovery* r, const char* address, const std::string& headline, const std::string& detail) {
    const unsigned delay = content::retry_delay_seconds(r->failures);
    const std::string page = content::error_page(embedded::offline_page, headline, detail, delay);
    ++r->failures;
    r->showing_error = true;
    r->alternate_pending = true;
    r->failed_address = address ? address : "";
    r->stop_timer();
    r->retry_timer = g_timeout_add_seconds(delay, on_retry_timer, r);
    webkit_web_view_load_alternate_html(r->view, page.c_str(), address, nullptr);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* address, GError* error, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    // Navigations that were stopped, turned into downloads or handed elsewhere are not failures.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return FALSE;
    show_error_page(r, address, "Corvanta can't reach " + (address ? content::failed_place(address) : "the service"),
                    std::string("Check your internet connection. (") + (error ? error->message : "unknown error") + ")");
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // The built-in page commits too; only a real page ends the run of failures.
    if (r->alternate_pending) {
        r->alternate_pending = false;
        return;
    }
    r->showing_error = false;
    r->failures = 0;
    r->stop_timer();
}

void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    switch (content::count_crash(r->crashes, g_get_monotonic_time())) {
        case content::CrashAction::Reload: webkit_web_view_reload(view); return;
        case content::CrashAction::ShowErrorPage:
            show_error_page(r, webkit_web_view_get_uri(view), "This page stopped working",
                            "Its content process ended unexpectedly.");
            return;
        case content::CrashAction::GiveUp:
            std::fprintf(stderr, "Corvanta: the web view cannot run (its web process keeps ending); exiting\n");
            std::fflush(stderr);
            std::exit(kWebViewUnusableStatus);
    }
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    if (available) retry(r);
}

}  // namespace

void install_recovery(WebKitWebView* view) {
    auto* r = new Recovery();
    r->view = view;
    // Owned by the first handler: the view drops its handlers, and so the recovery, when it is disposed.
    g_signal_connect_data(view, "load-failed", G_CALLBACK(on_load_failed), r,
                          [](gpointer p, GClosure*) { delete static_cast<Recovery*>(p); }, GConnectFlags(0));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), r);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), r);
    r->network_handler =
        g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), r);
}

}  // namespace corvanta::shell::gtk
