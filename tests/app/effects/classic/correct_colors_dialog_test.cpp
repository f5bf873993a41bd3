// The Correct Colors dialog driven without a display: it opens in mode 1
// on the master curve; the document previews every edit; OK maps the
// target as one undo step and records the tables (which replay to the same
// pixels); Cancel changes nothing; the graph's drags (bend, freehand, a
// knot) follow the pointer and Escape takes a drag back; the knot fields
// and the black and white point buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/controls/LegacySlider.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/ColorCurves.h"
#include "app/effects/classic/ToneTables.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/InterfaceState.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

namespace correct_colors_dialog_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr int16_t kGraph = 3, kMode = 4, kRedSwatch = 5, kBlack = 13, kWhite = 14;
constexpr int16_t kFirstKnot = 27;

// The graph's point of an (input, output) pair: 256 x 256 inside the item
// at (16, 16) inset by 2.
std::pair<int32_t, int32_t> At(int32_t input, int32_t output) {
  return {18 + input, 274 - 1 - output};
}

// The press's drag queued for its tracking: through the points, released
// at the last.
void QueueDrag(const std::vector<std::pair<int32_t, int32_t>>& path) {
  bp::SetMouseCoalescingEnabled(false);
  for (size_t i = 0; i < path.size(); ++i) {
    bp::PointerEvent e;
    e.kind = i + 1 == path.size() ? bp::kMouseUp : bp::kMouseDragged;
    e.hasLocation = true;
    e.h = path[i].first;
    e.v = path[i].second;
    bp::PostPointerEvent(e);
  }
}

void QueueEscape() {
  bp::EventRecord e;
  e.what = bp::kKeyDownEvent;
  e.message = 27;
  bp::PostEvent(e);
}

// A press on the graph at (input, output), dragged through the points.
void PressGraph(bp::ModalDialog& d, std::pair<int32_t, int32_t> press,
                const std::vector<std::pair<int32_t, int32_t>>& path, uint16_t modifiers = 0) {
  d.click_h = press.first;
  d.click_v = press.second;
  d.click_modifiers = modifiers;
  QueueDrag(path);
  bp::NotifyDialogItemHit(d, kGraph);
}

void ChooseMode(bp::ModalDialog& d, int mode) {
  d.FindChoice(kMode)->chosen = mode - 1;
  bp::NotifyDialogItemHit(d, kMode);
}

class CorrectColorsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(12, 20, "/docs/art/ccd.rif", 7);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 12, 20};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bp::reset_pointer_events_for_tests();
    bp::FlushEvents(0xFFFF);
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_color_curves_for_tests();
    reset_tone_tables();
  }
  std::vector<uint8_t> Recorded() const {
    return {stream_->block.begin(), stream_->block.begin() + stream_->write_position};
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

// Mode 1 on the master curve with every curve the identity, whatever the
// last run left; the bend width keeps. A knot typed in mode 4 shows on the
// document at once; OK maps the canvas through it as one undo step and
// records the tables, which replay to the same pixels.
TEST_F(CorrectColorsDialogTest, OKAppliesWhatThePreviewShowedAsOneRecordedUndoStep) {
  CurveEditorState& e = curve_editor_state();
  e.mode = 4;
  e.channel = kCurveRed;
  e.bend_width = 40;
  color_curves()[kCurveRed].knots[2] = 50;
  static uint8_t expected[1024];
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kCorrectColorsDialog);
    const CurveEditorState& s = curve_editor_state();
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.channel, kCurveMaster);
    EXPECT_EQ(s.bend_width, 40);
    EXPECT_EQ(d.FindChoice(kMode)->chosen, 0);
    EXPECT_TRUE(tone_tables_identity());
    EXPECT_FALSE(d.Find(17)->hidden);
    EXPECT_TRUE(d.Find(kFirstKnot)->hidden);
    ChooseMode(d, 4);
    EXPECT_TRUE(d.Find(17)->hidden);
    EXPECT_FALSE(d.Find(kFirstKnot)->hidden);
    EXPECT_EQ(d.Find(kFirstKnot + 2)->text, "0");
    d.Find(kFirstKnot + 2)->text = "20";        // red, the middle knot
    d.Find(kFirstKnot + 5 + 1)->text = "120";   // out of range: kept
    d.Find(kFirstKnot + 10 + 3)->text = "abc";  // no number: kept
    bp::NotifyDialogItemHit(d, kFirstKnot + 2);
    EXPECT_EQ(color_curves()[kCurveRed].knots[2], 20);
    EXPECT_EQ(color_curves()[kCurveGreen].knots[1], 0);
    EXPECT_EQ(color_curves()[kCurveBlue].knots[3], 0);
    EXPECT_FALSE(tone_tables_identity());
    copy_correct_colors_tables(expected);
    return bp::ModalDialogResult::kConfirmed;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(correct_colors_command().ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  EXPECT_NE(expected[128], 128);
  for (size_t i = 0; i < before.size(); ++i) {
    const uint32_t p = before[i];
    ASSERT_EQ(after[i] & 0xFFFFFFu, uint32_t(expected[(p >> 16) & 0xFF]) << 16 | (p & 0xFFFFu))
        << i;
  }
  EXPECT_TRUE(tone_tables_identity());
  const std::vector<uint8_t> record = Recorded();
  ASSERT_EQ(record.size(), 1032u);
  EXPECT_EQ(bp::LoadBE16(record.data()), kRecordCorrectColors);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 8, record.end()),
            std::vector<uint8_t>(expected, expected + 1024));
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordCorrectColors);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(bwtest::PicturePixels(doc_), after);
}

