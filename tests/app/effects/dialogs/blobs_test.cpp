// Blobs: the lines of the three record lengths, the pull of a blob on the
// points around it, the same seed painting the same pixels (and another
// seed others), anti-aliasing switched off by a subsample of 1, the
// clipboard method falling back to the blobs' colour, and a cancelled
// dialog.
#include "app/effects/dialogs/Blobs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace blobs_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr uint32_t kPaper = 0x00406080u;

class BlobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = NewPicture(60, 80, "/docs/art/blobs.rif", 0xFF000000u | kPaper, false);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 60, 80};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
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
    bool read = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &read);
    if (ok != nullptr)
      *ok = read;
    else
      EXPECT_TRUE(read) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  std::set<uint32_t> Colours() const {
    std::set<uint32_t> out;
    for (uint32_t p : bwtest::PicturePixels(doc_)) out.insert(p & 0x00FFFFFFu);
    return out;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(BlobsTest, EachRecordLengthReadsPrintsAndRoundTrips) {
  const struct {
    const char* line;
    size_t bytes;
    const char* printed;  // null: the line itself
  } cases[] = {
      {"blobs n 40 min_size   50.00000 max_size   70.00000 subsample 4 method 2 seed 12345\n", 26,
       nullptr},
      // Seed 0 is no seed: a replay draws a fresh one.
      {"blobs n 40 min_size   50.00000 max_size   70.00000 subsample 4 method 3\n", 22, nullptr},
      // Without the method the oldest lines meant the clipboard.
      {"blobs n 5 min_size    1.00000 max_size    2.00000 subsample 1\n", 22,
       "blobs n 5 min_size    1.00000 max_size    2.00000 subsample 1 method 1\n"},
      // Values beyond their ranges are held to them.
      {"blobs n 32000 min_size 0.001 max_size 5000 subsample 0 method 7\n", 22,
       "blobs n 30000 min_size    0.09990 max_size 1000.00000 subsample 1 method 3\n"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> r = Line(c.line);
    ASSERT_EQ(r.size(), c.bytes) << c.line;
    EXPECT_EQ(bp::LoadBE16(r.data()), 60);
    EXPECT_EQ(bwtest::ExportScriptText(r), c.printed != nullptr ? c.printed : c.line);
  }
  bool ok = true;
  Line("blobs n 40 min_size 50 max_size 70\n", &ok);
  EXPECT_FALSE(ok);
  // The oldest record, 20 bytes without method and seed, still prints.
  std::vector<uint8_t> oldest = Line(cases[0].line);
  oldest.resize(20);
  bp::StoreBE32(oldest.data() + 4, 20);
  EXPECT_EQ(bwtest::ExportScriptText(oldest),
            "blobs n 40 min_size   50.00000 max_size   70.00000 subsample 4 method 1\n");
}

TEST(BlobsMapping, APointOutsideIsPulledAndOneInsideShowsTheContent) {
  const Blob b{0.0f, 0.0f, 0.5f / 10.0f, 100.0f, 0};
  // d = 20, r = 10: pulled by r² / d² of its distance, to 15.
  BlobHit hit = map_through_blobs({b}, 0, 0, 20.0f, 0.0f);
  EXPECT_EQ(hit.index, -1);
  EXPECT_EQ(hit.x, 15 * 65536);
  EXPECT_EQ(hit.y, 0);
  // Far away the pull is small but never nothing.
  hit = map_through_blobs({b}, 0, 0, 1000.0f, 0.0f);
  EXPECT_LT(hit.x, 1000 * 65536);
  EXPECT_GT(hit.x, 999 * 65536);
  // Inside: the blob's diameter spans the source; its centre is the source's.
  hit = map_through_blobs({b}, 64.0f * 65536, 32.0f * 65536, 0.0f, 5.0f);
  EXPECT_EQ(hit.index, 0);
  EXPECT_EQ(hit.x, 32 * 65536);
  EXPECT_EQ(hit.y, 24 * 65536);
}

TEST_F(BlobsTest, TheSameSeedPaintsTheSamePixelsAndUndoGivesThemBack) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> record =
      Line("blobs n 6 min_size   10.00000 max_size   30.00000 subsample 3 method 2 seed 777\n");
  ASSERT_TRUE(Play(record));
  const std::vector<uint32_t> first = bwtest::PicturePixels(doc_);
  EXPECT_NE(first, before);
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(bwtest::PicturePixels(doc_), first);
  undo_command(false);
  ASSERT_TRUE(
      Play(Line("blobs n 6 min_size   10.00000 max_size   30.00000 subsample 3 method 2 seed "
                "778\n")));
  EXPECT_NE(bwtest::PicturePixels(doc_), first);
}

TEST_F(BlobsTest, ASubsampleOfOneLeavesTheEdgesHard) {
  // On a plain canvas every pixel is the paper or the blobs' colour unless
  // an edge was averaged.
  const uint32_t ink = current_colour_slot().rgb & 0x00FFFFFFu;
  ASSERT_NE(ink, kPaper);
  const std::string values = "blobs n 4 min_size   20.00000 max_size   40.00000 subsample ";
  ASSERT_TRUE(Play(Line(values + "1 method 2 seed 99\n")));
  EXPECT_EQ(Colours(), (std::set<uint32_t>{kPaper, ink}));
  undo_command(false);
  ASSERT_TRUE(Play(Line(values + "4 method 2 seed 99\n")));
  EXPECT_GT(Colours().size(), 2u);
}

TEST_F(BlobsTest, TheClipboardMethodWithoutAnImageIsStoredAsTheBlobsColour) {
  ASSERT_TRUE(Play(
      Line("blobs n 3 min_size   10.00000 max_size   20.00000 subsample 2 method 1 seed 5\n")));
  EXPECT_EQ(blobs_settings().method, kBlobsOwnColour);
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 26u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 20), kBlobsOwnColour);
}

TEST_F(BlobsTest, TheDialogStartsFromAFreshSeedAndACancelChangesNothing) {
  int32_t shown = 0;
  static int32_t* seen = nullptr;
  seen = &shown;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    *seen = int32_t(std::stol(d.Find(18)->text));
    d.Find(3)->text = "7";
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(blobs_command(false).cancelled());
  EXPECT_NE(shown, 0);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(blobs_settings().count, 40);
  EXPECT_TRUE(Recorded().empty());
  // Confirmed with a minimum above the maximum it stays open; then OK runs.
  static int g_runs = 0;
  g_runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ++g_runs;
    d.Find(4)->text = g_runs == 1 ? "80" : "5";
    d.Find(5)->text = "10";
    return bp::ModalDialogResult::kConfirmed;
  });
  EXPECT_TRUE(blobs_command(false).ok());
  EXPECT_EQ(g_runs, 2);
  EXPECT_FLOAT_EQ(blobs_settings().minimum, 5.0f);
  EXPECT_EQ(Recorded().size(), 26u);
}

}  // namespace
}  // namespace blobs_test
