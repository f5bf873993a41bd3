#include "app/formats/framestack/FrameStackFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

namespace frame_stack_test {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

canvas* Picture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  canvas* c = NewPicture(h, w, "", 0xFFFFFFFFu, false);
  for (int32_t y = 0; y < h && c != nullptr; ++y)
    WritePictureRow(colour_plane_of(c), y, 0, w, pixels.data() + size_t(y) * size_t(w));
  return c;
}

std::vector<uint32_t> Pixels(picture* p) {
  std::vector<uint32_t> px(size_t(p->width) * size_t(p->height));
  for (int32_t y = 0; y < p->height; ++y)
    ReadPictureRow(colour_plane_of(p), y, 0, p->width, px.data() + size_t(y) * size_t(p->width));
  return px;
}

class FrameStacks : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frame_stacks_for_tests();
    const char* dir = std::getenv("TMPDIR");
    folder_ = fs::path(dir != nullptr ? dir : "/tmp") / "frame-stacks";
    fs::create_directories(folder_);
    set_shown_message_watcher([](int16_t) {});
  }
  void TearDown() override {
    reset_frame_stacks_for_tests();
    set_shown_message_watcher(nullptr);
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

TEST_F(FrameStacks, ANewMovieHoldsTheDocumentThenPaperFrames) {
  const std::vector<uint32_t> painted = {0xFF102030, 0xFF405060, 0xFF708090,
                                         0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  canvas* c = Picture(3, 2, painted);
  ASSERT_NE(c, nullptr);
  c->paper_colour = 0x00F0E0D0;
  const std::string path = Path("new.frm");
  ASSERT_TRUE(make_movie_of_document(c, path, 5, 2, 1).ok());
  ASSERT_NE(c->frame_stack, nullptr);
  EXPECT_EQ(c->frame_stack->header.frame_count, 5);
  EXPECT_EQ(c->frame_stack->current_frame, 0);
  const std::vector<uint8_t> file = Bytes(path);
  ASSERT_EQ(file.size(), 20u + 5u * 3u * 2u * 4u);
  // Little-endian, mark -1.
  EXPECT_EQ(bw::platform::LoadLE32(file.data()), 5u);
  EXPECT_EQ(bw::platform::LoadLE16(file.data() + 8), 0xFFFFu);
  for (int frame = 0; frame < 5; ++frame)
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(bw::platform::LoadLE32(file.data() + 20 + (size_t(frame) * 6 + i) * 4),
                frame == 0 ? painted[i] : 0xFFF0E0D0u)
          << "frame " << frame << " pixel " << i;
  EXPECT_EQ(bwtest::PicturePixels(c), painted);
  EXPECT_TRUE(close_frame_stack_document(c).ok());
  EXPECT_EQ(c->frame_stack, nullptr);
  EXPECT_EQ(open_frame_stack_count(), 0);
  release_picture(c);
}

TEST_F(FrameStacks, EachDepthStoresAndReadsItsOwnConversion) {
  const std::vector<uint32_t> in = {0xFF000000, 0xFFFFFFFF, 0x7F123456, 0x80FEDCBA, 0x00336699};
  struct Case {
    int16_t depth;
    std::vector<uint8_t> stored;  // the frame's bytes
    std::vector<uint32_t> back;
  };
  auto c5 = [](uint32_t v) { return ((v >> 3) * 33) >> 2; };
  auto rgb = [&c5](uint32_t top, uint32_t p) {
    return top | c5(p >> 16 & 0xFF) << 16 | c5(p >> 8 & 0xFF) << 8 | c5(p & 0xFF);
  };
  const std::vector<Case> cases = {
      {2,
       {0x00, 0x80, 0xFF, 0xFF, 0xCA, 0x08, 0x77, 0xFF, 0x93, 0x19},
       {0xFF000000, 0xFFFFFFFF, rgb(0, 0x123456), rgb(0xFF000000, 0xFEDCBA), rgb(0, 0x336699)}},
      // Black 255, white 0; (5v + 127) / 255 levels.
      {3,
       {255, 0, 36 * 5 + 6 * 4 + 3, 6 * 1 + 1, 36 * 4 + 6 * 3 + 2},
       {0xFF000000, 0xFFFFFFFF, 0xFF003366, 0xFFFFCCCC, 0xFF336699}},
      {4,
       {0, 255, (0x12 + 0x34 + 0x56 + 1) / 3, (0xFE + 0xDC + 0xBA + 1) / 3,
        (0x33 + 0x66 + 0x99 + 1) / 3},
       {0, 0xFFFFFF, 0x343434, 0xDCDCDC, 0x666666}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.depth);
    const std::string path = Path("depth.frm");
    ASSERT_TRUE(create_frame_stack_file(path, 1, 5, k.depth, 0).ok());
    std::unique_ptr<FrameStack> opened = open_frame_stack(path, false, 2, 1);
    ASSERT_NE(opened, nullptr);
    canvas* source = Picture(5, 1, in);
    canvas* target = Picture(5, 1, std::vector<uint32_t>(5, 0x11111111));
    ASSERT_TRUE(frame_stack_write_frame(opened.get(), 0, source).ok());
    ASSERT_TRUE(frame_stack_append_frame(opened.get()).ok());
    const std::vector<uint8_t> file = Bytes(path);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 20, file.end()), k.stored);
    ASSERT_TRUE(frame_stack_read_frame(opened.get(), 0, target));
    EXPECT_EQ(bwtest::PicturePixels(target), k.back);
    release_picture(source);
    release_picture(target);
    close(opened->fd);
  }
}

