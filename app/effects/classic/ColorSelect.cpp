#include "app/effects/classic/ColorSelect.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/ColorCorrectEventDelegate.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace bw::effectsclassic {
namespace color_select_detail {

using namespace bw::scriptcore;

ColorSelectValues g_values;

// The Channels palette's list, told when a channel comes or goes.
constexpr int32_t kChannelsMaskListSource = 222;
constexpr uint32_t kPreviewRed = 0x00FF0000u;

constexpr ScriptField fixed_field(const char* name, double high, int16_t label) {
  return ScriptField{.name = name,
                     .type = ScriptFieldType::kFixed,
                     .minimum = 0,
                     .maximum = high,
                     .label = label,
                     .shown = ScriptFieldShown::kSlider,
                     .step = 256,
                     .shown_minimum = 0,
                     .shown_maximum = high};
}

// The ranges read up to 2, as the dialog sets them: a line held to 1 gave
// back a recorded 1.5 as 1.
constexpr ScriptField kFields[] = {
    fixed_field("hf", 2, 214),
    fixed_field("he", 1, 215),
    fixed_field("sf", 2, 216),
    fixed_field("se", 1, 217),
    fixed_field("vf", 2, 218),
    fixed_field("ve", 1, 219),
    {.name = nullptr, .type = ScriptFieldType::kColour, .label = 220},
    {.name = "inv",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 255,
     .label = 221,
     .shown = ScriptFieldShown::kCheckBox},
};

bool play_color_select(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 38) return false;
  auto at = [bytes](size_t offset) { return int32_t(bw::platform::LoadBE32(bytes + offset)); };
  g_values.range = ColourRange{at(8), at(12), at(16), at(20), at(24), at(28)};
  g_values.chosen = at(32) & 0x00FFFFFF;
  g_values.invert = bw::platform::LoadBE16(bytes + 36) != 0 ? 1 : 0;
  const bool mask = (bw::platform::LoadBE16(bytes + 2) & 1) != 0;
  const Status done = do_color_select(true, !mask);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordColorMask, kFields, {.play = &play_color_select});

