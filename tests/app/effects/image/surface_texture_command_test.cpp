// The older Apply Surface Texture script command: its line and record, the
// replayed light and settings, one undo step and one record per run, and a
// source it cannot read that undoes itself and records nothing.
#include "app/effects/image/SurfaceTextureCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace surface_texture_command_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

class SurfaceTextureCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 30, "/docs/art/st.rif", 11);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 24, 30};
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
    reset_effectsimage_for_tests();
  }
  std::vector<std::vector<uint8_t>> Records() const {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t at = 0; at + 8 <= stream_->write_position;) {
      const auto size = int32_t(bp::LoadBE32(stream_->block.data() + at + 4));
      out.emplace_back(stream_->block.begin() + at, stream_->block.begin() + at + size);
      at += size;
    }
    return out;
  }
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordApplySurfaceTexture);
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(SurfaceTextureCommand, LinesReadAndPrint) {
  ASSERT_NE(Decl(), nullptr);
  struct Case {
    const char* text;
    bool accepted;
    int16_t shiny;
  };
  for (const Case& c :
       {Case{"apply_surface_texture amount 100 light_direction 1 using 3", true, 0},
        Case{"apply_surface_texture amount 50 light_direction 9 using 12 shiny", true, 1},
        Case{"apply_surface_texture amount 100 light_direction 1 using 3 glossy", false, 0},
        Case{"apply_surface_texture amount 100 light_direction 1", false, 0},
        Case{"apply_surface_texture amount 100 light_direction 1 using 0", false, 0}}) {
    bool ok = false;
    const std::vector<uint8_t> record = bwtest::ImportScriptText(std::string(c.text) + "\n", &ok);
    EXPECT_EQ(ok, c.accepted) << c.text;
    if (!c.accepted) {
      EXPECT_TRUE(record.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(record.size(), 16u);
    EXPECT_EQ(bp::LoadBE16(&record[0]), 16);
    EXPECT_EQ(bp::LoadBE32(&record[4]), 16u);
    EXPECT_EQ(bp::LoadBE16(&record[14]), c.shiny);
    EXPECT_EQ(bwtest::ExportScriptText(record), std::string(c.text) + "\n");
  }
}

TEST_F(SurfaceTextureCommand, ReplayLightsOnceUndoesInOneStepAndRecordsOnce) {
  bool ok = false;
  const std::vector<uint8_t> record =
      bwtest::ImportScriptText("apply_surface_texture amount 100 light_direction 1 using 3\n", &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  const fximage::SurfaceTextureSettings& s = fximage::surface_texture_settings();
  EXPECT_EQ(s.slope_normaliser, 1.0f);
  EXPECT_EQ(s.source, 3);
  const Renderer::CEmap& lights = fximage::surface_light_set();
  ASSERT_EQ(lights.light_count, 1);
  EXPECT_FLOAT_EQ(lights.lights[0].brightness, 1.15f);
  EXPECT_EQ(lights.lights[0].concentration, 5);
  EXPECT_NEAR(lights.lights[0].direction[0], 0.5f, 1e-6);
  EXPECT_NEAR(lights.lights[0].direction[1], 0.5f, 1e-6);
  EXPECT_NEAR(lights.lights[0].direction[2], 0.70710677f, 1e-6);
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(SurfaceTextureCommand, AnUnreadableSourceUndoesItselfAndRecordsNothing) {
  bool ok = false;
  const std::vector<uint8_t> record =
      bwtest::ImportScriptText("apply_surface_texture amount 100 light_direction 0 using 4\n", &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  fximage::surface_texture_settings().source = 4;
  EXPECT_FALSE(fximage::run_apply_surface_texture(int32_t(record.size()), record.data()).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace surface_texture_command_test
