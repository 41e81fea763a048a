#pragma once
// BMP decoding shared by the editor's texture reader and the viewer's bitmap loader.
//
// In here: the headers of every size (12-byte core to 124 bytes), colour masks and their defaults,
// palettes (3- and 4-byte entries, short ones too), run-length 4 and 8 bits with all escape codes,
// 1, 4, 8, 16, 24 and 32 bits, rows stored either way up; what is wrong with a file that cannot be
// read, as a PROBLEM.
// Not in here: files, log lines and refusals of either program (each caller keeps its own: the
// editor refuses rows stored top row first, the viewer header sizes between 12 and 40), the
// editor's RGB buffer and colour key, the viewer's opaque images. Only the standard library is
// used, so the viewer stays free of GL and SDL and the Windows build takes it as it is.
#include <cstdint>
#include <span>
#include <vector>

namespace BMP {

// Compression kinds of the information header.
constexpr uint32_t UNCOMPRESSED = 0;
constexpr uint32_t RLE8 = 1;
constexpr uint32_t RLE4 = 2;
constexpr uint32_t BITFIELDS = 3;
constexpr uint32_t ALPHABITFIELDS = 6;

enum class PROBLEM {
  NONE,
  NOT_BMP,            // no "BM" at the start
  HEADER_CUT_SHORT,   // the file ends inside its headers or colour masks
  UNKNOWN_KIND,       // a depth and compression not read here (bits tells which)
  EMPTY,              // width or height 0, or a negative width
  TOP_DOWN_RLE,       // run-length rows stored top row first, which the format does not have
  PAST_END,           // the palette, the data offset or the pixel rows reach past the end
  DATA_CUT_SHORT,     // run-length codes run past the end, or the data ends before the picture
  NO_MEMORY,          // the pixels asked for could not be allocated
};

// What the headers say, as the file has it, and where the decoder finds palette and pixels.
struct HEADER {
  uint32_t headerSize = 0;   // the information header's size as written (12 is the core header)
  bool core = false;         // 16-bit sizes, no compression, 3-byte palette entries
  int32_t width = 0;
  int64_t height = 0;        // rows, whichever way they are stored
  bool topDown = false;      // the height was negative: rows stored top row first
  uint16_t bits = 0;
  uint32_t compression = UNCOMPRESSED;
  uint32_t coloursUsed = 0;  // the header's colour count (0: the full palette for the depth)
  // Red, green, blue and alpha masks: from the file for bit fields (alpha where the file has one),
  // else 5-5-5 at 16 bits and 8-8-8 at 32 bits, no alpha.
  uint32_t masks[4] = {0, 0, 0, 0};
  uint32_t dataOffset = 0;   // where the file header says the pixels start

  uint64_t paletteAt = 0;    // after the headers and any masks that follow a 40-byte header
  uint32_t entryBytes = 4;
  // Palette entries read: the colour count (or the full palette) and no more than fit before the
  // data offset; paletteRoom is how many fit there, up to the full palette for the depth.
  uint64_t paletteEntries = 0;
  uint64_t paletteRoom = 0;
  // Where the pixels are read: the data offset as written. A caller with its own reading of
  // damaged layouts may change this and paletteEntries before DECODE.
  uint64_t pixelsAt = 0;

  bool runLength() const { return compression == RLE8 || compression == RLE4; }
  bool hasAlpha() const { return masks[3] != 0; }
};

// Reads the headers. A file that ends inside them (or inside the colour masks) gives
// HEADER_CUT_SHORT before an unread kind gives UNKNOWN_KIND (header then holds what was read, for
// the caller's message); header sizes below 40 other than the core's are read as the 40-byte one.
PROBLEM READHEADER(std::span<const uint8_t> bytes, HEADER& header);

// Decodes the pixels the header describes into pixels: 0xAARRGGBB (alpha 255 unless the file has
// an alpha mask), top row first, the top-left keepWidth x keepHeight of the picture (less where the
// picture is smaller). Run-length pixels the codes skip take the first palette colour; palette
// indices past the palette are black. Sizes the file cannot hold are refused before anything is
// allocated, except for run-length data, whose codes can skip pixels: the caller bounds those
// through keepWidth and keepHeight. pixels is left empty unless NONE; a header of a kind not read
// gives UNKNOWN_KIND again.
PROBLEM DECODE(std::span<const uint8_t> bytes, const HEADER& header, int64_t keepWidth, int64_t keepHeight,
               std::vector<uint32_t>& pixels);

}  // namespace BMP
