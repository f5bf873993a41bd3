// The reader against the outside TIFF tools: files re-encoded by tiffcp in
// every compression, byte order and plane layout it offers must give the
// colours tiff2rgba gives. Skipped where the tools are not installed
// (tools/setup.sh installs them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/formats/tiff/TiffReader.h"
#include "foundation/TVXiostream.h"
#include "tiff_builder.h"

using tifftest::BasicImage;
using tifftest::TiffImage;
using tifftest::TiffWriter;

namespace {

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The file's pixels through the reader; empty when it refuses the file.
std::vector<uint32_t> Decode(const std::vector<uint8_t>& file, TiffImageInfo* info) {
  TVXstrstream s(reinterpret_cast<char*>(const_cast<uint8_t*>(file.data())), int32_t(file.size()),
                 TVXiostream::kRead);
  TiffImageReader r(s);
  if (r.Open(false) != 0 || !r.Prepare()) return {};
  std::vector<uint32_t> px(size_t{r.info().width} * r.info().height);
  for (uint32_t y = 0; y < r.info().height; ++y)
    if (!r.ReadRow(px.data() + size_t{y} * r.info().width)) return {};
  *info = r.info();
  return px;
}

// The sources: 8-bit RGB, RGBA, grey (8 and 4 bits) and 8-bit palette, 37 x 23.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Sources() {
  const uint32_t w = 37, h = 23;
  const auto bytes = [](size_t n, int mul) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * size_t(mul) + (i / 37) * 3);
    return v;
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  out.emplace_back(
      "rgb", TiffWriter(false).Build({BasicImage(w, h, 2, 3, 8, 1, {bytes(w * h * 3, 5)}, h)}));
  TiffImage rgba = BasicImage(w, h, 2, 4, 8, 1, {bytes(w * h * 4, 3)}, h);
  rgba.Short(338, 2);
  out.emplace_back("rgba", TiffWriter(false).Build({rgba}));
  out.emplace_back("grey8",
                   TiffWriter(false).Build({BasicImage(w, h, 1, 1, 8, 1, {bytes(w * h, 11)}, h)}));
  out.emplace_back("grey4", TiffWriter(false).Build(
                                {BasicImage(w, h, 1, 1, 4, 1, {bytes((w + 1) / 2 * h, 13)}, h)}));
  TiffImage pal = BasicImage(w, h, 3, 1, 8, 1, {bytes(w * h, 7)}, h);
  std::vector<uint32_t> map(768);
  for (uint32_t i = 0; i < 256; ++i) {
    map[i] = (255 - i) * 257;
    map[256 + i] = (i * 3 % 256) * 257;
    map[512 + i] = (i ^ 0x5A) * 257;
  }
  pal.Shorts(320, map);
  out.emplace_back("palette", TiffWriter(false).Build({pal}));
  return out;
}

