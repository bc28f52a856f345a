// Build-time tool: reads the application icon (a 32 × 32 PNG with alpha) and writes its pixels as
// raw 8-bit RGBA, rows top to bottom, the form the window takes its icon in.
//
//   icon_to_rgba ICON.png OUTPUT.rgba
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <iostream>

namespace {

constexpr int kSize = 32;
constexpr int kChannels = 4;

[[noreturn]] void die(const std::string& message) {
  std::cerr << "icon_to_rgba: " << message << '\n';
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) die("usage: ICON.png OUTPUT.rgba");
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_file(argv[1], &error);
  if (icon == nullptr) die(error->message);
  if (gdk_pixbuf_get_width(icon) != kSize || gdk_pixbuf_get_height(icon) != kSize ||
      !gdk_pixbuf_get_has_alpha(icon) || gdk_pixbuf_get_bits_per_sample(icon) != 8 ||
      gdk_pixbuf_get_n_channels(icon) != kChannels) {
    die("the icon must be 32 x 32 pixels, 8-bit RGBA");
  }
  const guchar* pixels = gdk_pixbuf_read_pixels(icon);
  const int stride = gdk_pixbuf_get_rowstride(icon);
  std::ofstream out(argv[2], std::ios::binary);
  for (int row = 0; row < kSize; ++row) {
    out.write(reinterpret_cast<const char*>(pixels + row * stride), kSize * kChannels);
  }
  if (!out) die("cannot write output");
  g_object_unref(icon);
  return 0;
}
