#include "shell/gtk/window_ops.hpp"

#include <cmath>
#include <string>

#include "shell/gtk/theme.hpp"
#include "shell/gtk/window_geometry.hpp"

namespace corvanta::shell::gtk {
namespace {

using bridge::WindowOp;

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_string(const char* text) {
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            g_snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string xy(long x, long y) { return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}"; }
std::string wh(long w, long h) {
    return "{\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) + "}";
}

GdkWindowState state_of(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
}

std::string monitor_json(GdkMonitor* monitor) {
    if (!monitor) return "null";
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return "{\"name\":" + (model ? json_string(model) : std::string("null")) + ",\"size\":" +
           wh(area.width * scale, area.height * scale) + ",\"position\":" + xy(area.x * scale, area.y * scale) +
           ",\"scaleFactor\":" + std::to_string(scale) + "}";
}

// Logical pixels for GTK from either unit.
int logical(double value, bridge::Unit unit, int scale) {
    return unit == bridge::Unit::Physical ? px(value / scale) : px(value);
}

Result<std::string> set_icon(GtkWindow* window, const bridge::Icon& icon) {
    GdkPixbuf* pixbuf = nullptr;
    if (const auto* image = std::get_if<bridge::ImageIcon>(&icon)) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        GError* error = nullptr;
        if (gdk_pixbuf_loader_write(loader, image->bytes.data(), image->bytes.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error)) {
            pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
            if (pixbuf) g_object_ref(pixbuf);
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
        if (!pixbuf) {
            std::string message = std::string("invalid icon: ") + (error ? error->message : "not an image");
            if (error) g_error_free(error);
            return Error{message};
        }
    } else {
        const auto& rgba = std::get<bridge::RgbaIcon>(icon);
        GBytes* bytes = g_bytes_new(rgba.rgba.data(), rgba.rgba.size());
        pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(rgba.width),
                                           static_cast<int>(rgba.height), static_cast<int>(rgba.width * 4));
        g_bytes_unref(bytes);
    }
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    return std::string("null");
}

void set_cursor(GtkWindow* window, const char* name) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk_window) return;
    GdkCursor* cursor = name ? gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), name) : nullptr;
    gdk_window_set_cursor(gdk_window, cursor);
    if (cursor) g_object_unref(cursor);
}

// The page's cursor names (CSS keywords in camel case) as the cursor theme's names.
std::string css_cursor(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    if (out == "hand") return "pointer";
    if (out == "arrow") return "default";
    return out;
}

}  // namespace

