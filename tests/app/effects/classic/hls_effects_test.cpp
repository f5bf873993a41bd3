// The colour-model effects: the shift tables, weights and membership
// curves they share, and Adjust Colors, Adjust Selected Colors, Color
// Select / New From Color Range and Color Overlay through the effect
// frame, their script lines and records, and their dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/colour/CurrentColours.h"
#include "app/controls/LegacySlider.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/AdjustColors.h"
#include "app/effects/classic/AdjustSelectedColors.h"
#include "app/effects/classic/ColorCorrectEventDelegate.h"
#include "app/effects/classic/ColorOverlay.h"
#include "app/effects/classic/ColorSelect.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/tools/DocEventContext.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace hls_effects_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

hls_record Hls(uint32_t p) {
  hls_record r{};
  rgb_to_hls_record(p, &r);
  return r;
}

TEST(HlsShiftTables, HueOffsetsAndTheTablesEnds) {
  EXPECT_EQ(hue_offset(32768), 2048);
  EXPECT_EQ(hue_offset(-32768), 2048);
  EXPECT_EQ(hue_offset(-16384), 3072);
  EXPECT_EQ(hue_offset(hue_shift_fixed(65536)), 4095);
  EXPECT_EQ(weighted_hue_offset(32768, 0), 0);
  EXPECT_EQ(weighted_hue_offset(32768, 255), 2048);

  HlsShiftTable t;
  build_saturation_table(&t, 0);
  EXPECT_TRUE(t.identity);
  for (int i = 0; i < kHlsLevels; ++i) ASSERT_EQ(t.entry[i], i);
  // The slider's end and a line's -1.4 beyond it: every saturation 0.
  for (int32_t s : {-kHlsShiftLimit, -91750}) {
    build_saturation_table(&t, s);
    for (int i = 0; i < kHlsLevels; ++i) ASSERT_EQ(t.entry[i], 0) << s << " " << i;
  }
  build_saturation_table(&t, 32768);
  EXPECT_EQ(t.entry[0], 0);
  EXPECT_EQ(t.entry[4095], 4095);
  EXPECT_GT(t.entry[2048], 2048);
  // Value: lighter above 0, darker below, ends kept, monotonic.
  for (int32_t v : {32768, -32768, 91750, -91750}) {
    build_value_table(&t, v);
    EXPECT_EQ(t.entry[0], 0);
    EXPECT_EQ(t.entry[4095], 4095);
    EXPECT_EQ(t.entry[2048] > 2048, v > 0) << v;
    for (int i = 1; i < kHlsLevels; ++i) ASSERT_GE(t.entry[i], t.entry[i - 1]) << v;
  }
}

TEST(HlsMembership, CurvesAtTheStartUpRangesAreSymmetric) {
  // Hue range 0.2 and feather 0.1 give E = 818, F = 81.
  const int32_t e = range_to_scale(13107);
  const int32_t f = feather_to_scale(6554, 13107);
  ASSERT_EQ(e, 818);
  ASSERT_EQ(f, 81);
  std::vector<int32_t> hue(kHlsLevels);
  const int32_t c = 100;
  build_membership_curve(hue.data(), c, e, f, true);
  struct Point {
    int32_t d;
    int32_t m;
  };
  for (const Point p : {Point{0, 65536}, Point{737, 65536}, Point{738, 65530}, Point{818, 32768},
                        Point{898, 6}, Point{899, 0}, Point{2048, 0}}) {
    EXPECT_EQ(hue[size_t((c + p.d) & 4095)], p.m) << p.d;
    EXPECT_EQ(hue[size_t((c - p.d) & 4095)], p.m) << -p.d;
  }
  // Saturation range 1.0, feather 0.5: E = 4095, F = 2047, no wrap.
  ASSERT_EQ(range_to_scale(65536), 4095);
  ASSERT_EQ(feather_to_scale(32768, 65536), 2047);
  std::vector<int32_t> sat(kHlsLevels);
  build_membership_curve(sat.data(), 0, 4095, 2047, false);
  EXPECT_EQ(sat[2048], 65536);
  EXPECT_EQ(sat[4095], 32768);
  build_membership_curve(sat.data(), 2000, 300, 100, false);
  for (int d = 0; d <= 2000; ++d) ASSERT_EQ(sat[size_t(2000 + d)], sat[size_t(2000 - d)]) << d;
}

