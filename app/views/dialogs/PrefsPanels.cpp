#include "app/views/dialogs/PrefsPanels.h"

#include <algorithm>
#include <cmath>

#include "app/menus/CanvasColourSeams.h"
#include "app/menus/CanvasCommands.h"
#include "app/services/Alerts.h"
#include "app/services/DialogFields.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "foundation/VXToolbox.h"
#include "foundation/VXVolume.h"
#include "platform/toolbox/dialogs.h"
#include "rip/Tiles.h"

namespace bw::views {

namespace prefs_panels_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kPromptTable = 1;
constexpr int16_t kBackgroundPrompt = 537;

const std::vector<ScratchVolume>*& volumes_for_tests() {
  static const std::vector<ScratchVolume>* volumes = nullptr;
  return volumes;
}

bp::DialogItem make_item(int16_t n, bp::DialogItemKind kind, std::string text = {},
                         bool checked = false) {
  bp::DialogItem item{n, kind, std::move(text)};
  item.checked = checked;
  return item;
}

// The panel's plain frames, drawn by frame_dialog_item.
template <size_t N>
void add_frames(bp::ModalDialog& dialog, const int16_t (&frames)[N]) {
  for (int16_t n : frames) {
    bp::DialogItem frame = make_item(n, bp::DialogItemKind::kUserItem);
    frame.draw = &frame_dialog_item;
    dialog.items.push_back(frame);
  }
}

template <typename Panel>
bool filter_arrows(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event,
                   int16_t* item) {
  return step_focused_field(static_cast<Panel*>(data)->arrows, dialog, event, item);
}

// A panel's common end: the result of one run, or 0 to run it again.
template <typename Panel>
int16_t run_until_answered(Panel& panel) {
  for (;;) {
    panel.switch_to = 0;
    const bp::ModalDialogResult result = run_panel_modal(panel.dialog);
    if (result == bp::ModalDialogResult::kUnavailable) return kPanelCancel;
    if (panel.switch_to != 0) return panel.switch_to;
    if (result != bp::ModalDialogResult::kConfirmed) return kPanelCancel;
    if (panel.confirm()) return kPanelOK;
  }
}

// --- Panel 4

struct UndoPanel {
  int16_t* count = nullptr;
  bp::ModalDialog dialog;
  int16_t switch_to = 0;
  EditControlHelper arrows{&dialog};

  // The typed count when it is a whole number from 1 to 32.
  bool read(int16_t* out) {
    const bp::DialogItem* item = dialog.Find(undo_item::kLevels);
    double value = 0;
    if (item == nullptr || !bp::ReadDialogNumber(item->text, &value)) return false;
    if (value < 1 || value > kMostUndoLevels || std::floor(value) != value) return false;
    *out = int16_t(value);
    return true;
  }
  bool confirm() {
    int16_t value = 0;
    if (!read(&value)) {
      Beep(1);
      return false;
    }
    *count = value;
    return true;
  }
  void hit(int16_t n) {
    if (n != undo_item::kPanels) return;
    const int16_t panel = picked_panel(dialog, n, kPanelUndo);
    if (panel == 0) return;
    // A switch always happens; a refused count only beeps.
    int16_t value = 0;
    if (read(&value))
      *count = value;
    else
      Beep(1);
    switch_to = panel;
    dialog.end_item = n;
  }
};

// --- Panel 6

struct PalettesPanel {
  PalettesAndUISettings* record = nullptr;
  bp::ModalDialog dialog;
  int16_t switch_to = 0;

  bool confirm() {
    using namespace palettes_item;
    const int16_t boxes[4] = {kSwitch1, kSwitch2, kSwitch3, kSwitch4};
    for (size_t i = 0; i < 4; ++i) {
      const bp::DialogItem* box = dialog.Find(boxes[i]);
      record->switches[i] = box != nullptr && box->checked ? 1 : 0;
    }
    return true;
  }
  void set_choice(int16_t value) {
    record->choice = value;
    dialog.Find(palettes_item::kFirstChoice)->checked = value != 0;
    dialog.Find(palettes_item::kSecondChoice)->checked = value == 0;
  }
  void take_colour(uint32_t rgb) {
    record->background = rgb & 0xFFFFFF;
    set_application_background_colour(record->background);
  }
  void hit(int16_t n) {
    using namespace palettes_item;
    switch (n) {
      case kFirstChoice:
        set_choice(1);
        break;
      case kSecondChoice:
        set_choice(0);
        break;
      case kPanels:
        if (const int16_t panel = picked_panel(dialog, n, kPanelPalettesUI); panel != 0) {
          confirm();
          switch_to = panel;
          dialog.end_item = n;
        }
        break;
      case kTakeCurrentColour: {
        uint32_t rgb = 0;
        auto current_colour = canvas_colour_services().current_colour;
        if (current_colour && current_colour(&rgb)) take_colour(rgb);
        break;
      }
      case kChooseColour: {
        const uint32_t c = record->background;
        bp::RGBColor16 colour{uint16_t(((c >> 16) & 0xFF) * 257), uint16_t(((c >> 8) & 0xFF) * 257),
                              uint16_t((c & 0xFF) * 257)};
        const std::string prompt = localized_system_string(kPromptTable, kBackgroundPrompt);
        if (bp::PickColor(prompt, colour) == bp::PickerOutcome::kChosen)
          take_colour((uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
                      uint32_t(colour.blue >> 8));
        break;
      }
      default:
        break;
    }
  }
};

// --- Panel 7

struct MemoryPanel {
  MemoryPanelRecord* record = nullptr;
  bp::ModalDialog dialog;
  int16_t switch_to = 0;
  EditControlHelper arrows{&dialog};
  std::vector<std::string> offered;
  int32_t first_choice = -1;

