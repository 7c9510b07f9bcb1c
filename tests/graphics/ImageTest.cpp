// Image decoding, images made from bytes, and the named assets of the app's resources.
#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"

using namespace platform;

namespace {

// A 4x2 picture: left half red, right half half-transparent blue.
Bitmap sample() {
    Bitmap b(4, 2);
    cairo_t* cr = cairo_create(b.surface());
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_rectangle(cr, 2, 0, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    return b;
}

Data jpegBytes() {
    // Encodes an 8x8 RGB JPEG of the solid colour (0, 200, 0) in memory at quality 95, so decoding
    // can be checked against a known green within JPEG's loss.
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer with malloc and fills in size when compression
    // finishes, which is why the buffer is released with free after copying.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(8 * 3);
    for (int x = 0; x < 8; ++x) {
        row[3 * x] = 0;
        row[3 * x + 1] = 200;
        row[3 * x + 2] = 0;
    }
    // The same row is written eight times; next_scanline advances with each call until it reaches
    // the height.
    while (info.next_scanline < 8) {
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&info, r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Data bytes(Bytes(out, out + size));
    free(out);
    return bytes;
}

Data webpBytes() {
    // A 6x6 opaque yellow RGBA image, encoded losslessly so that the decoded pixel can be compared
    // exactly.
    std::vector<std::uint8_t> rgba(6 * 6 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 1] = 255;
        rgba[i + 2] = 0;
        rgba[i + 3] = 255;
    }
    std::uint8_t* out = nullptr;
    std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), 6, 6, 6 * 4, &out);
    Data bytes(Bytes(out, out + size));
    // The encoder's buffer belongs to libwebp and is freed with WebPFree once copied into Data.
    WebPFree(out);
    return bytes;
}

}  // namespace

TEST(ImageDecoding, DecodesPngJpegAndWebp) {
    // A scale of 2 halves the point size: 4x2 pixels become a 2x1 image, while pixelWidth stays 4.
    ImagePtr png = Image::fromData(sample().pngData(), 2);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 4);
    EXPECT_EQ(png->size(), (Size{2, 1}));
    // Wrapping at scale 1 addresses pixels directly, so (3, 1) lies in the blue half.
    Bitmap decoded = Bitmap::wrap(png->surface(), 1);
    EXPECT_EQ(decoded.pixel(0, 0), Color::rgba(1, 0, 0, 1));
    Color blue = decoded.pixel(3, 1);
    EXPECT_NEAR(blue.blue, 1, 0.01);
    // Cairo stores ARGB32 premultiplied in 8 bits, so the half-transparent blue is compared within
    // a tolerance.
    EXPECT_NEAR(blue.alpha, 0.5, 0.01);

    ImagePtr jpeg = Image::fromData(jpegBytes());
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), (Size{8, 8}));
    Color green = Bitmap::wrap(jpeg->surface(), 1).pixel(4, 4);
    // JPEG is lossy, so green 200 of 255 is compared within 0.03.
    EXPECT_NEAR(green.green, 200 / 255.0, 0.03);
    EXPECT_NEAR(green.red, 0, 0.03);

    ImagePtr webp = Image::fromData(webpBytes());
    ASSERT_TRUE(webp);
    EXPECT_EQ(webp->size(), (Size{6, 6}));
    EXPECT_EQ(Bitmap::wrap(webp->surface(), 1).pixel(2, 2), Color::rgba(1, 1, 0, 1));
}

// A PNG without alpha is read as RGB24 and handed on as opaque ARGB32 with the same colours.
TEST(ImageDecoding, AnOpaquePngBecomesOpaqueArgb) {
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    cairo_t* cr = cairo_create(rgb);
    // 0.6 of 255 gives 153, the green value expected after decoding.
    cairo_set_source_rgb(cr, 0, 0.6, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 2, 1, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    Bytes png;
    // Cairo writes an RGB24 surface as a PNG without an alpha channel, which gives the opaque case
    // under test.
    cairo_surface_write_to_png_stream(
        rgb,
        [](void* out, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<Bytes*>(out);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(rgb);

    ImagePtr image = Image::fromData(Data(std::move(png)));
    ASSERT_TRUE(image);
    EXPECT_EQ(cairo_image_surface_get_format(image->surface()), CAIRO_FORMAT_ARGB32);
    Bitmap decoded = Bitmap::wrap(image->surface(), 1);
    EXPECT_EQ(decoded.pixel(0, 0), Color::rgba8(0, 153, 255));
    EXPECT_EQ(decoded.pixel(2, 1), Color::rgba(1, 1, 1, 1));
}

TEST(ImageDecoding, BytesThatAreNoPictureGiveNothing) {
    Data png = sample().pngData();
    // Half of a valid PNG and a JPEG cut to its first 20 bytes start like real pictures, so
    // decoding has to fail after the format is recognised.
    Data cut(Bytes(png.bytes().begin(), png.bytes().begin() + static_cast<long>(png.size() / 2)));
    Data jpeg = jpegBytes();
    Data jpegHeaderOnly(Bytes(jpeg.bytes().begin(), jpeg.bytes().begin() + 20));
    // RIFF and WEBP tags followed by a VP8 chunk of garbage look like WebP at first, yet cannot
    // decode.
    Data riffNotWebp = Data::fromString("RIFF\x10\0\0\0WEBPVP8 garbage");
    for (const Data& bytes :
         {Data(), Data::fromString("{\"title\":\"not a picture\"}"), cut, jpegHeaderOnly, riffNotWebp}) {
        EXPECT_FALSE(Image::fromData(bytes));
    }
    // A GIF signature is not among the formats sniff recognises.
    EXPECT_EQ(ImageDecoder::sniff(Data::fromString("GIF89a")), ImageFormat::unknown);
}

TEST(Images, EveryNamedAssetExistsForBothIdioms) {
    const char* names[] = {"background",       "back-btn",
                           "btn-copy",         "btn-error",
                           "btn-success",      "getMods",
                           "like-btn-false",   "like-btn-true",
                           "wifi-no-internet", "tb-car-false",
                           "tb-car-true",      "tb-database-false",
                           "tb-database-true", "tb-globe-false",
                           "tb-globe-true",    "tb-rockect-false",
                           "tb-rockect-true",  "tb-route-false",
                           "tb-route-true",    "search-phone",
                           "filter-phone",     "filter-phone-selected"};
    for (const char* name : names) {
        ImagePtr phone = Image::named(name);
        ImagePtr pad = Image::named(std::string(name) + "-ipad");
        ASSERT_TRUE(phone) << name;
        ASSERT_TRUE(pad) << name;
        // Each -ipad variant has to be wider, in points, than its phone counterpart.
        EXPECT_GT(pad->size().width, phone->size().width) << name;
    }
    // The pad search and filter icons are named apart from the phone ones, so they are checked on
    // their own.
    for (const char* name : {"search-ipad", "filter-ipad", "filter-ipad-selected"})
        EXPECT_TRUE(Image::named(name)) << name;
    EXPECT_FALSE(Image::named("no-such-asset"));
    // The phone background measures 390 by 844 points.
    EXPECT_EQ(Image::named("background")->size(), (Size{390, 844}));
}
