/*
 * Carries out the bridge's window commands on a GTK window. manage_window dispatches on the
 * operation. Queries read GTK or GDK state and convert it to physical pixels with the widget's
 * scale factor. Setters apply the payload and answer with an empty Answer. The maximizable and
 * minimizable flags and the size limits are kept in WindowState, answered from there, and pushed
 * to the window through window_geometry after each change. Operations that need a realized
 * GdkWindow answer with zeros, do nothing, or return an error when it is missing.
 */
#include "shell/gtk/window_ops.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/theme.hpp"
#include "shell/gtk/window_geometry.hpp"
#include "support/ascii.hpp"

namespace corvanta::shell::gtk {
namespace {

using bridge::WindowOp;

using Answer = bridge::WindowAnswer;

// GLib's truth values (gboolean, flag bits) as the port's.
Answer truth(int value) { return Answer{value != 0}; }

GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    // An unrealized window has no GdkWindow and reports no state bits, so every Is* state check on
    // it answers false.
    return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
}

std::optional<bridge::Monitor> monitor_of(GdkMonitor* monitor) {
    if (!monitor) return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // Geometry comes in logical pixels and is multiplied by the integer scale, so a 1920 by 1080
    // area at scale 2 reports 3840 by 2160.
    const int64_t scale = gdk_monitor_get_scale_factor(monitor);
    bridge::Monitor out;
    // A monitor without a model string keeps the default name.
    if (const char* model = gdk_monitor_get_model(monitor)) out.name = model;
    out.size = {area.width * scale, area.height * scale};
    out.position = {area.x * scale, area.y * scale};
    out.scale_factor = static_cast<double>(scale);
    return out;
}

// Logical pixels for GTK from either unit.
int logical(double value, bridge::Unit unit, int scale) {
    // Physical values are divided by the widget's scale before rounding: 301 physical at scale 2
    // becomes px(150.5), which is 151.
    return unit == bridge::Unit::Physical ? px(value / scale) : px(value);
}

Result<Answer> set_icon(GtkWindow* window, const bridge::Icon& icon) {
    GObjectPtr<GdkPixbuf> pixbuf;
    if (const auto* image = std::get_if<bridge::ImageIcon>(&icon)) {
        auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
        GErrorPtr error;
        // The whole encoded image is fed to the loader and the loader is closed; only when both
        // steps succeed is its pixbuf taken, with an added reference of its own.
        if (gdk_pixbuf_loader_write(loader.get(), image->bytes.data(), image->bytes.size(), error.out()) &&
            gdk_pixbuf_loader_close(loader.get(), error.out())) {
            pixbuf = GObjectPtr<GdkPixbuf>::ref(gdk_pixbuf_loader_get_pixbuf(loader.get()));
        } else {
            // After a failure the loader is still closed, with that error discarded, so the
            // message kept is from the step that failed first.
            gdk_pixbuf_loader_close(loader.get(), nullptr);
        }
        // Without a GLib error message, the text falls back to not an image.
        if (!pixbuf) return Error{"invalid icon: " + error.message_or("not an image")};
    } else {
        const auto& rgba = std::get<bridge::RgbaIcon>(icon);
        // The RGBA bytes are copied into GBytes and read as eight bits per channel with alpha,
        // each row width times four bytes long.
        GBytesPtr bytes(g_bytes_new(rgba.rgba.data(), rgba.rgba.size()));
        pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
            bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(rgba.width), static_cast<int>(rgba.height),
            static_cast<int>(rgba.width * 4)));
    }
    gtk_window_set_icon(window, pixbuf.get());
    return Answer{};
}

void set_cursor(GtkWindow* window, const char* name) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk_window) return;
    // A null name yields a null cursor, which is how showing the cursor again clears the window's
    // cursor.
    auto cursor = GObjectPtr<GdkCursor>::adopt(
        name ? gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), name) : nullptr);
    gdk_window_set_cursor(gdk_window, cursor.get());
}

// The page's cursor names (CSS keywords in camel case) as the cursor theme's names.
std::string css_cursor(const std::string& name) {
    std::string out;
    // Each capital becomes a hyphen plus its lowercase letter: notAllowed becomes not-allowed and
    // eResize becomes e-resize.
    for (char c : name) {
        if (ascii::is_upper(c)) {
            out += '-';
            out += ascii::lower(c);
        } else {
            out += c;
        }
    }
    // Two keywords are renamed after conversion: hand to pointer and arrow to default; all others
    // pass through.
    if (out == "hand") return "pointer";
    if (out == "arrow") return "default";
    return out;
}

}  // namespace