void record_color_select(bool select_variant) {
  const ColourRange& r = g_values.range;
  const int32_t values[] = {r.hue_range,          r.hue_feather, r.saturation_range,
                            r.saturation_feather, r.value_range, r.value_feather,
                            g_values.chosen};
  std::vector<uint8_t> record(38, 0);
  bw::platform::StoreBE16(record.data(), uint16_t(kRecordColorMask));
  bw::platform::StoreBE16(record.data() + 2, select_variant ? 0 : 1);
  bw::platform::StoreBE32(record.data() + 4, uint32_t(record.size()));
  for (size_t i = 0; i < 7; ++i)
    bw::platform::StoreBE32(record.data() + 8 + 4 * i, uint32_t(values[i]));
  bw::platform::StoreBE16(record.data() + 36, uint16_t(g_values.invert != 0 ? 1 : 0));
  WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

// The rows a run works on: the target's rectangle, a layer's clipped to
// the canvas, in the target's own coordinates.
QDRect run_rect(const EffectTarget& t) {
  const QDRect canvas_bounds{0, 0, t.document->height, t.document->width};
  const QDRect on_canvas = qd_rect_intersect(t.canvas_rect, canvas_bounds);
  const auto dh = int16_t(t.canvas_rect.left - t.rect.left);
  const auto dv = int16_t(t.canvas_rect.top - t.rect.top);
  return qd_rect_offset(on_canvas, int16_t(-dh), int16_t(-dv));
}

enum class Outcome : uint8_t { kDone, kCancelled, kFailed };

// Writes the mask bytes of the rows: into the canvas selection, or into
// `plane` at the canvas positions.
Outcome run_kernel(const EffectTarget& t, const QDRect& rect, const MembershipTables& tables,
                   TilePicture* plane) {
  const int32_t width = rect.right - rect.left;
  const int32_t height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return Outcome::kDone;
  const bool layer = t.as_layer != nullptr;
  const auto dh = int16_t(t.canvas_rect.left - t.rect.left);
  const auto dv = int16_t(t.canvas_rect.top - t.rect.top);
  std::vector<uint32_t> row, canvas_row;
  std::vector<uint8_t> bytes;
  try {
    row.resize(size_t(width));
    canvas_row.resize(size_t(width));
    bytes.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return Outcome::kFailed;
  }
  TilePicture* pixels = colour_plane_of(t.target);
  TilePicture* canvas_pixels = colour_plane_of(t.document);
  const bool invert = g_values.invert != 0;
  begin_progress(localized_string_or(1, kColorSelectProgressEntry, "").UTF8CString());
  Outcome outcome = Outcome::kDone;
  for (int32_t i = 0; i < height; ++i) {
    const auto y = int16_t(rect.top + i);
    if (!ReadPictureRow(pixels, y, rect.left, int16_t(width), row.data())) {
      outcome = Outcome::kFailed;
      break;
    }
    for (int32_t x = 0; x < width; ++x)
      bytes[size_t(x)] = color_select_byte(tables, row[size_t(x)], invert, layer);
    bool written = true;
    if (plane != nullptr) {
      written = PutPictureRowBytes(plane, int16_t(y + dv), int16_t(rect.left + dh), int16_t(width),
                                   bytes.data());
    } else {
      uint32_t* out = row.data();
      if (layer) {
        out = canvas_row.data();
        written = ReadPictureRow(canvas_pixels, int16_t(y + dv), int16_t(rect.left + dh),
                                 int16_t(width), out);
      }
      for (int32_t x = 0; x < width; ++x)
        out[x] = (out[x] & 0x00FFFFFFu) | uint32_t(bytes[size_t(x)]) << 24;
      written = written && WritePictureRow(canvas_pixels, y + dv, rect.left + dh, width, out);
    }
    if (!written) {
      outcome = Outcome::kFailed;
      break;
    }
    if (update_progress_clamped(int32_t(int64_t(i) * 65536 / height), true)) {
      outcome = Outcome::kCancelled;
      break;
    }
  }
  end_progress();
  return outcome;
}

// The new channel of New From Color Range, current and shown; null when it
// cannot be made (nothing is left behind then).
channel_entry* make_range_channel(canvas* document, mask_channel** made) {
  *made = nullptr;
  if (mask_channel_count(document) >= kMaxMaskChannels) return nullptr;
  mask_channel* c = add_mask_channel(document, document, TVXStringUTF8());
  if (c == nullptr) return nullptr;
  channel_entry* e = new_channel_entry(document, nullptr, kChannelMask, c->name, c);
  if (e == nullptr) {
    delete_mask_channel(document, c);
    return nullptr;
  }
  *made = c;
  select_channel(document, e);
  c->visible = 1;
  update_mask_display_state(document);
  notify_data_source_flag(kChannelsMaskListSource, false);
  return e;
}

void drop_range_channel(canvas* document, channel_entry* e, mask_channel* c) {
  remove_channel_entry(document, e);
  delete_mask_channel(document, c);
  rebuild_channel_list(document);
  select_channel(document, get_channel_entry_at(document, 0));
  notify_data_source_flag(kChannelsMaskListSource, false);
}

// The dialog's preview: selected pixels tinted red.
std::unique_ptr<MembershipTables> g_preview;
bool g_preview_layer = false;

void preview_changed() {
  if (g_preview != nullptr)
    build_membership_tables(g_preview.get(), uint32_t(g_values.chosen), g_values.range);
}

void preview_row(uint32_t* row, int32_t count, int16_t, int16_t) {
  if (g_preview == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = color_select_byte(*g_preview, row[i], g_values.invert != 0, g_preview_layer);
    row[i] = lerp_rgb(row[i], kPreviewRed, uint16_t(65535 - 257 * b));
  }
}

}  // namespace color_select_detail

namespace csd = color_select_detail;

ColorSelectValues& color_select_values() {
  return csd::g_values;
}

uint8_t color_select_byte(const MembershipTables& tables, uint32_t pixel, bool invert, bool layer) {
  hls_record r{};
  rgb_to_hls_record(pixel, &r);
  const int32_t a = membership_amount(tables, r);
  int32_t b = (invert ? std::min(a, 65535) : std::min(65536 - a, 65535)) >> 8;
  if (layer) b = std::max<int32_t>(b, int32_t(pixel >> 24));
  return uint8_t(b);
}

