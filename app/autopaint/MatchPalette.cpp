#include "app/autopaint/MatchPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"

namespace bw::autopaint {

namespace match_palette_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace fx = bw::effectsclassic;

// The sliders' labels: string table 2. The label column is as wide as entry
// 59. The luminance weight takes entry 184 rather than 34, which our tables
// give Equalize's "Gamma".
constexpr int16_t kLabelTable = 2;
constexpr int16_t kLabelColumnEntry = 59;
// One step is 1/256.
constexpr int32_t kSliderStep = 256;

struct SliderSpec {
  int16_t item;
  double MatchPaletteValues::*value;
  int32_t minimum;
  int16_t label;
  const char* fallback;
};

constexpr std::array<SliderSpec, 5> kSliders{{
    {kMatchItemColorWeight, &MatchPaletteValues::colorWeight, 0, 183, "Color"},
    {kMatchItemColorSpread, &MatchPaletteValues::colorSpread, -65536, 65, "Variance"},
    {kMatchItemLumWeight, &MatchPaletteValues::lumWeight, 0, 184, "Brightness"},
    {kMatchItemLumSpread, &MatchPaletteValues::lumSpread, -65536, 65, "Variance"},
    {kMatchItemAmount, &MatchPaletteValues::amount, 0, 18, "Amount"},
}};

int32_t to_fixed(double v) {
  return int32_t(std::trunc(v * 65536.0 + 0.5));
}

struct DialogState {
  fx::EffectTarget target;
  QDRect rect{0, 0, 0, 0};
  bool blendInSelection = true;
  // The documents of the pop-up, in its order.
  std::vector<canvas*> sources;
  std::unique_ptr<LegacyPort> port;
  std::array<int32_t, 5> fixed{};
  std::array<LegacySlider*, 5> sliders{};
  bp::RegionRect previewBounds{};
  bp::DialogCanvas lastCanvas{};
  bp::ModalDialog* dialog = nullptr;

  ~DialogState() {
    for (LegacySlider* s : sliders) dispose_slider(s);
  }
  int index_of(int16_t item) const {
    for (size_t i = 0; i < kSliders.size(); ++i)
      if (kSliders[i].item == item) return int(i);
    return -1;
  }
  canvas* source() const {
    const int16_t n = match_palette_values().sourceIndex;
    return n >= 1 && n <= int16_t(sources.size()) ? sources[size_t(n - 1)] : nullptr;
  }
  void values_from_sliders() {
    MatchPaletteValues& v = match_palette_values();
    for (size_t i = 0; i < kSliders.size(); ++i) v.*kSliders[i].value = fixed[i] / 65536.0;
  }
};

MatchPaletteValues g_values;

void value_text(int32_t value, unsigned char out[256], bool) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(std::lround(double(value) * 100.0 / 65536.0)));
  std_string_to_pstring(text, out);
}

// The target's middle, as large as the preview holds, matched with the
// statistics of that area only.
void draw_preview(DialogState& s, bp::DialogCanvas& out) {
  const bp::RegionRect& r = s.previewBounds;
  bp::FillDialogRect(out, r, 0x808080);
  const int32_t width = std::min<int32_t>(s.rect.right - s.rect.left, r.right - r.left - 2);
  const int32_t height = std::min<int32_t>(s.rect.bottom - s.rect.top, r.bottom - r.top - 2);
  canvas* source = s.source();
  if (width > 0 && height > 0 && source != nullptr) {
    const auto left = int16_t((s.rect.left + s.rect.right - width) / 2);
    const auto top = int16_t((s.rect.top + s.rect.bottom - height) / 2);
    const QDRect area{top, left, int16_t(top + height), int16_t(left + width)};
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
    PreviewCursor cursor{pixels.data(), width};
    set_wait_cursor();
    match_palette_apply(source, s.target.target, area, s.blendInSelection, &cursor);
    set_arrow_cursor();
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        bp::FillDialogRect(out, {r.left + 1 + x, r.top + 1 + y, r.left + 2 + x, r.top + 2 + y},
                           pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF);
  }
  bp::FrameDialogRect(out, r, 0x000000);
}

DialogState* g_open = nullptr;

