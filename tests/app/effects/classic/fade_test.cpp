// Fade toward the last undo entry's saved tiles: amounts 0, 50 and 100,
// Undo after Fade, nothing without a fadeable entry, and its line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/Fade.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace fade_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

class FadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(20, 260, "/docs/art/fade.rif", 5);  // two tiles across
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 20, 260};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  size_t RecordedSize() const { return size_t(stream_->write_position); }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(FadeTest, TheAmountMixesTowardTheSavedPixels) {
  const std::vector<uint32_t> original = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("negative\n")));
  const std::vector<uint32_t> negative = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(fade_available(doc_));
  ASSERT_TRUE(Play(Line("fade 0\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), negative);
  ASSERT_TRUE(Play(Line("fade 50\n")));
  const std::vector<uint32_t> half = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < half.size(); ++i)
    ASSERT_EQ(half[i], (negative[i] & 0xFF000000u) |
                           (lerp_rgb(negative[i], original[i], 32768) & 0x00FFFFFFu))
        << i;
  ASSERT_TRUE(Play(Line("fade 100\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), original);
  // Undo goes back past the faded operation: the entry was never Fade's.
  ASSERT_TRUE(Play(Line("fade 50\n")));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), original);
  EXPECT_FALSE(fade_available(doc_));
}

TEST_F(FadeTest, WithoutAFadeableEntryNothingChangesOrIsRecorded) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_FALSE(fade_available(doc_));
  ASSERT_TRUE(Play(Line("fade 70\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(RecordedSize(), 0u);
  EXPECT_EQ(bwtest::ExportScriptText(Line("fade 150\n")), "fade 100\n");
  EXPECT_EQ(Line("fade 30\n"), (std::vector<uint8_t>{0, 36, 0, 0, 0, 0, 0, 10, 0, 30}));
}

struct CountingWetKind : WetLayerKind {
  static inline int shaded = 0;
  void shade_rect(cruiser*, const QDRect*) override { ++shaded; }
};

// A wet layer shows its planes through a display of its own: a fade of one
// shades it again, as a fade of a plain layer does not.
TEST_F(FadeTest, AFadedWetLayerIsShadedAgain) {
  register_wet_layer_kind(kFloaterLiquidInk, std::make_unique<CountingWetKind>());
  const QDRect bounds{2, 2, 12, 20};
  layer* l = new_layer_for_rect(doc_, bounds, 0xFF102030u);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  l->selected = 1;
  for (const bool wet : {false, true}) {
    SCOPED_TRACE(wet ? "liquid ink" : "plain");
    CountingWetKind::shaded = 0;
    ASSERT_TRUE(Play(Line("negative\n")));
    ASSERT_TRUE(fade_available(doc_));
    l->kind = wet ? int16_t(kFloaterLiquidInk) : int16_t(kFloaterPixel);
    ASSERT_TRUE(Play(Line("fade 50\n")));
    l->kind = kFloaterPixel;
    EXPECT_EQ(CountingWetKind::shaded, wet ? 1 : 0);
  }
  reset_floater_kinds_for_tests();
}

}  // namespace
}  // namespace fade_test