  bool read(int32_t* percent) {
    return get_dialog_item_int(dialog.Find(memory_item::kPercent), percent, 5, 100);
  }
  bool confirm() {
    int32_t percent = 0;
    if (!read(&percent)) return false;
    record->tile_percent = percent;
    return true;
  }
  // The volume changes only when the user chose another one.
  void take_volume() {
    const bp::DialogChoice* c = dialog.FindChoice(memory_item::kVolumes);
    if (c == nullptr || c->chosen == first_choice || c->chosen < 0 ||
        size_t(c->chosen) >= offered.size())
      return;
    record->volume = offered[size_t(c->chosen)];
  }
  void hit(int16_t n) {
    if (n != memory_item::kPanels) return;
    const int16_t panel = picked_panel(dialog, n, kPanelMemory);
    if (panel == 0) return;
    if (!confirm()) {
      reset_panel_choice(dialog, n, kPanelMemory);
      return;
    }
    switch_to = panel;
    dialog.end_item = n;
  }
};

template <typename Panel>
void on_hit(void* data, bp::ModalDialog& /*dialog*/, int16_t item) {
  static_cast<Panel*>(data)->hit(item);
}

}  // namespace prefs_panels_detail

using namespace prefs_panels_detail;

std::vector<ScratchVolume> mounted_volumes() {
  if (volumes_for_tests() != nullptr) return *volumes_for_tests();
  std::vector<ScratchVolume> out;
  std::unique_ptr<TVXVolumeIterator> walk = NewVolumeIterator();
  std::unique_ptr<TVXVolume> volume = NewVolume();
  if (!walk || !volume) return out;
  for (VXStatus s = walk->First(*volume); s == kVXNoErr && walk->HasCurrent();
       s = walk->Next(*volume)) {
    ScratchVolume v;
    v.name = volume->GetName().UTF8String();
    v.locked = volume->IsLocked() || volume->IsHardwareLocked();
    v.external = volume->IsForeignFileSystem();
    v.third_flag = volume->GetFlag() != 0;
    v.free_bytes = volume->GetFreeBytes();
    out.push_back(std::move(v));
  }
  return out;
}

std::vector<std::string> offered_scratch_volumes(const std::vector<ScratchVolume>& volumes) {
  std::vector<std::string> names;
  for (const ScratchVolume& v : volumes) {
    if (v.locked || v.external || v.third_flag || v.free_bytes < kLeastScratchFreeBytes) continue;
    names.push_back(v.name);
  }
  return names;
}

void set_scratch_volumes_for_tests(const std::vector<ScratchVolume>* volumes) {
  volumes_for_tests() = volumes;
}

void frame_dialog_item(void* /*data*/, bp::ModalDialog& /*dialog*/, int16_t /*item*/,
                       bp::DialogCanvas& canvas) {
  bp::FrameDialogRect(canvas, canvas.bounds, 0x000000);
}

bool step_focused_field(EditControlHelper& arrows, bp::ModalDialog& dialog,
                        const bp::EventRecord& event, int16_t* item) {
  if (event.what != bp::kKeyDownEvent && event.what != bp::kAutoKeyEvent) return false;
  if (dialog.focus == 0 || !arrows.OnArrowKey(dialog.focus, event)) return false;
  *item = dialog.focus;
  return true;
}

void set_application_background_colour(uint32_t rgb) {
  set_surround_colour(rgb & 0xFFFFFF);
  inval_all_document_views();
}

int16_t run_undo_preferences_panel(int16_t* count) {
  if (count == nullptr) return kPanelCancel;
  const std::string texts[4] = {std::to_string(kMostUndoLevels), {}, {}, {}};
  set_alert_param_texts(texts);
  UndoPanel panel;
  panel.count = count;
  using Kind = bp::DialogItemKind;
  panel.dialog.resource_id = kUndoPanelDialog;
  panel.dialog.items = {make_item(undo_item::kOK, Kind::kStaticText),
                        make_item(undo_item::kCancel, Kind::kStaticText),
                        make_item(undo_item::kLevels, Kind::kEditText, std::to_string(*count))};
  panel.dialog.items.back().select_text = true;
  add_frames(panel.dialog, undo_item::kFrames);
  panel.arrows.AddIntField(undo_item::kLevels, 1, kMostUndoLevels, 1);
  panel.dialog.choices = {panel_choice(undo_item::kPanels, kPanelUndo)};
  panel.dialog.item_hit = &on_hit<UndoPanel>;
  panel.dialog.item_hit_data = &panel;
  panel.dialog.filter = &filter_arrows<UndoPanel>;
  return run_until_answered(panel);
}

int16_t run_palettes_ui_preferences_panel(PalettesAndUISettings* record) {
  if (record == nullptr) return kPanelCancel;
  using namespace palettes_item;
  using Kind = bp::DialogItemKind;
  PalettesPanel panel;
  panel.record = record;
  bp::ModalDialog& d = panel.dialog;
  d.resource_id = kPalettesPanelDialog;
  d.items = {make_item(kOK, Kind::kStaticText),
             make_item(kCancel, Kind::kStaticText),
             make_item(kSwitch1, Kind::kCheckBox, {}, record->switches[0] != 0),
             make_item(kSwitch2, Kind::kCheckBox, {}, record->switches[1] != 0),
             make_item(kSwitch3, Kind::kCheckBox, {}, record->switches[2] != 0),
             make_item(kSwitch4, Kind::kCheckBox, {}, record->switches[3] != 0),
             make_item(kFirstChoice, Kind::kCheckBox, {}, record->choice != 0),
             make_item(kSecondChoice, Kind::kCheckBox, {}, record->choice == 0),
             make_item(kTakeCurrentColour, Kind::kStaticText),
             make_item(kChooseColour, Kind::kStaticText)};
  add_frames(d, palettes_item::kFrames);
  d.choices = {panel_choice(kPanels, kPanelPalettesUI)};
  d.item_hit = &on_hit<PalettesPanel>;
  d.item_hit_data = &panel;
  return run_until_answered(panel);
}

int16_t run_memory_preferences_panel(MemoryPanelRecord* record) {
  if (record == nullptr) return kPanelCancel;
  using namespace memory_item;
  using Kind = bp::DialogItemKind;
  MemoryPanel panel;
  panel.record = record;
  panel.offered = offered_scratch_volumes(mounted_volumes());
  bp::DialogChoice volumes{kVolumes, panel.offered, {}, panel.offered.empty() ? -1 : 0};
  for (size_t i = 0; i < panel.offered.size(); ++i)
    if (panel.offered[i] == record->volume) volumes.chosen = int32_t(i);
  panel.first_choice = volumes.chosen;
  bp::ModalDialog& d = panel.dialog;
  d.resource_id = kMemoryPanelDialog;
  d.items = {make_item(kOK, Kind::kStaticText), make_item(kCancel, Kind::kStaticText),
             make_item(kPercent, Kind::kEditText, std::to_string(record->tile_percent))};
  add_frames(d, memory_item::kFrames);
  // The arrows go down to 0; OK still takes only 5 and above.
  panel.arrows.AddIntField(kPercent, 0, 100, 1);
  d.choices = {volumes, panel_choice(kPanels, kPanelMemory)};
  d.item_hit = &on_hit<MemoryPanel>;
  d.item_hit_data = &panel;
  d.filter = &filter_arrows<MemoryPanel>;
  const int16_t result = run_until_answered(panel);
  panel.take_volume();
  return result;
}

void load_memory_panel_record(MemoryPanelRecord* record) {
  if (record == nullptr) return;
  record->tile_percent = general_preferences().i32(gp::kTileMemoryPercent);
  record->volume = read_string_preference(kScratchVolumePreference);
}

void apply_memory_panel_record(const MemoryPanelRecord* record) {
  if (record == nullptr) return;
  GeneralPreferences& g = general_preferences();
  g.set_i32(gp::kTileMemoryPercent, record->tile_percent);
  write_string_preference(kScratchVolumePreference, record->volume);
  // The record's copy: a length-prefixed text in the 256 bytes at 132.
  const size_t length = std::min<size_t>(record->volume.size(), 255);
  g.set_u8(gp::kVolumeName, uint8_t(length));
  std::copy_n(record->volume.data(), length, g.bytes() + gp::kVolumeName + 1);
  SetTileMemoryPercent(record->tile_percent);
}

}  // namespace bw::views
