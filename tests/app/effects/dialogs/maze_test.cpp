// Maze: the generator's sequence, the grid a target gives, perfect mazes
// with and without patterns, the solution, the script line, and the
// painted target.
#include <gtest/gtest.h>

#include <queue>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/Maze.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace maze_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

// Clear blocks reachable from the entrance; every clear block must be, and
// a perfect maze of C corridor cells has exactly C - 1 corridor links.
void expect_perfect(const Maze& m) {
  const int32_t R = m.block_rows(), C = m.block_cols();
  std::vector<uint8_t> seen(size_t(R * C), 0);
  std::queue<std::pair<int32_t, int32_t>> q;
  q.push({0, 1});
  seen[1] = 1;
  int32_t reached = 0;
  while (!q.empty()) {
    auto [r, c] = q.front();
    q.pop();
    ++reached;
    const int dr[4] = {-1, 0, 1, 0}, dc[4] = {0, 1, 0, -1};
    for (int k = 0; k < 4; ++k) {
      const int32_t nr = r + dr[k], nc = c + dc[k];
      if (nr < 0 || nc < 0 || nr >= R || nc >= C || m.block(nr, nc)) continue;
      if (seen[size_t(nr * C + nc)]) continue;
      seen[size_t(nr * C + nc)] = 1;
      q.push({nr, nc});
    }
  }
  int32_t clear = 0, corners = 0, open_links = 0;
  for (int32_t r = 0; r < R; ++r)
    for (int32_t c = 0; c < C; ++c) {
      if (m.block(r, c)) continue;
      ++clear;
      if (r % 2 == 1 && c % 2 == 1)
        ++corners;
      else if (!(r == 0 && c == 1) && !(r == R - 1 && c == C - 2))
        ++open_links;
    }
  EXPECT_EQ(reached, clear);           // one connected corridor system
  EXPECT_EQ(open_links, corners - 1);  // a tree: one path between any two corners
  // The border is closed but for the entrance and the exit.
  for (int32_t c = 0; c < C; ++c) {
    EXPECT_EQ(m.block(0, c), c != 1) << c;
    EXPECT_EQ(m.block(R - 1, c), c != C - 2) << c;
  }
  for (int32_t r = 0; r < R; ++r) EXPECT_TRUE(m.block(r, 0) && m.block(r, C - 1)) << r;
}

TEST(MazeGenerator, SeedOneGivesTheMinimalStandardSequence) {
  MazeRandom r(1);
  EXPECT_EQ(r.next(), 16806);
  EXPECT_EQ(r.next(), 282475248);
  EXPECT_EQ(r.next(), 1622650072);
}

TEST(MazeGenerator, TheGridAndEveryPatternGiveAPerfectMaze) {
  EXPECT_EQ(maze_cells(100, 4), 13);
  EXPECT_EQ(maze_cells(100, 3), 17);
  for (int pattern = -1; pattern < 3; ++pattern) {
    SCOPED_TRACE(pattern);
    MazeSettings s;
    s.seed = 12345;
    s.patterned = pattern >= 0;
    s.pattern = int16_t(pattern < 0 ? 0 : pattern);
    s.show_solution = true;
    Maze m;
    Status solution;
    ASSERT_TRUE(build_maze(s, 13, 17, &m, &solution).ok());
    EXPECT_EQ(m.block_rows(), 25);
    EXPECT_EQ(m.block_cols(), 33);
    expect_perfect(m);
    ASSERT_TRUE(solution.ok());
    // The solution walks clear blocks from the entrance to the exit corner.
    int32_t r = -1, c = 1;
    for (uint8_t e : m.path) {
      const int dr[4] = {-1, 0, 1, 0}, dc[4] = {0, 1, 0, -1};
      EXPECT_FALSE(m.block(r + dr[e], c + dc[e]));
      r += 2 * dr[e];
      c += 2 * dc[e];
    }
    EXPECT_EQ(r, 23);
    EXPECT_EQ(c, 31);
    // The same seed makes the same maze.
    Maze again;
    ASSERT_TRUE(build_maze(s, 13, 17, &again, &solution).ok());
    EXPECT_EQ(again.blocks, m.blocks);
  }
}

TEST(MazeGenerator, RefusesTooSmallAndSeedZero) {
  MazeSettings s;
  Maze m;
  Status solution;
  EXPECT_EQ(build_maze(s, 1, 5, &m, &solution).message, kAlertMazeTooSmall);
  s.seed = 0;
  EXPECT_EQ(build_maze(s, 5, 5, &m, &solution).message, kAlertMazeSeedZero);
}

class MazeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(100, 100, "/docs/art/maze.rif", 4);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 100, 100};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static std::vector<uint8_t> Line(const std::string& text, bool* ok = nullptr) {
    bool taken = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &taken);
    if (ok != nullptr) *ok = taken;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

constexpr const char* kLine =
    "maze patterned 0 patnum 0 show_solution 1 seed 7 thickness 3 red1 0 green1 0 blue1 0 "
    "red2 255 green2 255 blue2 255\n";

TEST_F(MazeCommandTest, TheLineRoundTripsAndSeedZeroIsRefusedOnPlay) {
  bool ok = false;
  const std::vector<uint8_t> bytes = Line(kLine, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(bp::LoadBE32(bytes.data() + 14), 7u);
  EXPECT_EQ(bwtest::ExportScriptText(bytes), kLine);
  Line("maze patterned 0 patnum 0\n", &ok);
  EXPECT_FALSE(ok);
  const std::vector<uint8_t> zero = Line(
      "maze patterned 0 patnum 0 show_solution 0 seed 0 thickness 3 red1 0 green1 0 blue1 0 "
      "red2 255 green2 255 blue2 255\n");
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_FALSE(Play(zero));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
}

// Thickness 3 over 100 x 100: 33 x 33 blocks of 99 x 99 pixels; the last
// column and row keep their pixels. The solution is red, replay is
// recorded as played, and Undo gives the picture back.
TEST_F(MazeCommandTest, APlayedMazePaintsBlocksAndTheSolution) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line(kLine)));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(after[size_t(99 * 100 + i)], before[size_t(99 * 100 + i)]) << i;
    EXPECT_EQ(after[size_t(i * 100 + 99)], before[size_t(i * 100 + 99)]) << i;
  }
  EXPECT_EQ(after[0] & 0xFFFFFF, 0x000000u);                    // the corner post
  EXPECT_EQ(after[size_t(3 * 100 + 3)] & 0xFFFFFF, 0xFF0000u);  // corner (1, 1) on the path
  EXPECT_EQ(Recorded(), Line(kLine));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

}  // namespace
}  // namespace maze_test
