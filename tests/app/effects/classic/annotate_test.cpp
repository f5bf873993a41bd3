// The annotation command: its script line, labels named from the colour
// set, hosts, the shown flag, and the Annotate dialog's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/Annotate.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/tools/DocEventContext.h"
#include "app/views/BwrkEditArea.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace annotate_test {
namespace {

using namespace bw::effectsclassic;
using namespace bw::scriptcore;
namespace bp = bw::platform;

std::vector<std::string> texts(picture* host) {
  std::vector<std::string> out;
  for (ListLinks* l = host->annotations.next; l != &host->annotations; l = l->next)
    out.push_back(reinterpret_cast<PictureAnnotation*>(l)->text.UTF8CString());
  return out;
}

class AnnotateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    reset_effectsclassic_for_tests();
    reset_color_set_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(40, 60, "/docs/art/anno.rif", 9);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 40, 60};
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
    reset_color_set_for_tests();
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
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
  void Paint(int16_t v, int16_t h, uint32_t rgb) {
    const uint32_t pixel = 0xFF000000u | rgb;
    ASSERT_TRUE(PutPictureRow(doc_->colour_plane.GetPicture(), v, h, 1, &pixel));
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(AnnotateTest, TheLineKeepsItsCoordinatesUnclamped) {
  const std::vector<uint8_t> bytes = Line("annotation source x 5 y -6 dest x 30000 y 7\n");
  EXPECT_EQ(bytes,
            (std::vector<uint8_t>{0, 87, 0, 0, 0, 0, 0, 16, 0, 5, 0xFF, 0xFA, 0x75, 0x30, 0, 7}));
  EXPECT_EQ(bwtest::ExportScriptText(bytes), "annotation source x 5 y -6 dest x 30000 y 7\n");
  bool ok = true;
  bwtest::ImportScriptText("annotation source x 5 y 6\n", &ok);
  EXPECT_FALSE(ok);
}

// An exact colour gives its name; another the nearest name cut to 31
// characters with "*"; without a set the label is empty. A played record
// makes the annotation and is recorded again.
TEST_F(AnnotateTest, LabelsAreNamedFromTheNearestColourSetColour) {
  EXPECT_EQ(annotation_label_for(0x123456), "");
  ASSERT_TRUE(NewEmptyColorSet());
  const std::string long_name = "A remarkably long name for a dark red colour";
  ASSERT_TRUE(AddColorSetEntry("Pure Green", 0x00FF00, 0, false, false, 0, 0, 0));
  ASSERT_TRUE(AddColorSetEntry(long_name, 0x800000, 0, false, false, 0, 0, 0));
  Paint(4, 3, 0x00FF00);
  Paint(10, 20, 0x7F0101);
  ASSERT_TRUE(Play(Line("annotation source x 3 y 4 dest x 30 y 5\n")));
  ASSERT_TRUE(Play(Line("annotation source x 20 y 10 dest x 25 y 30\n")));
  EXPECT_EQ(texts(doc_), (std::vector<std::string>{"Pure Green", long_name.substr(0, 31) + "*"}));
  EXPECT_EQ(Recorded(), [&] {
    std::vector<uint8_t> both = Line("annotation source x 3 y 4 dest x 30 y 5\n");
    const std::vector<uint8_t> second = Line("annotation source x 20 y 10 dest x 25 y 30\n");
    both.insert(both.end(), second.begin(), second.end());
    return both;
  }());
  // Outside the dialog nothing stays selected.
  EXPECT_EQ(selected_annotation().annotation, nullptr);
}

// A layer keeps its annotations in its own coordinates; a shape or other
// kind takes none.
TEST_F(AnnotateTest, ImageLayersHostInTheirOwnCoordinates) {
  layer* l = new_layer_for_rect(doc_, QDRect{10, 20, 30, 50}, 0x00000000u);
  append_child(doc_, l);
  l->bounds = QDRect{10, 20, 30, 50};
  ASSERT_EQ(annotation_host_at(doc_, QDPoint{15, 25}), l);
  EXPECT_EQ(annotation_host_at(doc_, QDPoint{5, 5}), doc_);
  PictureAnnotation* a = create_annotation(doc_, l, QDPoint{15, 25}, QDPoint{18, 40});
  ASSERT_NE(a, nullptr);
  const QDPoint o = annotation_host_origin(l);
  EXPECT_EQ(a->rect.top, 15 - o.v);
  EXPECT_EQ(a->rect.right, 40 - o.h);
  EXPECT_TRUE(has_annotations(doc_));
}

// Escape stays in the dialog; Delete removes the selected annotation at
// once and the document counts as changed when the dialog ends.
TEST_F(AnnotateTest, TheDialogKeepsEscapeAndDeletesWithDelete) {
  ASSERT_NE(create_annotation(doc_, doc_, QDPoint{1, 1}, QDPoint{10, 10}), nullptr);
  MarkDocumentChanged(doc_, false);
  static bool escape_taken = false, delete_taken = false;
  static int16_t escape_item = -1;
  static size_t left_after_delete = 99;
  static canvas* document = nullptr;
  document = doc_;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kAnnotateDialog);
    // The dialog opens with nothing selected.
    EXPECT_EQ(selected_annotation().annotation, nullptr);
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = 27;
    escape_taken = d.filter(d.item_hit_data, d, key, &escape_item);
    selected_annotation() = SelectedAnnotation{
        reinterpret_cast<PictureAnnotation*>(document->annotations.next), document};
    key.message = 127;
    int16_t item = -1;
    delete_taken = d.filter(d.item_hit_data, d, key, &item);
    left_after_delete = texts(document).size();
    return bp::ModalDialogResult::kConfirmed;
  });
  run_annotate();
  EXPECT_TRUE(escape_taken);
  EXPECT_EQ(escape_item, 0);
  EXPECT_TRUE(delete_taken);
  EXPECT_EQ(left_after_delete, 0u);
  EXPECT_TRUE(DocumentIsChanged(doc_));
  EXPECT_FALSE(has_annotations(doc_));
  EXPECT_FALSE(delete_selected_annotation(doc_));
  // The deletion is one undo step: Undo gives the label back where it was,
  // Redo takes it away again.
  undo_command(false);
  EXPECT_EQ(texts(doc_).size(), 1u);
  redo_command();
  EXPECT_FALSE(has_annotations(doc_));
  undo_command(false);
  EXPECT_EQ(texts(doc_).size(), 1u);
}

