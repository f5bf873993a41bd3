#include "app/effects/dialogs/MosaicDialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/MosaicGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/model/VlrStore.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/DelegateSpaceBar.h"
#include "app/effects/dialogs/MosaicLaying.h"
#include "app/effects/dialogs/MosaicScripts.h"
#include "app/materials/DialogSliders.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/movies/FramePlayback.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocRedraw.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "rip/QDRects.h"

namespace bw::effectsdialogs {

namespace mosaic_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace sc = bw::scriptcore;

// The pointer over the document while the dialog is up.
constexpr int16_t kDocumentCursor = 2;

MosaicDialogState g_state;

constexpr int16_t kDoneItem = 1;
constexpr int16_t kFirstSlider = 2;
constexpr int16_t kFirstMode = 6;
constexpr int16_t kSwatchItem = 10;
constexpr int16_t kOptionsItem = 11;
constexpr int16_t kPageItem = 13;
constexpr int16_t kCountItem = 14;
constexpr int16_t kCloneItem = 15;
constexpr int16_t kActionItem = 16;
constexpr int16_t kFirstLabel = 17;

constexpr int32_t kOne = 0x10000;
constexpr int32_t kQuarterTurn = 102944;  // pi / 2 in 16.16

// The setting each slider of a page shows, its range and its text divisor
// (1143: one degree in 16.16).
struct SliderSpec {
  int setting;
  int32_t maximum;
  int32_t divisor;
  int16_t label_entry;
  const char* label;
};
constexpr SliderSpec kPages[2][4] = {
    {{kStyleWidth, 32 << 16, kOne, 122, "Width"},
     {kStyleLength, 32 << 16, kOne, 123, "Length"},
     {kStylePressure, kOne, kOne, 124, "Pressure"},
     {kStyleGrout, 32 << 16, kOne, 125, "Grout"}},
    {{kStyleWidthVariation, kOne, kOne, 126, "Width Variation"},
     {kStyleLengthVariation, kOne, kOne, 127, "Length Variation"},
     {kStyleCutAngle, kQuarterTurn, 1143, 128, "Cut Angle"},
     {kStyleGroutVariation, kOne, kOne, 129, "Grout Variation"}},
};
const char* const kModeNames[4] = {"Lay", "Erase", "Recolour", "Select"};

struct DialogState {
  bp::ModalDialog* dialog = nullptr;
  canvas* doc = nullptr;
  DialogSlider sliders[4];
  MosaicEventDelegate* delegate = nullptr;
};

DialogState* g_open = nullptr;

// What "#" and "$" lay over the view while the dialog is up: every tile's
// shape and outline, each key again takes its set away. The lines have
// colours of their own, seen over dark tiles and light grout alike (red
// marks the selected tiles).
struct TileGuides {
  bool shapes = false;
  bool outlines = false;
};
TileGuides g_guides;
constexpr uint32_t kShapeGuideColour = 0xFF00FF;
constexpr uint32_t kOutlineGuideColour = 0x00C0FF;

void draw_polygon(const TilePolygon* p, void* record, PreciseLine line, uint32_t colour) {
  if (p == nullptr || p->n < 1) return;
  const TilePoint* v = tile_vertices(p);
  for (int16_t i = 0; i < p->n; ++i)
    line(record, DoublePoint{v[i].x / 65536.0, v[i].y / 65536.0},
         DoublePoint{v[i + 1].x / 65536.0, v[i + 1].y / 65536.0}, colour, 65536);
}

void draw_guides(canvas* c, void* record, PreciseLine line) {
  if (g_open == nullptr || c != g_open->doc || (!g_guides.shapes && !g_guides.outlines)) return;
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  for (ListLinks* l = head->next; l != head; l = l->next) {
    const MosaicTile* t = tile_of(l);
    if (g_guides.shapes) draw_polygon(t->shape, record, line, kShapeGuideColour);
    if (g_guides.outlines) draw_polygon(t->outline, record, line, kOutlineGuideColour);
  }
}

int channel_of(uint32_t c, int shift) {
  return int((c >> shift) & 0xFF);
}
uint32_t rgb_of(int r, int g, int b) {
  return uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
         uint32_t(std::clamp(b, 0, 255));
}
// A tenth of the way from `from` toward `to`, per channel.
uint32_t tenth_toward(uint32_t from, uint32_t to) {
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int a = channel_of(from, 16 - 8 * i), b = channel_of(to, 16 - 8 * i);
    out[i] = a + (b - a) / 10;
  }
  return rgb_of(out[0], out[1], out[2]);
}

uint32_t current_rgb() {
  return current_colour_slot().rgb & 0x00FFFFFFu;
}

