// The one place the stb font implementations are compiled (Android has no libstb; do not link it).
//
//   stb_rect_pack    rectangle packing (font atlas packing through stb_truetype's pack API)
//   stb_truetype     TrueType glyph rasterising (the UI's font atlas)
//
// Pictures are decoded and encoded by platform/image (libpng, libjpeg-turbo), never by stb_image.
// Other files include these headers without the *_IMPLEMENTATION macros. stb_vorbis is compiled by the
// audio module (it is a whole .c in a header; every other file defines STB_VORBIS_HEADER_ONLY).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#pragma GCC diagnostic pop
