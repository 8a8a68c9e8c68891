// Builder, run and the event loop on GTK.
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "bridge/scopes.hpp"
#include "platform/profile_move.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/permissions.hpp"
#include "shell/gtk/profile.hpp"
#include "shell/gtk/rendering.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/single_instance.hpp"
#include "shell/shell.hpp"
#include "support/fatal.hpp"
#include "support/random.hpp"
#include "support/z85.hpp"

namespace corvanta::shell {

Builder::Builder() {
    std::array<uint8_t, 16> bytes{};
    std::optional<std::string> key;
    if (random::fill(bytes)) key = z85::encode(bytes);
    if (!key) fatal_stop({"src/shell/gtk/app.cpp", __LINE__, 9}, "failed to generate invoke key");
    invoke_key_ = std::move(*key);
}

Builder& Builder::setup(StartupHook hook) {
    hook_ = std::move(hook);
    return *this;
}

namespace {

// Status for a run that ends up with no window at all: nothing could ever close one, so the loop would
// never end. Whatever failed has written its own line.
constexpr int kNoWindowStatus = 2;

bool on_main_thread() { return getpid() == gettid(); }

}  // namespace

Error Builder::run(StartupContext context) && {
    if (!on_main_thread()) return Error{"the event loop must be created on the main thread"};
    // One identifier names the program, the window class, the default icon and the desktop file, so the
    // dock matches running windows to the launcher.
    const std::string& id = context.manifest.identity.identifier;
    g_set_prgname(id.c_str());
    g_set_application_name(context.manifest.identity.product_name.c_str());
    const RenderingMode rendering = gtk::detect_rendering();
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open a display"};
    gdk_set_program_class(id.c_str());
    gtk_window_set_default_icon_name(id.c_str());

    const platform::Environment environment = platform::system_environment();
    const auto base_directories = platform::base_directory_resolver(Platform::Linux, environment, id);
    auto scopes = bridge::build_scopes(context.manifest.bridge, platform::linux_path_rules(), base_directories,
                                       platform::real_file_system());
    if (!scopes) return scopes.error();

    const auto web_view = platform::web_view_folders(Platform::Linux, environment, id);
    if (!web_view) return Error{"cannot determine the web view's profile folder: no home folder"};
    const gtk::Folders folders = gtk::user_folders(id, *web_view);
    // The folders exist before they are forbidden, so their canonical forms are forbidden too.
    for (const std::string* folder : {&folders.data, &folders.cache}) g_mkdir_with_parents(folder->c_str(), 0700);
    if (auto forbidden = bridge::forbid_in_both(*scopes, {folders.data, folders.cache}); !forbidden)
        return forbidden.error();
    // Libraries under the web view keep their own caches; keep them in this application's folders too.
    const std::string shader_cache = folders.cache + "/mesa";
    g_mkdir_with_parents(shader_cache.c_str(), 0700);
    g_setenv("MESA_SHADER_CACHE_DIR", shader_cache.c_str(), FALSE);
    g_setenv("ENCHANT_CONFIG_DIR", (folders.data + "/enchant").c_str(), FALSE);
    auto state = std::make_shared<AppState>();
    std::weak_ptr<AppState> weak = state;
    const bool first = gtk::claim_single_instance(folders.data, folders.runtime, [weak](const std::string& startup_id) {
        auto app = weak.lock();
        if (!app || app->windows.empty()) return;
        GtkWindow* window = app->windows.begin()->second.window;
        if (!startup_id.empty()) gtk_window_set_startup_id(window, startup_id.c_str());
        gtk_window_present(window);
    });
    if (!first) {
        // A second start runs its start-up hook as every start does, so its line is written first; the
        // hook's window is the running instance's, brought to the front.
        state->context = std::move(context);
        state->hands_over = true;
        Application second(state);
        // Its failure is the running instance's to report, which already started with the same hook.
        if (hook_) (void)hook_(second);
        gtk::hand_over_to_running_instance(folders.runtime);
        std::fflush(stdout);
        std::exit(0);
    }
    // Only the instance that owns the profile moves it, before its web view opens it.
    if (web_view->earlier_profile)
        for (const std::string& line : platform::move_web_view_entries(*web_view->earlier_profile, folders.data))
            content::write_to_stderr(line);
    state->scopes = std::move(scopes).value();
    state->context = std::move(context);
    state->local_address = content::LocalAddress(content::local_origin(state->context.manifest.security.plain_http));
    state->invoke_key = invoke_key_;
    state->rendering = rendering;
    state->data_dir = folders.data;
    state->cache_dir = folders.cache;
    state->downloads_dir = folders.downloads;
    state->web_context = gtk::make_web_context(folders);
    // Beside the profile, out of every path scope's reach.
    gtk::remember_permissions(state->web_context.get(), folders.data + "/permissions");
    gtk::install_downloads(state->web_context.get(), folders.downloads, [weak](WebKitWebView* view) -> gtk::Chrome* {
        auto app = weak.lock();
        WindowState* window = app ? app->window_of(view) : nullptr;
        return window ? window->chrome : nullptr;
    });

    // The local origin answers from the asset table with the handler of the requesting window.
    gtk::register_scheme(state->web_context.get(), std::string(content::kLocalScheme).c_str(),
                         [weak](WebKitWebView* view, WebKitURISchemeRequest* request) -> Result<content::Response> {
                             auto app = weak.lock();
                             WindowState* window = app ? app->window_of(view) : nullptr;
                             if (!window || !window->local) return Error{"no window for this request"};
                             return window->local->handle(webkit_uri_scheme_request_get_uri(request));
                         });

    gtk::register_asset_scheme(state->web_context.get(), weak);
    if (auto started = gtk::start_bridge(*state, base_directories); !started) return started.error();

    Application app(state);
    if (hook_) {
        auto hooked = hook_(app);
        if (!hooked) return Error{"setup error: " + hooked.error().message};
    }
    hook_ = nullptr;

    if (state->windows.empty()) {
        std::fflush(stdout);
        std::exit(kNoWindowStatus);
    }
    gtk_main();
    // The last window is gone (or a quit was requested): end here, with the loop's status.
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace corvanta::shell