TEST(HlsMembership, AZeroWidthRampKeepsItsEdgeIn) {
  std::vector<int32_t> t(kHlsLevels);
  build_membership_curve(t.data(), 500, 10, 0, false);
  EXPECT_EQ(t[510], 65536);
  EXPECT_EQ(t[490], 65536);
  EXPECT_EQ(t[511], 0);
  build_membership_curve(t.data(), 500, 0, 0, false);
  EXPECT_EQ(t[500], 65536);
  EXPECT_EQ(t[501], 0);
  EXPECT_EQ(t[499], 0);
  EXPECT_EQ(smooth_falloff(0), 65536);
  EXPECT_EQ(smooth_falloff(65536), 0);
  EXPECT_EQ(smooth_falloff(0x7FFFFFFF), 0);
}

// A current 32 x 24 noise document in an edit area, with a recording
// session and the effects registered.
class HlsEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    reset_effectsclassic_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(24, 32, "/docs/art/hls.rif", 7);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 24, 32};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    bp::SetModalDialogRunner(nullptr);
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsclassic_for_tests();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  void ClearRecorded() { stream_->write_position = 0; }
  static bool Play(const std::vector<uint8_t>& r) {
    if (r.size() < 8) return false;
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  void Fill(uint32_t pixel) {
    std::vector<uint32_t> row(32, pixel);
    for (int y = 0; y < 24; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 32, row.data());
  }
  layer* AddCurrentLayer(const QDRect& bounds, uint32_t fill) {
    layer* l = new_layer_for_rect(doc_, bounds, fill);
    l->bounds = bounds;
    append_child(doc_, l);
    doc_->current_floater = l;
    return l;
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(HlsEffectsTest, AdjustColorsLinesReadPrintAndHoldTheirRanges) {
  const std::vector<uint8_t> r = Line("adjust_colors using 2 h 0.25 s 0.5 v 0.125\n");
  ASSERT_EQ(r.size(), 22u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordAdjustColors);
  EXPECT_EQ(bp::LoadBE32(r.data() + 4), 22u);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 8)), 16384);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 12)), 32768);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 16)), 8192);
  EXPECT_EQ(bp::LoadBE16(r.data() + 20), 2);
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c : {
           Case{"adjust_colors using 2 h 0.25 s 0.5 v 0.125\n",
                "adjust_colors using 2 h    0.25000 s    0.50000 v    0.12500\n"},
           // Held to the ranges; a channel entry past the first two named.
           Case{"adjust_colors using 9 h 0.75 s -3 v 1.4\n",
                "adjust_colors using 9 h    0.50000 s   -1.39999 v    1.39999\n"},
           // Negative values read back as they were stored.
           Case{"adjust_colors using 1 h -0.33333 s -0.00002 v -1.23457\n",
                "adjust_colors using 1 h   -0.33333 s   -0.00002 v   -1.23457\n"},
       }) {
    const std::vector<uint8_t> bytes = Line(c.line);
    const std::string printed = bwtest::ExportScriptText(bytes);
    EXPECT_EQ(printed, c.printed) << c.line;
    EXPECT_EQ(Line(printed), bytes) << printed;
  }
  bool ok = true;
  for (const char* bad :
       {"adjust_colors h 0.1 using 1 s 0 v 0\n", "adjust_colors using 1 h 0 s 0\n",
        "adjust_colors using 1 h 0 s 0 v 0 more\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(HlsEffectsTest, AdjustColorsShiftsTheRecordAndKeepsByteThree) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  // No shift: every byte as it was, and still recorded.
  ASSERT_TRUE(Play(Line("adjust_colors using 1 h 0 s 0 v 0\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(Recorded(), Line("adjust_colors using 1 h 0 s 0 v 0\n"));

  ASSERT_TRUE(Play(Line("adjust_colors using 1 h 0.5 s 0 v 0\n")));
  std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) {
    hls_record r = Hls(before[i]);
    r.hue = int16_t((r.hue + 2048) & 4095);
    ASSERT_EQ(after[i], (before[i] & 0xFF000000u) | hls_record_to_rgb(&r)) << i;
  }
  undo_command(false);
  ASSERT_EQ(bwtest::PicturePixels(doc_), before);

  ASSERT_TRUE(Play(Line("adjust_colors using 1 h 0 s -1.4 v 0\n")));
  after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i] >> 24, before[i] >> 24);
    ASSERT_EQ(Hls(after[i]).saturation, 0) << i;
  }
}

