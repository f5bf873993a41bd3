#include "app/effects/classic/MaskFromSource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/host/ChannelKinds.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace bw::effectsclassic {
namespace mask_from_source_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

MaskSourceSettings g_settings;

constexpr int16_t kSourceItem = 4;
constexpr int16_t kInvertedItem = 5;
constexpr int32_t kRecordLength = 12;

const char* const kSourceNames[6] = {"Paper Grain",     "Original Difference", "Original Selection",
                                     "Image Luminance", "Original Luminance",  "Current Color"};

bool clone_has_selection() {
  auto* source = dynamic_cast<picture*>(engine_clone_source());
  if (source == nullptr) return false;
  const canvas* c = document_canvas(source);
  return has_selected_frisket(source) || (c != nullptr && c->marquee_shown != 0);
}

enum class Store : uint8_t {
  kSelection,     // byte 3 of the canvas pixels
  kChannel,       // lane 0, into a mask channel
  kTransparency,  // byte 3 of the target's pixels
};

struct Rows {
  canvas* document = nullptr;
  picture* target = nullptr;
  layer* as_layer = nullptr;
  QDRect rect{0, 0, 0, 0};  // target coordinates
  Store store = Store::kSelection;
  TilePicture* channel = nullptr;
  int32_t channel_h = 0, channel_v = 0;
};

// The values of one row: `pixels` the target's row at (y, x), the canvas
// position of its first pixel (cy, cx).
void source_values(int16_t source, bool inverted, int16_t y, int16_t x, int16_t cy, int16_t cx,
                   int32_t n, const uint32_t* pixels, uint32_t colour, std::vector<uint32_t>& clone,
                   std::vector<uint8_t>& grain, uint8_t* out) {
  const bool from_clone = source == kMaskFromCloneDifference || source == kMaskFromCloneSelection ||
                          source == kMaskFromCloneLuminance;
  if (from_clone) {
    // Where the source writes nothing the pixel itself stands in.
    std::copy(pixels, pixels + n, clone.begin());
    if (source == kMaskFromCloneLuminance)
      FetchCanvasSourceRow(cy, cx, int16_t(n), clone.data());
    else
      FetchCanvasSourceRow(y, x, int16_t(n), clone.data());
  }
  if (source == kMaskFromGrain) get_grain_row(cy, cx, int16_t(n), grain.data());
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t s = clone[size_t(i)];
    int32_t v = 0;
    switch (source) {
      case kMaskFromGrain:
        v = grain[size_t(i)];
        break;
      case kMaskFromCloneDifference:
        v = (std::abs(int32_t((p >> 16) & 0xFF) - int32_t((s >> 16) & 0xFF)) +
             std::abs(int32_t((p >> 8) & 0xFF) - int32_t((s >> 8) & 0xFF)) +
             std::abs(int32_t(p & 0xFF) - int32_t(s & 0xFF))) /
            3;
        break;
      case kMaskFromCloneSelection:
        v = int32_t(s >> 24);
        break;
      case kMaskFromCloneLuminance:
        v = truncated_luminance(s);
        break;
      case kMaskFromCurrentColour:
        v = current_colour_closeness(p, colour);
        break;
      default:
        v = truncated_luminance(p);
        break;
    }
    out[i] = uint8_t(inverted ? 255 - v : v);
  }
}

