// SVG through librsvg, rendered into a cairo surface of the fitted box (at
// kSvgDetail times its size) with a scale of its own across and down, so
// that the graphic's 2 x 3 dot pixels are drawn in their shape. The file is
// untrusted: the handle is made from its bytes alone, with no base file or
// URI, so librsvg loads nothing beside it (an <image> or <use> of another
// file is refused by librsvg itself, and only data: URLs inside the file are
// taken), and librsvg's own limits on elements, references and nesting are
// kept (no unlimited flag), so a bomb of nested <use> ends with an error.
#include "make/picture_svg.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/shown_text.hpp"

namespace pelnor::make {

namespace {

// The longest a drawing may take. librsvg bounds how many elements a
// drawing references, not what each costs: a kilobyte of nested <use> of a
// blurred shape would take hours.
constexpr auto kMostDrawingTime = std::chrono::seconds(20);

// Nothing of glib's (librsvg's) logging reaches standard error: what goes
// wrong with a drawing is said once, in the program's own words.
GLogWriterOutput quiet(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }

void silence_logging() {
  static std::once_flag once;
  std::call_once(once, [] { g_log_set_writer_func(quiet, nullptr, nullptr); });
}

// The first reference of the drawing to something outside it (an href that
// is neither "#id" nor a data: URL), which librsvg refuses to load; empty
// when there is none.
std::string outside_reference(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = text.find("href"); at != std::string_view::npos; at = text.find("href", at + 4)) {
    std::size_t v = at + 4;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t' || text[v] == '\n' || text[v] == '\r')) ++v;
    if (v >= text.size() || text[v] != '=') continue;
    ++v;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t' || text[v] == '\n' || text[v] == '\r')) ++v;
    if (v >= text.size() || (text[v] != '"' && text[v] != '\'')) continue;
    const std::size_t end = text.find(text[v], v + 1);
    if (end == std::string_view::npos) break;
    const std::string_view value = text.substr(v + 1, end - v - 1);
    if (!value.empty() && value[0] != '#' && !value.starts_with("data:")) return std::string(value.substr(0, 80));
  }
  return {};
}

struct Handle {
  RsvgHandle* handle = nullptr;
  ~Handle() {
    if (handle != nullptr) g_object_unref(handle);
  }
};

struct Surface {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Surface() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

std::string taken_error(GError* error, const char* what) {
  std::string reason = std::string("damaged SVG: ") + what;
  if (error != nullptr) {
    std::string message = error->message != nullptr ? error->message : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (!message.empty()) reason += ": " + message;
    g_error_free(error);
  }
  return reason;
}

// The drawing's own size in pixels: its width and height when both are
// lengths (96 to the inch), else its viewBox's size, else the default. Only
// the shape of this matters to the fit, and a browser keeps it too.
struct DrawingSize {
  double width = kSvgDefaultWidth;
  double height = kSvgDefaultHeight;
};

bool usable(double value) { return std::isfinite(value) && value > 0; }

DrawingSize size_of(RsvgHandle* handle) {
  DrawingSize size;
  double width = 0, height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && usable(width) && usable(height)) {
    return {width, height};
  }
  gboolean has_width = FALSE, has_height = FALSE, has_box = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle box{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_box, &box);
  if (has_box && usable(box.width) && usable(box.height)) return {box.width, box.height};
  return size;
}

int rounded_side(double value) { return static_cast<int>(std::clamp(std::round(value), 1.0, 1e9)); }

struct Loaded {
  Handle handle;
  DrawingSize size;
  std::string problem;
};

void load(const std::uint8_t* data, std::size_t size, Loaded& loaded) {
  silence_logging();
  GError* error = nullptr;
  loaded.handle.handle = rsvg_handle_new_from_data(data, size, &error);
  if (loaded.handle.handle == nullptr) {
    loaded.problem = taken_error(error, "it cannot be read");
    return;
  }
  rsvg_handle_set_dpi(loaded.handle.handle, 96);
  loaded.size = size_of(loaded.handle.handle);
}

// What a drawing's rendering shares with the thread that draws it: kept
// alive by whichever of the two lets go last, so that a drawing abandoned
// for its time may still finish safely.
struct Drawing {
  Surface s;
  RsvgHandle* handle = nullptr;  // a reference of its own
  RsvgRectangle viewport{};
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  bool drawn = false;
  GError* error = nullptr;
  ~Drawing() {
    if (error != nullptr) g_error_free(error);
    if (handle != nullptr) g_object_unref(handle);
  }
};

// The drawing rendered into a width x height surface, stretched to fill
// it; each row then goes to `row` as 8-bit RGBA, not premultiplied.
// `outside`: the drawing's first reference outside it, if any, named when
// nothing at all is drawn.
template <typename Row>
std::string render(RsvgHandle* handle, const DrawingSize& size, int width, int height, const std::string& outside,
                   Row row) {
  auto d = std::make_shared<Drawing>();
  Surface& s = d->s;
  s.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) return "damaged SVG: too large to draw";
  s.cr = cairo_create(s.surface);
  cairo_scale(s.cr, width / size.width, height / size.height);
  d->viewport = RsvgRectangle{0, 0, size.width, size.height};
  d->handle = static_cast<RsvgHandle*>(g_object_ref(handle));
  std::thread([d] {
    const bool drawn = rsvg_handle_render_document(d->handle, d->s.cr, &d->viewport, &d->error);
    const std::lock_guard<std::mutex> hold(d->lock);
    d->drawn = drawn;
    d->done = true;
    d->done_signal.notify_all();
  }).detach();
  {
    std::unique_lock<std::mutex> hold(d->lock);
    if (!d->done_signal.wait_for(hold, kMostDrawingTime, [&] { return d->done; })) {
      return "damaged SVG: drawing it takes more than " + std::to_string(kMostDrawingTime.count()) +
             " seconds (effects repeated many times over?)";
    }
  }
  if (!d->drawn) {
    GError* error = d->error;
    d->error = nullptr;
    return taken_error(error, "it cannot be drawn");
  }
  cairo_surface_flush(s.surface);
  const unsigned char* pixels = cairo_image_surface_get_data(s.surface);
  const int stride = cairo_image_surface_get_stride(s.surface);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * 4);
  bool anything = false;
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      // Cairo's pixels are premultiplied ARGB in a native 32-bit word.
      const std::uint32_t p = in[x];
      const std::uint32_t a = p >> 24;
      anything = anything || a != 0;
      std::uint8_t* out = &rgba[static_cast<std::size_t>(x) * 4];
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t premultiplied = (p >> (16 - 8 * c)) & 0xFF;
        out[c] = static_cast<std::uint8_t>(a == 0 ? 255 : std::min<std::uint32_t>(255, (premultiplied * 255 + a / 2) / a));
      }
      out[3] = static_cast<std::uint8_t>(a);
    }
    row(y, rgba.data());
  }
  // A drawing that drew nothing because what it shows is outside it (a
  // picture beside it, which is never loaded) is no success.
  if (!anything && !outside.empty()) {
    return "nothing of this SVG drawing is drawn: it shows " + shown_text(outside) +
           ", outside the file, which is not read (only what the file holds is drawn)";
  }
  return {};
}

}  // namespace