Result<bridge::WindowAnswer> manage_window(WindowState& state, const bridge::WindowAction& action) {
    GtkWindow* window = state.window;
    GtkWidget* widget = GTK_WIDGET(window);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    // flag reads the payload as a bool; only setter cases whose payload is a bool call it.
    const auto flag = [&action] { return std::get<bool>(action.payload); };
    const Answer null;

    switch (action.op) {
        case WindowOp::ScaleFactor: return Answer{static_cast<double>(scale)};
        case WindowOp::InnerPosition: {
            int x = 0, y = 0;
            if (gdk_window) gdk_window_get_origin(gdk_window, &x, &y);
            // The client area's origin in root coordinates, widened to 64 bits and scaled to
            // physical pixels; an unrealized window reports 0, 0.
            return Answer{bridge::PhysicalPosition{int64_t{x} * scale, int64_t{y} * scale}};
        }
        case WindowOp::OuterPosition: {
            GdkRectangle frame{};
            // Frame extents include the window manager's decorations; without a GdkWindow the
            // zeroed rectangle is returned.
            if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
            return Answer{bridge::PhysicalPosition{int64_t{frame.x} * scale, int64_t{frame.y} * scale}};
        }
        case WindowOp::InnerSize: {
            int w = 0, h = 0;
            // The client size in logical pixels, so 800 by 600 at scale 2 answers 1600 by 1200.
            gtk_window_get_size(window, &w, &h);
            return Answer{bridge::PhysicalSize{int64_t{w} * scale, int64_t{h} * scale}};
        }
        case WindowOp::OuterSize: {
            GdkRectangle frame{};
            if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
            return Answer{bridge::PhysicalSize{int64_t{frame.width} * scale, int64_t{frame.height} * scale}};
        }
        case WindowOp::IsFullscreen: return truth(state_of(window) & GDK_WINDOW_STATE_FULLSCREEN);
        case WindowOp::IsMinimized: return truth(state_of(window) & GDK_WINDOW_STATE_ICONIFIED);
        case WindowOp::IsMaximized: return truth(state_of(window) & GDK_WINDOW_STATE_MAXIMIZED);
        case WindowOp::IsFocused: return truth(gtk_window_is_active(window));
        case WindowOp::IsDecorated: return truth(gtk_window_get_decorated(window));
        case WindowOp::IsResizable: return truth(gtk_window_get_resizable(window));
        // These two are answered from the stored state, not from the window.
        case WindowOp::IsMaximizable: return Answer{state.maximizable};
        case WindowOp::IsMinimizable: return Answer{state.minimizable};
        case WindowOp::IsClosable: return truth(gtk_window_get_deletable(window));
        case WindowOp::IsVisible: return truth(gtk_widget_get_visible(widget));
        case WindowOp::Title: {
            const char* title = gtk_window_get_title(window);
            return Answer{std::string(title ? title : "")};
        }
        // A null monitor becomes an empty optional in the answer.
        case WindowOp::CurrentMonitor: return Answer{monitor_of(monitor_for(window))};
        case WindowOp::PrimaryMonitor:
            return Answer{monitor_of(gdk_display_get_primary_monitor(gtk_widget_get_display(widget)))};
        case WindowOp::AvailableMonitors: {
            GdkDisplay* display = gtk_widget_get_display(widget);
            std::vector<bridge::Monitor> monitors;
            for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
                if (auto monitor = monitor_of(gdk_display_get_monitor(display, i))) monitors.push_back(*monitor);
            return Answer{std::move(monitors)};
        }
        case WindowOp::Theme: return Answer{gtk_prefers_dark() ? Theme::Dark : Theme::Light};

        case WindowOp::Center: {
            int w = 0, h = 0;
            gtk_window_get_size(window, &w, &h);
            // The current logical size is passed as the client size, so the window keeps its size
            // and only moves.
            center(window, w, h);
            return null;
        }
        case WindowOp::Maximize: gtk_window_maximize(window); return null;
        case WindowOp::Unmaximize: gtk_window_unmaximize(window); return null;
        case WindowOp::Minimize: gtk_window_iconify(window); return null;
        case WindowOp::Unminimize: gtk_window_deiconify(window); return null;
        case WindowOp::Show: gtk_widget_show(widget); return null;
        case WindowOp::Hide: gtk_widget_hide(widget); return null;
        // The page asked: no close request goes back to it.
        case WindowOp::Close: gtk_widget_destroy(widget); return null;
        case WindowOp::SetFocus: gtk_window_present(window); return null;
        case WindowOp::StartDragging: {
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
            int x = 0, y = 0;
            gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
            // Starts a window-manager move with button 1 at the pointer's current position on the
            // display.
            gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
            return null;
        }
        case WindowOp::Print: {
            // The print operation is made for this window's web view and its dialog is shown over
            // the window; the local reference is dropped when the case returns.
            auto operation = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(state.web_view));
            webkit_print_operation_run_dialog(operation.get(), window);
            return null;
        }

        case WindowOp::SetResizable: gtk_window_set_resizable(window, flag()); return null;
        case WindowOp::SetMaximizable:
            state.maximizable = flag();
            // The stored flags change first so that a later realize applies the same values; the
            // call itself does nothing while the window is unrealized.
            apply_wm_functions(window, state.maximizable, state.minimizable);
            return null;
        case WindowOp::SetMinimizable:
            state.minimizable = flag();
            apply_wm_functions(window, state.maximizable, state.minimizable);
            return null;
        case WindowOp::SetClosable: gtk_window_set_deletable(window, flag()); return null;
        case WindowOp::SetDecorations: gtk_window_set_decorated(window, flag()); return null;
        case WindowOp::SetAlwaysOnTop: gtk_window_set_keep_above(window, flag()); return null;
        // X11 cannot keep a window out of screen capture.
        case WindowOp::SetContentProtected: return null;
        case WindowOp::SetFullscreen:
            // True enters fullscreen and false leaves it.
            flag() ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
            return null;
        case WindowOp::SetSkipTaskbar:
            gtk_window_set_skip_taskbar_hint(window, flag());
            gtk_window_set_skip_pager_hint(window, flag());
            return null;
        case WindowOp::SetCursorGrab: {
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
            if (!flag()) {
                // Turning the grab off releases whatever the seat holds, without needing a shown
                // window.
                gdk_seat_ungrab(seat);
                return null;
            }
            if (!gdk_window) return Error{"the window is not shown"};
            // Grabs only the pointer, with owner events, on the window's GdkWindow; any outcome
            // other than success is reported as an error.
            if (gdk_seat_grab(seat, gdk_window, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr) !=
                GDK_GRAB_SUCCESS)
                return Error{"the pointer could not be grabbed"};
            return null;
        }
        // Hiding sets the theme's none cursor; showing clears the window's cursor.
        case WindowOp::SetCursorVisible: set_cursor(window, flag() ? nullptr : "none"); return null;
        case WindowOp::SetIgnoreCursorEvents: {
            if (!gdk_window) return null;
            if (flag()) {
                // An empty input shape lets pointer events pass through the window; a null region
                // restores the default shape.
                cairo_region_t* empty = cairo_region_create();
                gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
                cairo_region_destroy(empty);
            } else {
                gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
            }
            return null;
        }
        case WindowOp::SetTitle: gtk_window_set_title(window, std::get<std::string>(action.payload).c_str()); return null;
        case WindowOp::SetSize: {
            const auto& size = std::get<bridge::Size>(action.payload);
            // Each side is at least 1, so a size that rounds to zero or below still gives
            // gtk_window_resize a positive value.
            gtk_window_resize(window, std::max(1, logical(size.width, size.unit, scale)),
                              std::max(1, logical(size.height, size.unit, scale)));
            return null;
        }
        case WindowOp::SetMinSize:
        case WindowOp::SetMaxSize:
            // SizeLimits derives the new limits from the previous ones and the action, and both
            // limits are then applied together.
            state.size_limits = state.size_limits.after(action);
            apply_size_limits(window, state.size_limits);
            return null;
        case WindowOp::SetPosition: {
            const auto& at = std::get<bridge::Position>(action.payload);
            // Physical positions are divided by the scale first: x 301 at scale 2 moves to logical
            // 151.
            gtk_window_move(window, logical(at.x, at.unit, scale), logical(at.y, at.unit, scale));
            return null;
        }
        case WindowOp::SetCursorPosition: {
            if (!gdk_window) return Error{"the window is not shown"};
            const auto& at = std::get<bridge::Position>(action.payload);
            int ox = 0, oy = 0;
            gdk_window_get_origin(gdk_window, &ox, &oy);
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
            // The target is relative to the client area, so it is added to the window's root
            // origin before warping.
            gdk_device_warp(gdk_seat_get_pointer(seat), gtk_widget_get_screen(widget),
                            ox + logical(at.x, at.unit, scale), oy + logical(at.y, at.unit, scale));
            return null;
        }
        case WindowOp::RequestUserAttention:
            // Any attention kind sets the urgency hint; an empty payload clears it.
            gtk_window_set_urgency_hint(window, std::get<std::optional<bridge::Attention>>(action.payload).has_value());
            return null;
        case WindowOp::SetIcon: return set_icon(window, std::get<bridge::Icon>(action.payload));
        case WindowOp::SetCursorIcon:
            set_cursor(window, css_cursor(std::get<std::string>(action.payload)).c_str());
            return null;
        // Both toggles fall out of the switch into the unsupported-command error.
        case WindowOp::ToggleMaximize:
        case WindowOp::ToggleMaximizeIfResizable:
            break;
    }
    return Error{"unsupported window command"};
}

}  // namespace corvanta::shell::gtk
