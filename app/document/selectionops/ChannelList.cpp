#include "app/document/selectionops/ChannelList.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/ChannelScriptCommands.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/tablet.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kChListChannelListDataSource = 222;
constexpr int16_t kChListListStrings = 400;
constexpr int16_t kChListThumbnailsFrom = 21;  // thumbnails are drawn above 20 pixels
constexpr size_t kChListNameLimit = 31;

constexpr int16_t kChListSwatchPrompt = 11;  // of table 400
constexpr int16_t kChannelSwatchItem = 7;
constexpr int16_t kLayerMaskSwatchItem = 5;

// The colour an attributes dialog's swatch shows (0x..RRGGBB; the top byte
// is kept as the channel has it) and its item.
struct ChListSwatch {
  uint32_t colour = 0;
  int16_t item = 0;
};

void chlist_draw_swatch(void* data, bw::platform::ModalDialog&, int16_t,
                        bw::platform::DialogCanvas& canvas) {
  const auto* swatch = static_cast<const ChListSwatch*>(data);
  const bw::platform::RegionRect& r = canvas.bounds;
  FillDialogRect(canvas, bw::platform::RegionRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                 swatch->colour & 0x00FFFFFFu);
  FrameDialogRect(canvas, r, 0x000000);
}

// A click on the swatch opens the colour picker on its colour; an accepted
// colour is shown from then on.
void chlist_swatch_hit(void* data, bw::platform::ModalDialog&, int16_t item) {
  auto* swatch = static_cast<ChListSwatch*>(data);
  if (item != swatch->item) return;
  const uint32_t c = swatch->colour;
  bw::platform::RGBColor16 rgb = bw::platform::rgb16_from_rgb(c);
  const std::string prompt =
      localized_string_or(kChListListStrings, kChListSwatchPrompt, "Mask colour:").UTF8String();
  if (bw::platform::PickColor(prompt, rgb) != bw::platform::PickerOutcome::kChosen) return;
  swatch->colour = (c & 0xFF000000u) | bw::platform::rgb_from_rgb16(rgb);
}

void chlist_add_swatch(bw::platform::ModalDialog& d, ChListSwatch* swatch) {
  bw::platform::DialogItem item;
  item.number = swatch->item;
  item.kind = bw::platform::DialogItemKind::kUserItem;
  item.draw = &chlist_draw_swatch;
  d.items.push_back(item);
  d.item_hit = &chlist_swatch_hit;
  d.item_hit_data = swatch;
}

int16_t& chlist_list_height() {
  static int16_t height = 0;
  return height;
}

size_t chlist_utf8_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

uint16_t chlist_clamp_opacity(int32_t v) {
  return uint16_t(std::clamp<int32_t>(v, 0, 65535));
}

void chlist_invert_channel_bytes(canvas* document, mask_channel* c) {
  const int16_t width = std::min<int16_t>(c->width, document->width);
  const int16_t height = std::min<int16_t>(c->height, document->height);
  if (width <= 0) return;
  std::vector<uint8_t> row(static_cast<size_t>(width));
  for (int16_t y = 0; y < height; ++y) {
    if (!read_channel_bytes(c, y, 0, width, row.data())) continue;
    for (uint8_t& b : row) b = uint8_t(255 - b);
    write_channel_bytes(c, y, 0, width, row.data());
  }
}

void chlist_push_channel_attribute_undo(canvas* document, const mask_channel* c) {
  if (document->undo_disabled != 0 ||
      !push_undo_entry(document, kUndoChannelAttributes, kRecordMaskAttributes, false))
    return;
  if (undo_stack_entry* u = top_undo_entry(document)) {
    u->saved_channel_attributes.mode = c->view_masked;
    u->saved_channel_attributes.value_1 = int16_t(c->opacity);
    u->saved_channel_attributes.value_2 = int32_t(c->colour);
    u->saved_channel_attributes.name = c->name;
  }
}

int32_t chlist_number_or(const std::string& text, int32_t fallback) {
  int32_t v = fallback;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && p == text.data() + text.size() ? v : fallback;
}

}  // namespace

int16_t channel_thumbnail_size() {
  return thumbnail_pixels(mask_thumbnail_size(&thumbnail_list_settings()));
}

int16_t channel_list_row_height(int16_t thumbnail) {
  return int16_t(thumbnail + 6);
}

int16_t channel_list_height() {
  return chlist_list_height();
}

int16_t channel_list_visible_rows(int16_t thumbnail) {
  return int16_t(chlist_list_height() / channel_list_row_height(thumbnail));
}

