// The Apply Surface Texture script commands: the older one-line command and
// the current header, light and end lines, their records (the short form of
// the current one too), the replayed lights and settings, one undo step and
// one record per run, a cancel that undoes itself and records nothing; the
// height sources of the clone source and the mask channels, and a layer
// grown by the softness.
#include "app/effects/image/SurfaceTextureCommand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "stylise_fixture.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace surface_texture_command_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

class SurfaceTextureCommand : public stylise_test::StyliseDocument {
 protected:
  SurfaceTextureCommand()
      : StyliseDocument({.height = 24,
                         .width = 30,
                         .path = "/docs/art/st.rif",
                         .seed = 11,
                         .script_engine = true}) {}
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordApplySurfaceTexture);
  }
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

TEST_F(SurfaceTextureCommand, AMissingSourceIsThePaperAndACancelRecordsNothing) {
  bool ok = false;
  const std::vector<uint8_t> record =
      bwtest::ImportScriptText("apply_surface_texture amount 100 light_direction 0 using 4\n", &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  // No clone source: the run reads the paper, and records what it played.
  fximage::surface_texture_settings().source = 4;
  ASSERT_TRUE(fximage::run_apply_surface_texture(int32_t(record.size()), record.data()).ok());
  EXPECT_EQ(fximage::surface_texture_settings().source, fximage::kSurfaceFromPaper);
  EXPECT_EQ(Records(), (std::vector<std::vector<uint8_t>>{record}));
  undo_command(false);
  ASSERT_EQ(bwtest::PicturePixels(doc_), before);
  bwtest::ProgressWatch watch;
  watch.cancel = [] { return true; };
  EXPECT_TRUE(
      fximage::run_apply_surface_texture(int32_t(record.size()), record.data()).cancelled());
  EXPECT_GT(watch.checks, 0);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(Records().size(), 1u);
}

// Heights from the clone source (against the picture, and its own
// luminance) and from a mask channel, each inverted too; the sources the
// document cannot give are corrected to the paper.
TEST_F(SurfaceTextureCommand, HeightSourcesOfTheCloneSourceAndTheChannels) {
  using namespace fximage;
  constexpr int32_t kW = 30;
  std::vector<uint32_t> own(kW);
  ASSERT_TRUE(ReadPictureRow(colour_plane_of(doc_), 4, 0, kW, own.data()));
  EXPECT_EQ(surface_corrected_source(doc_, kSurfaceFromCloneDifference), kSurfaceFromPaper);
  ASSERT_TRUE(register_engine_globals());
  canvas* source = NewPicture(24, kW, "/docs/art/clone.rif", 0xFF806040u, false);
  ASSERT_NE(source, nullptr);
  // Read from its own plane: a document's would be composited by the view.
  source->is_document = 0;
  picture_globals().clone_source = source;
  channel_entry* entry = seltest::select_channel_kind(doc_, kChannelMask);
  ASSERT_NE(entry, nullptr);
  std::vector<uint8_t> bytes(kW);
  for (int32_t x = 0; x < kW; ++x) bytes[size_t(x)] = uint8_t(x * 8);
  ASSERT_TRUE(PutPictureRowBytes(current_channel_plane(doc_), 4, 0, kW, bytes.data()));
  select_channel(doc_, get_channel_entry_at(doc_, 0));
  const auto difference = [&](int32_t x) {
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(int32_t((own[size_t(x)] >> shift) & 0xFF) -
                      int32_t((0x806040u >> shift) & 0xFF));
    return sum;
  };
  constexpr int32_t kCloneY = (30 * 0x80 + 59 * 0x60 + 11 * 0x40) / 100;
  struct Case {
    int16_t source;
    bool inverse;
    std::function<int32_t(int32_t)> want;
  };
  const std::vector<Case> cases{
      {kSurfaceFromCloneDifference, false, difference},
      {kSurfaceFromCloneDifference, true, [&](int32_t x) { return 255 - difference(x) / 3; }},
      {kSurfaceFromCloneLuminance, false, [](int32_t) { return kCloneY; }},
      {kSurfaceFromCloneLuminance, true, [](int32_t) { return 255 - kCloneY; }},
      {6, false, [](int32_t x) { return x * 8; }},
      {6, true, [](int32_t x) { return 255 - x * 8; }},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> h(size_t(kW) + 1);
    ASSERT_TRUE(surface_height_row(doc_, 4, 0, kW, c.source, h.data(), c.inverse)) << c.source;
    for (int32_t x = 0; x < kW; ++x)
      ASSERT_EQ(h[size_t(x)], c.want(x)) << c.source << " " << c.inverse << " at " << x;
    EXPECT_EQ(h[size_t(kW)], h[size_t(kW - 1)]);  // past the edge, no wrap
  }
  EXPECT_EQ(surface_corrected_source(doc_, kSurfaceFromCloneDifference),
            kSurfaceFromCloneDifference);
  EXPECT_EQ(surface_corrected_source(doc_, 6), 6);
  EXPECT_EQ(surface_corrected_source(doc_, 7), kSurfaceFromPaper);
  EXPECT_EQ(surface_corrected_source(doc_, 5), kSurfaceFromPaper);
  picture_globals().clone_source = nullptr;
  source->is_document = 1;
  release_picture(source);
}

// A softened relief reaches round(softness) + 2 pixels past a layer's
// content: the layer's bounds grow by as much.
TEST_F(SurfaceTextureCommand, ASoftenedLayerGrowsBySoftnessPlusTwo) {
  const QDRect bounds{6, 8, 14, 18};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  fximage::SurfaceTextureSettings& s = fximage::surface_texture_settings();
  s.source = fximage::kSurfaceFromLuminance;
  s.softness = int32_t(2.6 * 65536);  // rounds to 3: 5 pixels
  ASSERT_TRUE(fximage::run_apply_surface_texture(0, nullptr).ok());
  EXPECT_EQ(l->bounds.top, 1);
  EXPECT_EQ(l->bounds.left, 3);
  EXPECT_EQ(l->bounds.bottom, 19);
  EXPECT_EQ(l->bounds.right, 23);
  doc_->current_floater = nullptr;
  unlink_floater(l);
  release_cruiser(l);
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
