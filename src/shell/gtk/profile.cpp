#include "shell/gtk/profile.hpp"

#include <memory>
#include <string>
#include <vector>

namespace corvanta::shell::gtk {
namespace {

std::string join(const char* base, const std::string& name) {
    std::unique_ptr<char, GFreeDeleter> path(g_build_filename(base, name.c_str(), nullptr));
    return path.get();
}

// "de_DE.UTF-8" -> "de-DE"; the C and POSIX locales name no language.
std::vector<std::string> user_languages() {
    std::vector<std::string> out;
    for (const char* const* name = g_get_language_names(); *name; ++name) {
        std::string tag(*name);
        if (tag == "C" || tag == "POSIX") continue;
        if (tag.find('.') != std::string::npos || tag.find('@') != std::string::npos) continue;
        for (char& c : tag)
            if (c == '_') c = '-';
        out.push_back(tag);
    }
    return out;
}

}  // namespace

Folders user_folders(const std::string& identifier, const platform::WebViewFolders& web_view) {
    Folders folders;
    folders.data = web_view.profile;
    folders.cache = web_view.cache;
    folders.runtime = join(g_get_user_runtime_dir(), identifier);
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    folders.downloads = downloads ? downloads : join(g_get_home_dir(), "Downloads");
    return folders;
}

GObjectPtr<WebKitWebContext> make_web_context(const Folders& folders) {
    const std::string& data = folders.data;
    const std::string& cache = folders.cache;
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    auto web_context =
        GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));

    // Cookies live on disk so a signed-in session survives a restart.
    const std::string cookies = join(data.c_str(), "cookies.sqlite");
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    auto languages = user_languages();
    if (!languages.empty()) {
        std::vector<const char*> list;
        for (const auto& l : languages) list.push_back(l.c_str());
        list.push_back(nullptr);
        webkit_web_context_set_preferred_languages(web_context.get(), list.data());
    }
    return web_context;
}

namespace {

// Loading the dictionaries costs tens of milliseconds and several MiB that a window which is only read
// never needs, so it waits for the user's first key or click in a web view; that comes before the first
// word typed is finished, which is when the web view first asks for a check.
void start_spell_checking(WebKitWebContext* web_context) {
    const auto languages = user_languages();
    // enchant's names: "en_US".
    std::vector<std::string> dictionaries;
    for (const auto& tag : languages) {
        std::string name = tag;
        for (char& c : name)
            if (c == '-') c = '_';
        dictionaries.push_back(name);
    }
    if (dictionaries.empty()) dictionaries.push_back("en_US");
    std::vector<const char*> names;
    for (const auto& d : dictionaries) names.push_back(d.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_enabled(web_context, TRUE);
    webkit_web_context_set_spell_checking_languages(web_context, names.data());
}

gboolean on_first_input(GtkWidget* widget, GdkEvent*, gpointer) {
    WebKitWebContext* web_context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget));
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_input), nullptr);
    if (!webkit_web_context_get_spell_checking_enabled(web_context)) start_spell_checking(web_context);
    return FALSE;
}

}  // namespace

void start_spell_checking_on_first_input(WebKitWebView* view) {
    for (const char* signal : {"key-press-event", "button-press-event"})
        g_signal_connect(view, signal, G_CALLBACK(on_first_input), nullptr);
}

}  // namespace corvanta::shell::gtk
