// The floor for the settings window's first paint: the least a GTK 3 + WebKitGTK program does to
// put a small page on screen. bench/frontend/first_paint.sh starts it beside kavel.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Floor</title>"
    "<style>body{margin:0;font:14px sans-serif;background:#1c1c1e;color:#f2f2f7}"
    "nav{position:fixed;inset:0 auto 0 0;width:200px;background:#2c2c2e}main{margin-left:220px;padding:24px}"
    "</style></head><body><nav></nav><main><h1>Home</h1><p>A small page.</p></main></body></html>";

static void on_destroy(GtkWidget* widget, gpointer data) {
  (void)widget;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 960, 640);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "app://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
