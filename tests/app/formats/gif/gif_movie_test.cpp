// GIF files of movies: the animated file of every frame, and a still file of
// the current frame whose palette serves all the frames, neither touching
// what is painted on the current frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/gif/GifFiles.h"
#include "app/services/Alerts.h"
#include "gif_blocks.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

#ifdef BW_TEST_GIFLIB
#include <gif_lib.h>
#endif

namespace gif_movie_test {

namespace fs = std::filesystem;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

void Fill(canvas* c, uint32_t rgb) {
  fill_picture_with_color(c, 0xFF000000u | rgb);
  MarkDocumentChanged(c, true);
}

class GifMovies : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_gif_files_for_tests();
    reset_frame_stacks_for_tests();
    set_shown_message_watcher([](int16_t) {});
    const char* dir = std::getenv("TMPDIR");
    folder_ = fs::path(dir != nullptr ? dir : "/tmp") / "gif-movies";
    fs::create_directories(folder_);
    // Three frames: red, green, then blue still unsaved on the current one.
    movie_ = NewPicture(4, 6, "", 0xFF000000u | kRed, false);
    ASSERT_NE(movie_, nullptr);
    ASSERT_TRUE(make_movie_of_document(movie_, (folder_ / "three.frm").string(), 3, 2, 1).ok());
    ASSERT_TRUE(frame_stack_switch_frame(movie_->frame_stack, 1, false).ok());
    Fill(movie_, kGreen);
    ASSERT_TRUE(frame_stack_switch_frame(movie_->frame_stack, 2, false).ok());
    Fill(movie_, kBlue);
  }
  void TearDown() override {
    reset_frame_stacks_for_tests();
    if (movie_ != nullptr) release_picture(movie_);
    reset_gif_files_for_tests();
    set_shown_message_watcher(nullptr);
  }
  fs::path folder_;
  canvas* movie_ = nullptr;
};

// The median cut gives its boxes' centres: colours within a few steps.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 8) return false;
  return true;
}

// The colour of every pixel of the walk's first image, or of image i
// through the independent decoder.
uint32_t OnlyColour(const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices) {
  if (indices.empty()) return 0xDEADBEEF;
  for (uint8_t v : indices)
    if (v != indices[0]) return 0xDEADBEEF;
  return palette[indices[0]];
}

TEST_F(GifMovies, EveryFrameIsAnImageWithItsControlAndTheLoop) {
  GifSaveOptions& o = gif_save_options();
  o.colour_bits = 2;
  o.loop = true;
  o.loop_count = 7;
  o.frame_delay = 25;
  o.disposal_method = 2;
  MemoryOutputTarget out;
  ASSERT_TRUE(write_animated_gif(movie_, out).ok());
  const std::vector<uint8_t> bytes = out.bytes();
  gif_blocks::Blocks b;
  ASSERT_TRUE(gif_blocks::Walk(bytes, &b));
  EXPECT_EQ(b.signature, "GIF89a");
  EXPECT_TRUE(b.loop);
  EXPECT_EQ(b.loop_count, 7);
  EXPECT_EQ(b.images, 3);
  EXPECT_TRUE(b.control);
  EXPECT_EQ(b.control_delay, 25);
  EXPECT_EQ(b.control_packed, 2 << 2);
  EXPECT_TRUE(Near(OnlyColour(b.palette, b.indices), kRed));
  // The blue painted last was written back, and the movie is as it was.
  EXPECT_EQ(movie_->frame_stack->header.frame_count, 3);
  EXPECT_EQ(movie_->frame_stack->current_frame, 2);
  EXPECT_FALSE(DocumentIsChanged(movie_));
  EXPECT_EQ(bwtest::PicturePixels(movie_), std::vector<uint32_t>(24, 0xFF000000u | kBlue));
#ifdef BW_TEST_GIFLIB
  struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } m{&bytes, 0};
  auto read = [](GifFileType* g, GifByteType* to, int n) {
    auto* mem = static_cast<Memory*>(g->UserData);
    const size_t k = std::min(size_t(n), mem->bytes->size() - mem->at);
    std::copy_n(mem->bytes->data() + mem->at, k, to);
    mem->at += k;
    return int(k);
  };
  int error = 0;
  GifFileType* g = DGifOpen(&m, read, &error);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(DGifSlurp(g), GIF_OK);
  ASSERT_EQ(g->ImageCount, 3);
  const uint32_t want[3] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i) {
    const SavedImage& image = g->SavedImages[i];
    const std::vector<uint8_t> raster(image.RasterBits, image.RasterBits + 24);
    const GifColorType c = g->SColorMap->Colors[raster[0]];
    EXPECT_TRUE(Near(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue, want[i])) << i;
    EXPECT_TRUE(
        std::all_of(raster.begin(), raster.end(), [&](uint8_t v) { return v == raster[0]; }));
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(g, i, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 25);
    EXPECT_EQ(gcb.DisposalMode, 2);
  }
  DGifCloseFile(g, &error);
#endif
  // ImageMagick counts the frames too.
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    const fs::path file = folder_ / "three.gif";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    FILE* p = popen(("identify " + file.string() + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    int lines = 0;
    for (int ch; (ch = std::fgetc(p)) != EOF;) lines += ch == '\n';
    pclose(p);
    EXPECT_EQ(lines, 3);
  }
}

TEST_F(GifMovies, AFrameThatCannotBeWrittenGivesNoFile) {
  FrameStack* f = movie_->frame_stack;
  const int writable = f->fd;
  f->fd = open(f->path.c_str(), O_RDONLY | O_CLOEXEC);
  MemoryOutputTarget out;
  EXPECT_FALSE(write_animated_gif(movie_, out).ok());
  EXPECT_EQ(out.size(), 0u);
  EXPECT_TRUE(DocumentIsChanged(movie_));
  close(f->fd);
  f->fd = writable;
}

TEST_F(GifMovies, AStillFileOfAMovieHasThePaletteOfAllItsFrames) {
  // Yellow over the stored blue, not written back.
  ASSERT_TRUE(frame_stack_switch_frame(movie_->frame_stack, 2, false).ok());
  Fill(movie_, kYellow);
  gif_save_options().colour_bits = 2;
  MemoryOutputTarget out;
  ASSERT_TRUE(write_gif_file(movie_, out, false, false).ok());
  gif_blocks::Blocks b;
  ASSERT_TRUE(gif_blocks::Walk(out.bytes(), &b));
  EXPECT_TRUE(Near(OnlyColour(b.palette, b.indices), kYellow));
  auto has = [&b](uint32_t c) {
    return std::any_of(b.palette.begin(), b.palette.end(), [c](uint32_t p) { return Near(p, c); });
  };
  for (const uint32_t c : {kRed, kGreen, kYellow}) EXPECT_TRUE(has(c)) << std::hex << c;
  EXPECT_FALSE(has(kBlue));
  EXPECT_TRUE(DocumentIsChanged(movie_));
  EXPECT_EQ(bwtest::PicturePixels(movie_), std::vector<uint32_t>(24, 0xFF000000u | kYellow));
}

}  // namespace gif_movie_test