Status do_color_select(bool replaying, bool select_variant) {
  canvas* document = get_current_picture();
  if (document == nullptr || document->edit_area == nullptr) return Status::success();
  deselect_document(document);
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  if (!replaying) {
    csd::g_values.chosen = int32_t(current_colour_slot().rgb & 0x00FFFFFFu);
    if (!run_color_select_dialog(select_variant, &status))
      return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
    // The dialog's drawing may have met another current entry: the rows
    // are the target's as it stands now.
    if (!resolve_effect_target(false, &target, &status)) return status;
  }
  auto tables = std::make_unique<MembershipTables>();
  build_membership_tables(tables.get(), uint32_t(csd::g_values.chosen), csd::g_values.range);
  const QDRect rect = csd::run_rect(target);
  const QDRect canvas_rect =
      qd_rect_offset(rect, int16_t(target.canvas_rect.left - target.rect.left),
                     int16_t(target.canvas_rect.top - target.rect.top));
  mask_channel* channel = nullptr;
  channel_entry* entry = nullptr;
  if (!select_variant) {
    entry = csd::make_range_channel(document, &channel);
    if (entry == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  } else if (!save_rect_and_selection_for_undo(document, canvas_rect,
                                               bw::scriptcore::kRecordColorMask) &&
             document->undo_disabled == 0) {
    return Status::alert(kAlertUndoFailed);
  } else {
    clear_marquee_and_friskets(document);
    apply_frisket_draw_mode(document, 2);
  }
  clear_user_cancelled();
  const csd::Outcome outcome = csd::run_kernel(
      target, rect, *tables, channel != nullptr ? channel->plane.GetPicture() : nullptr);
  if (outcome != csd::Outcome::kDone) {
    // What the run did goes: the new channel itself, or the selection
    // through the entry this run opened (never an older one).
    if (channel != nullptr)
      csd::drop_range_channel(document, entry, channel);
    else if (document->undo_disabled == 0)
      undo_command(true);
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
    Quarn::Brushwerk::Menus::update_menus();
    if (outcome == csd::Outcome::kCancelled) {
      clear_user_cancelled();
      return Status::from_code(kVXErrUserCancelled);
    }
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (channel != nullptr) {
    if (document->undo_disabled == 0) {
      if (!push_undo_entry(document, kUndoChannelAdded, bw::scriptcore::kRecordColorMask, false)) {
        csd::drop_range_channel(document, entry, channel);
        return Status::alert(kAlertUndoFailed);
      }
      if (undo_stack_entry* u = top_undo_entry(document))
        u->channel_place = static_cast<channel_object*>(channel);
    }
    rebuild_channel_list(document);
    inval_picture_rect(document, canvas_rect);
  } else {
    update_marquee_bounds(document, &canvas_rect);
    document->selection_active = 1;
    if (document->edit_area != nullptr) set_marquee_visible(document->edit_area, true);
    inval_picture_rect(document, canvas_rect);
  }
  if (document->undo_disabled == 0) finish_undo_entry();
  MarkDocumentChanged(document, true);
  csd::record_color_select(select_variant);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

bool run_color_select_dialog(bool select_variant, Status* status) {
  ColourRange& r = csd::g_values.range;
  const ColourDialogSlider sliders[] = {
      {4, &r.hue_range, 0, 131072, 256, 81, "Hue Range"},
      {5, &r.hue_feather, 0, 65536, 256, 94, "Hue Feather"},
      {6, &r.saturation_range, 0, 131072, 256, 82, "Saturation Range"},
      {7, &r.saturation_feather, 0, 65536, 256, 95, "Saturation Feather"},
      {8, &r.value_range, 0, 131072, 256, 83, "Value Range"},
      {9, &r.value_feather, 0, 65536, 256, 96, "Value Feather"},
  };
  int32_t* const saved[] = {&csd::g_values.chosen};
  ColorCorrectEventDelegate delegate(&csd::g_values.chosen, nullptr);
  ColourDialogSpec spec;
  spec.resource_id = kColorSelectDialog;
  spec.title = select_variant ? localized_string_or(400, 65, "Color Select").ToStdString()
                              : localized_string_or(400, 64, "New From Color Range").ToStdString();
  spec.sliders = sliders;
  spec.check_item = 10;
  spec.check_value = &csd::g_values.invert;
  spec.check_text = "Invert";
  spec.preview_item = 3;
  spec.changed = &csd::preview_changed;
  spec.preview_row = &csd::preview_row;
  spec.also_saved = saved;
  spec.delegate = &delegate;
  EffectTarget t;
  Status ignored;
  csd::g_preview_layer = resolve_effect_target(false, &t, &ignored) && t.as_layer != nullptr;
  csd::g_preview = std::make_unique<MembershipTables>();
  const bool ok = run_colour_effect_dialog(spec, status);
  csd::g_preview.reset();
  return ok;
}

void register_color_select() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("color_select_command", [](const menus::EffectArguments& a) {
    const bool select_variant = a.count >= 2 && a.values[1] != 0;
    const Status done = do_color_select(false, select_variant);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(csd::kCommand);
}

void reset_color_select_for_tests() {
  csd::g_values = ColorSelectValues{};
}

}  // namespace bw::effectsclassic
