// GIF through giflib: the first frame, a row at a time, drawn on its logical
// screen, which is transparent where the frame does not cover it and where
// the frame's transparent colour is (the paper, to the graphic). Rows of an
// interlaced frame come in its four passes, each handed over as it comes.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "make/picture_decoders.hpp"

namespace pelnor::make::decoders {

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

// Called by giflib for each read: it copies no more than what is left, so a read past the end
// returns fewer bytes than asked and giflib reports the shortfall, and a negative length copies
// nothing.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  Reader& reader = *static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(length < 0 ? 0 : length), reader.size - reader.at);
  std::memcpy(out, reader.data + reader.at, n);
  reader.at += n;
  return static_cast<int>(n);
}

// Owns the giflib handle, so every early return below closes it.
struct Gif {
  GifFileType* gif = nullptr;
  ~Gif() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

std::string damaged(const GifFileType* gif) {
  const char* reason = GifErrorString(gif->Error);
  return std::string("damaged GIF: ") + (reason != nullptr ? reason : "the decoder gives no reason");
}

// The rows of an interlaced frame, in the order they are stored.
int interlaced_row(int index, int height) {
  // Pass starts and steps over the frame's rows. For a height of 10, pass 0 holds rows 0 and 8,
  // pass 1 row 4, pass 2 rows 2 and 6, and pass 3 rows 1, 3, 5, 7 and 9. So index 3 skips two rows
  // of pass 0 and one of pass 1 and lands on row 2. An index past the frame gives -1, which
  // draw_frame never asks for.
  constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (index < rows) return kStart[pass] + index * kStep[pass];
    index -= rows;
  }
  return -1;
}

// No colour index is negative, so no pixel ever matches this.
constexpr int kNoTransparency = -1;

// Extensions before the frame: only the graphic control block's
// transparent colour matters.
bool read_extension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    // block[0] is the sub-block's length, and a graphic control block needs four bytes; a later
    // control block overrides an earlier one.
    if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
      GraphicsControlBlock control{};
      DGifExtensionToGCB(block[0], block + 1, &control);
      transparent = control.TransparentColor;
    }
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The frame's rows onto the screen, every screen pixel handed over once.
std::string draw_frame(GifFileType* gif, int transparent, PixelSink& sink) {
  const int screen_width = gif->SWidth, screen_height = gif->SHeight;
  const GifImageDesc& frame = gif->Image;
  // The frame's own colour table is used when it has one, else the screen's.
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr) return "damaged GIF: its first frame has no colour table";
  if (frame.Width <= 0 || frame.Height <= 0) return "damaged GIF: its first frame is empty";
  constexpr int kChannels = 4;
  // The sink is given the screen's size, not the frame's, so that every row handed over spans the
  // whole screen.
  if (std::string refused = sink.begin(screen_width, screen_height, kChannels); !refused.empty()) return refused;
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(screen_width) * kChannels);
  // Marks the screen rows the frame has covered, so the rest can be handed over as transparent
  // afterwards.
  std::vector<bool> drawn(static_cast<std::size_t>(screen_height));
  for (int index = 0; index < frame.Height; ++index) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return damaged(gif);
    const int y = frame.Top + (frame.Interlace ? interlaced_row(index, frame.Height) : index);
    // Every frame row must still be read to keep giflib's position right, even when it falls off
    // the screen.
    if (y < 0 || y >= screen_height) continue;  // off the screen
    // Cleared to zero, so pixels left or right of the frame and the frame's transparent pixels
    // come out fully transparent.
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    for (int i = 0; i < frame.Width; ++i) {
      const int colour = line[static_cast<std::size_t>(i)];
      // Checked before clipping, so an index outside the table anywhere in the line counts as
      // damage.
      if (colour >= colours->ColorCount) {
        return "damaged GIF: a pixel of colour " + std::to_string(colour) + " in a colour table of " +
               std::to_string(colours->ColorCount);
      }
      const int x = frame.Left + i;
      if (x >= screen_width || colour == transparent) continue;
      const GifColorType& c = colours->Colors[colour];
      std::uint8_t* out = &row[static_cast<std::size_t>(x) * kChannels];
      out[0] = c.Red;
      out[1] = c.Green;
      out[2] = c.Blue;
      out[3] = 255;
    }
    sink.add(y, 0, 1, screen_width, row.data());
    drawn[static_cast<std::size_t>(y)] = true;
  }
  // Rows the frame never reached go out fully transparent, after the frame's own rows.
  std::fill(row.begin(), row.end(), std::uint8_t{0});
  for (int y = 0; y < screen_height; ++y) {
    if (!drawn[static_cast<std::size_t>(y)]) sink.add(y, 0, 1, screen_width, row.data());
  }
  return {};
}

}  // namespace

std::string decode_gif(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  Reader reader{data, size, 0};
  int error = 0;
  Gif g;
  g.gif = DGifOpen(&reader, read_bytes, &error);
  if (g.gif == nullptr) {
    const char* reason = GifErrorString(error);
    return std::string("damaged GIF: ") + (reason != nullptr ? reason : "it cannot be opened");
  }
  int transparent = kNoTransparency;
  // Records are read until the first image. Extensions before it may set the transparent colour,
  // and only the first frame is ever drawn.
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(g.gif, &record) == GIF_ERROR) return damaged(g.gif);
    switch (record) {
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(g.gif) == GIF_ERROR) return damaged(g.gif);
        return draw_frame(g.gif, transparent, sink);
      case EXTENSION_RECORD_TYPE:
        if (!read_extension(g.gif, transparent)) return damaged(g.gif);
        break;
      case TERMINATE_RECORD_TYPE: return "damaged GIF: it has no frame";
      default: return "damaged GIF: a block of an unknown kind before its first frame";
    }
  }
}

}  // namespace pelnor::make::decoders