std::string count_text(canvas* c) {
  return localized_string_or(2, 535, "Tiles:").ToStdString() + " " +
         std::to_string(c != nullptr ? count_tiles(c) : 0);
}

void sync_items(DialogState& s) {
  bp::ModalDialog& d = *s.dialog;
  const int page = std::clamp<int>(g_state.page, 1, 2) - 1;
  for (int i = 0; i < 4; ++i) {
    const SliderSpec& spec = kPages[page][i];
    DialogSlider& sl = s.sliders[i];
    sl.item = int16_t(kFirstSlider + i);
    sl.minimum = 0;
    sl.maximum = spec.maximum;
    sl.divisor = spec.divisor;
    sl.value = std::clamp(mosaic_settings().values[spec.setting], 0, spec.maximum);
    if (bp::DialogItem* label = d.Find(int16_t(kFirstLabel + i)))
      label->text = localized_string_or(2, spec.label_entry, spec.label).ToStdString();
  }
  if (bp::DialogItem* count = d.Find(kCountItem)) count->text = count_text(s.doc);
  if (bp::DialogItem* clone = d.Find(kCloneItem)) {
    clone->checked = Quarn::Brushwerk::Tools::engine_clone_colour_active();
    clone->enabled = menus::clone_source_usable_now() || clone->checked;
  }
  if (bp::DialogItem* action = d.Find(kActionItem))
    action->enabled = g_state.mode == kMosaicRecolour;
  if (bp::DialogChoice* page_choice = d.FindChoice(kPageItem)) page_choice->chosen = page;
  if (bp::DialogChoice* action = d.FindChoice(kActionItem))
    action->chosen = std::clamp<int16_t>(g_state.colour_action, 1, 5) - 1;
  if (bp::DialogChoice* options = d.FindChoice(kOptionsItem)) {
    // The pop-up shows its title; its entries are commands, not a state.
    options->chosen = 0;
    options->texts[kOptionPointedStart] =
        std::string(mosaic_options().pointed_start ? "\u2713 " : "") + "Pointed Stroke Start";
    options->texts[kOptionRespectEdge] =
        std::string(mosaic_options().respect_edge ? "\u2713 " : "") + "Respect Edge";
  }
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<DialogState*>(data);
  const bp::RegionRect& r = canvas.bounds;
  if (item >= kFirstSlider && item < kFirstSlider + 4) {
    draw_dialog_slider(s->sliders[item - kFirstSlider], canvas);
  } else if (item >= kFirstMode && item < kFirstMode + 4) {
    // The current mode framed 2 pixels red, the others white.
    const auto shown_mode = int16_t(item - kFirstMode + kMosaicLay);
    const uint32_t frame = shown_mode == g_state.mode ? 0xFF0000 : 0xFFFFFF;
    bp::FillDialogRect(canvas, r, frame);
    bp::FillDialogRect(canvas, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, 0xDDDDDD);
    // A mark per mode inside the button: 1 to 4 bars.
    const int32_t n = item - kFirstMode + 1;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t x = r.left + 8 + k * 8;
      bp::FillDialogRect(canvas, {x, r.top + 6, x + 4, r.bottom - 6}, 0x404040);
    }
  } else if (item == kSwatchItem && s->doc != nullptr) {
    bp::FillDialogRect(canvas, r, 0x000000);
    bp::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                       s->doc->paper_colour & 0x00FFFFFFu);
  }
}

void grout_clicked(DialogState& s) {
  canvas* c = s.doc;
  uint32_t picked = 0;
  const std::string prompt = localized_string_or(2, 534, "Choose the grout colour:").ToStdString();
  if (!run_system_color_picker(c->paper_colour & 0x00FFFFFFu, &picked, prompt)) return;
  if (push_undo_entry(c, kUndoGroutColour, sc::kRecordGroutColorChange, false)) {
    if (auto* e = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(c)))
      e->saved_word = int32_t(c->paper_colour);
  }
  c->paper_colour = 0xFF000000u | (picked & 0x00FFFFFFu);
  rerender_all_tiles(c, true);
  MarkDocumentChanged(c, true);
  write_grout_record(sc::kRecordGroutColorChange, c->paper_colour);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  canvas* c = s->doc;
  if (item >= kFirstSlider && item < kFirstSlider + 4) {
    DialogSlider& sl = s->sliders[item - kFirstSlider];
    track_dialog_slider(sl, dialog.click_h);
    const int page = std::clamp<int>(g_state.page, 1, 2) - 1;
    mosaic_settings().values[kPages[page][item - kFirstSlider].setting] = sl.value;
  } else if (item >= kFirstMode && item < kFirstMode + 4) {
    g_state.mode = int16_t(item - kFirstMode + 1);
  } else if (item == kSwatchItem) {
    grout_clicked(*s);
  } else if (item == kOptionsItem) {
    if (const bp::DialogChoice* options = dialog.FindChoice(kOptionsItem);
        options != nullptr && options->chosen > 0)
      run_mosaic_option(c, int16_t(options->chosen));
  } else if (item == kPageItem) {
    if (const bp::DialogChoice* page = dialog.FindChoice(kPageItem); page != nullptr)
      g_state.page = int16_t(std::clamp<int32_t>(page->chosen, 0, 1) + 1);
  } else if (item == kCloneItem) {
    // The clone source's colour is read as each tile is laid.
    toggle_use_clone_color();
    movies::frame_stack_reload_current();
    if (c != nullptr) inval_picture_rect(c, QDRect{0, 0, c->height, c->width});
  } else if (item == kActionItem) {
    if (const bp::DialogChoice* action = dialog.FindChoice(kActionItem); action != nullptr)
      g_state.colour_action = int16_t(std::clamp<int32_t>(action->chosen, 0, 4) + 1);
  }
  sync_items(*s);
}

