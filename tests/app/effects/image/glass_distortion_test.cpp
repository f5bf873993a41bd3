// Glass Distortion: the dialog's strength scale, Cancel and OK, the displacement factor's square
// law, flat maps (no displacement along the gradient, a uniform shift along a direction, the
// samples averaged along it) through both engines, sources without a map,
// the target kinds (a mask channel displaced from its own bytes, a layer
// seeing the canvas behind it, a layer with locked transparency), the
// preview, and the script command: the short line's defaults, the older
// record lengths, a replay that is one undo step and one record, and a run
// that cannot take place recording nothing.
#include "app/effects/image/GlassDistortion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/GlassDistortionCommand.h"
#include "app/effects/image/GlassDistortionDialog.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "stylise_fixture.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace glass_distortion_test {
namespace {

using namespace fximage;
namespace bp = bw::platform;
namespace sc = bw::scriptcore;

// Two colours of one luminance (30) in alternating columns: a flat map
// from "using" 3 over a picture whose every shift shows.
constexpr uint32_t kRed = 0xFF640000u, kGreen = 0xFF00320Au;

canvas* Stripes(int32_t h, int32_t w) {
  canvas* c = NewPicture(int16_t(h), int16_t(w), "/docs/art/glass.rif", 0xFF000000u, false);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) row[size_t(x)] = (x % 3 == 0) ? kRed : kGreen;
  for (int32_t y = 0; y < h; ++y) WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  return c;
}

TEST(GlassDistortionEngine, FactorGrowsWithTheSquareOfTheScale) {
  EXPECT_EQ(glass_displacement_factor(1.0f, 1.0f), 65536);
  EXPECT_EQ(glass_displacement_factor(0.1f, 1.0f), 655);  // a hundredth, rounded
  EXPECT_EQ(glass_displacement_factor(1.0f, 2.0f), 32768);
  EXPECT_EQ(glass_displacement_factor(4.0f, 0.0f), 1048576);  // no division
  EXPECT_EQ(glass_soften_margin(2 << 16), 4);
  EXPECT_EQ(glass_soften_margin(3 << 16), 7);
}

TEST(GlassDistortionEngine, FlatMapsShiftOnlyAlongADirection) {
  struct Case {
    const char* name;
    int16_t map;
    int16_t nsamples;
    bool soft;
    int32_t shift;  // columns each output pixel reads ahead; 0: unchanged
  };
  constexpr int32_t kW = 12, kH = 5;
  for (const Case& c :
       {Case{"gradient plain", 1, 1, false, 0}, Case{"gradient soft", 1, 1, true, 0},
        Case{"direction plain", 2, 1, false, 1}, Case{"direction soft", 2, 1, true, 1},
        Case{"direction two samples", 2, 2, false, -1}}) {
    canvas* doc = Stripes(kH, kW);
    const std::vector<uint32_t> before = bwtest::PicturePixels(doc);
    GlassDistortionSettings s;
    s.source = 3;
    s.map = c.map;
    s.nsamples = c.nsamples;
    s.quality = 1;
    s.soften = c.soft ? 2 << 16 : 0;
    GlassRun run;
    run.target = doc;
    run.rect = QDRect{0, 0, kH, kW};
    float used = 0.0f;
    const float zero = 0.0f;
    const bool done = c.soft ? glass_distortion_soft(run, s, &zero, &used)
                             : glass_distortion_plain(run, s, &zero, &used);
    ASSERT_TRUE(done) << c.name;
    const std::vector<uint32_t> after = bwtest::PicturePixels(doc);
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        const auto at = [&](int32_t col) { return before[size_t(y * kW + std::min(col, kW - 1))]; };
        uint32_t want = at(x + std::max(c.shift, 0));
        if (c.shift < 0) {
          // Samples at x + 1 and x + 2, each channel (sum + 1) / 2.
          want = 0;
          for (int b = 0; b < 32; b += 8)
            want |= ((((at(x + 1) >> b) & 0xFF) + ((at(x + 2) >> b) & 0xFF) + 1) / 2) << b;
          want = (before[size_t(y * kW + x)] & 0xFF000000u) | (want & 0x00FFFFFFu);
        }
        ASSERT_EQ(after[size_t(y * kW + x)], want) << c.name << " at " << x << "," << y;
      }
    }
    release_picture(doc);
  }
  reset_effectsimage_for_tests();
}