void set_channel_list_height(canvas* document, int16_t pixels, int16_t thumbnail) {
  if (pixels == chlist_list_height()) return;
  chlist_list_height() = pixels;
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return;
  const int32_t count = count_channel_entries(document);
  const int32_t visible = channel_list_visible_rows(thumbnail);
  if (count - s->scroll_row < visible)
    s->scroll_row = int16_t(std::max<int32_t>(count - visible, 0));
  notify_data_source_flag(kChListChannelListDataSource, false);
}

void reset_channel_list_for_tests() {
  chlist_list_height() = 0;
}

bool channel_row_layout(canvas* document, int32_t i, const QDRect& list, int16_t thumbnail,
                        ChannelRowLayout* out) {
  ChannelSelection* s = channel_state(document);
  channel_entry* e = get_channel_entry_at(document, i);
  if (s == nullptr || e == nullptr) return false;
  const int16_t h = channel_list_row_height(thumbnail);
  ChannelRowLayout r;
  const int32_t top = list.top + (i - s->scroll_row) * h + (i == s->scroll_row ? 1 : 0);
  r.row =
      QDRect{int16_t(top), list.left, int16_t(list.top + (i - s->scroll_row + 1) * h), list.right};
  r.eye = QDRect{r.row.top, int16_t(list.left + 1), r.row.bottom, int16_t(list.left + 17)};
  const bool thumbnails = thumbnail >= kChListThumbnailsFrom;
  if (thumbnails) {
    const int16_t t = int16_t(list.top + (i - s->scroll_row) * h + 4);
    r.thumbnail = QDRect{t, int16_t(list.left + 21), int16_t(t + thumbnail),
                         int16_t(list.left + 21 + thumbnail)};
  }
  r.name_left = int16_t(list.left + (thumbnails ? thumbnail : 2) + 24);
  r.top_line = i > 0;
  r.highlighted = e->selected != 0;
  r.layer_bound = e->kind == kChannelLayerBound || e->kind == kChannelLayerBound2 ||
                  e->kind == kChannelLayerMask;
  r.name = e->kind == kChannelCanvas
               ? localized_string_or(kChListListStrings, 102, "Composite").ToStdString()
               : e->name.ToStdString();
  *out = r;
  return true;
}

ChannelListClick channel_list_click(canvas* document, const QDRect& list, QDPoint where,
                                    uint32_t modifiers, bool double_click, int16_t thumbnail,
                                    channel_entry** entry) {
  if (entry != nullptr) *entry = nullptr;
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || where.v < list.top || where.h < list.left || where.v >= list.bottom - 1 ||
      where.h >= list.right - 1)
    return ChannelListClick::kIgnored;
  const int32_t row = s->scroll_row + (where.v - list.top) / channel_list_row_height(thumbnail);
  channel_entry* e = row < kChannelListRows ? get_channel_entry_at(document, row) : nullptr;
  if (e == nullptr) {
    update_document_menus();
    return ChannelListClick::kIgnored;
  }
  if (entry != nullptr) *entry = e;
  const uint32_t others =
      bw::platform::kModifierCommand | bw::platform::kModifierShift | bw::platform::kModifierOption;
  if ((modifiers & bw::platform::kModifierControl) != 0 && (modifiers & others) == 0)
    return ChannelListClick::kContextMenu;
  const bool on_eye = where.h >= list.left + 1 && where.h < list.left + 17;
  channel_row_clicked(document, e, on_eye);
  notify_data_source_flag(kChListChannelListDataSource, false);
  ChannelListClick answer = ChannelListClick::kClicked;
  if (double_click && !on_eye && (e->kind == kChannelMask || e->kind == kChannelLayerBound2)) {
    if (run_channel_attributes_dialog(document, e)) {
      static_cast<mask_channel*>(e->mask)->name = e->name;
      record_mask_attributes(document, e);
      notify_data_source_flag(kChListChannelListDataSource, false);
    }
    answer = ChannelListClick::kAttributes;
  }
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  update_document_menus();
  return answer;
}

int16_t channel_list_page(int16_t visible_rows, int16_t maximum) {
  return int16_t(std::max(2, std::min(visible_rows - 1, maximum / 2)));
}

bool apply_channel_list_scroll(canvas* document, int16_t step, int16_t maximum) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return false;
  const int16_t value =
      int16_t(std::clamp<int32_t>(s->scroll_row + step, 0, std::max<int16_t>(maximum, 0)));
  if (value == s->scroll_row) return false;
  s->scroll_row = value;
  notify_data_source_flag(kChListChannelListDataSource, false);
  return true;
}