// The press on the document is the delegate's; Command-Z and Command-Y undo
// and redo, and the plain keys act on the selected tiles.
bool dialog_filter(void* data, bp::ModalDialog&, const bp::EventRecord& event, int16_t* item) {
  auto* s = static_cast<DialogState*>(data);
  // Over the document the pointer shows what a press does there.
  if (event.what == bp::kNullEvent) {
    bw::effectsclassic::set_delegate_cursor(s->doc, event, kDocumentCursor);
    return false;
  }
  if (event.what == bp::kKeyDownEvent) {
    const char key = char(event.message & 0xFF);
    if ((event.modifiers & kModifierCommand) != 0) {
      if (key == 'z' || key == 'Z') {
        undo_command(false);
      } else if (key == 'y' || key == 'Y') {
        redo_command();
      } else {
        return false;
      }
    } else if (!mosaic_dialog_key(s->doc, key)) {
      return false;
    }
    sync_items(*s);
    *item = 0;
    return true;
  }
  IEventDelegate* delegate = s->delegate;
  if (!DeliverDocumentPress(delegate, event)) return false;
  sync_items(*s);
  *item = 0;
  return true;
}

// The document point of a view point, 16.16.
TilePoint picture_point(canvas* c, int32_t vh, int32_t vv) {
  const LongPoint p = canvas_view_to_picture_fixed(c, QDPoint{int16_t(vv), int16_t(vh)});
  return {p.x, p.y};
}

// Each sample of the press's drag (the press first, the release last with
// button_down clear), in picture coordinates.
template <class Each>
void follow_drag(canvas* c, const DocEventContext& press, Each&& each) {
  const int32_t oh = press.global_where.h - press.where.h;
  const int32_t ov = press.global_where.v - press.where.v;
  MosaicSample s;
  s.at = picture_point(c, press.where.h, press.where.v);
  s.ticks = press.when;
  if (!each(s)) return;
  for (;;) {
    const std::optional<bp::PointerEvent> ev =
        bp::PeekPendingMouseEvent(bp::kMouseDragged, bp::kMouseUp);
    if (ev && ev->kind == bp::kMouseDragged) {
      bp::TakePendingMouseEvent(bp::kMouseDragged);
      if (!ev->hasLocation) continue;
      s.at = picture_point(c, ev->h - oh, ev->v - ov);
      // A mouse has no pressure: only a pen's samples narrow the tiles.
      const bool pen = ev->hasPoint && ev->tabletEventType == bp::kTabletPoint;
      s.pressure = pen ? int32_t(std::lround(ev->point.pressure * 65536.0f)) : kOne;
      s.ticks = TickCount();
      if (!each(s)) return;
      continue;
    }
    if (ev) {
      if (ev->hasLocation) s.at = picture_point(c, ev->h - oh, ev->v - ov);
      break;
    }
    if (!bp::StillDown()) break;
    QDPoint now{};
    bp::GetGlobalMouse(&now);
    s.at = picture_point(c, now.h - oh, now.v - ov);
    s.ticks = TickCount();
    if (!each(s)) return;
  }
  s.button_down = false;
  each(s);
}

// The selected tiles' red outlines are drawn with the whole view.
void show_tile_selection(canvas* c) {
  if (BwrkEditArea* area = c != nullptr ? AsBwrkEditArea(c->edit_area) : nullptr)
    redraw_document_window(*area);
}