void draw_item(void*, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  if (g_open == nullptr) return;
  g_open->lastCanvas = canvas;
  if (item == kMatchItemPreview) {
    draw_preview(*g_open, canvas);
    return;
  }
  if (const int i = g_open->index_of(item); i >= 0 && g_open->sliders[size_t(i)] != nullptr)
    draw_slider_on_dialog(g_open->sliders[size_t(i)], *g_open->port, canvas);
}

void redraw_preview(DialogState& s) {
  if (s.lastCanvas.surface == nullptr) return;
  bp::DialogCanvas canvas = s.lastCanvas;
  canvas.bounds = s.previewBounds;
  draw_preview(s, canvas);
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  if (const int i = s->index_of(item); i >= 0) {
    LegacySlider* slider = s->sliders[size_t(i)];
    const QDPoint at{bp::clamp_to_int16(dialog.click_v), bp::clamp_to_int16(dialog.click_h)};
    if (slider == nullptr || !slider_hit_test(at, slider)) return;
    s->port->window = bp::shown_dialog_window();
    slider_track(slider, &at);
  } else if (item == kMatchItemReset) {
    for (size_t k = 0; k < kSliders.size(); ++k)
      slider_set_value(s->sliders[k], kSliders[k].item == kMatchItemAmount ? 65536 : 0, false);
  } else if (item == kMatchItemSource) {
    const bp::DialogChoice* pop = dialog.FindChoice(kMatchItemSource);
    if (pop == nullptr || pop->chosen < 0) return;
    match_palette_values().sourceIndex = int16_t(pop->chosen + 1);
  } else {
    return;
  }
  s->values_from_sliders();
  redraw_preview(*s);
}

int32_t text_width(const std::string& text, int16_t font) {
  unsigned char p[256];
  std_string_to_pstring(text, p);
  return pstring_width_in_font(p, font, 9);
}

bool make_sliders(DialogState& s, bp::ModalDialog& dialog) {
  int32_t width = 1, height = 1;
  for (const bp::DialogItem& item : dialog.items) {
    width = std::max(width, item.bounds.right);
    height = std::max(height, item.bounds.bottom);
  }
  s.port = std::make_unique<LegacyPort>(width, height);
  // The column holds entry 59 and every label our tables give, whichever
  // is wider, so that no title is cut.
  int32_t label_width =
      text_width(localized_string_or(kLabelTable, kLabelColumnEntry, "Opacity").ToStdString(), 3);
  for (const SliderSpec& spec : kSliders)
    label_width = std::max(
        label_width,
        text_width(localized_string_or(kLabelTable, spec.label, spec.fallback).ToStdString(), 3));
  label_width += 8;
  const int32_t value_width = text_width("99.00", 4);
  for (size_t i = 0; i < kSliders.size(); ++i) {
    const SliderSpec& spec = kSliders[i];
    bp::DialogItem* item = dialog.Find(spec.item);
    if (item == nullptr) return false;
    item->kind = bp::DialogItemKind::kUserItem;
    item->draw = &draw_item;
    const bp::RegionRect& r = item->bounds;
    const QDRect rect{int16_t(r.top + 1), int16_t(r.left + label_width), int16_t(r.bottom - 1),
                      int16_t(r.right - value_width)};
    const std::string title =
        localized_string_or(kLabelTable, spec.label, spec.fallback).ToStdString();
    s.fixed[i] = std::clamp(to_fixed(g_values.*spec.value), spec.minimum, 65536);
    s.sliders[i] = new_dialog_slider(rect, spec.minimum, 65536, &s.fixed[i], s.port.get(), nullptr,
                                     title.c_str(), &value_text, kSliderStep);
    if (s.sliders[i] == nullptr) return false;
  }
  return true;
}

// Where the match writes: the current layer or the canvas, whole (the
// selection, unless the target is a mask channel, chooses the pixels).
bool resolve_target(DialogState& s) {
  Status status;
  canvas* document = get_current_picture();
  if (document == nullptr || document->edit_area == nullptr) return false;
  // A layer group is no target; a layer that draws itself is turned into
  // pixels first when the user agrees.
  if (!fx::resolve_effect_target(true, &s.target, &status)) return false;
  picture* t = s.target.target;
  s.rect = QDRect{0, 0, t->height, t->width};
  s.blendInSelection = s.target.mode != fx::ChannelMode::kChannel;
  return true;
}