TEST_F(HlsEffectsTest, AdjustColorsWeighsByLuminanceAndFallsBackWithoutASource) {
  // Black weighs 0 and keeps its colour; white gets the full shift.
  std::vector<uint32_t> row(32);
  for (int x = 0; x < 32; ++x) row[size_t(x)] = x < 16 ? 0xFF000000u : 0xFFFFFFFFu;
  for (int y = 0; y < 24; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 32, row.data());
  ASSERT_TRUE(Play(Line("adjust_colors using 3 h 0 s 0 v -1\n")));
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 3, 3), 0xFF000000u);
  // White's lightness stays at the table's end 4095.
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 3, 20), 0xFFFFFFFFu);
  ClearRecorded();
  // No clone source: 4 runs as 1 and is recorded so.
  Fill(0xFF204080u);
  ASSERT_TRUE(Play(Line("adjust_colors using 4 h 0.5 s 0 v 0\n")));
  EXPECT_EQ(Recorded(), Line("adjust_colors using 1 h 0.5 s 0 v 0\n"));
  hls_record r = Hls(0x204080u);
  r.hue = int16_t((r.hue + 2048) & 4095);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 5, 5), 0xFF000000u | hls_record_to_rgb(&r));
}

TEST_F(HlsEffectsTest, AdjustColorsWeighsByAMaskChannel) {
  channel_entry* entry = seltest::select_channel_kind(doc_, kChannelMask);
  ASSERT_NE(entry, nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  std::vector<uint8_t> bytes(32);
  for (int x = 0; x < 32; ++x) bytes[size_t(x)] = x < 16 ? 0 : 255;
  for (int y = 0; y < 24; ++y)
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 32, bytes.data()));
  select_channel(doc_, get_channel_entry_at(doc_, 0));
  Fill(0xFF204080u);
  // The first channel entry is choice 6; the colour bytes change whatever
  // entry is current.
  ASSERT_TRUE(Play(Line("adjust_colors using 6 h 0.5 s 0 v 0\n")));
  hls_record r = Hls(0x204080u);
  r.hue = int16_t((r.hue + 2048) & 4095);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 2, 2), 0xFF204080u);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 2, 20), 0xFF000000u | hls_record_to_rgb(&r));
  // A channel entry the document does not have: uniform, recorded as 1.
  ClearRecorded();
  Fill(0xFF204080u);
  ASSERT_TRUE(Play(Line("adjust_colors using 40 h 0.5 s 0 v 0\n")));
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 2, 2), 0xFF000000u | hls_record_to_rgb(&r));
  EXPECT_EQ(Recorded(), Line("adjust_colors using 1 h 0.5 s 0 v 0\n"));
}