// Hue (0..255 round the circle), lightness and saturation (0..255) of a colour.
struct Hls {
  int hue, lightness, saturation;
};
Hls hls_of(uint32_t c) {
  const int r = channel_of(c, 16), g = channel_of(c, 8), b = channel_of(c, 0);
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hls out{0, (mx + mn) / 2, 0};
  if (mx == mn) return out;
  const int d = mx - mn;
  out.saturation = out.lightness < 128 ? d * 255 / (mx + mn) : d * 255 / std::max(1, 510 - mx - mn);
  double h = 0;
  if (mx == r)
    h = double(g - b) / d;
  else if (mx == g)
    h = 2 + double(b - r) / d;
  else
    h = 4 + double(r - g) / d;
  out.hue = int(std::lround((h < 0 ? h + 6 : h) * 256 / 6)) & 0xFF;
  return out;
}

}  // namespace mosaic_dialog_detail

namespace mdd = mosaic_dialog_detail;

MosaicDialogState& mosaic_dialog_state() {
  return mdd::g_state;
}

uint32_t mosaic_action_colour(int16_t action, uint32_t colour) {
  switch (action) {
    case kRecolourTint:
      return mdd::tenth_toward(colour, mdd::current_rgb());
    case kRecolourLighten:
      return mdd::tenth_toward(colour, 0xFFFFFF);
    case kRecolourDarken:
      return mdd::tenth_toward(colour, 0x000000);
    default:
      return tile_colour_variation(mdd::current_rgb());
  }
}

void derive_hue_range(MosaicColourSample* sample) {
  // The longest run of unsampled hues round the circle; the range is what
  // lies outside it.
  int best_start = 0, best_length = 0;
  int count = 0;
  for (const bool h : sample->hues) count += h ? 1 : 0;
  sample->any_hue = count > 0;
  sample->hue_wraps = false;
  if (count == 0) {
    sample->hue_first = 0;
    sample->hue_last = -1;
    return;
  }
  if (count == 256) {
    sample->hue_first = 0;
    sample->hue_last = 255;
    return;
  }
  for (int start = 0; start < 256; ++start) {
    // Runs begin after a sampled hue.
    if (sample->hues[size_t(start)] || !sample->hues[size_t((start + 255) & 255)]) continue;
    int length = 0;
    while (length < 256 && !sample->hues[size_t((start + length) & 255)]) ++length;
    if (length > best_length) {
      best_length = length;
      best_start = start;
    }
  }
  sample->hue_first = int16_t((best_start + best_length) & 255);
  sample->hue_last = int16_t((best_start + 255) & 255);
  sample->hue_wraps = sample->hue_last < sample->hue_first;
}

bool hue_in_range(const MosaicColourSample& sample, int hue) {
  if (!sample.any_hue) return false;
  hue &= 255;
  if (sample.hue_wraps) return hue >= sample.hue_first || hue <= sample.hue_last;
  return hue >= sample.hue_first && hue <= sample.hue_last;
}

void MosaicEventDelegate::Tell() {
  if (changed != nullptr) changed(changed_data);
}

void MosaicEventDelegate::HandleEvent(const DocEventContext& context) {
  canvas* c = context.document;
  if (c == nullptr || context.view == nullptr || context.window == nullptr) return;
  if (bw::effectsclassic::space_bar_view_press(c, context)) {
    Tell();
    return;
  }
  const uint32_t mods = context.modifiers;
  const TilePoint at{int32_t(context.picture_where.h) << 16, int32_t(context.picture_where.v)
                                                                 << 16};
  int16_t mode = mdd::g_state.mode;
  if (mode == kMosaicLay && (mods & kModifierShift) != 0) mode = kMosaicErase;
  if (mode == kMosaicLay) {
    MosaicTile* under = find_tile_at_point(c, at);
    if ((mods & kModifierOption) != 0) {
      if (under != nullptr) set_current_color(under->colour, false);
      return;
    }
    if ((mods & kModifierCommand) != 0) {
      if (under == nullptr) return;
      if (const TileStyle* style = find_tile_style(c, under->style_id))
        std::copy(style->values, style->values + kTileStyleValues, mosaic_settings().values);
      Tell();
      return;
    }
    const int32_t* v = mosaic_settings().values;
    if (v[kStyleWidth] <= 0 || v[kStyleLength] <= 0) return;
    set_arrow_cursor();
    std::vector<MosaicSample> samples;
    mdd::follow_drag(c, context, [&](const MosaicSample& s) {
      samples.push_back(s);
      return true;
    });
    size_t next = 0;
    lay_tiles_stroke(c, [&](MosaicSample* s) {
      if (next >= samples.size()) return false;
      *s = samples[next++];
      return true;
    });
    Tell();
    return;
  }
  if (mode == kMosaicErase) {
    Erase(context);
  } else if (mode == kMosaicRecolour) {
    Recolour(context);
  } else {
    Select(context);
  }
  Tell();
}

