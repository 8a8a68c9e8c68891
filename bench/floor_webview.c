/* The floor of the engine: a bare GTK window holding one web view and nothing else, for the start-up, memory
 * and round-trip benchmarks to measure the shell against.
 *
 *   floor_webview load URL [software]       prints "LOADED" when the page has finished loading
 *   floor_webview roundtrip URL [software]  answers each number the page posts to the "floor" message handler
 *                                           at once, by running window.__floorAnswer(number, "Floor") in the
 *                                           page; any other message is printed as "RESULT <text>" and ends
 *                                           the program
 *
 * "software" renders as the shell does on a machine without a GPU: accelerated compositing off, no GPU
 * buffers for frames and no GL in this process; without it the engine's defaults stand.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event != WEBKIT_LOAD_FINISHED) return;
    puts("LOADED");
    fflush(stdout);
}

static void on_message(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
    (void)manager;
    WebKitWebView *view = WEBKIT_WEB_VIEW(data);
    JSCValue *value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_number(value)) {
        char script[96];
        int length = g_snprintf(script, sizeof script, "window.__floorAnswer(%d, \"Floor\")",
                                jsc_value_to_int32(value));
        webkit_web_view_evaluate_javascript(view, script, length, NULL, NULL, NULL, NULL, NULL);
        return;
    }
    char *text = jsc_value_to_string(value);
    printf("RESULT %s\n", text ? text : "");
    fflush(stdout);
    g_free(text);
    gtk_main_quit();
}

int main(int argc, char **argv) {
    const int software = argc == 4 && strcmp(argv[3], "software") == 0;
    if (software) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
        g_setenv("GDK_GL", "disable", FALSE);
    }
    gtk_init(&argc, &argv);
    if (argc < 3 || argc > 4 || (strcmp(argv[1], "load") != 0 && strcmp(argv[1], "roundtrip") != 0) ||
        (argc == 4 && strcmp(argv[3], "software") != 0)) {
        fprintf(stderr, "usage: %s load|roundtrip URL [software]\n", argv[0]);
        return 2;
    }
    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    GtkWidget *view = webkit_web_view_new_with_user_content_manager(manager);
    if (software)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (strcmp(argv[1], "roundtrip") == 0) {
        g_signal_connect(manager, "script-message-received::floor", G_CALLBACK(on_message), view);
        webkit_user_content_manager_register_script_message_handler(manager, "floor");
    } else {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    }
    g_object_unref(manager);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    gtk_main();
    return 0;
}