// A bend of the master curve follows the drag (the preview with it);
// Escape during the next drag leaves the curve as the first one made it.
// Cancel then leaves the picture untouched, the tables the identity and
// nothing recorded.
TEST_F(CorrectColorsDialogTest, ABendFollowsTheDragEscapeTakesItBackCancelChangesNothing) {
  curve_editor_state().bend_width = 30;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ChooseMode(d, 2);
    EXPECT_FALSE(d.Find(11)->hidden);
    // A press off the curve bends nothing.
    PressGraph(d, At(100, 160), {});
    EXPECT_TRUE(tone_tables_identity());
    PressGraph(d, At(100, 101), {At(100, 130), At(100, 150), At(100, 150)});
    const ColorCurve& m = color_curves()[kCurveMaster];
    EXPECT_EQ(m.level[100], 150);
    EXPECT_EQ(m.level[69], 69);
    EXPECT_GT(m.level[90], 90);
    EXPECT_FALSE(tone_tables_identity());
    EXPECT_EQ(tone_curve_table()[100], 150);
    QueueEscape();
    PressGraph(d, At(100, 150), {At(100, 30), At(100, 30)});
    EXPECT_EQ(m.level[100], 150);
    return bp::ModalDialogResult::kCancelled;
  });
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_TRUE(correct_colors_command().cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(tone_tables_identity());
  EXPECT_TRUE(Recorded().empty());
}

// Freehand: a drag draws the curve under the pointer; a Shift-press joins
// the last point by a straight line. A knot of the red curve follows a drag
// on it, its field with it; on the master curve no knot is grabbed.
TEST_F(CorrectColorsDialogTest, FreehandAndKnotDragsDrawTheCurveUnderThePointer) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ChooseMode(d, 3);
    PressGraph(d, At(50, 200), {At(55, 200), At(60, 210), At(60, 210)});
    const ColorCurve& m = color_curves()[kCurveMaster];
    EXPECT_EQ(m.level[50], 200);
    EXPECT_EQ(m.level[55], 200);
    EXPECT_EQ(m.level[60], 210);
    EXPECT_EQ(m.level[61], 61);
    PressGraph(d, At(160, 10), {At(160, 10)}, uint16_t(bp::kModifierShift));
    EXPECT_EQ(m.level[110], 110);  // the line from (60, 210) to (160, 10)
    EXPECT_EQ(m.level[160], 10);
    ChooseMode(d, 4);
    // The master's middle lies off the identity now; no knot there anyway.
    PressGraph(d, At(128, m.level[128]), {});
    EXPECT_EQ(m.level[128], 74);
    bp::NotifyDialogItemHit(d, kRedSwatch);
    EXPECT_EQ(curve_editor_state().channel, kCurveRed);
    PressGraph(d, At(126, 128), {At(126, 192), At(126, 192)});
    const ColorCurve& r = color_curves()[kCurveRed];
    EXPECT_EQ(r.knots[2], 25);  // (192 - 128) x 25 / 64
    EXPECT_EQ(d.Find(kFirstKnot + 2)->text, "25");
    EXPECT_GT(r.level[128], 180);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(correct_colors_command().cancelled());
  EXPECT_TRUE(tone_tables_identity());
}