TEST_F(HlsEffectsTest, AdjustColorsDialogRunMatchesItsReplayAndCancelRestores) {
  static int runs;
  runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kAdjustColorsDialog);
    ++runs;
    AdjustColorsValues& v = adjust_colors_values();
    v.hue = 16384;
    v.saturation = 32768;
    v.value = -8192;
    bp::DialogChoice* using_popup = dialog.FindChoice(6);
    EXPECT_NE(using_popup, nullptr);
    if (using_popup != nullptr) {
      // The clone source cannot be chosen without one; nor the separator.
      EXPECT_FALSE(using_popup->enabled[3]);
      EXPECT_FALSE(using_popup->enabled[4]);
      using_popup->chosen = 2;  // image luminance
      bp::NotifyDialogItemHit(dialog, 6);
    }
    return runs == 1 ? bp::ModalDialogResult::kConfirmed : bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(do_adjust_colors(false, true).ok());
  const std::vector<uint32_t> interactive = bwtest::PicturePixels(doc_);
  ASSERT_NE(interactive, before);
  const std::vector<uint8_t> record = Recorded();
  EXPECT_EQ(record, Line("adjust_colors using 3 h 0.25 s 0.5 v -0.125\n"));
  undo_command(false);
  ASSERT_EQ(bwtest::PicturePixels(doc_), before);
  // The printed line plays back the same pixels.
  adjust_colors_values() = AdjustColorsValues{};
  ASSERT_TRUE(Play(Line(bwtest::ExportScriptText(record))));
  EXPECT_EQ(bwtest::PicturePixels(doc_), interactive);
  // Cancel: nothing changes, nothing is recorded, the values come back.
  ClearRecorded();
  const AdjustColorsValues kept = adjust_colors_values();
  EXPECT_TRUE(do_adjust_colors(false, true).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), interactive);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(adjust_colors_values().hue, kept.hue);
  EXPECT_EQ(adjust_colors_values().using_choice, kept.using_choice);
}

TEST_F(HlsEffectsTest, AdjustColorsShowsEachSliderLabelOnceWithTheBarsLinedUp) {
  static int sliders;
  sliders = 0;
  reset_sliders_for_tests();  // only the dialog's own in the list
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    int16_t left = -1;
    for (const LegacySlider* s : slider_list()) {
      ++sliders;
      EXPECT_EQ(s->has_title, 0);
      if (left < 0) left = s->frame.left;
      EXPECT_EQ(s->frame.left, left);
    }
    // Each label is one static text in the label column, left of the bars.
    for (int16_t number = 200; number < 203; ++number) {
      const bp::DialogItem* label = dialog.Find(number);
      EXPECT_NE(label, nullptr) << number;
      if (label == nullptr) continue;
      EXPECT_FALSE(label->text.empty()) << number;
      EXPECT_LT(label->bounds.right, left) << number;
      int shown = 0;
      for (const bp::DialogItem& item : dialog.items) shown += item.text == label->text ? 1 : 0;
      EXPECT_EQ(shown, 1) << label->text;
    }
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(do_adjust_colors(false, true).cancelled());
  EXPECT_EQ(sliders, 3);
}

TEST_F(HlsEffectsTest, TheUsingPopUpNamesTheShippedSourcesThenTheChannels) {
  const ResFileRefNum app_resources = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app_resources, 0);
  channel_entry* entry = seltest::select_channel_kind(doc_, kChannelMask);
  ASSERT_NE(entry, nullptr);
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  colour_effect_using_items(&texts, &enabled);
  CloseResFile(app_resources);
  const std::vector<std::string> sources = {"Uniform Color", "Paper Grain", "Image Luminance",
                                            "Original Luminance", "-"};
  ASSERT_EQ(texts.size(), sources.size() + 1);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5), sources);
  EXPECT_EQ(texts[5], entry->name.ToStdString());
  // No clone source: its luminance cannot be chosen, nor the separator.
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, false, true}));
}

