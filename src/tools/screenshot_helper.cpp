// ovd-screenshot: prints the base64 text of a PNG image of the primary
// screen, followed by a line feed, on standard output.
//
// Runs as its own short process so that the program's headless core never
// links GTK. X11 only (works under Xvfb). On failure it prints one line on
// standard error and exits with 1; that text is what the command answers.
#include <gdk/gdk.h>

#include <cstdio>

// GLib's own g_autoptr releases everything here: the helper links GDK alone,
// not the program's GTK layer.
namespace {

int failed(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  if (!gdk_init_check(&argc, &argv)) return failed("Cannot open the X11 display to capture the screen");
  GdkDisplay* display = gdk_display_get_default();
  GdkScreen* screen = display ? gdk_display_get_default_screen(display) : nullptr;
  GdkWindow* root = screen ? gdk_screen_get_root_window(screen) : nullptr;
  if (!root) return failed("The display has no screen to capture");

  // Without a primary monitor (plain Xvfb sets none) the first one is it.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);

  g_autoptr(GdkPixbuf) image = gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height);
  if (!image) return failed("Could not read the screen's pixels");
  g_autofree gchar* png = nullptr;
  gsize size = 0;
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(image, &png, &size, "png", &error, nullptr)) {
    std::fprintf(stderr, "Could not encode the screen as PNG: %s\n", error ? error->message : "unknown error");
    return 1;
  }
  g_autofree gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(png), size);
  if (std::fputs(text, stdout) < 0 || std::fputc('\n', stdout) < 0 || std::fflush(stdout) != 0) {
    return failed("Could not write the image");
  }
  return 0;
}