bool apply_channel_attributes(canvas* document, channel_entry* entry, const std::string& name,
                              uint8_t view_masked, int32_t opacity, uint32_t colour) {
  if (document == nullptr || entry == nullptr || entry->mask == nullptr ||
      (entry->kind != kChannelMask && entry->kind != kChannelLayerBound2))
    return false;
  if (chlist_utf8_length(name) > kChListNameLimit) {
    show_document_alert(kAlertNameTooLong);
    return false;
  }
  auto* c = static_cast<mask_channel*>(entry->mask);
  chlist_push_channel_attribute_undo(document, c);
  if ((view_masked != 0) != (c->view_masked != 0)) {
    chlist_invert_channel_bytes(document, c);
    c->view_masked = view_masked != 0 ? 1 : 0;
  }
  entry->name.AssignUTF8(name.c_str());
  c->colour = colour & 0xFFFFFFu;
  c->opacity = chlist_clamp_opacity(opacity);
  mark_document_changed(document);
  if (document->undo_disabled == 0) finish_undo_entry();
  return true;
}

bool apply_layer_mask_attributes(canvas* document, LayerMask* mask, int32_t opacity,
                                 uint32_t colour) {
  if (document == nullptr || mask == nullptr) return false;
  chlist_push_channel_attribute_undo(document, mask);
  mask->colour = colour & 0xFFFFFFu;
  mask->opacity = chlist_clamp_opacity(opacity);
  mark_document_changed(document);
  if (document->undo_disabled == 0) finish_undo_entry();
  return true;
}

bool run_channel_attributes_dialog(canvas* document, channel_entry* entry) {
  using namespace bw::platform;
  if (document == nullptr || entry == nullptr || entry->mask == nullptr ||
      (entry->kind != kChannelMask && entry->kind != kChannelLayerBound2))
    return false;
  auto* c = static_cast<mask_channel*>(entry->mask);
  ModalDialog d;
  d.resource_id = 523;
  d.items.push_back({4, DialogItemKind::kEditText, entry->name.ToStdString(), false, true});
  d.items.push_back({5, DialogItemKind::kEditText, std::to_string(c->opacity)});
  d.items.push_back({9, DialogItemKind::kCheckBox, "", c->view_masked == 0});
  d.items.push_back({10, DialogItemKind::kCheckBox, "", c->view_masked != 0});
  ChListSwatch swatch{c->colour, kChannelSwatchItem};
  chlist_add_swatch(d, &swatch);
  for (;;) {
    if (RunModalDialog(d) != ModalDialogResult::kConfirmed) return false;
    const std::string name = d.Find(4)->text;
    // OK is dimmed while the name is empty: nothing can be confirmed.
    if (name.empty()) return false;
    const uint8_t sense = d.Find(10)->checked && !d.Find(9)->checked ? 1 : 0;
    if (apply_channel_attributes(document, entry, name, sense,
                                 chlist_number_or(d.Find(5)->text, c->opacity), swatch.colour))
      return true;
    if (chlist_utf8_length(name) <= kChListNameLimit) return false;
  }
}

bool run_layer_mask_attributes_dialog(canvas* document, LayerMask* mask) {
  using namespace bw::platform;
  if (document == nullptr || mask == nullptr) return false;
  ModalDialog d;
  d.resource_id = 524;
  d.items.push_back({3, DialogItemKind::kEditText, std::to_string(mask->opacity)});
  ChListSwatch swatch{mask->colour, kLayerMaskSwatchItem};
  chlist_add_swatch(d, &swatch);
  if (RunModalDialog(d) != ModalDialogResult::kConfirmed) return false;
  return apply_layer_mask_attributes(
      document, mask, chlist_number_or(d.Find(3)->text, mask->opacity), swatch.colour);
}

bool channel_attributes_command(canvas* document) {
  channel_entry* e = selected_channel_entry(document);
  if (!run_channel_attributes_dialog(document, e)) return false;
  static_cast<mask_channel*>(e->mask)->name = e->name;
  rebuild_channel_list(document);
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  mark_document_changed(document);
  update_document_menus();
  return true;
}

bool layer_mask_attributes_command(canvas* document) {
  if (document == nullptr) return false;
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (l == nullptr || l->mask_entry == nullptr) return false;
  return run_layer_mask_attributes_dialog(document, l->mask_entry);
}
