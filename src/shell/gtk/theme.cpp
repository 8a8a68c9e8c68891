/*
 * Works out whether GTK should draw dark and keeps that in step with the desktop.
 * follow_desktop_theme asks the desktop portal over an existing session bus for its colour scheme.
 * It combines that answer with whether the GTK theme name reads as dark through
 * content::prefers_dark, and pushes the outcome into GTK's prefer-dark setting through
 * apply_dark_preference. When the portal answered, it also subscribes to the portal's
 * SettingChanged signal; the handler repeats the same combination and hands the result to the
 * caller's callback. gtk_prefers_dark reads back the GTK setting or the theme name without using
 * the bus.
 */
#include "shell/gtk/theme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "content/browser_policy.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";

// The portal's colour scheme; none when no portal answers.
std::optional<uint32_t> portal_color_scheme(GDBusConnection* bus) {
    // A blocking call with a one-second timeout and no auto-start, so a missing portal costs at
    // most that wait instead of launching a service; an error or a reply not of type (v) yields
    // null.
    const GVariantPtr reply(g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, kSettings, "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr));
    if (!reply) return std::nullopt;
    GVariant* raw = nullptr;
    g_variant_get(reply.get(), "(v)", &raw);
    GVariantPtr value(raw);
    // Read wraps the value in a second variant.
    while (value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT))
        value.reset(g_variant_get_variant(value.get()));
    // Anything but a uint32 after unwrapping, including a null inner value, counts as no answer,
    // so prefers_dark falls back on the theme name alone.
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    return g_variant_get_uint32(value.get());
}

bool theme_name_is_dark() {
    const char* env = std::getenv("GTK_THEME");
    gchar* raw = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &raw, nullptr);
    const GCharPtr setting(raw);
    // An unset GTK_THEME or a missing theme-name setting is passed as an empty string, so the
    // shared check always receives two strings.
    return content::theme_name_is_dark(env ? env : "", setting ? setting.get() : "");
}

}  // namespace

// Setting the property reloads the theme's style sheets even when the value stays the same.
void apply_dark_preference(bool dark) {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    // Writing only on a real change avoids the style-sheet reload that setting the property
    // triggers even with an unchanged value.
    if (static_cast<bool>(current) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

namespace {

struct Watch {
    std::function<void(bool)> changed;
};

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer data) {
    const char* ns = nullptr;
    const char* key = nullptr;
    GVariant* raw = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &raw);
    const GVariantPtr value(raw);
    // Only the appearance namespace's color-scheme key with a uint32 value is acted on; every
    // other setting the portal announces is ignored.
    if (ns && key && std::strcmp(ns, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0 &&
        value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) {
        const bool dark = content::prefers_dark(g_variant_get_uint32(value.get()), theme_name_is_dark());
        apply_dark_preference(dark);
        static_cast<Watch*>(data)->changed(dark);
    }
}

}  // namespace

bool follow_desktop_theme(std::function<void(bool dark)> changed) {
    std::optional<uint32_t> scheme;
    // Only a session bus that exists: never start one (autolaunch) just to ask.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool have_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ||
                          (runtime && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS));
    // The connection stays open for the subscription; GLib keeps its own reference to the shared bus.
    const auto bus = GObjectPtr<GDBusConnection>::adopt(have_bus ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)
                                                                 : nullptr);
    if (bus) {
        scheme = portal_color_scheme(bus.get());
        // The change subscription is made only when the portal answered the first read; the Watch
        // holding the callback is deleted by the destroy notify when the subscription is removed.
        if (scheme) {
            g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kSettings, "SettingChanged", kPortalPath,
                                               nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed,
                                               new Watch{std::move(changed)},
                                               [](gpointer p) { delete static_cast<Watch*>(p); });
        }
    }
    const bool dark = content::prefers_dark(scheme, theme_name_is_dark());
    apply_dark_preference(dark);
    return dark;
}

bool gtk_prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    // True when either the application-level preference or the theme's own name says dark.
    return dark || theme_name_is_dark();
}

}  // namespace corvanta::shell::gtk
