/*
 * Saves every download the web context starts into a downloads folder under a name no other file
 * has, reporting progress, failure and completion through the chrome of the window whose view
 * started it. One Downloads, owned by the download-started connection, is shared by all transfers;
 * each download gets a Transfer owned by its decide-destination connection and shared by its other
 * handlers. Transfer's name also records the outcome: set once a destination is reserved, cleared
 * on failure, so finished reports success only while it is non-empty.
 */
#include "shell/gtk/downloads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/download_names.hpp"

namespace corvanta::shell::gtk {
namespace {

struct Downloads {
    std::string dir;
    std::function<Chrome*(WebKitWebView*)> find_chrome;
};

struct Transfer {
    Downloads* owner;
    std::string name;
};

// Null when the download has no web view or find_chrome finds no window; notices are then skipped.
Chrome* chrome_of(Transfer* transfer, WebKitDownload* download) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    return view ? transfer->owner->find_chrome(view) : nullptr;
}

// Reserves the first free name by creating it exclusively, so two downloads of one name never race for it;
// the download then writes over its own empty placeholder.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    // A download WebKit names nothing is based on an empty suggestion passed through
    // download_file_name.
    const std::string base = download_file_name(suggested ? suggested : "");
    // Creates the folder with user-only permissions; if that fails, every open below fails and the
    // download is cancelled.
    g_mkdir_with_parents(transfer->owner->dir.c_str(), 0700);
    // Tries numbered_file_name(base, 0) up to numbered_file_name(base, 9999); any failed open,
    // whether the file exists or not, moves on to the next number.
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        std::string name = numbered_file_name(base, attempt);
        std::string path = transfer->owner->dir + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        ::close(fd);
        transfer->name = name;
        // Overwriting must be allowed because the empty placeholder now exists at the destination
        // path.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, path.c_str());
        return TRUE;
    }
    // No name could be reserved: the download is cancelled, and TRUE still claims the decision.
    webkit_download_cancel(download);
    return TRUE;
}

void on_progress(WebKitDownload* download, GParamSpec*, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    if (Chrome* chrome = chrome_of(transfer, download))
        show_notice(chrome, "Downloading " + transfer->name + "…", webkit_download_get_estimated_progress(download), 0);
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    // Removes the partial file or placeholder; a download failing before a destination was set has
    // none.
    if (const char* dest = webkit_download_get_destination(download)) ::unlink(dest);
    if (Chrome* chrome = chrome_of(transfer, download)) {
        std::string what = transfer->name.empty() ? std::string("download") : transfer->name;
        show_notice(chrome, "Download of " + what + " failed: " + (error ? error->message : "unknown error"), -1, 10);
    }
    transfer->name.clear();  // "finished" follows "failed"; it must not report success
}

void on_finished(WebKitDownload* download, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    // Empty after a failure, or when no destination was ever reserved.
    if (transfer->name.empty()) return;
    if (Chrome* chrome = chrome_of(transfer, download))
        show_notice(chrome, "Downloaded " + transfer->name + " to " + transfer->owner->dir, -1, 8);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    // The Transfer starts with no name, which keeps on_finished silent until a destination is
    // reserved.
    auto* transfer = new Transfer{static_cast<Downloads*>(data), {}};
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(on_decide_destination), transfer,
                          [](gpointer p, GClosure*) { delete static_cast<Transfer*>(p); }, GConnectFlags(0));
    g_signal_connect(download, "notify::estimated-progress", G_CALLBACK(on_progress), transfer);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), transfer);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), transfer);
}

}  // namespace

// The Downloads is deleted when the download-started connection goes with the context.
void install_downloads(WebKitWebContext* context, std::string downloads_dir,
                       std::function<Chrome*(WebKitWebView*)> find_chrome) {
    auto* downloads = new Downloads{std::move(downloads_dir), std::move(find_chrome)};
    g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), downloads,
                          [](gpointer p, GClosure*) { delete static_cast<Downloads*>(p); }, GConnectFlags(0));
}

}  // namespace corvanta::shell::gtk
