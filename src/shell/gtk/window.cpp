// Creating a window from its description on GTK 3 + WebKitGTK: the core's window plan applied. Per-monitor
// scaling needs no call: GDK scales every window itself.
#include <gtk/gtk.h>

#include <memory>

#include "app/window_address.hpp"
#include "app/window_config.hpp"
#include "app/window_plan.hpp"
#include "content/browser_tab.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/chrome.hpp"
#include "shell/gtk/committed.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/file_drop.hpp"
#include "shell/gtk/keys.hpp"
#include "shell/gtk/notifications.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/paste.hpp"
#include "shell/gtk/permissions.hpp"
#include "shell/gtk/popups.hpp"
#include "shell/gtk/profile.hpp"
#include "shell/gtk/recovery.hpp"
#include "shell/gtk/rendering.hpp"
#include "shell/gtk/test_seam.hpp"
#include "shell/gtk/theme.hpp"
#include "shell/gtk/window_events.hpp"
#include "shell/gtk/window_geometry.hpp"
#include "shell/shell.hpp"

namespace corvanta::shell {
namespace gtk {
// A function-local static, so the seam exists on first use and every caller shares the same one;
// window_built stays null unless a test fills it.
TestSeam& test_seam() {
    static TestSeam seam;
    return seam;
}
}  // namespace gtk

namespace {

using gtk::px;

void set_icon(GtkWindow* window, const std::vector<uint8_t>& rgba) {
    // Only a 32 by 32 RGBA icon of exactly 4096 bytes is accepted; any other size leaves the
    // window with its default icon.
    if (rgba.size() != 32 * 32 * 4) return;
    // The pixbuf borrows the bytes; the start-up context outlives every window.
    auto icon = gtk::GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr));
    gtk_window_set_icon(window, icon.get());
}

// What a window's handlers hold: its state is reached by label, since the application or the entry may be
// gone by the time a handler runs.
struct WindowRef {
    std::weak_ptr<AppState> app;
    std::string label;

    // Null when the application state is gone or the label is no longer in the window map, as
    // after the window's own destroy handler erased it.
    WindowState* state() const {
        auto a = app.lock();
        if (!a) return nullptr;
        auto found = a->windows.find(label);
        return found == a->windows.end() ? nullptr : &found->second;
    }
};

void on_realize(GtkWidget* widget, gpointer data) {
    // Window-manager functions need a realized GdkWindow, so the maximizable and minimizable flags
    // are applied here, read from the live state so that changes made before realization are kept.
    if (const WindowState* state = static_cast<WindowRef*>(data)->state())
        gtk::apply_wm_functions(GTK_WINDOW(widget), state->maximizable, state->minimizable);
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* context = static_cast<WindowRef*>(data);
    if (auto app = context->app.lock()) {
        // The entry is erased before the announcement and the script refresh, so neither sees the
        // destroyed window; when it was the last window the GTK main loop ends and no refresh
        // runs.
        app->windows.erase(context->label);
        gtk::announce_window_destroyed(*app, context->label);
        if (app->windows.empty()) {
            gtk_main_quit();
            return;
        }
        gtk::refresh_page_scripts(*app);
    }
}

}  // namespace

