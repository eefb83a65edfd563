// Texture2D: decoding good, bad and oversized pictures; encoding round trips; the texture asset loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Assets.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/Texture2D.h"
#include "platform/render/DrawList2D.h"

using eng::Texture2D;

namespace {

/// A PNG (exact) or JPEG of a w × h picture with a fixed pattern, opaque.
std::vector<uint8_t> Write(bool png, int w, int h, int quality = 90) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 37) % 251);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return png ? eng::image::EncodePng(w, h, pixels) : eng::image::EncodeJpeg(w, h, pixels, quality);
}

/// The CRC-32 that closes a PNG chunk, over its type and data.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::unique_ptr<Texture2D> Checker(int w, int h) {
    auto p = std::make_unique<Texture2D>(w, h);
    Texture2D& t = *p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel(x, y,
                       ((x / 4 + y / 4) % 2) ? eng::Color(1, 0.5f, 0, 1) : eng::Color(0, 0.25f, 1, 0.5f));
    return p;
}

/// A plain PNG as our tools write them (8-bit RGB or RGBA, no colour chunks), its data in stored
/// deflate blocks: the kind of file that is decoded band by band.
std::vector<uint8_t> PlainPng(int w, int h, int channels) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < w * channels; ++x)
            raw.push_back(static_cast<uint8_t>((x * 7 + y * 13) % 256));
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    }
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    z.insert(z.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc = Crc32(body.data(), body.size());
        out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    chunk("IHDR",
          {uint8_t(uw >> 24), uint8_t(uw >> 16), uint8_t(uw >> 8), uint8_t(uw), uint8_t(uh >> 24),
           uint8_t(uh >> 16), uint8_t(uh >> 8), uint8_t(uh), 8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

} // namespace

TEST(Texture2DTest, DecodesGoodAndRefusesBadOrOversizedData) {
    auto png = Write(true, 7, 5);
    auto jpg = Write(false, 16, 8);
    auto truncated = std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2);
    auto truncatedJpg = std::vector<uint8_t>(jpg.begin(), jpg.begin() + 40);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        int w, h;
        const char* errorPart;
    } cases[] = {
        {"png", png, true, 7, 5, ""},
        {"jpeg", jpg, true, 16, 8, ""},
        {"empty", {}, false, 0, 0, "no image data"},
        {"garbage", std::vector<uint8_t>(300, 0x5a), false, 0, 0, "not a readable"},
        // JPEG Huffman table whose counts sum past 256 (wrote out of bounds in a former decoder).
        {"bad huffman table", {0xff, 0xd8, 0xff, 0xc4, 0xff, 0xff, 0x00, 0xff, 0xff}, false, 0, 0, "JPEG"},
        // Other formats other decoders read are refused by their signature, before any decoding.
        {"radiance hdr", Bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 8\n\x02\x02\x00\x08"), false, 0,
         0, "not a readable PNG or JPEG"},
        {"gif", Bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00"), false, 0, 0, "not a readable PNG or JPEG"},
        {"bmp", Bytes("BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00"), false, 0, 0,
         "not a readable PNG or JPEG"},
        {"png signature only", Bytes("\x89PNG\r\n\x1a\n"), false, 0, 0, "not a readable PNG"},
        {"jpeg signature only", {0xff, 0xd8, 0xff}, false, 0, 0, "not a readable JPEG"},
        {"truncated png", truncated, false, 0, 0, "damaged"},
        {"truncated jpeg", truncatedJpg, false, 0, 0, "JPEG"},
        {"too wide", Write(true, Texture2D::kMaxSize + 1, 1), false, 0, 0, "larger than the limit"},
        {"too tall", Write(true, 1, Texture2D::kMaxSize + 1), false, 0, 0, "larger than the limit"},
        {"at the limit", Write(true, Texture2D::kMaxSize, 1), true, Texture2D::kMaxSize, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D t(2, 3); // failures keep the old picture
        bool ok = t.LoadImage(c.bytes);
        EXPECT_EQ(ok, c.ok) << t.error();
        if (c.ok) {
            EXPECT_EQ(t.width(), c.w);
            EXPECT_EQ(t.height(), c.h);
            EXPECT_EQ(t.pixels().size(), static_cast<size_t>(c.w) * c.h * 4);
            EXPECT_TRUE(t.error().empty());
        } else {
            EXPECT_EQ(t.width(), 2);
            EXPECT_EQ(t.height(), 3);
            EXPECT_FALSE(t.error().empty());
            EXPECT_NE(t.error().find(c.errorPart), std::string::npos) << t.error();
        }
    }
}

TEST(Texture2DTest, HugeDimensionsInAHeaderAreRefusedBeforeDecoding) {
    // PNG headers that claim 5000 × 5000 pixels (100 MB) and 60000 × 60000 (14 GB) over a tiny body.
    auto png = Write(true, 4, 4);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        // The IHDR chunk's CRC (over its type and 13 data bytes) follows at byte 29.
        uint32_t crc = Crc32(&png[12], 17);
        for (int i = 0; i < 4; ++i)
            png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    };
    put(16, 5000); // IHDR width
    put(20, 5000); // IHDR height
    Texture2D t;
    EXPECT_FALSE(t.LoadImage(png));
    EXPECT_NE(t.error().find("5000x5000, larger than the limit"), std::string::npos) << t.error();
    put(16, 60000);
    put(20, 60000);
    EXPECT_FALSE(t.LoadImage(png));
    EXPECT_FALSE(t.error().empty());

    // A JPEG frame header (SOF0: FF C0, length, precision, height, width) claiming 5000 × 6000.
    auto jpg = Write(false, 8, 8);
    size_t sof = 2;
    while (sof + 9 < jpg.size() && !(jpg[sof] == 0xff && jpg[sof + 1] == 0xc0))
        ++sof;
    ASSERT_LT(sof + 9, jpg.size());
    jpg[sof + 5] = 5000 >> 8, jpg[sof + 6] = 5000 & 0xff;
    jpg[sof + 7] = 6000 >> 8, jpg[sof + 8] = 6000 & 0xff;
    EXPECT_FALSE(t.LoadImage(jpg));
    EXPECT_NE(t.error().find("6000x5000, larger than the limit"), std::string::npos) << t.error();
    EXPECT_EQ(t.width(), 0);
}

TEST(Texture2DTest, PngRoundTripIsExactAndJpegIsClose) {
    auto srcPtr = Checker(24, 16);
    Texture2D& src = *srcPtr;
    Texture2D png;
    ASSERT_TRUE(png.LoadImage(src.EncodeToPNG())) << png.error();
    EXPECT_EQ(png.pixels(), src.pixels());

    Texture2D jpg;
    ASSERT_TRUE(jpg.LoadImage(src.EncodeToJPG(95))) << jpg.error();
    ASSERT_EQ(jpg.width(), 24);
    ASSERT_EQ(jpg.height(), 16);
    // Alpha is dropped; colours survive within JPEG's error, away from the checker edges.
    eng::Color c = jpg.GetPixel(5, 1);
    EXPECT_NEAR(c.r, 1.0f, 0.12f);
    EXPECT_NEAR(c.g, 0.5f, 0.12f);
    EXPECT_NEAR(c.b, 0.0f, 0.12f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_LT(src.EncodeToJPG(10).size(), src.EncodeToJPG(95).size());

    EXPECT_TRUE(Texture2D().EncodeToPNG().empty());
    EXPECT_EQ(src.GetPixel(-1, 0), eng::Color::clear());
    EXPECT_EQ(src.GetPixel(0, 16), eng::Color::clear());
    EXPECT_FALSE(src.SetPixels(2, 2, std::vector<uint8_t>(15))); // wrong byte count
}

TEST(Texture2DTest, AssetLoaderSharesLoadedTexturesAndReportsBadFiles) {
    auto root = std::filesystem::temp_directory_path() / ("tex_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "sprites");
    {
        std::ofstream(root / "sprites" / "dot.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(Write(true, 3, 3).data()),
                   static_cast<std::streamsize>(Write(true, 3, 3).size()));
        std::ofstream(root / "sprites" / "bad.png") << "not a picture";
    }
    const std::string oldRoot = eng::Assets::Root();
    eng::Assets::SetRoot(root.string());
    std::string error;
    auto a = eng::detail::AssetLoader<Texture2D>::Load("sprites/dot.png", error);
    auto b = eng::detail::AssetLoader<Texture2D>::Load("sprites/dot.png", error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->width(), 3);
    EXPECT_EQ(a->name, "dot");
    EXPECT_EQ(eng::detail::AssetLoader<Texture2D>::PathOf(*a), "sprites/dot.png");
    EXPECT_FALSE(eng::detail::AssetLoader<Texture2D>::Load("sprites/bad.png", error));
    EXPECT_NE(error.find("not a readable"), std::string::npos) << error;
    EXPECT_FALSE(eng::detail::AssetLoader<Texture2D>::Load("sprites/none.png", error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    eng::Assets::SetRoot(oldRoot);
    std::filesystem::remove_all(root);
}

TEST(Texture2DTest, APictureLoadedLaterDecodesOnFirstUseOrBandByBandWithTheSamePixels) {
    // Plain PNG files stream in bands; others (a PNG of libpng's writer, a JPEG) come as one band.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bands;
    } cases[] = {{"plain RGB PNG", PlainPng(37, 70, 3), true},
                 {"plain RGBA PNG", PlainPng(5, 33, 4), true},
                 {"written PNG", Write(true, 9, 4), false},
                 {"JPEG", Write(false, 16, 8), false}};
    for (const Case& c : cases) {
        Texture2D eager;
        ASSERT_TRUE(eager.LoadImage(c.bytes)) << c.name << ": " << eager.error();
        Texture2D later;
        ASSERT_TRUE(later.LoadImageLater(c.bytes)) << c.name << ": " << later.error();
        EXPECT_TRUE(later.pixelsPending()) << c.name;
        EXPECT_EQ(later.width(), eager.width()) << c.name;
        EXPECT_EQ(later.height(), eager.height()) << c.name;

        std::vector<uint8_t> rows(eager.pixels().size(), 0);
        int bands = 0, next = 0;
        EXPECT_TRUE(later.DecodeRows([&](int first, int n, const uint8_t* rgba) {
            EXPECT_EQ(first, next) << c.name;
            next = first + n;
            ++bands;
            std::copy(rgba, rgba + static_cast<size_t>(n) * later.width() * 4,
                      rows.begin() + static_cast<long>(first) * later.width() * 4);
        })) << c.name;
        EXPECT_EQ(next, eager.height()) << c.name;
        EXPECT_EQ(bands > 1, c.bands) << c.name << ": " << bands << " bands";
        EXPECT_EQ(rows, eager.pixels()) << c.name;
        EXPECT_TRUE(later.pixelsPending()) << c.name << ": bands keep no copy";

        EXPECT_EQ(later.GetPixel(2, 3), eager.GetPixel(2, 3)) << c.name; // decodes in memory
        EXPECT_FALSE(later.pixelsPending()) << c.name;
        EXPECT_EQ(later.pixels(), eager.pixels()) << c.name;
    }
}

TEST(Texture2DTest, APictureLoadedLaterRefusesABadHeaderAtOnceAndDamagedDataAtFirstUse) {
    Texture2D t;
    EXPECT_FALSE(t.LoadImageLater(Bytes("not a picture")));
    EXPECT_NE(t.error().find("not a readable"), std::string::npos) << t.error();
    EXPECT_FALSE(t.pixelsPending());

    auto png = PlainPng(20, 64, 3);
    png[png.size() - 30] ^= 0x55; // inside the image data: the header still reads
    ASSERT_TRUE(t.LoadImageLater(png)) << t.error();
    EXPECT_EQ(t.width(), 20);
    EXPECT_FALSE(t.DecodeRows([](int, int, const uint8_t*) {}));
    EXPECT_NE(t.error().find("damaged PNG"), std::string::npos) << t.error();
    // Read in memory it is blank, the size kept.
    EXPECT_EQ(t.pixels().size(), 20u * 64u * 4u);
    EXPECT_EQ(t.GetPixel(1, 1), eng::Color::clear());
}

namespace {
/// A picture of `w` × `h` pixels given row by row as RGBA, loaded to be decoded later.
std::unique_ptr<Texture2D> Later(int w, int h, const std::vector<uint8_t>& rgba) {
    auto t = std::make_unique<Texture2D>();
    EXPECT_TRUE(t->LoadImageLater(eng::image::EncodePng(w, h, rgba))) << t->error();
    return t;
}
std::vector<uint8_t> Shrunk(const Texture2D& t, int shrink, int& rowsSeen) {
    const int w = Texture2D::ShrunkSize(t.width(), shrink);
    std::vector<uint8_t> out(static_cast<size_t>(w) * Texture2D::ShrunkSize(t.height(), shrink) * 4);
    rowsSeen = 0;
    EXPECT_TRUE(t.DecodeRows(shrink, [&](int first, int rows, const uint8_t* rgba) {
        EXPECT_EQ(first, rowsSeen);
        rowsSeen += rows;
        std::copy(rgba, rgba + static_cast<size_t>(rows) * w * 4,
                  out.begin() + static_cast<long>(first) * w * 4);
    }));
    return out;
}
} // namespace

TEST(Texture2DTest, APictureShrunkOnDecodeAveragesEachBlockByAlpha) {
    // 3 × 3: the top-left 2 × 2 block is opaque red, opaque blue and two clear green pixels; the
    // right column and the bottom row are partial blocks.
    const std::vector<uint8_t> rgba = {
        255, 0,   0, 255, /**/ 0, 0,   255, 255, /**/ 10, 20, 30, 255, //
        0,   255, 0, 0,   /**/ 0, 255, 0,   0,   /**/ 30, 40, 50, 255, //
        200, 100, 0, 255, /**/ 0, 100, 200, 51,  /**/ 9,  9,  9,  0,   //
    };
    auto t = Later(3, 3, rgba);
    int rows = 0;
    const std::vector<uint8_t> half = Shrunk(*t, 2, rows);
    EXPECT_EQ(rows, 2);
    const std::vector<uint8_t> expected = {
        128, 0,   128, 128, /**/ 20, 30, 40, 255, // no green from the clear pixels; the column averaged
        167, 100, 33,  153, /**/ 0,  0,  0,  0,   // alpha-weighted colour; a clear pixel stays clear
    };
    EXPECT_EQ(half, expected);
    EXPECT_TRUE(t->pixelsPending()) << "shrinking keeps no copy";

    // 1 is the plain decode; 3 is taken as 2, 16 as 8 (a 3 × 3 picture then is one pixel).
    EXPECT_EQ(Shrunk(*t, 1, rows), rgba);
    EXPECT_EQ(Shrunk(*t, 3, rows), expected);
    EXPECT_EQ(Shrunk(*t, 16, rows).size(), 4u);
    EXPECT_EQ(Texture2D::ShrunkSize(2048, 2), 1024);
    EXPECT_EQ(Texture2D::ShrunkSize(1081, 4), 271);
}

TEST(Texture2DTest, APictureIsShrunkOnlyAsFarAsItIsDrawnSmall) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1; // on screen, pixels
        float u0, v0, u1, v1;
        int expected;
    } cases[] = {
        {"fit in a 1280x720 window", 160, 0, 1120, 720, 0, 0, 1, 1, 2},
        {"at its size", 0, 0, 2048, 1536, 0, 0, 1, 1, 1},
        {"just over half", 0, 0, 1025, 700, 0, 0, 1, 1, 1},
        {"an icon", 0, 0, 64, 48, 0, 0, 1, 1, 8},
        {"a quarter of it drawn 512 wide", 0, 0, 512, 384, 0, 0, 0.25f, 0.25f, 1},
        {"mirrored", 960, 720, 0, 0, 0, 0, 1, 1, 2},
    };
    for (const Case& c : cases) {
        eng::DrawList2D list;
        list.AddRect(c.x0, c.y0, c.x1, c.y1, c.u0, c.v0, c.u1, c.v1, eng::Color::white());
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_EQ(eng::PictureShrink(list, list.commands[0], 2048, 1536), c.expected) << c.name;
    }
    // Turned a quarter: the picture's width lies along the screen's height.
    eng::DrawList2D turned;
    auto v = [](float x, float y, float u, float vv) {
        return eng::DrawList2D::Make(x, y, u, vv, eng::Color::white());
    };
    turned.AddQuad(v(0, 0, 0, 1), v(700, 0, 0, 0), v(700, 1100, 1, 0), v(0, 1100, 1, 1));
    EXPECT_EQ(eng::PictureShrink(turned, turned.commands[0], 2048, 1536), 1); // 1100 px > 1024
    // A command with two quads needs what the larger one needs.
    eng::DrawList2D two;
    two.AddRect(0, 0, 100, 75, 0, 0, 1, 1, eng::Color::white());
    two.AddRect(0, 0, 1000, 750, 0, 0, 1, 1, eng::Color::white());
    EXPECT_EQ(eng::PictureShrink(two, two.commands[0], 2048, 1536), 2);
}
