// Movies written with each compressor read back: their size, their count,
// their timing and (for the exact compressors) every pixel; failures of the
// file come back as failures.
#include "platform/movie/movie_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace movie_file_test {
namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

// Bytes kept in memory; a write past `limit` bytes fails.
class MemorySink final : public bp::MovieSink {
 public:
  explicit MemorySink(size_t limit = SIZE_MAX) : limit_(limit) {}
  bool PutAt(int64_t offset, const uint8_t* data, size_t size) override {
    if (offset < 0 || size_t(offset) > bytes.size() || size_t(offset) + size > limit_) return false;
    if (size_t(offset) + size > bytes.size()) bytes.resize(size_t(offset) + size);
    std::copy(data, data + size, bytes.begin() + std::ptrdiff_t(offset));
    return true;
  }
  std::vector<uint8_t> bytes;

 private:
  size_t limit_;
};

// Frame f: smooth gradients (what lossy compressors are made for) whose
// blue moves with f, opaque.
std::vector<uint32_t> Frame(int32_t width, int32_t height, int32_t f) {
  std::vector<uint32_t> p(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      p[size_t(y) * size_t(width) + size_t(x)] =
          0xFF000000u | uint32_t(x * 255 / std::max(width - 1, 1)) << 16 |
          uint32_t(y * 255 / std::max(height - 1, 1)) << 8 | uint32_t(30 + 40 * f);
  return p;
}

fs::path Save(const std::vector<uint8_t>& bytes, const std::string& name) {
  const fs::path path = bwtest::FreshDir("movie_file") / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> Write(int32_t width, int32_t height, int32_t frames,
                           const bp::MovieEncoding& encoding) {
  MemorySink sink;
  std::string why;
  auto writer = bp::MovieFrameWriter::Create(&sink, width, height, encoding, &why);
  EXPECT_NE(writer, nullptr) << why;
  if (writer == nullptr) return {};
  for (int32_t f = 0; f < frames; ++f) EXPECT_TRUE(writer->Write(Frame(width, height, f).data()));
  EXPECT_TRUE(writer->Finish()) << writer->why();
  return sink.bytes;
}

int MaxDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16, 24})
      most = std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return most;
}

TEST(MovieFile, EveryCompressorWritesAMovieThatReadsBack) {
  struct Case {
    bp::MovieCompressor compressor;
    int32_t width, height;
    int tolerance;  // 0: exact
  };
  const Case cases[] = {
      {bp::MovieCompressor::kPng, 7, 5, 0},
      {bp::MovieCompressor::kAnimation, 6, 3, 0},
      // Odd sides keep every row and column.
      {bp::MovieCompressor::kH264, 33, 17, 40},
      {bp::MovieCompressor::kH264, 32, 16, 40},
      {bp::MovieCompressor::kMotionJpeg, 31, 15, 40},
  };
  // The build found the libraries' headers, so the system has the libraries:
  // a load that fails here must not pass as "no such compressor".
  std::string loaded;
  ASSERT_TRUE(bp::MovieLibrariesAvailable(&loaded)) << loaded;
  ASSERT_TRUE(bp::MovieCompressorAvailable(bp::MovieCompressor::kPng));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.compressor));
    if (!bp::MovieCompressorAvailable(c.compressor)) continue;
    bp::MovieEncoding encoding;
    encoding.compressor = c.compressor;
    encoding.quality = 100;
    encoding.frame_duration = 40;  // 15 frames a second
    const fs::path path = Save(Write(c.width, c.height, 4, encoding), "m.mov");

    bp::MovieStreamInfo info;
    ASSERT_TRUE(bp::ProbeMovieFile(path.string(), &info));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.frame_count, 4);
    EXPECT_EQ(info.first_duration, 40);

    std::string why;
    auto reader = bp::MovieFrameReader::Open(path.string(), &why);
    ASSERT_NE(reader, nullptr) << why;
    std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height));
    for (int32_t f = 0; f < 4; ++f) {
      ASSERT_TRUE(reader->Next(pixels.data())) << f << " " << reader->why();
      const std::vector<uint32_t> expected = Frame(c.width, c.height, f);
      if (c.tolerance == 0)
        EXPECT_EQ(pixels, expected) << f;
      else
        EXPECT_LE(MaxDifference(pixels, expected), c.tolerance) << f;
    }
    EXPECT_FALSE(reader->Next(pixels.data()));
    EXPECT_FALSE(reader->failed());
  }
}