TEST_F(HlsEffectsTest, AdjustColorsWithRunsWithoutUndoOrRecord) {
  Fill(0xFF204080u);
  adjust_colors_values().using_choice = 1;
  base_undo_stack_entry* const undo_before = latest_undo_entry(doc_);
  ASSERT_TRUE(adjust_colors_with(0.5, 0, 0, false).ok());
  hls_record r = Hls(0x204080u);
  r.hue = int16_t((r.hue + 2048) & 4095);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 4, 4), 0xFF000000u | hls_record_to_rgb(&r));
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(latest_undo_entry(doc_), undo_before);
}

// Left half red, right half blue.
class HlsColourRangeTest : public HlsEffectsTest {
 protected:
  void SetUp() override {
    HlsEffectsTest::SetUp();
    std::vector<uint32_t> row(32);
    for (int x = 0; x < 32; ++x) row[size_t(x)] = x < 16 ? 0xFFFF0000u : 0xFF0000FFu;
    for (int y = 0; y < 24; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 32, row.data());
  }
  static uint32_t Pixel(picture* p, int y, int x) {
    return GetPicturePixel(colour_plane_of(p), int16_t(y), int16_t(x));
  }
};

TEST_F(HlsColourRangeTest, AdjustSelectedColorsLinesRoundTripWithFiveDecimals) {
  const char* line =
      "adjust_selected_colors using 1 h 0.5 s -0.25 v 0 hf 0.2 he 0.1 sf 1 se 0.5 vf 1.75 ve 0.5 "
      "red 255 green 0 blue 0\n";
  const std::vector<uint8_t> r = Line(line);
  ASSERT_EQ(r.size(), 50u);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 8)), 32768);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 20)), 13107);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 36)), 114688);
  EXPECT_EQ(bp::LoadBE32(r.data() + 44), 0xFF0000u);
  EXPECT_EQ(bp::LoadBE16(r.data() + 48), 1);
  const std::string printed = bwtest::ExportScriptText(r);
  EXPECT_EQ(printed,
            "adjust_selected_colors using 1 h    0.50000 s   -0.25000 v    0.00000 hf    0.20000 "
            "he    0.10001 sf    1.00000 se    0.50000 vf    1.75000 ve    0.50000 red 255 green 0 "
            "blue 0\n");
  EXPECT_EQ(Line(printed), r);
}

TEST_F(HlsColourRangeTest, AdjustSelectedColorsShiftsOnlyColoursNearTheChosenOne) {
  ASSERT_TRUE(
      Play(Line("adjust_selected_colors using 1 h 0.5 s 0 v 0 hf 0.2 he 0.1 sf 1 se 0.5 "
                "vf 1 ve 0.5 red 255 green 0 blue 0\n")));
  hls_record r = Hls(0xFF0000u);
  r.hue = int16_t((r.hue + 2048) & 4095);
  EXPECT_EQ(Pixel(doc_, 3, 3), 0xFF000000u | hls_record_to_rgb(&r));
  // Blue lies farther in hue than the range and its feather.
  EXPECT_EQ(Pixel(doc_, 3, 20), 0xFF0000FFu);
  // No shift changes nothing whatever the ranges.
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(
      Play(Line("adjust_selected_colors using 1 h 0 s 0 v 0 hf 2 he 1 sf 2 se 1 vf 2 "
                "ve 1 red 0 green 0 blue 255\n")));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(HlsColourRangeTest, AClickWhileTheDialogRunsPicksTheChosenColour) {
  set_current_color(0x00FF00u, false);
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kAdjustSelectedColorsDialog);
    EXPECT_EQ(adjust_selected_colors_values().chosen, 0x00FF00);
    // The delegate the dialog attached, as the edit area would call it.
    AdjustSelectedColorsValues& v = adjust_selected_colors_values();
    ColorCorrectEventDelegate pick(&v.chosen, nullptr);
    DocEventContext click;
    click.picture_where = {4, 25};
    pick.HandleEvent(click);
    v.hue = 32768;
    return bp::ModalDialogResult::kConfirmed;
  });
  ClearRecorded();
  ASSERT_TRUE(do_adjust_selected_colors(false).ok());
  EXPECT_EQ(adjust_selected_colors_values().chosen, 0x0000FF);
  EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, 0x0000FFu);
  // Blue moved, red stayed.
  EXPECT_EQ(Pixel(doc_, 3, 3), 0xFFFF0000u);
  EXPECT_NE(Pixel(doc_, 3, 20), 0xFF0000FFu);
  const std::string printed = bwtest::ExportScriptText(Recorded());
  EXPECT_NE(printed.find("red 0 green 0 blue 255"), std::string::npos) << printed;
}

