#include "app/framework/NativePicture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
//
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/cg/picture_codecs.h"
#include "tests/support/test_env.h"

namespace ut = Quarn::Brushwerk::Utility;
namespace cg = bw::platform::cg;

namespace {

using Owned = std::unique_ptr<ut::NativePicture>;

cg::ArgbImage solid_image(int32_t width, int32_t height, uint32_t pixel) {
  cg::ArgbImage image = cg::MakeArgbImage(width, height);
  std::fill(image.pixels.begin(), image.pixels.end(), pixel);
  return image;
}

// Every pixel a different colour, so a cut or a switch shows where it came from.
cg::ArgbImage ramp_image(int32_t width, int32_t height) {
  cg::ArgbImage image = cg::MakeArgbImage(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.pixels[size_t(y * width + x)] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
  return image;
}

std::vector<uint8_t> png_bytes_of(const cg::ArgbImage& image) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(cg::EncodePngBytes(image, &bytes));
  return bytes;
}

std::vector<uint8_t> jpeg_bytes_of(int32_t width, int32_t height, uint8_t red) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int32_t x = 0; x < width; ++x) row[size_t(x) * 3] = red;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

void write_picture_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  bwtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

uint32_t pixel_of(const ut::NativePicture& picture, int32_t x, int32_t y) {
  return picture.GetImage()->At(x, y);
}

}  // namespace

TEST(NativePicture, EncodedBytesDecodeAsPngOrJpegAndGarbageGivesNull) {
  cg::ArgbImage translucent = ramp_image(5, 3);
  translucent.pixels[4] = 0x80FF0000u;
  const std::vector<uint8_t> png = png_bytes_of(translucent);
  Owned fromPng(ut::NativePicture::FromData(png.data(), png.size(), 0, 7, 0, true, false));
  ASSERT_NE(fromPng, nullptr);
  EXPECT_EQ(fromPng->GetWidth(), 5);
  EXPECT_EQ(fromPng->GetHeight(), 3);
  // Kept unpremultiplied: the colour of a half-transparent pixel is whole.
  EXPECT_EQ(pixel_of(*fromPng, 4, 0), 0x80FF0000u);
  EXPECT_EQ(fromPng->GetImage()->pixels, translucent.pixels);

  const std::vector<uint8_t> jpeg = jpeg_bytes_of(9, 4, 200);
  Owned fromJpeg(ut::NativePicture::FromRGBXData(jpeg.data(), jpeg.size(), 0, 0, 0));
  ASSERT_NE(fromJpeg, nullptr);
  EXPECT_EQ(fromJpeg->GetWidth(), 9);
  EXPECT_EQ(pixel_of(*fromJpeg, 3, 2) >> 24, 0xFFu);
  EXPECT_NEAR(double((pixel_of(*fromJpeg, 3, 2) >> 16) & 0xFF), 200, 4);

  const std::vector<uint8_t> garbage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  const std::vector<uint8_t> cutPng(png.begin(), png.begin() + long(png.size() / 2));
  const std::vector<uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + 20);
  for (const auto* bytes : {&garbage, &cutPng, &cutJpeg}) {
    EXPECT_EQ(ut::NativePicture::FromData(bytes->data(), bytes->size(), 0, 0, 0, true, false),
              nullptr);
  }
}

TEST(NativePicture, RawPixelsAreReorderedAndRowsHonoured) {
  const uint8_t one[] = {0x33, 0x22, 0x11, 0x80};
  struct Case {
    bool hasAlpha, invertAlpha;
    uint32_t expected;
  } cases[] = {{true, true, 0x7F112233u}, {true, false, 0x80112233u}, {false, true, 0xFF112233u}};
  for (const Case& c : cases) {
    Owned p(ut::NativePicture::FromData(one, 4, 1, 1, 1, c.hasAlpha, c.invertAlpha));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixel_of(*p, 0, 0), c.expected) << c.hasAlpha << c.invertAlpha;
  }
  // Two rows of two pixels, three pixels apart; the caller's bytes stay.
  std::vector<uint8_t> rows(3 * 4 + 2 * 4);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i);
  const std::vector<uint8_t> before = rows;
  Owned wide(ut::NativePicture::FromData(rows.data(), rows.size(), 2, 2, 3, true, false));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(pixel_of(*wide, 0, 1), 0x0F0E0D0Cu);
  EXPECT_EQ(pixel_of(*wide, 1, 1), 0x13121110u);
  EXPECT_EQ(rows, before);
  Owned rgbx(ut::NativePicture::FromRGBXData(rows.data(), rows.size(), 2, 2, 3));
  EXPECT_EQ(pixel_of(*rgbx, 1, 0), 0xFF040506u);
}

TEST(NativePicture, RawPixelsShorterThanTheirRowsAreRefused) {
  std::vector<uint8_t> rows(3 * 4 + 2 * 4 - 1);
  EXPECT_EQ(ut::NativePicture::FromData(rows.data(), rows.size(), 2, 2, 3, true, false), nullptr);
  EXPECT_EQ(ut::NativePicture::FromRGBXData(rows.data(), rows.size(), 2, 2, 3), nullptr);
  // Rows closer than a row's pixels would overlap.
  EXPECT_EQ(ut::NativePicture::FromData(rows.data(), rows.size(), 3, 1, 2, true, false), nullptr);
}