TEST_F(FrameStacks, ABigEndianFileStaysBigEndian) {
  // One 2 x 1 frame of depth 1, mark 0.
  std::vector<uint8_t> f = {0, 0,  0, 1, 0, 1, 0,    2,    0,    0,    0,    1,    0,    0,
                            0, 20, 0, 0, 0, 8, 0xFF, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66};
  const std::string path = Path("big.frm");
  Put(path, f);
  int16_t h = 0, w = 0;
  int32_t count = 0;
  TVXstrstream probe(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  ASSERT_TRUE(probe_frame_stack_header(probe, &h, &w, &count));
  EXPECT_EQ(h, 1);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(count, 1);
  std::unique_ptr<FrameStack> opened = open_frame_stack(path, false, 2, 1);
  ASSERT_NE(opened, nullptr);
  canvas* c = Picture(2, 1, {0, 0});
  ASSERT_TRUE(frame_stack_read_frame(opened.get(), 0, c));
  EXPECT_EQ(bwtest::PicturePixels(c), (std::vector<uint32_t>{0xFF112233, 0x00445566}));
  ASSERT_TRUE(frame_stack_write_frame(opened.get(), 1, c).ok());
  ASSERT_TRUE(frame_stack_append_frame(opened.get()).ok());
  const std::vector<uint8_t> after = Bytes(path);
  ASSERT_EQ(after.size(), 36u);
  EXPECT_EQ(bw::platform::LoadBE32(after.data()), 2u);
  EXPECT_EQ(bw::platform::LoadLE16(after.data() + 8), 0u);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 28, after.end()),
            std::vector<uint8_t>(f.begin() + 20, f.end()));
  release_picture(c);
  close(opened->fd);
}