TEST(GlassDistortionEngine, SourcesWithoutAMapAndEmptyRectanglesChangeNothing) {
  canvas* doc = Stripes(4, 6);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc);
  GlassRun run;
  run.target = doc;
  run.rect = QDRect{0, 0, 4, 6};
  for (int16_t source : {5, 6}) {  // no source; a channel the picture lacks
    GlassDistortionSettings s;
    s.source = source;
    EXPECT_FALSE(glass_distortion_soft(run, s, nullptr, nullptr)) << source;
    EXPECT_FALSE(glass_distortion_plain(run, s, nullptr, nullptr)) << source;
  }
  run.rect = QDRect{2, 2, 2, 5};
  EXPECT_FALSE(glass_distortion_plain(run, GlassDistortionSettings{}, nullptr, nullptr));
  EXPECT_EQ(bwtest::PicturePixels(doc), before);
  release_picture(doc);
  reset_effectsimage_for_tests();
}

class GlassDistortionCommand : public stylise_test::StyliseDocument {
 protected:
  GlassDistortionCommand()
      : StyliseDocument({.height = 16,
                         .width = 20,
                         .path = "/docs/art/gd.rif",
                         .seed = 7,
                         .script_engine = true}) {}
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordGlassDistortion);
  }
};

// One column to the right along a flat map: every target kind reads its
// own values there, one column on.
void ShiftOneColumn() {
  GlassDistortionSettings& s = glass_distortion_settings();
  s.source = 3;
  s.map = 2;
  s.nsamples = 1;
  s.quality = 1;
  s.soften = 0;
  s.normalize = 0.0f;
}

TEST_F(GlassDistortionCommand, AMaskChannelMovesItsOwnBytes) {
  canvas* stripes = Stripes(16, 20);
  for (int32_t y = 0; y < 16; ++y) {
    std::vector<uint32_t> row(20);
    ReadPictureRow(colour_plane_of(stripes), y, 0, 20, row.data());
    WritePictureRow(colour_plane_of(doc_), y, 0, 20, row.data());
  }
  release_picture(stripes);
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* mask = current_channel_plane(doc_);
  std::vector<uint8_t> bytes(20);
  for (int32_t x = 0; x < 20; ++x) bytes[size_t(x)] = uint8_t(x * 12);
  for (int32_t y = 0; y < 16; ++y)
    ASSERT_TRUE(PutPictureRowBytes(mask, int16_t(y), 0, 20, bytes.data()));
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  ShiftOneColumn();
  ASSERT_TRUE(run_glass_distortion().ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
  std::vector<uint8_t> after(20);
  ASSERT_TRUE(GetPictureRowBytes(mask, 7, 0, 20, after.data(), false));
  for (int32_t x = 0; x < 20; ++x)
    EXPECT_EQ(after[size_t(x)], bytes[size_t(std::min(x + 1, 19))]) << x;
  EXPECT_EQ(Records().size(), 1u);
}

// A layer of one flat colour: behind, it shows the canvas beneath moved
// (its transparency kept); with its transparency locked, its own colour
// moves and its transparency stays.
TEST_F(GlassDistortionCommand, ALayerSeesTheCanvasBehindOrKeepsItsLockedTransparency) {
  const QDRect bounds{2, 3, 12, 15};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  const QDRect content{int16_t(l->content_v), int16_t(l->content_h), int16_t(l->content_v + 10),
                       int16_t(l->content_h + 12)};
  const auto layer_row = [l](int32_t y) {
    std::vector<uint32_t> row(size_t(l->width));
    ReadPictureRow(colour_plane_of(l), y, 0, l->width, row.data());
    return row;
  };
  struct Case {
    const char* name;
    bool behind, locked;
  };
  for (const Case& c : {Case{"behind", true, false}, Case{"locked", false, true}}) {
    fill_layer_rect(l, QDRect{0, 0, l->height, l->width}, kTransparentFill, true, false);
    fill_layer_rect(l, content, 0x40336699u, true, false);
    const int32_t y = content.top + 4;
    const std::vector<uint32_t> before = layer_row(y);
    std::vector<uint32_t> canvas_row(20);
    ReadPictureRow(colour_plane_of(doc_), y + l->origin_v, 0, 20, canvas_row.data());
    ShiftOneColumn();
    // The layer's luminance (92) as the strength: the 50 pixels a locked
    // layer grows by would dilute a measured one.
    glass_distortion_settings().normalize = 92.0f;
    glass_distortion_settings().behind = c.behind ? 1 : 0;
    layer_switches().preserve_transparency = c.locked ? 1 : 0;
    ASSERT_TRUE(run_glass_distortion().ok()) << c.name;
    const std::vector<uint32_t> after = layer_row(y);
    for (int32_t x = content.left; x < content.right - 1; ++x) {
      const uint32_t colour =
          c.behind ? canvas_row[size_t(x + l->origin_h + 1)] : before[size_t(x + 1)];
      EXPECT_EQ(after[size_t(x)], (before[size_t(x)] & 0xFF000000u) | (colour & 0x00FFFFFFu))
          << c.name << " at " << x;
    }
  }
  reset_layer_switches_for_tests();
  doc_->current_floater = nullptr;
  unlink_floater(l);
  release_cruiser(l);
}

// A layer's transparency as the target: the effect reaches past the
// layer's content, and the bounds follow what it moved there. The inverted
// map is strongest (3 columns) outside the content, 2 columns inside.
TEST_F(GlassDistortionCommand, ATransparencyTargetGrowsTheLayerToItsResult) {
  const QDRect bounds{5, 5, 15, 15};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  fill_layer_rect(l,
                  QDRect{int16_t(l->content_v), int16_t(l->content_h), int16_t(l->content_v + 10),
                         int16_t(l->content_h + 10)},
                  0x00336699u, true, false);
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelLayerBound), nullptr);
  ShiftOneColumn();
  glass_distortion_settings().inverse = 1;
  glass_distortion_settings().normalize = 92.0f;
  ASSERT_TRUE(run_glass_distortion().ok());
  EXPECT_EQ(l->bounds.top, 5);
  EXPECT_EQ(l->bounds.bottom, 15);
  EXPECT_EQ(l->bounds.left, 2);
  EXPECT_EQ(l->bounds.right, 13);
  select_channel(doc_, get_channel_entry_at(doc_, 0));
  doc_->current_floater = nullptr;
  unlink_floater(l);
  release_cruiser(l);
}