TEST(NativePicture, VariantFolderHoldsTheVariantThatFits) {
  const auto folder = bwtest::FreshDir("variants");
  write_picture_file(folder / "small.png", png_bytes_of(solid_image(16, 16, 0xFF0000FFu)));
  write_picture_file(folder / "large.png", png_bytes_of(solid_image(32, 32, 0xFFFF0000u)));
  write_picture_file(folder / "notes.txt", {'h', 'i'});
  std::filesystem::create_directory(folder / "inner");
  write_picture_file(folder / "inner" / "huge.png", png_bytes_of(solid_image(64, 64, 0xFF00FF00u)));

  Owned byWidth(ut::LoadNativePicture(folder.string(), 0, true));
  ASSERT_NE(byWidth, nullptr);
  EXPECT_EQ(byWidth->GetVariants().size(), 2u);
  EXPECT_EQ(byWidth->GetWidth(), 32);
  struct Step {
    int32_t size;
    bool byWidth;
    int32_t result;
  } steps[] = {{10, true, 16},
               {20, true, 32},
               {40, true, 32},
               // An equal height does not fit; nothing taller leaves it as it is.
               {16, false, 32},
               {10, false, 16},
               {32, false, 16}};
  for (const Step& s : steps) {
    EXPECT_EQ(byWidth->SelectVariant(s.size, s.byWidth), s.result) << s.size << s.byWidth;
  }
  EXPECT_EQ(pixel_of(*byWidth, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(byWidth->GetPixelDataSize(), 16 * 16 * 4);
  EXPECT_EQ(byWidth->SelectVariant(20, true), 32);
  EXPECT_EQ(byWidth->GetPixelDataSize(), 32 * 32 * 4);

  // Square pictures by height at size 0 still give the largest.
  Owned byHeight(ut::LoadNativePicture(folder.string(), 0, false));
  ASSERT_NE(byHeight, nullptr);
  EXPECT_EQ(byHeight->GetHeight(), 32);
  Owned sized(ut::LoadNativePicture(folder.string(), 16, false));
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->GetHeight(), 32);
}

TEST(NativePicture, UnreadablePathsAndFoldersWithoutPicturesGiveNull) {
  const auto empty = bwtest::FreshDir("nothing");
  write_picture_file(empty / "a.png", {'x'});
  const auto jpegFile = empty.parent_path() / "photo.png";
  write_picture_file(jpegFile, jpeg_bytes_of(6, 6, 10));
  EXPECT_EQ(ut::LoadNativePicture(empty.string(), 0, true), nullptr);
  EXPECT_EQ(ut::LoadNativePicture((empty / "absent.png").string(), 0, true), nullptr);
  EXPECT_EQ(ut::LoadNativePicture("", 0, true), nullptr);
  // The name does not matter: a JPEG called .png loads.
  Owned photo(ut::LoadNativePicture(jpegFile.string(), 0, true));
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->GetWidth(), 6);
}

TEST(NativePicture, CropCentredCutsTheMiddle) {
  Owned source(ut::NativePicture::FromImage(ramp_image(100, 50)));
  Owned cut(ut::NativePicture::CropCentered(source.get(), 60, 60));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->GetWidth(), 60);
  EXPECT_EQ(cut->GetHeight(), 50);
  EXPECT_EQ(pixel_of(*cut, 0, 0), pixel_of(*source, 20, 0));
  EXPECT_EQ(pixel_of(*cut, 59, 49), pixel_of(*source, 79, 49));
  EXPECT_EQ(ut::NativePicture::CropCentered(source.get(), 0, 10), nullptr);
  ut::NativePicture empty;
  EXPECT_EQ(ut::NativePicture::CropCentered(&empty, 10, 10), nullptr);
}

TEST(NativePicture, SavedPngLoadsBackWithoutDifference) {
  cg::ArgbImage image = ramp_image(12, 7);
  image.pixels[3] = 0x40102030u;
  Owned picture(ut::NativePicture::FromImage(image));
  const auto path = bwtest::FreshDir("saved") / "face.png";
  std::string error;
  ASSERT_TRUE(picture->SaveAsPNG(path.string(), &error)) << error;
  Owned loaded(ut::LoadNativePicture(path.string(), 0, true));
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(picture->Differs(loaded.get()));
  EXPECT_EQ(loaded->GetImage()->pixels, image.pixels);

  image.pixels[50] ^= 1;
  Owned changed(ut::NativePicture::FromImage(image));
  EXPECT_TRUE(picture->Differs(changed.get()));
  Owned other(ut::NativePicture::FromImage(ramp_image(7, 12)));
  EXPECT_TRUE(picture->Differs(other.get()));
  // Pictures without pixels differ from everything but themselves.
  ut::NativePicture empty, empty2;
  EXPECT_FALSE(empty.Differs(&empty));
  EXPECT_TRUE(empty.Differs(&empty2));
}