// A recorded session that makes three labels and deletes one (on a layer
// whose origin is not the canvas's) plays back to the same labels: the
// deletion is a "delete_annotation" line of the label's canvas points.
TEST_F(AnnotateTest, ARecordedDeletionReplaysOnTheLabelBetweenTheSamePoints) {
  layer* l = new_layer_for_rect(doc_, QDRect{10, 20, 30, 50}, 0x00000000u);
  append_child(doc_, l);
  l->bounds = QDRect{10, 20, 30, 50};
  ASSERT_NE(create_annotation(doc_, doc_, QDPoint{1, 1}, QDPoint{10, 10}), nullptr);
  PictureAnnotation* on_layer = create_annotation(doc_, l, QDPoint{15, 25}, QDPoint{18, 40});
  ASSERT_NE(on_layer, nullptr);
  ASSERT_NE(create_annotation(doc_, doc_, QDPoint{2, 3}, QDPoint{20, 30}), nullptr);
  selected_annotation() = SelectedAnnotation{on_layer, l};
  ASSERT_TRUE(delete_selected_annotation(doc_));
  const std::vector<uint8_t> session = Recorded();
  ASSERT_EQ(session.size(), 4u * 16);
  const std::vector<uint8_t> deletion(session.end() - 16, session.end());
  EXPECT_EQ(bwtest::ExportScriptText(deletion),
            "delete_annotation source x 25 y 15 dest x 40 y 18\n");
  EXPECT_EQ(Line("delete_annotation source x 25 y 15 dest x 40 y 18\n"), deletion);

  // Played on a fresh copy of the picture every label goes to the current
  // layer (the canvas), and the deletion still finds its label there.
  release_picture(doc_);
  doc_ = bwtest::NoisePicture(40, 60, "/docs/art/anno.rif", 9);
  ASSERT_NE(doc_, nullptr);
  doc_->edit_area = &view_;
  view_.document = doc_;
  set_current_picture(doc_);
  for (size_t at = 0; at < session.size(); at += 16)
    ASSERT_TRUE(
        Play(std::vector<uint8_t>(session.begin() + long(at), session.begin() + long(at) + 16)));
  std::vector<std::vector<int>> points;
  for (ListLinks* a = doc_->annotations.next; a != &doc_->annotations; a = a->next) {
    const QDRect r = reinterpret_cast<PictureAnnotation*>(a)->rect;
    points.push_back({r.top, r.left, r.bottom, r.right});
  }
  EXPECT_EQ(points, (std::vector<std::vector<int>>{{1, 1, 10, 10}, {2, 3, 20, 30}}));
  // A deletion whose label is gone changes nothing.
  ASSERT_TRUE(Play(deletion));
  EXPECT_EQ(texts(doc_).size(), 2u);
}