TEST_F(GlassDistortionCommand, ThePreviewLeavesTheTargetAndKeepsItsStrength) {
  bw::effectsclassic::EffectTarget t;
  Status status;
  ASSERT_TRUE(bw::effectsclassic::resolve_effect_target(false, &t, &status));
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  glass_distortion_settings().source = 3;
  glass_distortion_settings().normalize = 0.0f;
  EffectPreview preview;
  ASSERT_TRUE(glass_distortion_preview(t, QDRect{2, 3, 10, 13}, &preview));
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
  EXPECT_EQ(preview.width, 10);
  EXPECT_EQ(preview.height, 8);
  EXPECT_EQ(preview.pixels.size(), 80u);
  EXPECT_GT(glass_distortion_settings().normalize, 0.0f);
}

TEST_F(GlassDistortionCommand, LinesReadPrintAndReadBack) {
  ASSERT_NE(Decl(), nullptr);
  struct Case {
    const char* text;
    bool accepted;
    int16_t map;
  };
  for (const Case& c :
       {Case{"glass_distortion scale 2 using 3 normalize 0 nsamples 4", true, 1},
        Case{"glass_distortion scale 1 using 9 normalize 1.5 nsamples 1 inv 1 direc 1.5 "
             "quality 2 soften 3 map 3 behind 1",
             true, 3},
        Case{"glass_distortion scale 1 using 1 normalize 0 nsamples 1 inv 0 direc 0 quality 2 "
             "soften 3 map 2",
             true, 2},
        Case{"glass_distortion scale 1 using 1 normalize 0", false, 0},
        Case{"glass_distortion scale 1 using 1 normalize 0 nsamples 1 inv 0 direc 0", false, 0},
        Case{"glass_distortion scale 1 using 1 normalize 0 nsamples 1 wobbly", false, 0}}) {
    bool ok = false;
    const std::vector<uint8_t> record = bwtest::ImportScriptText(std::string(c.text) + "\n", &ok);
    EXPECT_EQ(ok, c.accepted) << c.text;
    if (!c.accepted) {
      EXPECT_TRUE(record.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(record.size(), 36u) << c.text;
    EXPECT_EQ(bp::LoadBE16(&record[32]), uint16_t(c.map)) << c.text;
    const std::string printed = bwtest::ExportScriptText(record);
    bool again = false;
    EXPECT_EQ(bwtest::ImportScriptText(printed, &again), record) << printed;
    EXPECT_TRUE(again);
  }
  // The short line's defaults: inv 0, direc 0, quality 1, soften 0, map 1,
  // behind 0.
  bool ok = false;
  const std::vector<uint8_t> r =
      bwtest::ImportScriptText("glass_distortion scale 2 using 3 normalize 0 nsamples 4\n", &ok);
  ASSERT_EQ(r.size(), 36u);
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 20, r.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST_F(GlassDistortionCommand, OlderRecordLengthsRead) {
  GlassDistortionSettings s;
  s.nsamples = 20;
  s.map = 3;
  s.behind = 1;
  s.soften = 5 << 16;
  glass_distortion_settings() = s;
  std::vector<uint8_t> full = glass_distortion_record();
  // 34 bytes: no behind.
  ASSERT_TRUE(read_glass_distortion_record(full.data(), 34));
  EXPECT_EQ(glass_distortion_settings().behind, 0);
  EXPECT_EQ(glass_distortion_settings().map, 3);
  // The oldest form: four fields; 20 samples mean the direction type.
  ASSERT_TRUE(read_glass_distortion_record(full.data(), 20));
  const GlassDistortionSettings& got = glass_distortion_settings();
  EXPECT_EQ(got.map, 2);
  EXPECT_EQ(got.quality, 1);
  EXPECT_EQ(got.soften, 0);
  EXPECT_EQ(got.inverse, 0);
  EXPECT_EQ(got.direction, 0);
  EXPECT_FALSE(read_glass_distortion_record(full.data(), 19));
}

TEST_F(GlassDistortionCommand, ReplayIsOneUndoStepAndOneRecord) {
  bool ok = false;
  const std::vector<uint8_t> record = bwtest::ImportScriptText(
      "glass_distortion scale 3 using 3 normalize 0 nsamples 1 inv 0 direc 0 quality 2 "
      "soften 2 map 1\n",
      &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  EXPECT_NE(bwtest::PicturePixels(doc_), before);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(GlassDistortionCommand, ARunThatCannotTakePlaceRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  glass_distortion_settings().source = 5;
  EXPECT_FALSE(run_glass_distortion().ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

TEST_F(GlassDistortionCommand, DialogCancelPutsSettingsBackAndOkAppliesOneStep) {
  EXPECT_FLOAT_EQ(glass_scale_from_strength(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(glass_scale_from_strength(4.0f), 16.0f);
  EXPECT_FLOAT_EQ(glass_scale_from_strength(-1.0f), 0.5f);
  glass_distortion_settings().source = 3;
  const GlassDistortionSettings opened = glass_distortion_settings();
  const std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    d.Find(3)->text = "2.00";  // strength: scale 4
    bw::platform::NotifyDialogItemHit(d, 3);
    d.FindChoice(12)->chosen = 1;  // along a direction
    bw::platform::NotifyDialogItemHit(d, 12);
    EXPECT_FLOAT_EQ(glass_distortion_settings().scale, 4.0f);
    EXPECT_EQ(glass_distortion_settings().map, 2);
    return bw::platform::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(glass_distortion_command(true).cancelled());
  EXPECT_EQ(glass_distortion_settings().scale, opened.scale);
  EXPECT_EQ(glass_distortion_settings().map, opened.map);
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
  EXPECT_TRUE(Records().empty());

  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    d.Find(3)->text = "1.00";
    bw::platform::NotifyDialogItemHit(d, 3);
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(glass_distortion_command(true).ok());
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_NE(bwtest::PicturePixels(doc_), pixels);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].size(), 36u);
  EXPECT_EQ(records[0], glass_distortion_record());
  EXPECT_FLOAT_EQ(glass_distortion_settings().scale, 2.0f);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), pixels);
}

}  // namespace
}  // namespace glass_distortion_test