TEST_F(HlsColourRangeTest, ColorSelectLinesKeepTheDialogsRangesAndTheirName) {
  const std::vector<uint8_t> r =
      Line("color_select hf 1.5 he 1 sf 2.5 se 1 vf 1 ve 0.5 red 10 green 20 blue 30 inv 1\n");
  ASSERT_EQ(r.size(), 38u);
  EXPECT_EQ(bp::LoadBE16(r.data()), kRecordColorMask);
  EXPECT_EQ(bp::LoadBE16(r.data() + 2), 0);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 8)), 98304);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 16)), 131072);
  EXPECT_EQ(bp::LoadBE32(r.data() + 32), 0x0A141Eu);
  EXPECT_EQ(bp::LoadBE16(r.data() + 36), 1);
  EXPECT_EQ(bwtest::ExportScriptText(r),
            "color_select hf    1.50000 he    1.00000 sf    2.00000 se    1.00000 vf    1.00000 ve "
            "   0.50000 red 10 green 20 blue 30 inv 1\n");
  const std::vector<uint8_t> m =
      Line("color_mask hf 0.2 he 1 sf 1 se 1 vf 1 ve 1 red 0 green 0 blue 0 inv 0\n");
  EXPECT_EQ(bp::LoadBE16(m.data() + 2), 1);
  EXPECT_EQ(bwtest::ExportScriptText(m).rfind("color_mask hf", 0), 0u);
}