// The rows; success, cancelled() or alert 11 (buffers or rows not had).
Status generate_mask_rows(const Rows& r, int16_t source, bool inverted) {
  const int32_t n = r.rect.right - r.rect.left;
  if (n <= 0 || r.rect.bottom <= r.rect.top) return Status::success();
  std::vector<uint32_t> row, canvas_row, clone;
  std::vector<uint8_t> values, grain;
  try {
    row.resize(size_t(n));
    canvas_row.resize(size_t(n));
    clone.resize(size_t(n));
    values.resize(size_t(n));
    grain.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  const int32_t oh = r.as_layer != nullptr ? r.as_layer->origin_h : 0;
  const int32_t ov = r.as_layer != nullptr ? r.as_layer->origin_v : 0;
  const uint32_t colour = current_colour_slot().rgb & 0x00FFFFFFu;
  TilePicture* pixels = colour_plane_of(r.target);
  TilePicture* canvas_pixels = colour_plane_of(r.document);
  SetCursorById(kWatchCursorId, false, nullptr);
  begin_progress(localized_string_or(1, kMaskSourceProgressEntry, "Making mask").UTF8CString());
  bool served = true, cancelled = false;
  const int32_t height = r.rect.bottom - r.rect.top;
  for (int32_t y = r.rect.top; y < r.rect.bottom && served; ++y) {
    const auto x = r.rect.left;
    served = ReadPictureRow(pixels, y, x, n, row.data());
    source_values(source, inverted, int16_t(y), x, int16_t(y + ov), int16_t(x + oh), n, row.data(),
                  colour, clone, grain, values.data());
    switch (r.store) {
      case Store::kSelection:
        if (r.as_layer == nullptr) {
          for (int32_t i = 0; i < n; ++i)
            row[size_t(i)] = (row[size_t(i)] & 0x00FFFFFFu) | uint32_t(values[size_t(i)]) << 24;
          served = served && WritePictureRow(pixels, y, x, n, row.data());
        } else {
          // What the layer leaves transparent never becomes selected.
          served = served && ReadPictureRow(canvas_pixels, y + ov, x + oh, n, canvas_row.data());
          for (int32_t i = 0; i < n; ++i) {
            const uint32_t m = std::max<uint32_t>(row[size_t(i)] >> 24, values[size_t(i)]);
            canvas_row[size_t(i)] = (canvas_row[size_t(i)] & 0x00FFFFFFu) | m << 24;
          }
          served = served && WritePictureRow(canvas_pixels, y + ov, x + oh, n, canvas_row.data());
        }
        break;
      case Store::kChannel:
        for (int32_t i = 0; i < n; ++i) row[size_t(i)] = values[size_t(i)];
        served = served && WriteByteRowFromChannel(r.channel, int16_t(y - r.channel_v),
                                                   int16_t(x - r.channel_h), int16_t(n), row.data(),
                                                   0, false);
        break;
      case Store::kTransparency:
        for (int32_t i = 0; i < n; ++i)
          row[size_t(i)] = (row[size_t(i)] & 0x00FFFFFFu) | uint32_t(values[size_t(i)]) << 24;
        served = served && WritePictureRow(pixels, y, x, n, row.data());
        break;
    }
    if (update_progress_clamped(int32_t(int64_t(y - r.rect.top) * 65536 / height), true)) {
      cancelled = true;
      break;
    }
  }
  end_progress();
  if (cancelled) return Status::from_code(kVXErrUserCancelled);
  if (!served) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  return Status::success();
}

QDRect within_document(const QDRect& target_rect, int32_t oh, int32_t ov, const canvas* d) {
  QDRect r = qd_rect_offset(target_rect, int16_t(oh), int16_t(ov));
  r = QDRect{std::max<int16_t>(r.top, 0), std::max<int16_t>(r.left, 0),
             std::min<int16_t>(r.bottom, d->height), std::min<int16_t>(r.right, d->width)};
  return qd_rect_offset(r, int16_t(-oh), int16_t(-ov));
}

void write_record(bool selection, const MaskSourceSettings& s) {
  uint8_t record[kRecordLength];
  bp::StoreBE16(record, uint16_t(kRecordGenerateMask));
  bp::StoreBE16(record + 2, selection ? 0 : 1);
  bp::StoreBE32(record + 4, uint32_t(kRecordLength));
  bp::StoreBE16(record + 8, uint16_t(s.source));
  bp::StoreBE16(record + 10, s.inverted ? 1 : 0);
  WriteScriptField(record, kRecordLength, kSwapRaw);
}

// A step that did not succeed takes back its undo entries (a new channel
// included) and spends the cancel request.
Status taken_back(canvas* document, int undone, const Status& why) {
  for (int i = 0; i < undone; ++i) undo_command(true);
  clear_user_cancelled();
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  return why;
}

// --- Scripts --------------------------------------------------------------------

bool parse_generate(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) {
  const char* start = line->line.c_str();
  const char* c = start + line->cursor;
  skip_blanks(&c);
  if (at_line_end(c)) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  int16_t source = 0;
  const ScanResult scanned = scan_short(&c, &source);
  if (scanned == ScanResult::kNoNumber) return fail_script_line(line, ScriptTextError::kNotANumber);
  if (scanned == ScanResult::kOutOfRange) source = source < 0 ? 1 : 6;
  skip_blanks(&c);
  bool inverted = false;
  if (!at_line_end(c)) {
    const char* word = c;
    while (!at_line_end(c) && *c != ' ' && *c != '\t') ++c;
    if (std::string(word, c) != "inverted")
      return fail_script_line(line, ScriptTextError::kTextLeft);
    inverted = true;
  }
  if (line_end_error(&c) != ScriptTextError::kNone)
    return fail_script_line(line, ScriptTextError::kTextLeft);
  line->cursor = size_t(c - start);
  if (records != nullptr) {
    uint8_t r[kRecordLength];
    bp::StoreBE16(r, uint16_t(kRecordGenerateMask));
    bp::StoreBE16(r + 2, variant != 0 ? 1 : 0);
    bp::StoreBE32(r + 4, uint32_t(kRecordLength));
    bp::StoreBE16(r + 8, uint16_t(std::clamp<int16_t>(source, 1, 6)));
    bp::StoreBE16(r + 10, inverted ? 1 : 0);
    records->insert(records->end(), r, r + kRecordLength);
  }
  return true;
}

bool print_generate(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || size != size_t(kRecordLength)) return false;
  const bool mask = (bp::LoadBE16(bytes + 2) & 1) != 0;
  char text[64];
  std::snprintf(text, sizeof text, "%s %d%s", mask ? "generate_mask" : "generate_selection",
                int(int16_t(bp::LoadBE16(bytes + 8))),
                bp::LoadBE16(bytes + 10) != 0 ? " inverted" : "");
  lines->push_back(text);
  return true;
}