TEST(NativePicture, SaveRefusesNoImageAndTargetsThatAreNotFiles) {
  ut::NativePicture empty;
  const auto folder = bwtest::FreshDir("targets");
  std::string error;
  EXPECT_FALSE(empty.SaveAsPNG((folder / "x.png").string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
  Owned picture(ut::NativePicture::FromImage(ramp_image(3, 3)));
  EXPECT_FALSE(picture->SaveAsPNG(folder.string(), &error));
  const auto fifo = folder / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(picture->SaveAsPNG(fifo.string(), &error));
}

TEST(NativePicture, PixelBufferIsRgbxOverBlackAndFollowsTheImage) {
  cg::ArgbImage image = solid_image(2, 1, 0xFF102030u);
  image.pixels[1] = 0x80FF8000u;
  Owned picture(ut::NativePicture::FromImage(image));
  ASSERT_EQ(picture->GetPixelDataSize(), 8);
  const uint8_t* bytes = picture->GetPixels();
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0, 0x80, 0x40, 0, 0}));
  // A clone keeps its own copy of the buffer and the variants.
  Owned clone(picture->Clone());
  EXPECT_FALSE(clone->Differs(picture.get()));
  EXPECT_NE(clone->GetPixels(), picture->GetPixels());

  Owned blue(ut::NativePicture::FromImage(solid_image(2, 1, 0xFF0000FFu)));
  picture->CompositeCentered(blue.get(), 1.0f, 1.0f);
  EXPECT_EQ(picture->GetPixels()[2], 0xFF);
  picture->Clear();
  EXPECT_FALSE(picture->IsValid());
  EXPECT_EQ(picture->GetPixels(), nullptr);
  EXPECT_EQ(picture->GetPixelDataSize(), -1);
  EXPECT_EQ(picture->GetWidth(), 0);
}

TEST(NativePicture, CompositeDrawsTheOverlayCentredAtItsAlpha) {
  Owned base(ut::NativePicture::FromImage(solid_image(8, 8, 0xFFFF0000u)));
  // Twice as wide as tall: at scale 0.5 it covers x 2..6 and y 3..5.
  Owned overlay(ut::NativePicture::FromImage(solid_image(4, 2, 0xFF0000FFu)));
  base->CompositeCentered(overlay.get(), 0.5f, 1.0f);
  EXPECT_EQ(pixel_of(*base, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel_of(*base, 3, 3), 0xFF0000FFu);
  EXPECT_EQ(pixel_of(*base, 3, 2), 0xFFFF0000u);
  EXPECT_EQ(pixel_of(*base, 3, 5), 0xFFFF0000u);
  Owned half(ut::NativePicture::FromImage(solid_image(8, 8, 0xFFFF0000u)));
  half->CompositeCentered(overlay.get(), 0.5f, 0.5f);
  const uint32_t mixed = pixel_of(*half, 4, 4);
  EXPECT_NEAR(double((mixed >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(double(mixed & 0xFF), 128, 1);
  half->CompositeCentered(nullptr, 1.0f, 1.0f);
  EXPECT_EQ(pixel_of(*half, 4, 4), mixed);
}

TEST(NativePicture, DerivedCopiesApplyTheirEffect) {
  cg::ArgbImage image = solid_image(48, 48, 0xFF808080u);
  image.pixels[0] = 0x00000000u;
  image.pixels[1] = 0x80F0F0F0u;
  Owned picture(ut::NativePicture::FromImage(image));

  Owned faded(picture->CreateWithOpacity(0.5f));
  EXPECT_EQ(pixel_of(*faded, 5, 5), 0x80808080u);
  EXPECT_EQ(pixel_of(*faded, 1, 0), 0x40F0F0F0u);
  Owned tinted(picture->CreateTinted(0x00A01000u));
  EXPECT_EQ(pixel_of(*tinted, 5, 5), 0xFFFF9080u);
  EXPECT_EQ(pixel_of(*tinted, 0, 0), 0u);

  // The glow is the scaled shape (ceil(48 x 1.08) = 52) with the blur's
  // reach (12) on each side; blue in the middle, nothing at the corners.
  Owned blue(picture->CreateBlueGlow());
  ASSERT_TRUE(blue->IsValid());
  EXPECT_EQ(blue->GetWidth(), 52 + 2 * 12);
  const uint32_t middle = pixel_of(*blue, 38, 38);
  EXPECT_EQ(middle >> 24, 0xFFu);
  EXPECT_GT(middle & 0xFF, (middle >> 16) & 0xFF);
  EXPECT_EQ(pixel_of(*blue, 0, 0) >> 24, 0u);
  Owned orange(picture->CreateOrangeGlow());
  EXPECT_EQ(orange->GetWidth(), 53 + 2 * 9);
  const uint32_t warm = pixel_of(*orange, 35, 35);
  EXPECT_GT((warm >> 16) & 0xFF, warm & 0xFF);

  ut::NativePicture empty;
  for (ut::NativePicture* copy : {empty.CreateBlueGlow(), empty.CreateOrangeGlow(),
                                  empty.CreateWithOpacity(1), empty.CreateTinted(0x10u)}) {
    EXPECT_FALSE(copy->IsValid());
    delete copy;
  }
}