void PostPointer(uint32_t kind, int v, int h) {
  bp::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.v = v;
  p.h = h;
  bp::PostPointerEvent(p);
}

TEST_F(AnnotateTest, ADragDrawsItsRubberBandAndMakesOneAnnotationAStillClickNone) {
  bp::set_key_down(bp::kSpaceBarKeyCode, false);
  reset_drag_outlines_for_tests();
  DocEventContext press;
  press.document = doc_;
  press.view = &view_;
  press.where = DocEventPosition{5, 6};
  press.global_where = press.where;
  bool changed = false;
  AnnotateEventDelegate delegate(&changed);
  PostPointer(bp::kMouseDragged, 9, 12);
  PostPointer(bp::kMouseUp, 20, 25);
  delegate.HandleEvent(press);
  ASSERT_EQ(texts(doc_).size(), 1u);
  const QDRect r = reinterpret_cast<PictureAnnotation*>(doc_->annotations.next)->rect;
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{5, 6, 20, 25}));
  EXPECT_TRUE(changed);
  // The band followed the pointer and is gone after the release.
  const QDRect band = drag_outline_state().last_outline;
  EXPECT_EQ((std::vector<int>{band.top, band.left, band.bottom, band.right}),
            (std::vector<int>{5, 6, 9, 12}));
  EXPECT_EQ(drag_outline_state().shown, 0);
  const size_t recorded = Recorded().size();
  EXPECT_EQ(recorded, 16u);

  // Released where it was pressed (away from the label): nothing is made.
  changed = false;
  press.where = DocEventPosition{30, 40};
  press.global_where = press.where;
  PostPointer(bp::kMouseUp, 30, 40);
  delegate.HandleEvent(press);
  EXPECT_EQ(texts(doc_).size(), 1u);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Recorded().size(), recorded);
}

TEST_F(AnnotateTest, WithTheSpaceBarCommandZoomsInAndOptionOutWithinTheirLimits) {
  canvas* picture = NewPicture(40, 60, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(picture, nullptr);
  bp::WindowRef w = bp::NewWindow({0, 40, 200, 240}, "doc", true, 0, true, true, 0);
  {
    BwrkEditArea area(LongRect{0, 0, 200, 200}, picture, w, false);
    bool changed = false;
    AnnotateEventDelegate delegate(&changed);
    DocEventContext press;
    press.document = picture;
    press.view = &area;
    bp::set_key_down(bp::kSpaceBarKeyCode, true);
    struct Case {
      int32_t scale;
      uint32_t modifiers;
      int32_t expected;
    };
    for (const Case c : {Case{65536, kModifierCommand, 72817},                    // x 10 / 9
                         Case{65536, kModifierCommand | kModifierOption, 58982},  // x 9 / 10
                         Case{16 * 65536, kModifierCommand, 16 * 65536},
                         Case{700, kModifierCommand | kModifierOption, 655},  // held at 1/100
                         Case{655, kModifierCommand | kModifierOption, 655}}) {
      picture->view_scale = c.scale;
      press.modifiers = c.modifiers;
      delegate.HandleEvent(press);
      EXPECT_EQ(picture->view_scale, c.expected) << c.scale << " " << c.modifiers;
    }
    bp::set_key_down(bp::kSpaceBarKeyCode, false);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(has_annotations(picture));
  }
  bp::DisposeWindow(w);
  release_picture(picture);
}

TEST_F(AnnotateTest, TheShownFlagTogglesThroughItsEntryPoints) {
  namespace menus = Quarn::Brushwerk::Menus;
  EXPECT_EQ(menus::ask_named_entry_point("annotations_shown"), std::optional<int32_t>(1));
  menus::run_named_entry_point("toggle_annotations");
  EXPECT_FALSE(annotations_shown());
  EXPECT_EQ(menus::ask_named_entry_point("annotations_shown"), std::optional<int32_t>(0));
}

}  // namespace
}  // namespace annotate_test