void MosaicEventDelegate::Erase(const DocEventContext& context) {
  canvas* c = context.document;
  bool pushed = false;
  std::vector<TilePoint> erased;
  MosaicSample last;
  bool have_last = false;
  mdd::follow_drag(c, context, [&](const MosaicSample& s) {
    if (have_last) {
      const int64_t dx = (s.at.x >> 16) - (last.at.x >> 16),
                    dy = (s.at.y >> 16) - (last.at.y >> 16);
      const bool later = s.ticks - last.ticks >= 3;
      if (!(later ? dx * dx + dy * dy > 1 : dx * dx + dy * dy > 9) && s.button_down) return true;
    }
    last = s;
    have_last = true;
    MosaicTile* t = find_tile_at_point(c, s.at);
    if (t == nullptr || is_guard_tile(t)) return true;
    const QDRect r = tile_shape_rect(t);
    const TilePoint where = tile_location(t);
    if (!erase_tile_into_undo(c, t, &pushed)) return true;
    erased.push_back(where);
    rerender_tiles(c, r, false);
    MarkDocumentChanged(c, true);
    return true;
  });
  if (erased.empty()) return;
  finish_undo_entry();
  std::vector<uint8_t> payload;
  const auto put32 = [&payload](int32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(uint8_t(uint32_t(v) >> shift));
  };
  put32(int32_t(erased.size()));
  for (TilePoint p : erased) {
    put32(p.x);
    put32(p.y);
  }
  write_mosaic_record(bw::scriptcore::kRecordEraseTiles, payload);
}

void MosaicEventDelegate::Recolour(const DocEventContext& context) {
  canvas* c = context.document;
  const uint32_t mods = context.modifiers;
  const TilePoint at{int32_t(context.picture_where.h) << 16, int32_t(context.picture_where.v)
                                                                 << 16};
  if ((mods & kModifierCommand) != 0) {
    if (MosaicTile* t = find_tile_at_point(c, at)) set_current_color(t->colour, false);
    return;
  }
  int16_t action = mdd::g_state.colour_action;
  const bool shift = (mods & kModifierShift) != 0;
  if (action == kRecolourCurrent && (mods & (kModifierOption | kModifierControl)) != 0)
    action = shift ? kRecolourLighten : kRecolourTint;
  else if (action == kRecolourTint && shift)
    action = kRecolourLighten;
  else if (action == kRecolourLighten && shift)
    action = kRecolourTint;
  bool pushed = false;
  MosaicTile* over = nullptr;
  std::vector<std::pair<TilePoint, uint32_t>> changes;
  mdd::follow_drag(c, context, [&](const MosaicSample& s) {
    if (!s.button_down) return true;
    MosaicTile* t = find_tile_at_point(c, s.at);
    // Each pass over a tile counts once.
    if (t == over) return true;
    over = t;
    if (t == nullptr) return true;
    const uint32_t colour = mosaic_action_colour(action, t->colour);
    if (!recolour_tile_with_undo(c, t, colour, &pushed)) return true;
    changes.emplace_back(tile_location(t), t->colour);
    rerender_tiles(c, tile_shape_rect(t), false);
    MarkDocumentChanged(c, true);
    return true;
  });
  if (changes.empty()) return;
  finish_undo_entry();
  std::vector<uint8_t> payload;
  const auto put32 = [&payload](int32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(uint8_t(uint32_t(v) >> shift));
  };
  put32(int32_t(changes.size()));
  for (const auto& [p, colour] : changes) {
    put32(p.x);
    put32(p.y);
    put32(int32_t(colour));
  }
  write_mosaic_record(bw::scriptcore::kRecordColorTiles, payload);
}