void list_sources(DialogState& s, bp::ModalDialog& dialog) {
  bp::DialogChoice choice;
  choice.number = kMatchItemSource;
  for (int32_t i = 0; i < bw::views::open_document_count(); ++i)
    if (canvas* d = bw::views::document_at(i); d != nullptr) {
      s.sources.push_back(d);
      choice.texts.push_back(WStringToUTF8(d->file_name.ToWString()));
    }
  // A stored choice past the documents open now names none: the first.
  int16_t& index = match_palette_values().sourceIndex;
  if (index < 1 || index > int16_t(s.sources.size())) index = 1;
  choice.chosen = s.sources.empty() ? -1 : index - 1;
  dialog.choices.push_back(std::move(choice));
}

bool apply(DialogState& s) {
  canvas* document = s.target.document;
  canvas* source = s.source();
  if (source == nullptr) return false;
  clear_user_cancelled();
  const bool opened = s.target.as_layer != nullptr
                          ? save_floater_rect_for_undo(document, &s.rect, kUndoMatchPalette)
                          : save_rect_for_undo(document, s.rect, kUndoMatchPalette);
  match_palette_apply(source, s.target.target, s.rect, s.blendInSelection, nullptr);
  // The match runs to its end whatever is pressed meanwhile: the changed
  // picture always gets its undo step and its redraw.
  clear_user_cancelled();
  if (opened) finish_undo_entry();
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  MarkDocumentChanged(document, true);
  menus::update_menus();
  return true;
}

}  // namespace match_palette_detail

namespace mpd = match_palette_detail;

MatchPaletteValues& match_palette_values() {
  return mpd::g_values;
}

void match_palette_apply(picture* source, picture* destination, const QDRect& rect,
                         bool blendInSelection, PreviewCursor* preview) {
  const MatchPaletteValues& v = mpd::g_values;
  match_picture_colors(source, destination, rect, blendInSelection, preview, v.lumWeight,
                       v.lumSpread, v.colorWeight, v.colorSpread, v.amount);
}

bool run_match_palette() {
  if (mpd::g_open != nullptr || Quarn::Brushwerk::Menus::menu_flags().menus_disabled) return false;
  mpd::DialogState state;
  if (!mpd::resolve_target(state)) return false;
  bw::platform::ModalDialog dialog;
  if (!load_numbered_dialog(kMatchPaletteDialog, &dialog)) return false;
  set_arrow_cursor();
  mpd::list_sources(state, dialog);
  if (!mpd::make_sliders(state, dialog)) return false;
  if (bw::platform::DialogItem* preview = dialog.Find(kMatchItemPreview)) {
    preview->kind = bw::platform::DialogItemKind::kUserItem;
    preview->draw = &mpd::draw_item;
    state.previewBounds = preview->bounds;
  }
  dialog.item_hit = &mpd::item_hit;
  dialog.item_hit_data = &state;
  state.dialog = &dialog;
  const MatchPaletteValues before = mpd::g_values;
  mpd::g_open = &state;
  Quarn::Brushwerk::Menus::disable_menus(true);
  const bool confirmed =
      bw::platform::RunModalDialog(dialog) == bw::platform::ModalDialogResult::kConfirmed;
  Quarn::Brushwerk::Menus::disable_menus(false);
  mpd::g_open = nullptr;
  if (!confirmed) {
    mpd::g_values = before;
    return false;
  }
  state.values_from_sliders();
  return mpd::apply(state);
}

void register_match_palette() {
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "match_palette_command", [](const Quarn::Brushwerk::Menus::EffectArguments&) {
        return run_match_palette() ? Quarn::Brushwerk::Menus::EntryOutcome::kDone
                                   : Quarn::Brushwerk::Menus::EntryOutcome::kCancelled;
      });
}

void reset_match_palette_for_tests() {
  mpd::g_values = MatchPaletteValues{};
}

}  // namespace bw::autopaint
