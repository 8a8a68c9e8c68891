#include "shell/gtk/recovery.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/url.hpp"

namespace corvanta::embedded {
extern const char offline_page[];
}

namespace corvanta::shell::gtk {
namespace {

// Status when the web view cannot run at all.
constexpr int kWebViewUnusableStatus = 3;
constexpr int kCrashesBeforeGivingUp = 4;
constexpr gint64 kCrashWindowUs = 60 * G_USEC_PER_SEC;

struct Recovery {
    WebKitWebView* view = nullptr;
    unsigned failures = 0;      // consecutive failed loads, for the retry delay
    bool showing_error = false;    // the built-in page stands in for the address
    bool alternate_pending = false;  // the built-in page has been asked for and not committed yet
    int crashes = 0;
    gint64 first_crash = 0;
    gulong network_handler = 0;
    guint retry_timer = 0;
    std::string failed_address;
};

void retry(Recovery* r) {
    if (r->retry_timer) g_source_remove(r->retry_timer);
    r->retry_timer = 0;
    if (r->showing_error && !r->failed_address.empty()) webkit_web_view_load_uri(r->view, r->failed_address.c_str());
}

gboolean on_retry_timer(gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    r->retry_timer = 0;
    retry(r);
    return G_SOURCE_REMOVE;
}

std::string escape_html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

void replace(std::string& text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

void show_error_page(Recovery* r, const char* address, const std::string& headline, const std::string& detail) {
    std::string page = embedded::offline_page;
    const unsigned delay = std::min(60u, 5u << std::min(r->failures, 4u));
    replace(page, "@HEADLINE@", escape_html(headline));
    replace(page, "@DETAIL@", escape_html(detail));
    replace(page, "@DELAY@", std::to_string(delay));
    ++r->failures;
    r->showing_error = true;
    r->alternate_pending = true;
    r->failed_address = address ? address : "";
    if (r->retry_timer) g_source_remove(r->retry_timer);
    r->retry_timer = g_timeout_add_seconds(delay, on_retry_timer, r);
    webkit_web_view_load_alternate_html(r->view, page.c_str(), address, nullptr);
}

std::string host_of(const char* address) {
    auto parsed = address ? url::parse(address) : std::nullopt;
    if (parsed && !parsed->host().empty()) return std::string(parsed->host());
    return address ? address : "the service";
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* address, GError* error, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    // Navigations that were stopped, turned into downloads or handed elsewhere are not failures.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
        return FALSE;
    show_error_page(r, address, "Corvanta can't reach " + host_of(address),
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
    if (r->retry_timer) g_source_remove(r->retry_timer);
    r->retry_timer = 0;
}

void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const gint64 now = g_get_monotonic_time();
    if (r->crashes == 0 || now - r->first_crash > kCrashWindowUs) {
        r->crashes = 0;
        r->first_crash = now;
    }
    if (++r->crashes >= kCrashesBeforeGivingUp) {
        std::fprintf(stderr, "Corvanta: the web view cannot run (its web process keeps ending); exiting\n");
        std::fflush(stderr);
        std::exit(kWebViewUnusableStatus);
    }
    if (r->crashes == kCrashesBeforeGivingUp - 1) {
        show_error_page(r, webkit_web_view_get_uri(view), "This page stopped working",
                        "Its content process ended unexpectedly.");
        return;
    }
    webkit_web_view_reload(view);
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    if (available) retry(r);
}

void on_view_destroy(GtkWidget*, gpointer data) {
    auto* r = static_cast<Recovery*>(data);
    if (r->network_handler) g_signal_handler_disconnect(g_network_monitor_get_default(), r->network_handler);
    if (r->retry_timer) g_source_remove(r->retry_timer);
    delete r;
}

}  // namespace

void install_recovery(WebKitWebView* view) {
    auto* r = new Recovery();
    r->view = view;
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), r);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), r);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), r);
    r->network_handler =
        g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), r);
    g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroy), r);
}

}  // namespace corvanta::shell::gtk