TEST_F(FrameStacks, HeadersThatDisagreeWithThemselvesAreRefused) {
  auto header = [](int32_t count, int16_t h, int16_t w, int16_t mark, int16_t depth,
                   int32_t header_size, int32_t frame_size) {
    std::vector<uint8_t> b(20);
    bw::platform::StoreLE32(b.data(), uint32_t(count));
    bw::platform::StoreLE16(b.data() + 4, uint16_t(h));
    bw::platform::StoreLE16(b.data() + 6, uint16_t(w));
    bw::platform::StoreLE16(b.data() + 8, uint16_t(mark));
    bw::platform::StoreLE16(b.data() + 10, uint16_t(depth));
    bw::platform::StoreLE32(b.data() + 12, uint32_t(header_size));
    bw::platform::StoreLE32(b.data() + 16, uint32_t(frame_size));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"sound", header(0, 4, 4, -1, 1, 20, 64), true},
      {"frame size not h x w x 4", header(0, 4, 4, -1, 1, 20, 60), false},
      {"negative frame size", header(1, 4, 4, -1, 1, 20, -64), false},
      {"header size below 20", header(0, 4, 4, -1, 1, 4, 64), false},
      {"negative header size", header(0, 4, 4, -1, 1, -100, 64), false},
      {"huge header size", header(0, 4, 4, -1, 1, 0x7FFFFFFF, 64), false},
      {"negative count", header(-1, 4, 4, -1, 1, 20, 64), false},
      {"more frames than a frame number reaches", header(32768, 4, 4, -1, 1, 20, 64), false},
      {"depth 5", header(0, 4, 4, -1, 5, 20, 64), false},
      {"mark 7", header(0, 4, 4, 7, 1, 20, 64), false},
      {"no width", header(0, 4, 0, -1, 1, 20, 0), false},
      {"cut short", std::vector<uint8_t>(12, 0), false},
  };
  for (const Case& k : cases) {
    const std::string path = Path("hostile.frm");
    Put(path, k.bytes);
    Status why;
    std::unique_ptr<FrameStack> opened = open_frame_stack(path, false, 2, 1, &why);
    EXPECT_EQ(opened != nullptr, k.opens) << k.what;
    if (opened != nullptr) {
      close(opened->fd);
    } else {
      EXPECT_FALSE(why.ok()) << k.what;
    }
  }
}

TEST_F(FrameStacks, ThumbnailsFitTheBoxWithTheFramesAspect) {
  struct Case {
    int32_t w, h;
    int16_t tw, th;
  };
  for (const Case& k : {Case{1000, 10, 89, 1}, Case{10, 1000, 1, 67}, Case{890, 670, 89, 67},
                        Case{100, 100, 67, 67}}) {
    int16_t th = 0, tw = 0;
    frame_stack_thumbnail_size(k.h, k.w, &th, &tw);
    EXPECT_EQ(tw, k.tw) << k.w << " x " << k.h;
    EXPECT_EQ(th, k.th) << k.w << " x " << k.h;
  }
}

TEST_F(FrameStacks, NeighboursOutsideTheMovieAreFilledAndBlank) {
  canvas* c = Picture(4, 3, std::vector<uint32_t>(12, 0xFF445566));
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(make_movie_of_document(c, Path("onion.frm"), 3, 3, 1).ok());
  FrameStack* f = c->frame_stack;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->shown_count, 3);
  EXPECT_EQ(f->current_slot, 2);
  EXPECT_EQ(f->slots[2].shown, static_cast<picture*>(c));
  for (int16_t k = 0; k < 2; ++k) {
    ASSERT_NE(f->slots[k].shown, nullptr);
    EXPECT_EQ(Pixels(f->slots[k].shown), std::vector<uint32_t>(12, 0x3F3F3F3Fu));
    EXPECT_EQ(f->slots[k].thumbnail,
              std::vector<uint32_t>(f->slots[k].thumbnail.size(), 0xFFFFFFFF));
  }
  // The view draws the nearest neighbour first.
  EXPECT_EQ(f->onion_skin_count, 3);
  EXPECT_EQ(f->onion_skin_frames[0], f->slots[1].shown);
  EXPECT_EQ(f->slots[2].thumbnail.front(), 0xFF445566u);
  // On frame 2 both neighbours are frames of the movie.
  ASSERT_TRUE(frame_stack_switch_frame(f, 2, false).ok());
  EXPECT_EQ(Pixels(f->slots[0].shown), std::vector<uint32_t>(12, 0xFF445566u));
  EXPECT_EQ(f->title.current_frame, 2);
  EXPECT_TRUE(close_frame_stack_document(c).ok());
  release_picture(c);
}