Result<std::string> manage_window(GtkWindow* window, WebKitWebView* view, bridge::SizeLimits& limits,
                                  const bridge::WindowAction& action) {
    GtkWidget* widget = GTK_WIDGET(window);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    const auto flag = [&action] { return std::get<bool>(action.payload); };
    const std::string null = "null";

    switch (action.op) {
        case WindowOp::ScaleFactor: return std::to_string(scale);
        case WindowOp::InnerPosition: {
            int x = 0, y = 0;
            if (gdk_window) gdk_window_get_origin(gdk_window, &x, &y);
            return xy(x * scale, y * scale);
        }
        case WindowOp::OuterPosition: {
            GdkRectangle frame{};
            if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
            return xy(frame.x * scale, frame.y * scale);
        }
        case WindowOp::InnerSize: {
            int w = 0, h = 0;
            gtk_window_get_size(window, &w, &h);
            return wh(w * scale, h * scale);
        }
        case WindowOp::OuterSize: {
            GdkRectangle frame{};
            if (gdk_window) gdk_window_get_frame_extents(gdk_window, &frame);
            return wh(frame.width * scale, frame.height * scale);
        }
        case WindowOp::IsFullscreen: return json_bool(state_of(window) & GDK_WINDOW_STATE_FULLSCREEN);
        case WindowOp::IsMinimized: return json_bool(state_of(window) & GDK_WINDOW_STATE_ICONIFIED);
        case WindowOp::IsMaximized: return json_bool(state_of(window) & GDK_WINDOW_STATE_MAXIMIZED);
        case WindowOp::IsFocused: return json_bool(gtk_window_is_active(window));
        case WindowOp::IsDecorated: return json_bool(gtk_window_get_decorated(window));
        case WindowOp::IsResizable: return json_bool(gtk_window_get_resizable(window));
        case WindowOp::IsMaximizable:
            return json_bool(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "corvanta-maximizable")));
        case WindowOp::IsMinimizable:
            return json_bool(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "corvanta-minimizable")));
        case WindowOp::IsClosable: return json_bool(gtk_window_get_deletable(window));
        case WindowOp::IsVisible: return json_bool(gtk_widget_get_visible(widget));
        case WindowOp::Title: return json_string(gtk_window_get_title(window));
        case WindowOp::CurrentMonitor: return monitor_json(monitor_for(window));
        case WindowOp::PrimaryMonitor:
            return monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(widget)));
        case WindowOp::AvailableMonitors: {
            GdkDisplay* display = gtk_widget_get_display(widget);
            std::string out = "[";
            for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
                out += (i ? "," : "") + monitor_json(gdk_display_get_monitor(display, i));
            return out + "]";
        }
        case WindowOp::Theme: return std::string(gtk_prefers_dark() ? "\"dark\"" : "\"light\"");

        case WindowOp::Center: {
            int w = 0, h = 0;
            gtk_window_get_size(window, &w, &h);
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
            gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
            return null;
        }
        case WindowOp::Print: {
            WebKitPrintOperation* operation = webkit_print_operation_new(view);
            webkit_print_operation_run_dialog(operation, window);
            g_object_unref(operation);
            return null;
        }

        case WindowOp::SetResizable: gtk_window_set_resizable(window, flag()); return null;
        case WindowOp::SetMaximizable:
            set_wm_functions(window, flag(), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "corvanta-minimizable")));
            return null;
        case WindowOp::SetMinimizable:
            set_wm_functions(window, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "corvanta-maximizable")), flag());
            return null;
        case WindowOp::SetClosable: gtk_window_set_deletable(window, flag()); return null;
        case WindowOp::SetDecorations: gtk_window_set_decorated(window, flag()); return null;
        case WindowOp::SetAlwaysOnTop: gtk_window_set_keep_above(window, flag()); return null;
        // X11 cannot keep a window out of screen capture.
        case WindowOp::SetContentProtected: return null;
        case WindowOp::SetFullscreen:
            flag() ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
            return null;
        case WindowOp::SetSkipTaskbar:
            gtk_window_set_skip_taskbar_hint(window, flag());
            gtk_window_set_skip_pager_hint(window, flag());
            return null;
        case WindowOp::SetCursorGrab: {
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
            if (!flag()) {
                gdk_seat_ungrab(seat);
                return null;
            }
            if (!gdk_window) return Error{"the window is not shown"};
            if (gdk_seat_grab(seat, gdk_window, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr, nullptr, nullptr) !=
                GDK_GRAB_SUCCESS)
                return Error{"the pointer could not be grabbed"};
            return null;
        }
        case WindowOp::SetCursorVisible: set_cursor(window, flag() ? nullptr : "none"); return null;
        case WindowOp::SetIgnoreCursorEvents: {
            if (!gdk_window) return null;
            if (flag()) {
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
            gtk_window_resize(window, std::max(1, logical(size.width, size.unit, scale)),
                              std::max(1, logical(size.height, size.unit, scale)));
            return null;
        }
        case WindowOp::SetMinSize:
        case WindowOp::SetMaxSize:
            limits = limits.after(action);
            apply_size_limits(window, limits);
            return null;
        case WindowOp::SetPosition: {
            const auto& at = std::get<bridge::Position>(action.payload);
            gtk_window_move(window, logical(at.x, at.unit, scale), logical(at.y, at.unit, scale));
            return null;
        }
        case WindowOp::SetCursorPosition: {
            if (!gdk_window) return Error{"the window is not shown"};
            const auto& at = std::get<bridge::Position>(action.payload);
            int ox = 0, oy = 0;
            gdk_window_get_origin(gdk_window, &ox, &oy);
            GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
            gdk_device_warp(gdk_seat_get_pointer(seat), gtk_widget_get_screen(widget),
                            ox + logical(at.x, at.unit, scale), oy + logical(at.y, at.unit, scale));
            return null;
        }
        case WindowOp::RequestUserAttention:
            gtk_window_set_urgency_hint(window, std::get<std::optional<bridge::Attention>>(action.payload).has_value());
            return null;
        case WindowOp::SetIcon: return set_icon(window, std::get<bridge::Icon>(action.payload));
        case WindowOp::SetCursorIcon:
            set_cursor(window, css_cursor(std::get<std::string>(action.payload)).c_str());
            return null;
        case WindowOp::ToggleMaximize:
        case WindowOp::ToggleMaximizeIfResizable:
            break;
    }
    return Error{"unsupported window command"};
}

}  // namespace corvanta::shell::gtk