void MosaicEventDelegate::Select(const DocEventContext& context) {
  canvas* c = context.document;
  const TilePoint at{int32_t(context.picture_where.h) << 16, int32_t(context.picture_where.v)
                                                                 << 16};
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  if ((context.modifiers & kModifierCommand) != 0) {
    // A colour sample: the tiles touched set the lightness, saturation and
    // hue ranges; then the tiles of those colours connected to the tile at
    // the release are selected.
    SetCursorById(139, false, nullptr);
    MosaicColourSample sample;
    sample.lightness_min = sample.saturation_min = 255;
    sample.lightness_max = sample.saturation_max = 0;
    bool any = false;
    TilePoint release = at;
    mdd::follow_drag(c, context, [&](const MosaicSample& s) {
      release = s.at;
      const MosaicTile* t = find_tile_at_point(c, s.at);
      if (t == nullptr) return true;
      const mdd::Hls h = mdd::hls_of(t->colour);
      sample.lightness_min = int16_t(std::min<int>(sample.lightness_min, h.lightness));
      sample.lightness_max = int16_t(std::max<int>(sample.lightness_max, h.lightness));
      if (h.lightness != 0 && h.lightness != 255) {
        sample.saturation_min = int16_t(std::min<int>(sample.saturation_min, h.saturation));
        sample.saturation_max = int16_t(std::max<int>(sample.saturation_max, h.saturation));
        if (h.saturation != 0) sample.hues[size_t(h.hue)] = true;
      }
      any = true;
      return true;
    });
    derive_hue_range(&sample);
    if (any) mdd::g_state.sample = sample;
    for (ListLinks* l = head->next; l != head; l = l->next) tile_of(l)->flags &= uint16_t(~1u);
    MosaicTile* seed = find_tile_at_point(c, release);
    if (any && seed != nullptr) {
      const auto admitted = [&](const MosaicTile* t) {
        const mdd::Hls h = mdd::hls_of(t->colour);
        if (h.lightness < sample.lightness_min || h.lightness > sample.lightness_max) return false;
        if (h.lightness == 0 || h.lightness == 255) return true;
        return h.saturation >= sample.saturation_min && h.saturation <= sample.saturation_max &&
               (h.saturation == 0 || hue_in_range(sample, h.hue));
      };
      SetCursorById(4, false, nullptr);
      seed->flags |= 1;
      int32_t united[4];
      std::copy(seed->outline->bounds, seed->outline->bounds + 4, united);
      const auto meet = [](const int32_t* a, const int32_t* b) {
        return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
      };
      for (bool added = true; added;) {
        added = false;
        for (ListLinks* l = head->next; l != head; l = l->next) {
          MosaicTile* t = tile_of(l);
          if ((t->flags & 1) != 0 || t->outline == nullptr || !admitted(t) ||
              !meet(t->outline->bounds, united))
            continue;
          for (ListLinks* m = head->next; m != head; m = m->next) {
            const MosaicTile* s = tile_of(m);
            if ((s->flags & 1) == 0 || s->outline == nullptr ||
                !meet(s->outline->bounds, t->outline->bounds))
              continue;
            t->flags |= 1;
            united[0] = std::min(united[0], t->outline->bounds[0]);
            united[1] = std::min(united[1], t->outline->bounds[1]);
            united[2] = std::max(united[2], t->outline->bounds[2]);
            united[3] = std::max(united[3], t->outline->bounds[3]);
            added = true;
            break;
          }
        }
      }
    }
    set_arrow_cursor();
    mdd::show_tile_selection(c);
    return;
  }
  MosaicTile* first = find_tile_at_point(c, at);
  const bool selecting = first == nullptr || (first->flags & 1) == 0;
  mdd::follow_drag(c, context, [&](const MosaicSample& s) {
    if (MosaicTile* t = find_tile_at_point(c, s.at)) {
      t->flags = selecting ? uint16_t(t->flags | 1) : uint16_t(t->flags & ~1u);
    }
    return true;
  });
  mdd::show_tile_selection(c);
}