bool play_generate(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < size_t(kRecordLength)) return false;
  g_settings.source = std::clamp<int16_t>(int16_t(bp::LoadBE16(bytes + 8)), 1, 6);
  g_settings.inverted = bp::LoadBE16(bytes + 10) != 0;
  const bool mask = (bp::LoadBE16(bytes + 2) & 1) != 0;
  const Status done = mask ? new_mask_from(true) : auto_select(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

// The script editor's view of the stored fields.
constexpr ScriptField kFields[] = {
    // Shown as its number (the source menu's items are the dialog's own).
    {.name = nullptr, .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 6, .label = 852},
    {.name = "inverted",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 103,
     .shown = ScriptFieldShown::kCheckBox},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordGenerateMask, kFields,
                   {.parse = &parse_generate, .print = &print_generate, .play = &play_generate});

menus::EntryOutcome outcome_of(const Status& done) {
  if (!done.ok() && !done.cancelled()) show_status(done);
  return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
}

}  // namespace mask_from_source_detail

namespace mfd = mask_from_source_detail;

MaskSourceSettings& mask_source_settings() {
  return mfd::g_settings;
}

uint8_t current_colour_closeness(uint32_t pixel, uint32_t colour) {
  const int32_t d = std::abs(int32_t((pixel >> 16) & 0xFF) - int32_t((colour >> 16) & 0xFF)) +
                    std::abs(int32_t((pixel >> 8) & 0xFF) - int32_t((colour >> 8) & 0xFF)) +
                    std::abs(int32_t(pixel & 0xFF) - int32_t(colour & 0xFF));
  return uint8_t(std::min(255, 10 * d));
}

int16_t checked_mask_source(int16_t source) {
  const bool clone = engine_clone_source() != nullptr;
  if (!clone && (source == kMaskFromCloneDifference || source == kMaskFromCloneSelection ||
                 source == kMaskFromCloneLuminance))
    return kMaskFromLuminance;
  if (source == kMaskFromCloneSelection && !mfd::clone_has_selection()) return kMaskFromLuminance;
  return std::clamp<int16_t>(source, 1, 6);
}