// Mode 1: the contrast slider sets the current channel's contrast and
// its curve (the master stays); choosing another channel shows its own.
TEST_F(CorrectColorsDialogTest, TheContrastSliderShapesTheCurrentChannelOnly) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::NotifyDialogItemHit(d, kRedSwatch);
    // The sliders in the order the dialog makes them: bend width,
    // contrast, gamma.
    EXPECT_EQ(slider_list().size(), 3u);
    if (slider_list().size() < 3) return bp::ModalDialogResult::kCancelled;
    const LegacySlider& contrast = *slider_list()[1];
    const LegacySlider& gamma = *slider_list()[2];
    EXPECT_EQ(contrast.track.left, gamma.track.left) << "the two bars line up";
    // Near the right end of the contrast slider's track.
    d.click_h = int16_t(contrast.track.right - 6);
    d.click_v = int16_t(contrast.track.top + 2);
    QueueDrag({{d.click_h, d.click_v}});
    bp::NotifyDialogItemHit(d, 17);
    const ColorCurve& r = color_curves()[kCurveRed];
    EXPECT_GT(r.contrast, 80);
    EXPECT_EQ(r.gamma, 50);
    EXPECT_LT(r.level[40], 40);
    EXPECT_GT(r.level[215], 215);
    EXPECT_EQ(color_curves()[kCurveMaster].level[40], 40);
    EXPECT_FALSE(tone_tables_identity());
    bp::NotifyDialogItemHit(d, kRedSwatch + 1);
    // The gamma slider's left arrow: one step down.
    const QDRect arrow = slider_arrow_box(gamma, SliderArrow::kLeft);
    d.click_h = int16_t((arrow.left + arrow.right) / 2);
    d.click_v = int16_t((arrow.top + arrow.bottom) / 2);
    QueueDrag({{d.click_h, d.click_v}});
    bp::NotifyDialogItemHit(d, 18);
    EXPECT_EQ(color_curves()[kCurveGreen].contrast, 50);
    EXPECT_LT(color_curves()[kCurveGreen].gamma, 50);
    EXPECT_GT(color_curves()[kCurveRed].contrast, 80);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(correct_colors_command().cancelled());
}

// Mode 4's labels are the dialog's own text boxes: user items that draw
// their text in the dialog font, inside their boxes.
TEST_F(CorrectColorsDialogTest, TheKnotLabelsDrawThemselvesInTheDialogFont) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ChooseMode(d, 4);
    for (int16_t number = 19; number <= 26; ++number) {
      const bp::DialogItem* label = d.Find(number);
      EXPECT_TRUE(label != nullptr && label->kind == bp::DialogItemKind::kUserItem &&
                  label->draw != nullptr && !label->hidden)
          << number;
    }
    const bp::DialogItem* green = d.Find(20);
    if (green == nullptr || green->draw == nullptr) return bp::ModalDialogResult::kCancelled;
    bp::Surface surface(600, 400);
    bp::DialogCanvas canvas{&surface, green->bounds};
    green->draw(d.item_hit_data, d, 20, canvas);
    int32_t left = surface.width(), right = -1, dark = 0;
    for (int32_t y = 0; y < surface.height(); ++y)
      for (int32_t x = 0; x < surface.width(); ++x)
        if ((surface.pixel(x, y) & 0xFF) < 0x80) {
          ++dark;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    int32_t width = 0, height = 0;
    EXPECT_EQ(
        bp::GetThemeTextDimensions(UTF8ToWString(green->text), dialog_font().size, &width, &height),
        bp::kNoErr);
    EXPECT_GT(dark, 5);
    EXPECT_GE(left, green->bounds.left);
    EXPECT_LE(right - left + 1, width + 1) << "wider than the dialog font draws it";
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(correct_colors_command().cancelled());
}

// The point buttons: a click takes the current colour as the point and
// makes the colour curves from both points; an Option-click makes the
// point's colour current instead.
TEST_F(CorrectColorsDialogTest, ThePointButtonsTakeAndGiveTheCurrentColour) {
  curve_editor_state().black_point = 0x000000;
  curve_editor_state().white_point = 0xFFFFFF;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ChooseMode(d, 2);
    set_current_color(0x204060, false);
    d.click_modifiers = 0;
    bp::NotifyDialogItemHit(d, kBlack);
    EXPECT_EQ(curve_editor_state().black_point, 0x204060u);
    EXPECT_EQ(color_curves()[kCurveRed].level[0x20], 0);
    EXPECT_EQ(color_curves()[kCurveBlue].level[0x60], 0);
    EXPECT_EQ(color_curves()[kCurveBlue].level[255], 255);
    d.click_modifiers = uint16_t(bp::kModifierOption);
    bp::NotifyDialogItemHit(d, kWhite);
    EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, 0xFFFFFFu);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(correct_colors_command().cancelled());
  // The points keep for the next run.
  EXPECT_EQ(curve_editor_state().black_point, 0x204060u);
}

