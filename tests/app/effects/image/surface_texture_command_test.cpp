// The Apply Surface Texture script commands: the older one-line command and
// the current header, light and end lines, their records (the short form of
// the current one too), the replayed lights and settings, one undo step and
// one record per run, and a source it cannot read that undoes itself and
// records nothing.
#include "app/effects/image/SurfaceTextureCommand.h"

#include <gtest/gtest.h>

#include <bit>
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

constexpr const char* kNewText =
    "new_apply_surface_texture using 3 amount 100 picture 1638 shine 4096 zscale  1.00000 "
    "exposure  1.414 nlights 2 refl 2048 soften  2.0 inv 1\n"
    "light brightness  1.150 conc 5 dir_x  0.500 dir_y  0.500 dir_z  0.707 red  1.000 green  "
    "0.500 blue  0.250\n"
    "light brightness  0.750 conc 9 dir_x -0.500 dir_y  0.000 dir_z  0.866 red  0.000 green  "
    "1.000 blue  1.000\n"
    "end_apply_surface_texture\n";

TEST_F(SurfaceTextureCommand, CurrentLinesReadPrintAndRefuseBrokenForms) {
  ASSERT_NE(sc::script_command_decl_of_type(sc::kRecordNewApplySurfaceTexture), nullptr);
  bool ok = false;
  const std::vector<uint8_t> record = bwtest::ImportScriptText(kNewText, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 2u * 30 + 34);
  EXPECT_EQ(bp::LoadBE16(&record[0]), 156);
  EXPECT_EQ(bp::LoadBE32(&record[28]), 2u * 65536);  // soften as 16.16
  EXPECT_EQ(bwtest::ExportScriptText(record), kNewText);

  const std::string header =
      "new_apply_surface_texture using 12 amount 100 picture 0 shine 0 zscale 1 exposure 1 "
      "nlights 1";
  const std::string light =
      "light brightness 1 conc 4 dir_x 0 dir_y 0 dir_z 1 red 1 green 1 blue 1\n";
  struct Case {
    std::string text;
    bool accepted;
  };
  for (const Case& c : {
           // Older recorders ended the header at nlights; a mask channel
           // source reads as the record holds it.
           Case{header + "\n" + light + "end_apply_surface_texture\n", true},
           Case{header + " refl 10\n" + light + "end_apply_surface_texture\n", false},
           Case{header + " refl 10 soften 1 inv 0 more\n" + light + "end_apply_surface_texture\n",
                false},
           Case{header + "\nend_apply_surface_texture\n", false},
           Case{header + "\n" + light, false},
           Case{header + "\n" + light + "end_woodcut\n", false},
       }) {
    bool accepted = false;
    const std::vector<uint8_t> r = bwtest::ImportScriptText(c.text, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.text;
    if (!c.accepted) continue;
    ASSERT_EQ(r.size(), 30u + 34);
    EXPECT_EQ(bp::LoadBE16(&r[8]), 12);
    EXPECT_EQ(bp::LoadBE16(&r[26]), 0);  // refl, soften and inv 0
    EXPECT_EQ(bp::LoadBE32(&r[28]), 0u);
    EXPECT_EQ(bp::LoadBE16(&r[32]), 0);
  }
}

// A record of the older, shorter form (no refl, soften, inv), `lights`
// white lights towards the viewer counted and stored.
std::vector<uint8_t> ShortRecord(int16_t lights) {
  std::vector<uint8_t> r(size_t(lights) * 30 + 26, 0);
  bp::StoreBE16(&r[0], 156);
  bp::StoreBE32(&r[4], uint32_t(r.size()));
  const int16_t words[] = {3, 100, 1638, 4096};
  for (size_t i = 0; i < 4; ++i) bp::StoreBE16(&r[8 + 2 * i], uint16_t(words[i]));
  bp::StoreBE32(&r[16], std::bit_cast<uint32_t>(0.0f));  // measure the mean gradient
  bp::StoreBE32(&r[20], std::bit_cast<uint32_t>(1.0f));
  bp::StoreBE16(&r[24], uint16_t(lights));
  for (int16_t i = 0; i < lights; ++i) {
    const size_t at = 26 + 30 * size_t(i);
    const float reals[] = {1.0f, 0.3f, 0.3f, 0.9f, 1.0f, 1.0f, 1.0f};
    bp::StoreBE32(&r[at], std::bit_cast<uint32_t>(reals[0]));
    bp::StoreBE16(&r[at + 4], 4);
    for (size_t k = 1; k < 7; ++k)
      bp::StoreBE32(&r[at + 2 + 4 * k], std::bit_cast<uint32_t>(reals[k]));
  }
  return r;
}

TEST_F(SurfaceTextureCommand, ShortRecordPrintsAndReplaysAsOneStepRecordingTheFullForm) {
  const std::vector<uint8_t> record = ShortRecord(1);
  fximage::surface_texture_settings().reflection = 99;
  fximage::surface_texture_settings().softness = 5 << 16;
  fximage::surface_texture_settings().inverse = 1;
  EXPECT_NE(bwtest::ExportScriptText(record).find("nlights 1 refl 0 soften  0.0 inv 0\n"),
            std::string::npos);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const auto* decl = sc::script_command_decl_of_type(sc::kRecordNewApplySurfaceTexture);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  const fximage::SurfaceTextureSettings& s = fximage::surface_texture_settings();
  EXPECT_EQ(s.reflection, 0);
  EXPECT_EQ(s.softness, 0);
  EXPECT_EQ(s.inverse, 0);
  EXPECT_EQ(fximage::surface_light_set().light_count, 1);
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].size(), 30u + 34);
  EXPECT_EQ(bp::LoadBE16(&records[0][0]), 156);
  EXPECT_EQ(std::vector<uint8_t>(records[0].begin() + 34, records[0].end()),
            std::vector<uint8_t>(record.begin() + 26, record.end()));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(SurfaceTextureCommand, ADamagedLightCountIsHeldToTheLightSet) {
  const std::vector<uint8_t> record = ShortRecord(Renderer::kMaxEmapLights + 5);
  const auto* decl = sc::script_command_decl_of_type(sc::kRecordNewApplySurfaceTexture);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  EXPECT_EQ(fximage::surface_light_set().light_count, Renderer::kMaxEmapLights);
  std::vector<uint8_t> cut = record;
  cut.pop_back();
  cut.pop_back();
  EXPECT_FALSE(decl->entries.play(cut.data(), cut.size(), {}));
}

}  // namespace
}  // namespace surface_texture_command_test