TEST(MovieFile, OtherFilesAreNoMovies) {
  const fs::path dir = bwtest::FreshDir("movie_file_other");
  const fs::path png = bwtest::SourceResources() / "poof.png";
  const std::vector<std::string> paths = {(dir / "missing.mov").string(), png.string(),
                                          Save({'n', 'o', 't'}, "text.mov").string()};
  for (const std::string& path : paths) {
    bp::MovieStreamInfo info{1, 2, 3, 4};
    EXPECT_FALSE(bp::ProbeMovieFile(path, &info)) << path;
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(info.frame_count, 3);
    std::string why;
    EXPECT_EQ(bp::MovieFrameReader::Open(path, &why), nullptr) << path;
    EXPECT_FALSE(why.empty());
  }
}

TEST(MovieFile, ACutOffMovieIsRefusedOrReadsFewerFramesWithoutCrashing) {
  bp::MovieEncoding encoding;
  encoding.compressor = bp::MovieCompressor::kPng;
  std::vector<uint8_t> bytes = Write(16, 8, 6, encoding);
  ASSERT_GT(bytes.size(), 200u);
  for (size_t keep : {bytes.size() / 2, bytes.size() - 40, size_t(64)}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
    const fs::path path = Save(cut, "cut.mov");
    std::string why;
    auto reader = bp::MovieFrameReader::Open(path.string(), &why);
    if (reader == nullptr) continue;
    std::vector<uint32_t> pixels(16 * 8);
    int32_t frames = 0;
    while (frames < 10 && reader->Next(pixels.data())) ++frames;
    EXPECT_LT(frames, 10);
  }
}

TEST(MovieFile, AFileThatCannotBeWrittenFailsTheMovie) {
  bp::MovieEncoding encoding;
  encoding.compressor = bp::MovieCompressor::kPng;
  MemorySink sink(100);
  std::string why;
  auto writer = bp::MovieFrameWriter::Create(&sink, 64, 64, encoding, &why);
  bool ok = writer != nullptr;
  for (int32_t f = 0; ok && f < 4; ++f) ok = writer->Write(Frame(64, 64, f).data());
  ok = ok && writer->Finish();
  EXPECT_FALSE(ok);
  if (writer != nullptr) {
    EXPECT_FALSE(writer->why().empty());
  }
}

// Without the codec libraries every call fails with the reason, as for a
// file it cannot use; a reader opened before keeps its libraries, and the
// usual names load them again.
TEST(MovieFile, MissingLibrariesFailEveryCallWithTheReason) {
  bp::MovieEncoding encoding;
  encoding.compressor = bp::MovieCompressor::kPng;
  const fs::path path = Save(Write(8, 4, 2, encoding), "before.mov");
  std::string why;
  auto open_before = bp::MovieFrameReader::Open(path.string(), &why);
  ASSERT_NE(open_before, nullptr) << why;

  bp::SetMovieLibraryNamesForTests({"", "", "libbw-no-such-codec-library.so.0"});
  EXPECT_FALSE(bp::MovieLibrariesAvailable(&why));
  EXPECT_NE(why.find("libbw-no-such-codec-library.so.0"), std::string::npos) << why;
  bp::MovieStreamInfo info;
  EXPECT_FALSE(bp::ProbeMovieFile(path.string(), &info));
  EXPECT_FALSE(bp::MovieCompressorAvailable(bp::MovieCompressor::kPng));
  why.clear();
  EXPECT_EQ(bp::MovieFrameReader::Open(path.string(), &why), nullptr);
  EXPECT_NE(why.find("cannot be loaded"), std::string::npos) << why;
  MemorySink sink;
  why.clear();
  EXPECT_EQ(bp::MovieFrameWriter::Create(&sink, 8, 4, encoding, &why), nullptr);
  EXPECT_NE(why.find("cannot be loaded"), std::string::npos) << why;
  EXPECT_TRUE(sink.bytes.empty());

  std::vector<uint32_t> pixels(8 * 4);
  EXPECT_TRUE(open_before->Next(pixels.data())) << open_before->why();
  EXPECT_EQ(pixels, Frame(8, 4, 0));

  bp::SetMovieLibraryNamesForTests({});
  EXPECT_TRUE(bp::MovieLibrariesAvailable(&why)) << why;
  EXPECT_TRUE(bp::ProbeMovieFile(path.string(), &info));
  EXPECT_EQ(info.frame_count, 2);
}

}  // namespace
}  // namespace movie_file_test
