#include "shell/gtk/theme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace corvanta::shell::gtk {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";

// color-scheme: 0 no preference, 1 prefer dark, 2 prefer light; -1 when no portal answers.
int portal_color_scheme(GDBusConnection* bus) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, kSettings, "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    if (!reply) return -1;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // Read wraps the value in a second variant.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    int scheme = value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? static_cast<int>(g_variant_get_uint32(value)) : -1;
    if (value) g_variant_unref(value);
    g_variant_unref(reply);
    return scheme;
}

bool theme_name_is_dark() {
    const char* env = std::getenv("GTK_THEME");
    std::string name = env ? env : "";
    if (name.empty()) {
        gchar* setting = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-theme-name", &setting, nullptr);
        name = setting ? setting : "";
        g_free(setting);
    }
    auto ends_with = [&name](const char* suffix) {
        size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    return ends_with(":dark") || ends_with("-dark") || ends_with("-Dark");
}

}  // namespace

// Setting the property reloads the theme's style sheets even when the value stays the same.
void apply_dark_preference(bool dark) {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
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
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (ns && key && std::strcmp(ns, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0 &&
        value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const uint32_t scheme = g_variant_get_uint32(value);
        const bool dark = scheme == 1 || (scheme == 0 && theme_name_is_dark());
        apply_dark_preference(dark);
        static_cast<Watch*>(data)->changed(dark);
    }
    if (value) g_variant_unref(value);
}

}  // namespace

bool follow_desktop_theme(std::function<void(bool dark)> changed) {
    int scheme = -1;
    // Only a session bus that exists: never start one (autolaunch) just to ask.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool have_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ||
                          (runtime && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS));
    if (GDBusConnection* bus = have_bus ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr) {
        scheme = portal_color_scheme(bus);
        if (scheme >= 0) {
            g_dbus_connection_signal_subscribe(bus, kPortalName, kSettings, "SettingChanged", kPortalPath, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed,
                                               new Watch{std::move(changed)}, nullptr);
        }
        // The connection stays open for the subscription; GLib keeps its own reference to the shared bus.
        g_object_unref(bus);
    }
    const bool dark = scheme == 1 || (scheme != 2 && theme_name_is_dark());
    apply_dark_preference(dark);
    return dark;
}

bool gtk_prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark || theme_name_is_dark();
}

}  // namespace corvanta::shell::gtk