// The menu item reaches the dialog.
TEST_F(CorrectColorsDialogTest, TheMenuEntryPointOpensTheDialog) {
  static int shown = 0;
  shown = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    shown += d.resource_id == kCorrectColorsDialog;
    return bp::ModalDialogResult::kCancelled;
  });
  namespace menus = Quarn::Brushwerk::Menus;
  EXPECT_EQ(menus::run_effect_entry_point("correct_colors_command", menus::EffectArguments{}),
            menus::EntryOutcome::kCancelled);
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace correct_colors_dialog_test

namespace correct_colors_dialog_test {
namespace {

// The pointer resting at (h, v) of the dialog, as the runner tells it
// when no input waits: whether the dialog asked to be drawn again.
bool Rest(bp::ModalDialog& d, std::pair<int32_t, int32_t> at) {
  bp::EventRecord idle;
  idle.h = at.first;
  idle.v = at.second;
  int16_t item = -1;
  EXPECT_NE(d.filter, nullptr);
  const bool redraw = d.filter(d.item_hit_data, d, idle, &item);
  if (redraw) {
    EXPECT_EQ(item, 0);
  }
  return redraw;
}

std::vector<uint32_t> DrawnReadout(bp::ModalDialog& d) {
  bp::Surface surface(564, 330);
  bp::DialogItem* readout = d.Find(15);
  bp::DialogCanvas canvas{&surface, readout->bounds};
  readout->draw(d.item_hit_data, d, 15, canvas);
  std::vector<uint32_t> pixels;
  for (int32_t v = readout->bounds.top; v < readout->bounds.bottom; ++v)
    for (int32_t h = readout->bounds.left; h < readout->bounds.right; ++h)
      pixels.push_back(surface.pixel(h, v));
  return pixels;
}

// With no button held the cursor says what a press would do: on the
// curve (bend, or a knot of a colour curve) or off it, freehand over the
// graph, the arrow elsewhere; in freehand mode the read-out follows the
// pointer. Other events stay the runner's.
TEST_F(CorrectColorsDialogTest, TheRestingPointerSetsTheCursorAndFreehandReadout) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = 13;
    int16_t item = 0;
    EXPECT_FALSE(d.filter(d.item_hit_data, d, key, &item));
    ChooseMode(d, 2);
    const struct {
      std::pair<int32_t, int32_t> at;
      int32_t cursor;
    } bend[] = {{At(100, 101), 224}, {At(100, 160), 2}, {{400, 300}, -1}, {At(257, 255), 224}};
    for (const auto& c : bend) {
      EXPECT_FALSE(Rest(d, c.at));
      EXPECT_EQ(bp::CurrentCursorId(), c.cursor) << c.at.first << "," << c.at.second;
    }
    ChooseMode(d, 4);
    Rest(d, At(64, 64));  // the master's knots are not grabbed
    EXPECT_EQ(bp::CurrentCursorId(), 2);
    bp::NotifyDialogItemHit(d, kRedSwatch);
    Rest(d, At(64, 64));
    EXPECT_EQ(bp::CurrentCursorId(), 224);
    Rest(d, At(100, 100));  // on the curve, no knot near
    EXPECT_EQ(bp::CurrentCursorId(), 2);
    ChooseMode(d, 3);
    const std::vector<uint32_t> empty = DrawnReadout(d);
    EXPECT_TRUE(Rest(d, At(40, 200)));
    EXPECT_EQ(bp::CurrentCursorId(), 148);
    const std::vector<uint32_t> shown = DrawnReadout(d);
    EXPECT_NE(shown, empty);
    EXPECT_FALSE(Rest(d, At(40, 200)));  // nothing new to draw
    EXPECT_TRUE(Rest(d, At(41, 200)));
    EXPECT_NE(DrawnReadout(d), shown);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(correct_colors_command().cancelled());
  EXPECT_TRUE(tone_tables_identity());
}

}  // namespace
}  // namespace correct_colors_dialog_test