TEST_F(HlsColourRangeTest, ColorSelectSelectsTheChosenColourAndInvertFlipsIt) {
  ASSERT_TRUE(
      Play(Line("color_select hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 255 green 0 blue 0 "
                "inv 0\n")));
  EXPECT_EQ(Pixel(doc_, 5, 5) >> 24, 0u);
  EXPECT_EQ(Pixel(doc_, 5, 25) >> 24, 255u);
  EXPECT_EQ(Pixel(doc_, 5, 5) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(doc_->selection_active, 1);
  ASSERT_TRUE(
      Play(Line("color_select hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 255 green 0 blue 0 "
                "inv 1\n")));
  EXPECT_EQ(Pixel(doc_, 5, 5) >> 24, 255u);
  EXPECT_EQ(Pixel(doc_, 5, 25) >> 24, 0u);
  undo_command(false);
  EXPECT_EQ(Pixel(doc_, 5, 5) >> 24, 0u);
}

TEST_F(HlsColourRangeTest, ColorSelectOnALayerNeverSelectsItsTransparentPixels) {
  layer* l = AddCurrentLayer(QDRect{0, 0, 24, 32}, 0x00FF0000u);
  // The layer's first row transparent, the rest opaque; all of it red.
  EffectTarget t;
  Status status;
  ASSERT_TRUE(resolve_effect_target(false, &t, &status));
  ASSERT_EQ(t.as_layer, l);
  const QDRect r = t.rect;
  ASSERT_GT(r.bottom, r.top + 5);
  std::vector<uint32_t> row(size_t(r.right - r.left), 0xFFFF0000u);
  WritePictureRow(colour_plane_of(l), r.top, r.left, r.right - r.left, row.data());
  ASSERT_TRUE(
      Play(Line("color_select hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 255 green 0 blue 0 "
                "inv 0\n")));
  const int top = t.canvas_rect.top;
  const int x = t.canvas_rect.left + 20;
  EXPECT_EQ(Pixel(doc_, top, x) >> 24, 255u);
  EXPECT_EQ(Pixel(doc_, top + 5, x) >> 24, 0u);
  EXPECT_EQ(Pixel(doc_, top + 5, x) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(HlsColourRangeTest, NewFromColorRangeMakesAChannelThatUndoRemoves) {
  const int32_t channels = mask_channel_count(doc_);
  ASSERT_TRUE(
      Play(Line("color_mask hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 0 green 0 blue 255 "
                "inv 0\n")));
  ASSERT_EQ(mask_channel_count(doc_), channels + 1);
  TilePicture* plane = current_channel_plane(doc_);
  ASSERT_NE(plane, nullptr);
  std::vector<uint8_t> bytes(32);
  ASSERT_TRUE(GetPictureRowBytes(plane, 7, 0, 32, bytes.data(), false));
  EXPECT_EQ(bytes[3], 255);
  EXPECT_EQ(bytes[20], 0);
  EXPECT_EQ(Recorded(), Line("color_mask hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 0 green 0 "
                             "blue 255 inv 0\n"));
  undo_command(false);
  EXPECT_EQ(mask_channel_count(doc_), channels);
}

TEST_F(HlsColourRangeTest, CancellingNewFromColorRangeLeavesNoChannelAndKeepsTheLastStep) {
  ASSERT_TRUE(Play(Line("negative\n")));
  const std::vector<uint32_t> after_negative = bwtest::PicturePixels(doc_);
  const int32_t channels = mask_channel_count(doc_);
  ClearRecorded();
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kColorSelectDialog);
    EXPECT_NE(dialog.Find(10), nullptr);  // invert
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(do_color_select(false, false).cancelled());
  EXPECT_EQ(mask_channel_count(doc_), channels);
  EXPECT_TRUE(Recorded().empty() || Recorded()[1] != kRecordColorMask);
  EXPECT_EQ(bwtest::PicturePixels(doc_), after_negative);
  // The negative is still the step Undo takes back.
  undo_command(false);
  EXPECT_NE(bwtest::PicturePixels(doc_), after_negative);
}

TEST_F(HlsColourRangeTest, ACancelledOrUnrecordableColorRangeRunTakesBackOnlyItself) {
  ASSERT_TRUE(Play(Line("negative\n")));
  const std::vector<uint32_t> after_negative = bwtest::PicturePixels(doc_);
  const int32_t channels = mask_channel_count(doc_);
  ClearRecorded();
  const char* kMask =
      "color_mask hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 0 green 255 blue 255 inv 0\n";
  const char* kSelect =
      "color_select hf 0.2 he 0.1 sf 1 se 1 vf 1 ve 1 red 0 green 255 blue 255 inv 0\n";
  const std::vector<uint8_t> mask = Line(kMask);
  const std::vector<uint8_t> select = Line(kSelect);
  {
    // A cancel during the progress of either variant.
    bwtest::ProgressWatch watch;
    watch.cancel = [&] { return watch.checks >= 3; };
    ASSERT_TRUE(Play(mask));
    EXPECT_EQ(mask_channel_count(doc_), channels);
    watch.checks = 0;
    ASSERT_TRUE(Play(select));
    watch.cancel = nullptr;
  }
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(bwtest::PicturePixels(doc_), after_negative);
  // No undo entry for the new channel: the channel goes, alert 249.
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_FALSE(Play(mask));
  undo_stack_faults().pushes_before_failure = -1;
  EXPECT_EQ(mask_channel_count(doc_), channels);
  EXPECT_TRUE(Recorded().empty());
  // The negative is still the step Undo takes back.
  undo_command(false);
  EXPECT_NE(bwtest::PicturePixels(doc_), after_negative);
}

TEST_F(HlsColourRangeTest, TheDialogsResetAndCheckBoxDriveTheirValues) {
  // Adjust Colors: Reset (item 9) puts the three shifts to 0.
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    AdjustColorsValues& v = adjust_colors_values();
    v.hue = 1000;
    v.saturation = -2000;
    v.value = 3000;
    bp::NotifyDialogItemHit(dialog, 9);
    EXPECT_EQ(v.hue, 0);
    EXPECT_EQ(v.saturation, 0);
    EXPECT_EQ(v.value, 0);
    return bp::ModalDialogResult::kConfirmed;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(do_adjust_colors(false, true).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  // Color Select: the check box sets invert, which the run then uses.
  set_current_color(0xFF0000u, false);
  color_select_values().range.hue_feather = 6554;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    bp::DialogItem* box = dialog.Find(10);
    EXPECT_NE(box, nullptr);
    if (box == nullptr) return bp::ModalDialogResult::kCancelled;
    box->checked = true;
    bp::NotifyDialogItemHit(dialog, 10);
    EXPECT_EQ(color_select_values().invert, 1);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(do_color_select(false, true).ok());
  EXPECT_EQ(Pixel(doc_, 5, 5) >> 24, 255u);
  EXPECT_EQ(Pixel(doc_, 5, 25) >> 24, 0u);
}

TEST_F(HlsEffectsTest, ColorOverlayLinesAndTheirRanges) {
  const std::vector<uint8_t> r = Line("color_overlay opacity 1.5 using 9 model 3\n");
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(bwtest::ExportScriptText(r), "color_overlay opacity  1.00000 using 9 model 1\n");
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c : {Case{"color_overlay opacity -0.3 using 1 model 1\n",
                             "color_overlay opacity -0.30000 using 1 model 1\n"},
                        Case{"color_overlay opacity -2 using 0 model -1\n",
                             "color_overlay opacity -1.00000 using 1 model 0\n"}}) {
    const std::vector<uint8_t> bytes = Line(c.line);
    EXPECT_EQ(bwtest::ExportScriptText(bytes), c.printed) << c.line;
    EXPECT_EQ(Line(bwtest::ExportScriptText(bytes)), bytes);
  }
}

TEST_F(HlsEffectsTest, ColorOverlayModelsOnPixels) {
  // Opacity 0 changes nothing, in either model.
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  set_current_color(0xFF0000u, false);
  for (const char* line :
       {"color_overlay opacity 0 using 1 model 0\n", "color_overlay opacity 0 using 1 model 1\n"}) {
    ASSERT_TRUE(Play(Line(line)));
    ASSERT_EQ(bwtest::PicturePixels(doc_), before) << line;
  }
  // Full hiding power: the colour itself, byte 3 kept.
  ASSERT_TRUE(Play(Line("color_overlay opacity 1 using 1 model 1\n")));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_EQ(after[i], (before[i] & 0xFF000000u) | 0xFF0000u) << i;
  // A negative opacity pushes away from the colour and clamps.
  EXPECT_EQ(color_overlay_pixel(0x7F808080u, 0xFF0000u, 65535, 1, true), 0x7F02FFFFu);
  EXPECT_EQ(color_overlay_pixel(0x7F808080u, 0xFF0000u, 0, 0, false), 0x7F808080u);
}

TEST_F(HlsEffectsTest, ColorOverlayWithoutACloneSourceRunsOnPaperGrain) {
  ASSERT_TRUE(Play(Line("color_overlay opacity 0.5 using 4 model 1\n")));
  EXPECT_EQ(bwtest::ExportScriptText(Recorded()),
            "color_overlay opacity  0.50000 using 2 model 1\n");
  ClearRecorded();
  ASSERT_TRUE(Play(Line("color_overlay opacity 0.5 using 5 model 1\n")));
  EXPECT_EQ(bwtest::ExportScriptText(Recorded()),
            "color_overlay opacity  0.50000 using 2 model 1\n");
}

}  // namespace
}  // namespace hls_effects_test
