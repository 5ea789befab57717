// take_screenshot on a real X display (Xvfb in CI): the answer is the base64
// text of a PNG of the screen's size.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Status) clash with its names.
#include <X11/Xlib.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <nlohmann/json.hpp>

#include "lib/commands/screenshot.hpp"
#include "no_app.hpp"
#include "webhost/gtk/gtk_ptr.hpp"

namespace ovd::commands {
namespace {

TEST(LocalScreenshotGui, png_decodes_to_the_screen_size) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr) << "needs an X display";
  const int width = DisplayWidth(x, DefaultScreen(x));
  const int height = DisplayHeight(x, DefaultScreen(x));
  XCloseDisplay(x);

  auto r = take_screenshot({});
  ASSERT_TRUE(r) << r.error().text;
  const std::string& text = *r;
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);

  gsize size = 0;
  webhost::GCharPtr png(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &size)));
  ASSERT_GT(size, 8u);
  EXPECT_EQ(std::string(png.get() + 1, 3), "PNG");
  webhost::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.get()), size, nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(image), width);
  EXPECT_EQ(gdk_pixbuf_get_height(image), height);
}

}  // namespace
}  // namespace ovd::commands
