#include "app/effects/classic/Annotate.h"

#include <algorithm>

#include "app/colour/ColorSet.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/DelegateSpaceBar.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/tools/DocEventContext.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/EventDelegate.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace annotate_detail {

namespace bp = bw::platform;
using bw::scriptcore::kRecordAnnotation;
using bw::scriptcore::ScriptField;
using bw::scriptcore::ScriptFieldType;

constexpr size_t kCutCharacters = 31;

// UTF-8 cut after `count` characters.
std::string first_characters(const std::string& utf8, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < utf8.size() && n < count; ++n) {
    ++at;
    while (at < utf8.size() && (uint8_t(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return utf8.substr(0, at);
}

// Header flags of the record: 0 makes the annotation, 1 (the pair name
// "delete_annotation") removes the one between the same two points.
constexpr uint16_t kRecordMakes = 0;
constexpr uint16_t kRecordDeletes = 1;

void record_annotation(QDPoint source, QDPoint destination, uint16_t flags) {
  uint8_t record[16] = {};
  bp::StoreBE16(record, uint16_t(kRecordAnnotation));
  bp::StoreBE16(record + 2, flags);
  bp::StoreBE32(record + 4, uint32_t(sizeof record));
  bp::StoreBE16(record + 8, uint16_t(source.h));
  bp::StoreBE16(record + 10, uint16_t(source.v));
  bp::StoreBE16(record + 12, uint16_t(destination.h));
  bp::StoreBE16(record + 14, uint16_t(destination.v));
  WriteScriptField(record, int32_t(sizeof record), bw::scriptcore::kSwapRaw);
}

// The annotation's two points in canvas pixels.
void canvas_points(const picture* host, const PictureAnnotation& a, QDPoint* source,
                   QDPoint* destination) {
  const QDPoint o = annotation_host_origin(host);
  *source = QDPoint{int16_t(a.rect.top + o.v), int16_t(a.rect.left + o.h)};
  *destination = QDPoint{int16_t(a.rect.bottom + o.v), int16_t(a.rect.right + o.h)};
}

// The first annotation (the canvas's, then its image layers' depth first)
// running between the two canvas points. A replayed label may sit on
// another host than the one first drawn on (a played annotation goes to the
// current layer), so the points, not the host, name it.
SelectedAnnotation annotation_between(canvas* document, QDPoint source, QDPoint destination) {
  SelectedAnnotation found;
  for_each_annotation_host(document, [&](picture* host) {
    for (ListLinks* l = host->annotations.next;
         found.annotation == nullptr && l != nullptr && l != &host->annotations; l = l->next) {
      auto* a = reinterpret_cast<PictureAnnotation*>(l);
      QDPoint s{}, d{};
      canvas_points(host, *a, &s, &d);
      if (s == source && d == destination) found = SelectedAnnotation{a, host};
    }
  });
  return found;
}

// Coordinates as recorded, unclamped (the range's minimum lies above its
// maximum).
constexpr ScriptField kFields[] = {
    {.name = "source", .type = ScriptFieldType::kPoint, .minimum = 1, .maximum = 0, .label = 4},
    {.name = "dest", .type = ScriptFieldType::kPoint, .minimum = 1, .maximum = 0, .label = 6}};

void select(canvas* document, SelectedAnnotation chosen) {
  SelectedAnnotation& s = selected_annotation();
  if (s.annotation != nullptr) invalidate_annotation(document, s.host, *s.annotation);
  s = chosen;
  if (s.annotation != nullptr) invalidate_annotation(document, s.host, *s.annotation);
}

bool play_annotation(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (bytes == nullptr || size < 16) return false;
  int32_t sh = int16_t(bp::LoadBE16(bytes + 8)), sv = int16_t(bp::LoadBE16(bytes + 10));
  int32_t dh = int16_t(bp::LoadBE16(bytes + 12)), dv = int16_t(bp::LoadBE16(bytes + 14));
  playback_transform_point(&sh, &sv);
  playback_transform_point(&dh, &dv);
  canvas* document = get_current_picture();
  if (document != nullptr && (bp::LoadBE16(bytes + 2) & 1) == kRecordDeletes) {
    const SelectedAnnotation gone = annotation_between(document, QDPoint{int16_t(sv), int16_t(sh)},
                                                       QDPoint{int16_t(dv), int16_t(dh)});
    // An annotation no longer there leaves nothing to remove.
    if (gone.annotation != nullptr) {
      selected_annotation() = gone;
      delete_selected_annotation(document);
    }
    return true;
  }
  if (document == nullptr || document->edit_area == nullptr) return true;
  picture* host = document;
  if (document->current_floater != nullptr)
    host = dynamic_cast<picture*>(document->current_floater);
  // A current layer that is no image layer takes no annotation.
  if (host != nullptr && create_annotation(document, host, QDPoint{int16_t(sv), int16_t(sh)},
                                           QDPoint{int16_t(dv), int16_t(dh)}) != nullptr)
    // A selection lives only while the Annotate dialog runs.
    select(document, {});
  return true;
}

constexpr bw::scriptcore::ScriptCommandDecl kCommand =
    bw::scriptcore::script_command(kRecordAnnotation, kFields, {.play = &play_annotation});

// --- the dialog ---

constexpr int16_t kDoneItem = 1;
constexpr int16_t kHintItem = 2;
constexpr uint8_t kDeleteKey = 127;
constexpr uint8_t kBackspaceKey = 8;
constexpr uint8_t kEscapeKey = 27;
}  // namespace annotate_detail

void AnnotateEventDelegate::HandleEvent(const DocEventContext& e) {
  namespace and_ = annotate_detail;
  namespace bp = bw::platform;
  canvas* document = e.document != nullptr ? e.document : get_current_picture();
  if (document == nullptr) return;
  if (bw::effectsclassic::space_bar_view_press(document, e)) return;
  const QDPoint view_point{int16_t(e.where.v), int16_t(e.where.h)};
  if (const SelectedAnnotation hit = hit_test_annotation_labels(document, view_point);
      hit.annotation != nullptr) {
    and_::select(document, hit);
    return;
  }
  // A rubber-band line follows the pointer to its release; a press released
  // where it began makes nothing.
  const EditArea* view = e.view != nullptr ? e.view : document->edit_area;
  const int32_t dh = e.global_where.h - e.where.h, dv = e.global_where.v - e.where.v;
  QDPoint end_view = view_point;
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t r = bp::TrackMouseLocation(&h, &v, &modifiers);
    end_view = QDPoint{int16_t(v - dv), int16_t(h - dh)};
    if (r == bp::kMouseTrackReleased) break;
    draw_drag_outline(view, QDRect{view_point.v, view_point.h, end_view.v, end_view.h}, false,
                      kOutlineLine);
  }
  draw_drag_outline(view, QDRect{0, 0, 0, 0}, true, kOutlineLine);
  if (end_view == view_point) return;
  const QDPoint start = canvas_view_to_picture(document, view_point);
  const QDPoint end = canvas_view_to_picture(document, end_view);
  if (create_annotation(document, annotation_host_at(document, start), start, end) != nullptr &&
      changed_ != nullptr)
    *changed_ = true;
}

namespace annotate_detail {

struct DialogState {
  AnnotateEventDelegate* delegate = nullptr;
  bool* changed = nullptr;
};

bool filter(void* data, bp::ModalDialog&, const bp::EventRecord& event, int16_t* item) {
  auto* s = static_cast<DialogState*>(data);
  if (event.what == bp::kKeyDownEvent || event.what == bp::kAutoKeyEvent) {
    const auto key = uint8_t(event.message & 0xFF);
    if (key == kEscapeKey) {
      *item = 0;
      return true;
    }
    if (key == kDeleteKey || key == kBackspaceKey) {
      canvas* document = get_current_picture();
      if (document != nullptr && delete_selected_annotation(document)) *s->changed = true;
      *item = 0;
      return true;
    }
    return false;
  }
  if (!DeliverDocumentPress(s->delegate, event)) return false;
  *item = 0;
  return true;
}

}  // namespace annotate_detail

namespace and_ = annotate_detail;

std::string annotation_label_for(uint32_t rgb) {
  bool exact = false;
  uint32_t nearest = 0;
  std::string name;
  if (!NearestColorSetName(rgb & 0x00FFFFFFu, &exact, &nearest, &name)) return {};
  if (exact) return name;
  return and_::first_characters(name, and_::kCutCharacters) + "*";
}

PictureAnnotation* create_annotation(canvas* document, picture* host, QDPoint source,
                                     QDPoint destination) {
  if (document == nullptr || host == nullptr || host->kind != kFloaterPixel) return nullptr;
  PictureAnnotation* a = annotation_init();
  if (a == nullptr) return nullptr;
  const QDPoint o = annotation_host_origin(host);
  a->rect = QDRect{int16_t(source.v - o.v), int16_t(source.h - o.h), int16_t(destination.v - o.v),
                   int16_t(destination.h - o.h)};
  uint32_t rgb = 0;
  if (source.h >= 0 && source.v >= 0 && source.h < document->width && source.v < document->height)
    rgb = get_composite_pixel(document, source.h, source.v);
  a->text.SetUTF8(annotation_label_for(rgb).c_str());
  add_annotation(host, a);
  if (annotations_shown()) invalidate_annotation(document, host, *a);
  and_::record_annotation(source, destination, and_::kRecordMakes);
  and_::select(document, SelectedAnnotation{a, host});
  return a;
}

picture* annotation_host_at(canvas* document, QDPoint point) {
  picture* found = nullptr;
  for_each_leaf_layer(document, [&](cruiser* f) {
    if (found != nullptr || f->kind != kFloaterPixel || (f->flags & kFloaterHidden) != 0) return;
    auto* l = dynamic_cast<layer*>(f);
    if (l == nullptr) return;
    const QDRect& b = l->bounds;
    if (point.v < b.top || point.v >= b.bottom || point.h < b.left || point.h >= b.right) return;
    const uint32_t pixel =
        GetPicturePixel(colour_plane_of(l), int16_t(point.v - b.top + l->content_v),
                        int16_t(point.h - b.left + l->content_h));
    if ((pixel >> 24) == 0xFF) return;  // fully transparent there
    found = l;
  });
  return found != nullptr ? found : document;
}

bool delete_selected_annotation(canvas* document) {
  SelectedAnnotation& s = selected_annotation();
  if (s.annotation == nullptr) return false;
  invalidate_annotation(document, s.host, *s.annotation);
  PictureAnnotation* a = s.annotation;
  QDPoint source{}, destination{};
  and_::canvas_points(s.host, *a, &source, &destination);
  s = {};
  and_::record_annotation(source, destination, and_::kRecordDeletes);
  // Undo puts it back; without an undo step (undo switched off, no memory)
  // it goes for good, as asked.
  if (prepare_undo(bw::scriptcore::kRecordAnnotation, document) == nullptr ||
      !new_undo_annotation_removal(document, a))
    destroy_annotation(a);
  return true;
}

void run_annotate() {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace bp = bw::platform;
  canvas* document = get_current_picture();
  if (document == nullptr || document->edit_area == nullptr) return;
  // Only a window's edit area takes clicks; the keys work without one.
  BwrkEditArea* area = AsBwrkEditArea(document->edit_area);
  bool changed = false;
  AnnotateEventDelegate delegate(&changed);
  and_::DialogState state{&delegate, &changed};
  bp::ModalDialog dialog;
  dialog.resource_id = kAnnotateDialog;
  dialog.title = "Annotate";
  dialog.items.push_back(
      bp::make_dialog_item(and_::kDoneItem, bp::DialogItemKind::kButton, "Done"));
  dialog.items.push_back(bp::make_dialog_item(
      and_::kHintItem, bp::DialogItemKind::kStaticText,
      "Drag in the document to label a colour; click a label and press Delete to remove it."));
  dialog.filter = &and_::filter;
  dialog.item_hit_data = &state;
  set_arrow_cursor();
  menus::disable_menus(true);
  and_::select(document, {});
  delegate.Attach(area, reinterpret_cast<uintptr_t>(&dialog));
  bp::RunModalDialog(dialog);
  delegate.Attach(nullptr, 0);
  menus::disable_menus(false);
  if (changed) MarkDocumentChanged(document, true);
  and_::select(document, {});
  menus::update_menus();
}

void toggle_show_annotations() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  annotations_shown() = !annotations_shown();
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
}

void register_annotations() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("run_annotate", [](const menus::EntryArguments&) {
    run_annotate();
    return 0;
  });
  menus::register_named_entry_point("toggle_annotations", [](const menus::EntryArguments&) {
    toggle_show_annotations();
    return 0;
  });
  menus::register_named_entry_point("annotations_shown", [](const menus::EntryArguments&) {
    return annotations_shown() ? 1 : 0;
  });
  bw::scriptcore::register_script_command_decl(and_::kCommand);
}

void reset_annotate_for_tests() {
  reset_annotations_for_tests();
}

}  // namespace bw::effectsclassic