bool mask_source_dialog(bool new_from) {
  using Kind = mfd::bp::DialogItemKind;
  if (mfd::menus::menu_flags().menus_disabled) return false;
  const MaskSourceSettings opened_with = mfd::g_settings;
  mfd::bp::ModalDialog dialog;
  dialog.resource_id = kMaskSourceDialog;
  dialog.title = new_from ? "New From" : "Auto Select";
  dialog.items.push_back(mfd::bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(mfd::bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  mfd::bp::DialogChoice choice;
  choice.number = mfd::kSourceItem;
  const bool clone = engine_clone_source() != nullptr;
  for (int i = 0; i < 6; ++i) {
    choice.texts.push_back(mfd::kSourceNames[i]);
    const int16_t s = int16_t(i + 1);
    const bool needs_clone = s == kMaskFromCloneDifference || s == kMaskFromCloneLuminance;
    choice.enabled.push_back(s == kMaskFromCloneSelection ? mfd::clone_has_selection()
                                                          : !needs_clone || clone);
  }
  choice.chosen = mfd::g_settings.source - 1;
  dialog.choices.push_back(choice);
  dialog.items.push_back(mfd::bp::make_dialog_item(mfd::kSourceItem, Kind::kStaticText, "Using"));
  mfd::bp::DialogItem inverted =
      mfd::bp::make_dialog_item(mfd::kInvertedItem, Kind::kCheckBox, "Invert");
  inverted.checked = mfd::g_settings.inverted;
  dialog.items.push_back(inverted);
  set_arrow_cursor();
  mfd::menus::disable_menus(true);
  const bool confirmed = mfd::bp::RunModalDialog(dialog) == mfd::bp::ModalDialogResult::kConfirmed;
  if (confirmed) {
    const mfd::bp::DialogChoice* c = dialog.FindChoice(mfd::kSourceItem);
    if (c != nullptr && c->chosen >= 0) mfd::g_settings.source = int16_t(c->chosen + 1);
    mfd::g_settings.inverted = dialog.Find(mfd::kInvertedItem)->checked;
  } else {
    mfd::g_settings = opened_with;
  }
  mfd::menus::disable_menus(false);
  mfd::menus::update_menus();
  return confirmed;
}

Status new_mask_from(bool replaying) {
  EffectTarget t;
  Status status;
  if (!resolve_effect_target(!replaying, &t, &status)) return status;
  mfd::g_settings.source = checked_mask_source(mfd::g_settings.source);
  if (!replaying && !mask_source_dialog(true)) return Status::from_code(kVXErrUserCancelled);
  mfd::g_settings.source = checked_mask_source(mfd::g_settings.source);
  const MaskSourceSettings s = mfd::g_settings;
  clear_user_cancelled();
  canvas* document = t.document;
  const int16_t kind = current_channel_kind(document);
  mfd::Rows rows{document, t.target, t.as_layer, t.rect};
  const int32_t oh = t.as_layer != nullptr ? t.as_layer->origin_h : 0;
  const int32_t ov = t.as_layer != nullptr ? t.as_layer->origin_v : 0;
  int entries = 0;
  if (kind == kChannelLayerBound && t.as_layer != nullptr) {
    rows.rect = mfd::within_document(t.rect, oh, ov, document);
    if (rows.rect.bottom <= rows.rect.top || rows.rect.right <= rows.rect.left)
      return Status::success();
    QDRect r = rows.rect;
    if (!save_floater_rect_for_undo_ex(document, &r, false, bw::scriptcore::kRecordGenerateMask) ||
        !top_undo_entry_is(document, kUndoPixels, bw::scriptcore::kRecordGenerateMask))
      return Status::alert(kAlertUndoFailed);
    entries = 1;
    save_selection_state(document);
    deselect_all_friskets(t.as_layer);
    rows.store = mfd::Store::kTransparency;
  } else {
    if (is_mask_channel_kind(kind)) {
      if (!save_rect_for_undo_ex(document, t.canvas_rect, true,
                                 bw::scriptcore::kRecordGenerateMask) &&
          document->undo_disabled == 0)
        return Status::alert(kAlertUndoFailed);
      entries = document->undo_disabled == 0 ? 1 : 0;
    } else {
      // A new channel, which Undo removes: its entry is the only one, so a
      // cancel takes back this command and nothing before it.
      rows.rect = mfd::within_document(t.rect, oh, ov, document);
      Result<channel_entry*> added =
          add_recorded_mask_channel(document, bw::scriptcore::kRecordGenerateMask);
      if (!added.ok()) return added.status();
      entries = document->undo_disabled == 0 ? 1 : 0;
      select_channel(document, added.value());
      set_channel_visible(document, added.value(), true);
      rebuild_channel_list(document);
    }
    channel_object* object = current_channel_object(document);
    rows.channel = object != nullptr ? channel_entry_plane(object) : nullptr;
    if (rows.channel == nullptr)
      return mfd::taken_back(document, entries, Status::alert(kAlertOutOfMemory));
    const LongPoint origin = channel_object_origin(object);
    rows.channel_h = origin.x - oh;
    rows.channel_v = origin.y - ov;
    rows.store = mfd::Store::kChannel;
    ScriptRecordingHold hold;
    deselect_document(document);
  }
  const Status done = mfd::generate_mask_rows(rows, s.source, s.inverted);
  if (!done.ok()) return mfd::taken_back(document, entries, done);
  if (entries > 0) finish_undo_entry();
  if (t.as_layer != nullptr)
    invalidate_layer(document, t.as_layer);
  else
    inval_picture_view(document);
  MarkDocumentChanged(document, true);
  mfd::write_record(false, s);
  mfd::menus::update_menus();
  return Status::success();
}

Status auto_select(bool replaying) {
  EffectTarget t;
  Status status;
  if (!resolve_effect_target(!replaying, &t, &status)) return status;
  mfd::g_settings.source = checked_mask_source(mfd::g_settings.source);
  if (!replaying && !mask_source_dialog(false)) return Status::from_code(kVXErrUserCancelled);
  mfd::g_settings.source = checked_mask_source(mfd::g_settings.source);
  const MaskSourceSettings s = mfd::g_settings;
  clear_user_cancelled();
  canvas* document = t.document;
  // The whole target, within the document.
  layer* l = t.as_layer;
  const int32_t oh = l != nullptr ? l->origin_h : 0;
  const int32_t ov = l != nullptr ? l->origin_v : 0;
  const QDRect whole{0, 0, t.target->height, t.target->width};
  mfd::Rows rows{document, t.target, l, mfd::within_document(whole, oh, ov, document)};
  rows.store = mfd::Store::kSelection;
  const QDRect on_canvas = qd_rect_offset(rows.rect, int16_t(oh), int16_t(ov));
  if (!save_rect_and_selection_for_undo(document, on_canvas, bw::scriptcore::kRecordGenerateMask) &&
      document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed);
  const int entries = document->undo_disabled == 0 ? 1 : 0;
  {
    ScriptRecordingHold hold;
    clear_marquee_and_friskets(document);
  }
  const Status done = mfd::generate_mask_rows(rows, s.source, s.inverted);
  if (!done.ok()) return mfd::taken_back(document, entries, done);
  if (entries > 0) finish_undo_entry();
  apply_frisket_draw_mode(document, 2);
  document->selection_active = 1;
  update_marquee_bounds(document, &on_canvas);
  inval_picture_rect(document, on_canvas);
  MarkDocumentChanged(document, true);
  mfd::write_record(true, s);
  mfd::menus::update_menus();
  return Status::success();
}

void register_mask_from_source() {
  // New From's palette row is guarded by its command record's flag byte.
  mfd::menus::register_effect_entry_point(
      "new_mask_from_command",
      [](const mfd::menus::EffectArguments&) { return mfd::outcome_of(new_mask_from(false)); });
  mfd::menus::register_effect_entry_point(
      "auto_select_command",
      [](const mfd::menus::EffectArguments&) { return mfd::outcome_of(auto_select(false)); });
  bw::scriptcore::register_script_command_decl(mfd::kCommand);
}

void reset_mask_from_source_for_tests() {
  mfd::g_settings = {};
}

}  // namespace bw::effectsclassic