PictureGraphic svg_graphic(const std::uint8_t* data, std::size_t size, const PictureSettings& settings) {
  PictureGraphic result;
  Loaded loaded;
  load(data, size, loaded);
  if (!loaded.problem.empty()) {
    result.problem = loaded.problem;
    return result;
  }
  result.width = rounded_side(loaded.size.width);
  result.height = rounded_side(loaded.size.height);
  // Fitted as a picture of its size in whole pixels would be.
  const Box box = fit_box(result.width, result.height, settings.fit);
  const int width = box.width * kSvgDetail, height = box.height * kSvgDetail;
  GraphicBuilder builder(width, height, settings, box);
  result.problem = render(loaded.handle.handle, loaded.size, width, height, outside_reference(data, size),
                          [&](int y, const std::uint8_t* rgba) { builder.add_row(y, rgba, 4); });
  if (!result.problem.empty()) return result;
  result.box = builder.box();
  result.graphic = builder.finish();
  return result;
}

DecodedPicture svg_picture(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  DecodedPicture picture;
  Loaded loaded;
  load(data, size, loaded);
  if (!loaded.problem.empty()) {
    picture.problem = loaded.problem;
    return picture;
  }
  const double side = static_cast<double>(limits.side), held = static_cast<double>(limits.held_pixels);
  const double w = loaded.size.width, h = loaded.size.height;
  const double scale = std::min({1.0, side / w, side / h, std::sqrt(held / (w * h))});
  const int width = std::max(1, static_cast<int>(std::floor(w * scale))), height = std::max(1, static_cast<int>(std::floor(h * scale)));
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  picture.pixels = {static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(height), row_bytes)), std::free};
  if (picture.pixels == nullptr) {
    picture.problem = "is too large to hold in memory";
    return picture;
  }
  picture.problem = render(loaded.handle.handle, loaded.size, width, height, outside_reference(data, size), [&](int y, const std::uint8_t* rgba) {
    std::copy(rgba, rgba + row_bytes, picture.pixels.get() + static_cast<std::size_t>(y) * row_bytes);
  });
  if (!picture.problem.empty()) {
    picture.pixels.reset();
    return picture;
  }
  picture.width = width;
  picture.height = height;
  picture.channels = 4;
  return picture;
}

}  // namespace pelnor::make

// fontconfig, which librsvg starts to draw text, keeps its configuration
// for the life of the process and frees it never, and libxml2 keeps an
// entity's value it parsed: under AddressSanitizer's leak check (the
// fuzzers, the sanitized tests) those are no leaks of ours.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELNOR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PELNOR_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libxml2.so\n"; }
#endif