bool mosaic_dialog_key(canvas* c, char key) {
  if (c == nullptr) return false;
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  switch (key) {
    case 'a':
    case 'd':
      for (ListLinks* l = head->next; l != head; l = l->next) {
        MosaicTile* t = tile_of(l);
        t->flags = key == 'a' ? uint16_t(t->flags | 1) : uint16_t(t->flags & ~1u);
      }
      mdd::show_tile_selection(c);
      return true;
    case 'c':
    case 'v':
    case 't': {
      bool pushed = false;
      bool any = false;
      QDRect united{0, 0, 0, 0};
      std::vector<uint8_t> payload(4, 0);
      int32_t n = 0;
      for (ListLinks* l = head->next; l != head; l = l->next) {
        MosaicTile* t = tile_of(l);
        if ((t->flags & 1) == 0) continue;
        const uint32_t colour = key == 'c'   ? tile_colour_variation(mdd::current_rgb())
                                : key == 'v' ? tile_colour_variation(t->colour)
                                             : mdd::tenth_toward(t->colour, mdd::current_rgb());
        if (!recolour_tile_with_undo(c, t, colour, &pushed)) break;
        united = any ? qd_rect_union(united, tile_shape_rect(t)) : tile_shape_rect(t);
        any = true;
        const TilePoint p = tile_location(t);
        for (int32_t v : {p.x, p.y, int32_t(t->colour)})
          for (int shift = 24; shift >= 0; shift -= 8)
            payload.push_back(uint8_t(uint32_t(v) >> shift));
        ++n;
      }
      if (!any) return true;
      finish_undo_entry();
      for (int i = 0; i < 4; ++i) payload[size_t(i)] = uint8_t(uint32_t(n) >> (24 - 8 * i));
      rerender_tiles(c, united, false);
      MarkDocumentChanged(c, true);
      write_mosaic_record(bw::scriptcore::kRecordColorTiles, payload);
      return true;
    }
    case '#':
    case '$':
      (key == '#' ? mdd::g_guides.shapes : mdd::g_guides.outlines) ^= true;
      mdd::show_tile_selection(c);
      return true;
    case '%': {
      // Outlines that no longer fit their shapes (made with another grout,
      // or left behind by a scale) are grown again from the shape.
      const int32_t grout = mosaic_settings().values[kStyleGrout];
      for (ListLinks* l = head->next; l != head; l = l->next) {
        MosaicTile* t = tile_of(l);
        if (t->shape == nullptr) continue;
        const int32_t* s = t->shape->bounds;
        const int32_t* o = t->outline != nullptr ? t->outline->bounds : s;
        const int64_t sw = int64_t(s[2]) - s[0], sh = int64_t(s[3]) - s[1];
        const int64_t ow = int64_t(o[2]) - o[0], oh = int64_t(o[3]) - o[1];
        const int64_t slack = 3 * int64_t(grout);
        if (t->outline != nullptr && ow - sw <= slack && oh - sh <= slack && ow >= sw && oh >= sh)
          continue;
        TilePolygon* grown = offset_polygon(t->shape, grout);
        if (grown == nullptr) continue;
        polygon_orient(grown, 1);
        if (t->outline != nullptr) mosaic_free(t->outline);
        t->outline = grown;
      }
      return true;
    }
    default:
      return false;
  }
}

void run_mosaic_option(canvas* c, int16_t entry) {
  if (c == nullptr) return;
  MosaicOptions& o = mosaic_options();
  switch (entry) {
    case kOptionClearAll:
      if (run_caution_alert(kClearTilesAlert) != 2) return;
      if (count_tiles(c) > 0) clear_tiles_into_undo(c);
      finish_undo_entry();
      o.respect_edge = false;
      forget_edge_tiles();
      fill_canvas_with_grout(c, false);
      MarkDocumentChanged(c, true);
      write_plain_mosaic_record(bw::scriptcore::kRecordResetMosaic);
      return;
    case kOptionRerender:
      rerender_all_tiles(c, true);
      MarkDocumentChanged(c, true);
      write_plain_mosaic_record(bw::scriptcore::kRecordRerenderMosaic);
      return;
    case kOptionMaskFromTiles: {
      const Status done = render_tiles_into_mask(c);
      if (!done.ok()) {
        show_status(done);
        return;
      }
      write_plain_mosaic_record(bw::scriptcore::kRecordRenderTilesIntoMask);
      MarkDocumentChanged(c, true);
      return;
    }
    case kOptionPointedStart:
      o.pointed_start = !o.pointed_start;
      return;
    case kOptionRespectEdge:
      o.respect_edge = !o.respect_edge;
      if (o.respect_edge) {
        if (!lay_edge_tiles(c)) Beep(1);
      } else {
        remove_edge_tiles(c);
      }
      MarkDocumentChanged(c, true);
      write_respect_edge_record(o.respect_edge);
      return;
    case kOptionTileSelectionEdge:
      tile_selection_edge(c);
      return;
    case kOptionFillSelection:
      fill_selection_with_tiles(c);
      return;
    default:
      return;
  }
}

namespace {

void tell_dialog(void* data) {
  mdd::sync_items(*static_cast<mdd::DialogState*>(data));
}

// The document's mosaic ready for work: a document without tiles starts
// with the grout over the whole canvas (one undo step); one with tiles
// gets its coverage picture. False (the document as it was) when memory
// fails.
bool open_mosaic(canvas* c) {
  namespace sc = bw::scriptcore;
  if (count_tiles(c) == 0) {
    clear_user_cancelled();
    if (push_undo_entry(c, kUndoMosaicInit, sc::kRecordInitMosaic, false))
      add_rect_to_undo_entry(c, QDRect{0, 0, c->height, c->width}, false);
    if (!init_mosaic(c)) {
      finish_undo_entry();
      undo_command(true);
      return false;
    }
    MarkDocumentChanged(c, true);
    finish_undo_entry();
  } else {
    if (!alloc_tile_coverage(c)) return false;
    write_plain_mosaic_record(sc::kRecordAllocFd);
  }
  if (!alloc_tile_renderer(c)) return false;
  forget_edge_tiles();
  if (mosaic_options().respect_edge && !lay_edge_tiles(c)) Beep(1);
  write_respect_edge_record(mosaic_options().respect_edge);
  return true;
}

}  // namespace