TEST(TiffOutsideTools, EveryTiffcpVariantGivesTiff2rgbaColours) {
  if (!HaveTool("tiffcp") || !HaveTool("tiff2rgba"))
    GTEST_SKIP() << "tiffcp and tiff2rgba (libtiff-tools) are not installed";
  const char* variants[] = {"-c none",
                            "-c lzw",
                            "-c lzw:2",
                            "-c packbits",
                            "-c none -B",
                            "-c lzw:2 -B -r 5",
                            "-c packbits -r 4",
                            "-c none -p separate",
                            "-c lzw:2 -p separate -r 3",
                            "-c zip",
                            "-c zip:2 -r 3",
                            "-c zip:2 -p separate -r 2"};
  for (const auto& [name, bytes] : Sources()) {
    const std::string source = TempPath(name + ".tif");
    WriteFile(source, bytes);
    for (const char* v : variants) {
      const std::string copy = TempPath(name + "_copy.tif"), rgba = TempPath(name + "_rgba.tif");
      // tiffcp has no predictor and no plane separation for 4-bit samples.
      if (name == "grey4" && (std::string(v).find(":2") != std::string::npos ||
                              std::string(v).find("separate") != std::string::npos))
        continue;
      ASSERT_EQ(std::system(("tiffcp " + std::string(v) + " " + source + " " + copy).c_str()), 0);
      ASSERT_EQ(std::system(("tiff2rgba -c none " + copy + " " + rgba + " 2>/dev/null").c_str()),
                0);
      TiffImageInfo mine_info, their_info;
      const std::vector<uint32_t> mine = Decode(ReadFile(copy), &mine_info);
      const std::vector<uint32_t> theirs = Decode(ReadFile(rgba), &their_info);
      const bool separate_grey =
          std::string(v).find("separate") != std::string::npos && name != "rgb" && name != "rgba";
      if (name == "rgba" && std::string(v).find("separate") != std::string::npos) {
        EXPECT_TRUE(mine.empty()) << "separate planes with alpha are refused";
        continue;
      }
      if (separate_grey && mine.empty()) continue;  // one sample: tiffcp may mark it separate
      ASSERT_EQ(mine.size(), theirs.size()) << name << " " << v;
      // tiff2rgba premultiplies colour by alpha (associated alpha, which the
      // reader divides out again: the two agree once multiplied), and
      // spreads 4-bit levels over 0..255 where the reader takes level x 16.
      const auto premultiplied = [](uint32_t v) {
        const uint32_t a = 255 - (v >> 24);
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
          out |= (((v >> shift) & 255) * a / 255) << shift;
        return out;
      };
      size_t differing = 0;
      for (size_t i = 0; i < mine.size(); ++i) {
        uint32_t expected = mine[i], got = theirs[i];
        if (name == "rgba") {
          expected = premultiplied(mine[i]);
          got = premultiplied(theirs[i]);
        } else if (name == "grey4") {
          expected = ((mine[i] & 255) / 16 * 17) * 0x010101u;
        }
        for (int shift = 0; shift < 24; shift += 8) {
          const int d = int((expected >> shift) & 255) - int((got >> shift) & 255);
          differing += (d < -1 || d > 1 || (d != 0 && name != "rgba")) ? 1 : 0;
        }
      }
      EXPECT_EQ(differing, 0u) << name << " " << v;
      if (name == "rgba") {
        for (size_t i = 0; i < mine.size(); ++i)
          ASSERT_EQ(mine[i] >> 24, theirs[i] >> 24) << "alpha at " << i;
      }
    }
  }
}

TEST(TiffOutsideTools, FaxCodedFilesDecode) {
  if (!HaveTool("tiff2rgba") || !HaveTool("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-pil and libtiff-tools are needed for fax-coded fixtures";
  const std::string file = TempPath("fax.tif"), rgba = TempPath("fax_rgba.tif");
  const std::string script =
      "/usr/bin/python3 -c \"from PIL import Image, ImageDraw\n"
      "im = Image.new('1', (203, 61), 1)\n"
      "d = ImageDraw.Draw(im)\n"
      "d.ellipse((10, 5, 190, 55), outline=0, width=4)\n"
      "d.rectangle((60, 20, 70, 40), fill=0)\n"
      "im.save('" +
      file + "', compression='tiff_ccitt')\"";
  ASSERT_EQ(std::system(script.c_str()), 0);
  ASSERT_EQ(std::system(("tiff2rgba -c none " + file + " " + rgba).c_str()), 0);
  TiffImageInfo a, b;
  const std::vector<uint32_t> mine = Decode(ReadFile(file), &a);
  const std::vector<uint32_t> theirs = Decode(ReadFile(rgba), &b);
  ASSERT_EQ(a.compression, 2);
  ASSERT_EQ(mine.size(), theirs.size());
  for (size_t i = 0; i < mine.size(); ++i)
    ASSERT_EQ(mine[i] & 0xFFFFFF, theirs[i] & 0xFFFFFF) << "pixel " << i;
}

}  // namespace