TEST_F(FrameStacks, SteppingWithoutPaintingWritesNothing) {
  canvas* c = Picture(2, 2, std::vector<uint32_t>(4, 0xFF000000));
  ASSERT_NE(c, nullptr);
  const std::string path = Path("steps.frm");
  ASSERT_TRUE(make_movie_of_document(c, path, 3, 2, 1).ok());
  FrameStack* f = c->frame_stack;
  // Frame 0 changed behind the movie's back: a commit would put it back.
  std::vector<uint8_t> file = Bytes(path);
  file[20] = 0x5A;
  Put(path, file);
  ASSERT_TRUE(frame_stack_switch_frame(f, 1, false).ok());
  ASSERT_TRUE(frame_stack_switch_frame(f, 2, false).ok());
  ASSERT_TRUE(frame_stack_switch_frame(f, 1, false).ok());
  EXPECT_EQ(Bytes(path), file);
  // Painting is written when the frame is left.
  const uint32_t painted = 0xFF0A0B0C;
  WritePictureRow(colour_plane_of(c), 0, 0, 1, &painted);
  MarkDocumentChanged(c, true);
  ASSERT_TRUE(frame_stack_switch_frame(f, 0, false).ok());
  EXPECT_EQ(bw::platform::LoadLE32(Bytes(path).data() + 20 + 16), painted);
  EXPECT_TRUE(close_frame_stack_document(c).ok());
  release_picture(c);
}

TEST_F(FrameStacks, AFrameThatCannotBeWrittenKeepsTheMovieOpen) {
  canvas* c = Picture(2, 2, std::vector<uint32_t>(4, 0xFF000000));
  ASSERT_NE(c, nullptr);
  const std::string path = Path("keep.frm");
  ASSERT_TRUE(make_movie_of_document(c, path, 2, 2, 1).ok());
  FrameStack* f = c->frame_stack;
  MarkDocumentChanged(c, true);
  // Writes to the file now fail.
  const int writable = f->fd;
  f->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const Status closed = close_frame_stack_document(c);
  EXPECT_FALSE(closed.ok());
  EXPECT_EQ(c->frame_stack, f);
  EXPECT_TRUE(DocumentIsChanged(c));
  const Status moved = frame_stack_switch_frame(f, 1, false);
  EXPECT_FALSE(moved.ok());
  EXPECT_EQ(f->current_frame, 0);
  close(f->fd);
  f->fd = writable;
  EXPECT_TRUE(close_frame_stack_document(c).ok());
  EXPECT_EQ(c->frame_stack, nullptr);
  release_picture(c);
}

TEST_F(FrameStacks, CubeBytesNeverWrittenReadAsBlack) {
  std::vector<uint8_t> bytes;
  for (int v = 214; v <= 255; ++v) bytes.push_back(uint8_t(v));
  std::vector<uint32_t> pixels(bytes.size());
  palette8_to_pixels(bytes.data(), pixels.data(), int32_t(bytes.size()));
  EXPECT_EQ(pixels[0], 0xFF000033u);  // 214: the last blue step above black
  for (size_t i = 2; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], 0xFF000000u) << int(bytes[i]);
}

TEST_F(FrameStacks, AMovieStopsAtTheLargestFrameNumber) {
  const std::string path = Path("full.frm");
  ASSERT_TRUE(create_frame_stack_file(path, 1, 1, 4, 0).ok());
  std::unique_ptr<FrameStack> opened = open_frame_stack(path, false, 2, 1);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(frame_stack_resize_file(opened.get(), 20 + int64_t{kMostFrames} + 1));
  opened->header.frame_count = kMostFrames;
  EXPECT_FALSE(frame_stack_append_frame(opened.get()).ok());
  EXPECT_EQ(opened->header.frame_count, kMostFrames);
  close(opened->fd);
}

}  // namespace frame_stack_test