Status make_mosaic(int16_t h, int16_t v) {
  canvas* c = get_current_picture();
  if (c == nullptr || c->edit_area == nullptr || mdd::g_open != nullptr) return Status::success();
  if (h != -1 && v != -1) {
    mdd::g_state.h = h;
    mdd::g_state.v = v;
    mdd::g_state.position_valid = true;
  }
  bw::platform::ModalDialog dialog;
  if (!load_numbered_dialog(kMosaicDialog, &dialog))
    return Status::alert(kAlertDialogNotLoaded, kVXErrGeneral);
  set_arrow_cursor();
  if (mdd::g_state.position_valid) {
    dialog.left = mdd::g_state.h;
    dialog.top = mdd::g_state.v;
    dialog.positioned = true;
  }
  mdd::DialogState state;
  state.dialog = &dialog;
  state.doc = c;
  for (bw::platform::DialogItem& item : dialog.items) {
    if ((item.number >= mdd::kFirstSlider && item.number < mdd::kFirstMode + 4) ||
        item.number == mdd::kSwatchItem) {
      item.kind = bw::platform::DialogItemKind::kUserItem;
      item.draw = &mdd::draw_item;
    }
  }
  bw::platform::DialogChoice options;
  options.number = mdd::kOptionsItem;
  options.texts = {"Options",
                   "Clear All Tiles",
                   "Re-render Mosaic",
                   "Make Mask from Tiles",
                   "Pointed Stroke Start",
                   "Respect Edge",
                   "Tile Selection Edge",
                   "Fill Selection with Tiles"};
  options.enabled.assign(options.texts.size(), true);
  options.enabled[0] = false;
  dialog.choices.push_back(options);
  bw::platform::DialogChoice page;
  page.number = mdd::kPageItem;
  page.texts = {"Size", "Variation"};
  dialog.choices.push_back(page);
  bw::platform::DialogChoice action;
  action.number = mdd::kActionItem;
  action.texts = {"Current Color", "Tint", "Lighten", "Darken", "Current Color and Variability"};
  dialog.choices.push_back(action);
  if (!open_mosaic(c)) {
    free_tile_renderer();
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  MosaicEventDelegate delegate;
  delegate.changed = &tell_dialog;
  delegate.changed_data = &state;
  state.delegate = &delegate;
  mdd::sync_items(state);
  dialog.item_hit = &mdd::item_hit;
  dialog.item_hit_data = &state;
  dialog.filter = &mdd::dialog_filter;
  mdd::g_open = &state;
  mdd::g_guides = mdd::TileGuides{};
  effect_overlay_drawing.connect(&mdd::draw_guides);
  mdd::menus::disable_menus(true);
  delegate.Attach(AsBwrkEditArea(c->edit_area), reinterpret_cast<uintptr_t>(&dialog));
  bw::platform::RunModalDialog(dialog);
  delegate.Attach(nullptr, 0);
  effect_overlay_drawing.disconnect(&mdd::draw_guides);
  mdd::g_guides = mdd::TileGuides{};
  mdd::g_open = nullptr;
  // Guard tiles live only while the dialog is up; the option stays.
  if (mosaic_options().respect_edge) remove_edge_tiles(c);
  mdd::g_state.h = dialog.left;
  mdd::g_state.v = dialog.top;
  mdd::g_state.position_valid = true;
  mdd::menus::disable_menus(false);
  free_tile_renderer();
  inval_picture_rect(c, QDRect{0, 0, c->height, c->width});
  mdd::menus::update_menus();
  finish_undo_entry();
  return Status::success();
}

void register_mosaic() {
  register_mosaic_scripts();
  mdd::menus::register_effect_entry_point(
      "make_mosaic_command", [](const mdd::menus::EffectArguments& args) {
        const auto at = [&args](size_t i) {
          return args.count > i ? int16_t(args.values[i]) : int16_t(-1);
        };
        const Status done = make_mosaic(at(0), at(1));
        if (!done.ok() && !done.cancelled()) show_status(done);
        return mdd::menus::EntryOutcome::kDone;
      });
}

void reset_mosaic_dialog_for_tests() {
  mdd::g_state = MosaicDialogState{};
  mdd::g_guides = mdd::TileGuides{};
  mdd::g_open = nullptr;
}

}  // namespace bw::effectsdialogs