// Validates the description and resolves the start address, then builds the native window and web
// view, registers the state under the label, wires handlers and starts loading. Failures before
// the window exists leave nothing behind; after registration only a failed bridge script ends the
// build, and destroying the window then erases its entry through on_destroy.
Result<Window> WindowBuilder::build() && {
    AppState& app = *app_.state();
    WindowConfig& c = config_;
    if (!is_valid_label(c.label)) return Error{kInvalidLabelMessage};
    if (auto checked = check_window_description(c); !checked) return checked.error();
    if (app.windows.count(c.label)) return Error{"a window with label `" + c.label + "` already exists"};
    const bool plain_http = app.context.manifest.security.plain_http;
    auto address = resolve_start_address(c.url, content::local_origin(plain_http));
    if (!address) return address.error();
    // With hands_over set, the description is still validated and its address resolved, but a
    // handle is returned without creating any native window.
    if (app.hands_over) return Window(c.label);
    auto local = std::make_shared<content::LocalRequestHandler>(
        content::embedded_assets(),
        content::window_origin({address->scheme(), address->host(), address->port()}, plain_http),
        content::LocalOriginConfig{app.context.manifest.security.csp, {app.context.manifest.security.csp_modification_disabled}, plain_http});

    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    set_icon(window, app.context.window_icon);
    gtk_window_set_title(window, c.title.c_str());
    gtk_window_set_default_size(window, px(c.width), px(c.height));
    const bridge::SizeLimits limits = bridge::SizeLimits::from(c);
    gtk::apply_size_limits(window, limits);
    gtk_window_set_resizable(window, c.resizable);
    gtk_window_set_deletable(window, c.closable);
    gtk_window_set_decorated(window, c.decorations);
    gtk_window_set_keep_above(window, c.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, c.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, c.skip_taskbar);
    // A theme named in the description wins; otherwise the desktop preference is read and
    // followed, with a callback that does nothing, since pages hear of theme changes through the
    // settings notifications watched in window_events.
    bool dark;
    if (c.theme) {
        dark = *c.theme == Theme::Dark;
        gtk::apply_dark_preference(dark);
    } else {
        dark = gtk::follow_desktop_theme([](bool) {});
    }

    const auto content = gtk::make_content_manager(app, c.label);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(),
                                              "user-content-manager", content.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    gtk::apply_rendering(settings, app.rendering);
    if (c.user_agent) webkit_settings_set_user_agent(settings, c.user_agent->c_str());
    // first_paint decides what shows before the page draws: Clear gives the window an RGBA visual
    // when the screen has one and a fully transparent web view background, Dark an opaque dark
    // background, and Engine keeps WebKit's default.
    switch (first_paint(c, dark)) {
        case FirstPaint::Clear: {
            if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window))))
                gtk_widget_set_visual(GTK_WIDGET(window), visual);
            gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
            GdkRGBA clear{0, 0, 0, 0};
            webkit_web_view_set_background_color(view, &clear);
            break;
        }
        case FirstPaint::Dark: {
            GdkRGBA background{0.12, 0.12, 0.12, 1};
            webkit_web_view_set_background_color(view, &background);
            break;
        }
        case FirstPaint::Engine: break;
    }
    gtk::Chrome* chrome = gtk::make_chrome(view);
    gtk_container_add(GTK_CONTAINER(window), chrome->root);
    gtk::install_keys(window, chrome);
    gtk::track_committed_document(view);
    gtk::install_page_dialogs(window, view, app.local_address);
    gtk::install_permission_prompts(window, view);
    gtk::install_notifications(window, view);
    gtk::install_image_paste(window, view, app.local_address);
    gtk::install_popups(window, view, app.context.shell_open, app.local_address);
    gtk::install_recovery(view);

    // Steps run in the order placement_steps returns them; any step that is not a centre, a move
    // or a maximize is taken as fullscreen.
    for (const PlacementStep& step : placement_steps(c)) {
        if (const auto* centre = std::get_if<CenterOnMonitor>(&step)) {
            gtk::center(window, centre->width, centre->height);
        } else if (const auto* at = std::get_if<MoveTo>(&step)) {
            gtk_window_move(window, px(at->x), px(at->y));
        } else if (std::holds_alternative<MaximizeWindow>(step)) {
            gtk_window_maximize(window);
        } else {
            gtk_window_fullscreen(window);
        }
    }

    // The state is stored before the handlers connect and before the page scripts refresh, since
    // both reach the window through app.windows by label; the description's lack of a theme is
    // recorded alongside.
    WindowState& state = app.windows[c.label] = WindowState{c.label, window, view, chrome, !c.theme, std::move(local)};
    state.size_limits = limits;
    state.maximizable = c.maximizable;
    state.minimizable = c.minimizable;
    gtk::number_documents(app, view, c.label);
    gtk::start_spell_checking_on_first_input(view);
    const WindowRef ref{app_.state(), c.label};
    // Each handler gets its own copy of the reference, released with its connection; both hold
    // only a weak pointer to the application.
    gtk::connect_owned(window, "realize", G_CALLBACK(on_realize), std::make_unique<WindowRef>(ref));
    gtk::connect_owned(window, "destroy", G_CALLBACK(on_destroy), std::make_unique<WindowRef>(ref));

    // The refresh now includes the new window; if the bridge script cannot be assembled the window
    // is destroyed, and on_destroy removes the entry just added.
    if (!gtk::refresh_page_scripts(app)) {
        gtk_widget_destroy(GTK_WIDGET(window));
        return Error{"the bridge script cannot be assembled"};
    }
    std::weak_ptr<AppState> weak = app_.state();
    const std::string label = c.label;
    // The sink captures only a weak pointer and the label, so events raised after the application
    // is gone are dropped and close requests are then not kept.
    gtk::install_window_events(window, {[weak, label](const std::string& suffix, const std::string& payload) {
                                            if (auto a = weak.lock()) gtk::emit_window_event(*a, label, suffix, payload);
                                        },
                                        [weak, label] {
                                            auto a = weak.lock();
                                            return a && gtk::keeps_close_requests(*a, label);
                                        }});
    // Dropped files reach pages whatever the description says; it decides only whether the window takes them.
    const gtk::DropHandlers drops{
        [weak, label](const std::vector<std::string>& paths) {
            if (auto a = weak.lock()) gtk::emit_window_event(*a, label, "file-drop-hover", gtk::paths_json(paths));
        },
        [weak, label] {
            if (auto a = weak.lock()) gtk::emit_window_event(*a, label, "file-drop-cancelled", "null");
        },
        [weak, label](const std::vector<std::string>& paths) {
            if (auto a = weak.lock()) gtk::files_dropped(*a, label, paths);
        },
        [weak, label, enabled = c.file_drop_enabled] {
            auto a = weak.lock();
            if (!a) return false;
            auto w = a->windows.find(label);
            return w != a->windows.end() &&
                   content::window_takes_drops(a->local_address, gtk::committed_document(w->second.web_view), enabled);
        }};
    gtk::install_file_drop(view, drops);
    // The hook receives the same handlers the view uses, already installed.
    if (auto hook = gtk::test_seam().window_built) hook(view, &drops);
    gtk::announce_window_created(app, label);
    // Loading starts only after every handler and the creation announcement are in place.
    webkit_web_view_load_uri(view, address->href().c_str());
    // An invisible window is still fully built and registered; it is just not presented.
    if (c.visible) gtk_window_present(window);
    return Window(c.label);
}

}  // namespace corvanta::shell
