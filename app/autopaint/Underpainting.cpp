#include "app/autopaint/Underpainting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/layers/LayerQueries.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/WindowMenu.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/GridPresets.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolChoice.h"
#include "platform/os/endian.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace bw::autopaint {

namespace {

namespace Tools = Quarn::Brushwerk::Tools;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kUnderpaintingCursorBusy = 4;
constexpr int16_t kTransformToolId = 3;

UnderpaintingBehavior*& UnderpaintingSlot() {
  static UnderpaintingBehavior* b = nullptr;
  return b;
}
UnderpaintingUI*& PanelSlot() {
  static UnderpaintingUI* p = nullptr;
  return p;
}

// The behaviour without making one (the hooks of other areas must not make
// it).
UnderpaintingBehavior* existing_behavior() {
  return UnderpaintingSlot();
}

bool same_percent(double a, double b) {
  return percent_of(a) == percent_of(b);
}

// The target is still the current picture's canvas or one of its layers.
bool target_alive(const UnderpaintingBehavior& b) {
  canvas* document = get_current_picture();
  if (document == nullptr || b.target == nullptr) return false;
  if (b.target == document) return true;
  bool found = false;
  for_each_floater([&](cruiser* f) {
    if (auto* l = dynamic_cast<layer*>(f); l != nullptr && static_cast<picture*>(l) == b.target)
      found = true;
  });
  return found;
}

// Copies `from` into `to` under rect (both of the target's size).
void copy_rect(TilePicture* from, TilePicture* to, const QDRect& rect) {
  if (from == nullptr || to == nullptr || rect.top >= rect.bottom || rect.left >= rect.right)
    return;
  const int32_t width = rect.right - rect.left;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    (void)ReadPictureRow(from, y, rect.left, width, row.data());
    (void)WritePictureRow(to, y, rect.left, width, row.data());
  }
}

QDRect bounds_of(const picture* p) {
  return QDRect{0, 0, p->height, p->width};
}

void free_saved_copy(UnderpaintingBehavior& b) {
  b.savedCopy.Free();
  b.hasSavedCopy = false;
}

void invalidate_underpainting_target(UnderpaintingBehavior& b) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  invalidate_picture_rect(document, b.pictureRect);
  if (b.targetIsLayer && b.target != nullptr && b.target != document) {
    if (auto* l = dynamic_cast<layer*>(b.target)) {
      QDRect r;
      get_layer_bounds(l, &r);
    }
  }
  mark_document_changed(document);
}

void restore_edge_area(UnderpaintingBehavior& b) {
  if (b.target == nullptr) return;
  const QDRect whole = bounds_of(b.target);
  TilePicture* t = b.target->colour_plane.GetPicture();
  if (b.edgeKeepsSelection && percent_of(b.edgeAmount) >= 1 && b.edgeType != kEdgeNone) {
    if (b.hasSavedCopy && b.edgeAreaRestored) {
      copy_rect(b.savedCopy.GetPicture(), t, b.workRect);
      free_saved_copy(b);
    }
    b.edgeAreaRestored = false;
    b.workRect = whole;
    b.pictureRect = whole;
  } else if (b.hasSavedCopy && !b.edgeAreaRestored) {
    b.edgeAreaRestored = true;
    copy_rect(b.savedCopy.GetPicture(), t, whole);
    free_saved_copy(b);
  }
}

void slider_command(int32_t UnderpaintingSliders::*field, int32_t source, int32_t v) {
  underpainting_sliders().*field = v;
  sync_underpainting_sliders(true);
  notify_data_source(source, v, true);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr) return;
  if (settings_differ(b->current, b->applied)) {
    set_data_source_value(kSourceUnderpaintingStyle, -1, false);
    b->UpdateIfChanged();
  }
}

void apply_underpainting_preset(const void* data, size_t size) {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr) return;
  (void)decode_underpainting_preset(static_cast<const uint8_t*>(data), size, &b->current);
}

void collect_underpainting_preset(void* block, size_t size) {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr || size < kUnderpaintingPresetBytes) return;
  encode_underpainting_preset(b->current, static_cast<uint8_t*>(block));
}

// Anything pending is settled: the neutral settings change nothing.
bool pipeline_neutral(const UnderpaintingBehavior& b) {
  return !settings_differ(b.current, kDefaultUnderpaintingSettings) && b.colorScheme == 0 &&
         (b.edgeType == kEdgeNone || percent_of(b.edgeAmount) < 1);
}

}  // namespace

// --- Values ---

int32_t percent_of(double x) {
  return double_to_int_rounded(x * 100.0);
}

int32_t percent_of_fixed(int32_t v) {
  return percent_of(double(v) / 65536.0);
}

bool settings_differ(const UnderpaintingSettings& a, const UnderpaintingSettings& b) {
  return !(same_percent(a.brightness, b.brightness) && same_percent(a.contrast, b.contrast) &&
           same_percent(a.hue, b.hue) && same_percent(a.saturation, b.saturation) &&
           same_percent(a.value, b.value) && same_percent(a.smartBlur, b.smartBlur));
}

void encode_underpainting_preset(const UnderpaintingSettings& s, uint8_t out[48]) {
  const double v[6] = {s.brightness, s.contrast, s.hue, s.saturation, s.value, s.smartBlur};
  for (size_t i = 0; i < 6; ++i) bw::platform::StoreBEDouble(out + 8 * i, v[i]);
}

bool decode_underpainting_preset(const uint8_t* data, size_t size, UnderpaintingSettings* s) {
  // A preset of another size is refused: it would be read past its end.
  if (data == nullptr || size != kUnderpaintingPresetBytes) return false;
  double v[6];
  for (size_t i = 0; i < 6; ++i) v[i] = bw::platform::LoadBEDouble(data + 8 * i);
  *s = UnderpaintingSettings{v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

UnderpaintingSliders& underpainting_sliders() {
  static UnderpaintingSliders s;
  return s;
}

uint32_t EdgeRandom::next() {
  s1 = (s1 & 0xFFFFu) * 36969u + (s1 >> 16) + 214013u;
  s2 = (s2 & 0xFFFFu) * 18000u + (s2 >> 16) + 0x9E3779B9u;
  return (s1 ^ s2) & 0xFFFFu;
}

float EdgeRandom::between(float lo, float hi) {
  const uint32_t v = next();
  const auto unit = float(double(v) * 1.525902189669642e-5);
  return (hi - lo) * unit + lo;
}

// --- Objects ---

Underpainting::~Underpainting() {
  savedCopy.Free();
}

UnderpaintingBehavior::UnderpaintingBehavior() {
  init_color_schemes(*this);
}

void UnderpaintingDefaultBehavior::Update() {
  Process();
}

void UnderpaintingDefaultBehavior::Process() {
  run_underpainting(*this);
}

void UnderpaintingDefaultBehavior::UpdateIfChanged() {
  if (settings_differ(current, applied)) Process();
}

void UnderpaintingCloneBehavior::Update() {
  canvas* document = get_current_picture();
  picture* source = picture_globals().clone_source;
  const bool done =
      document != nullptr && source != nullptr && (source->flags & kFloaterCloneSource) != 0;
  // The rebuild ends by running Process on the copy.
  if (done && flattened_copy_dirty(document) != 0) rebuild_flattened_copy(document);
}

void UnderpaintingCloneBehavior::Process() {
  canvas* document = get_current_picture();
  auto* source = dynamic_cast<canvas*>(static_cast<picture*>(picture_globals().clone_source));
  if (source == nullptr || pipeline_neutral(*this)) return;
  set_current_picture(source);
  run_underpainting(*this);
  commit_underpainting();
  set_current_picture(document);
}

void UnderpaintingCloneBehavior::UpdateIfChanged() {
  if (settings_differ(current, applied)) Update();
}

void UnderpaintingUI::SelectStyle(int16_t index, const std::string& name) {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr) return;
  if (index == 0) {
    b->current = kDefaultUnderpaintingSettings;
    return;
  }
  (void)Tools::load_named_preset(kUnderpaintingPresetType, name, kUnderpaintingPresetBytes,
                                 &apply_underpainting_preset);
}

void UnderpaintingCloneUI::SelectStyle(int16_t index, const std::string& name) {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr) return;
  const double blur = b->current.smartBlur;
  UnderpaintingUI::SelectStyle(index, name);
  b->current.smartBlur = blur;
}

void UnderpaintingDefaultUI::RebuildColorSchemeMenu() {
  bw::platform::MenuRef menu = bw::platform::GetMenuHandle(GetColorSchemeMenu());
  if (menu == nullptr) return;
  while (bw::platform::CountMenuItems(menu) > kFixedColorSchemeItems)
    bw::platform::DeleteMenuItem(menu, bw::platform::CountMenuItems(menu));
  const int32_t documents = bw::views::open_document_count();
  if (documents == 0) return;
  bw::platform::AppendMenuItemText(menu, "(-");
  for (int32_t i = 0; i < documents; ++i) {
    const canvas* document = bw::views::document_at(i);
    // Appended under a placeholder: a title is a name, never an item
    // definition.
    bw::platform::AppendMenuItemText(menu, "XX");
    menus::set_menu_item_wide_text(menu, bw::platform::CountMenuItems(menu),
                                   document != nullptr ? document->file_name.ToWString() : L"");
  }
}

UnderpaintingBehavior* GetUnderpaintingBehavior() {
  UnderpaintingBehavior*& slot = UnderpaintingSlot();
  if (slot == nullptr) {
    if (IsFeatureEnabled("AutoPaintingPresets"))
      slot = new (std::nothrow) UnderpaintingCloneBehavior;
    else
      slot = new (std::nothrow) UnderpaintingDefaultBehavior;
    if (slot != nullptr) reset_underpainting_settings();
  }
  return slot;
}

UnderpaintingUI* GetUnderpaintingUI() {
  UnderpaintingUI*& slot = PanelSlot();
  if (slot == nullptr) {
    if (IsFeatureEnabled("AutoPaintingPresets"))
      slot = new (std::nothrow) UnderpaintingCloneUI;
    else
      slot = new (std::nothrow) UnderpaintingDefaultUI;
  }
  return slot;
}

void delete_underpainting_behavior() {
  delete UnderpaintingSlot();
  UnderpaintingSlot() = nullptr;
}

void delete_underpainting_panel() {
  delete PanelSlot();
  PanelSlot() = nullptr;
}

// --- Life cycle ---

bool prepare_underpainting_target(UnderpaintingBehavior& b, canvas* document) {
  picture* target = Tools::current_paint_target();
  if (target == nullptr) return false;
  b.targetIsLayer = target != document;
  b.target = target;
  b.workRect = bounds_of(target);
  b.processRect = b.workRect;
  b.pictureRect = bounds_of(document);
  b.edgeKeepsSelection = document->selection_active != 0;
  // The canvas's top bytes say 255 where nothing is selected, so rows go
  // through the selection only while one limits painting; without one the
  // whole target takes the result.
  b.blendInSelection = document->selection_active != 0;
  restore_edge_area(b);
  TilePicture* t = target->colour_plane.GetPicture();
  if (!b.hasSavedCopy) {
    b.savedCopy.Create(nullptr, target->width, target->height, int32_t(0xFF000000u), kPixelARGB, 1,
                       0.0, 0.0);
    if (b.savedCopy.GetPicture() == nullptr) return false;
    copy_rect(t, b.savedCopy.GetPicture(), b.workRect);
    b.hasSavedCopy = true;
  } else {
    copy_rect(b.savedCopy.GetPicture(), t, b.workRect);
  }
  return true;
}

void run_underpainting(UnderpaintingBehavior& b) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  set_document_cursor(kUnderpaintingCursorBusy);
  if (prepare_underpainting_target(b, document)) {
    process_underpainting(b);
    invalidate_underpainting_target(b);
    update_underpainting_availability();
  }
  set_document_cursor(-1);
}

void commit_underpainting() {
  UnderpaintingBehavior* b = existing_behavior();
  if (b == nullptr) return;
  canvas* document = get_current_picture();
  if (document == nullptr) {
    reset_underpainting();
    return;
  }
  if (!b->hasSavedCopy) return;
  // A target no longer in the picture (a layer deleted while Pending) is
  // not written into: the pending state goes.
  if (!target_alive(*b)) {
    free_saved_copy(*b);
    refresh_underpainting_panel(false);
    return;
  }
  // Cleared first: closing the step below commits again and must find
  // nothing pending.
  b->hasSavedCopy = false;
  picture* target = b->target;
  TilePicture* t = target->colour_plane.GetPicture();
  TilePictureRef scratch;
  scratch.Create(nullptr, target->width, target->height, int32_t(0xFF000000u), kPixelARGB, 1, 0.0,
                 0.0);
  copy_rect(t, scratch.GetPicture(), b->workRect);
  copy_rect(b->savedCopy.GetPicture(), t, b->workRect);
  bool saved = false;
  if (b->targetIsLayer) {
    if (auto* l = dynamic_cast<layer*>(target))
      saved = save_layer_rect_for_undo(document, l, &b->workRect, false, kUndoUnderpainting);
  } else {
    saved = save_rect_for_undo(document, b->workRect, kUndoUnderpainting);
  }
  copy_rect(scratch.GetPicture(), t, b->workRect);
  if (saved) finish_undo_entry();
  scratch.Free();
  invalidate_underpainting_target(*b);
  b->savedCopy.Free();
  refresh_underpainting_panel(false);
}

void reset_underpainting() {
  UnderpaintingBehavior* b = existing_behavior();
  if (b == nullptr) return;
  canvas* document = get_current_picture();
  if (document == nullptr) {
    if (b->hasSavedCopy) free_saved_copy(*b);
    refresh_underpainting_panel(false);
    return;
  }
  if (!b->hasSavedCopy) return;
  if (target_alive(*b)) {
    copy_rect(b->savedCopy.GetPicture(), b->target->colour_plane.GetPicture(), b->workRect);
    invalidate_underpainting_target(*b);
  }
  free_saved_copy(*b);
  refresh_underpainting_panel(false);
}

void underpainting_undo_hook() {
  UnderpaintingBehavior* b = existing_behavior();
  if (b != nullptr && b->hasSavedCopy) reset_underpainting();
}

void update_underpainting_availability() {
  UnderpaintingBehavior* b = existing_behavior();
  if (b == nullptr || b->busy) return;
  canvas* document = get_current_picture();
  bool blocked = document == nullptr;
  if (document != nullptr) {
    picture* target = Tools::current_paint_target();
    if (target == nullptr || Tools::paint_target_locked()) blocked = true;
    if (get_current_tool_id() == kTransformToolId) blocked = true;
    if (count_selected_floaters(document) > 1) blocked = true;
    if (b->hasSavedCopy && (blocked || target != b->target)) commit_underpainting();
  }
  const bool on = !blocked;
  for (int32_t id : {kSourceSmartBlur, kSourceHue, kSourceSaturation, kSourceValue, kSourceContrast,
                     kSourceBrightness, kSourceUnderpaintingStyle, kSourceAddPreset})
    enable_data_source(on, id, true);
  enable_data_source(on && Tools::selected_preset_index(int16_t(kSourceUnderpaintingStyle)) > 0,
                     kSourceDeletePreset, true);
  enable_data_source(on, kSourceEdgeEffect, true);
  enable_data_source(on, kSourceColorScheme, true);
  enable_data_source(on && b->edgeType != kEdgeNone, kSourceEdgeSlider, true);
  enable_data_source(document != nullptr, kSourceUnderpaintingPalette, true);
  enable_data_source(b->hasSavedCopy, kSourceUnderpaintingLimbo, true);
}

void reset_underpainting_settings() {
  UnderpaintingBehavior* b = existing_behavior();
  if (b != nullptr) {
    b->targetIsLayer = false;
    b->blendInSelection = false;
    b->edgeKeepsSelection = false;
    b->edgeAreaRestored = true;
    b->edgeAmount = 0.25;
    b->current = kDefaultUnderpaintingSettings;
    b->applied = kDefaultUnderpaintingSettings;
    b->busy = false;
    b->hasSavedCopy = false;
    b->savedCopy.Free();
    b->target = nullptr;
    b->edgeType = kEdgeNone;
    b->colorScheme = 0;
  }
  set_data_source_value(kSourceUnderpaintingStyle, 0, false);
  enable_data_source(false, kSourceDeletePreset, true);
  if (UnderpaintingUI* panel = PanelSlot()) {
    panel->edgeType = 0;
    panel->lastEdgeType = 0;
    panel->colorScheme = 0;
    panel->lastColorScheme = 0;
  }
  underpainting_sliders() = UnderpaintingSliders{};
}

void sync_underpainting_sliders(bool toBehaviour) {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr) return;
  UnderpaintingSliders& g = underpainting_sliders();
  auto real = [](int32_t v) { return double(v) / 65536.0; };
  auto fixed = [](double x) { return int32_t(std::trunc(x * 65536.0 + 0.5)); };
  auto fixed50 = [](double x) { return int32_t(std::trunc((x - 50.0) / 50.0 * 65536.0 + 0.5)); };
  if (toBehaviour) {
    b->current.hue = real(g.hue);
    b->current.saturation = real(g.saturation);
    b->current.value = real(g.value);
    b->current.smartBlur = real(g.smartBlur);
    b->current.brightness = real(g.brightness) * 50.0 + 50.0;
    b->current.contrast = real(g.contrast) * 50.0 + 50.0;
    return;
  }
  g.hue = fixed(b->current.hue);
  g.saturation = fixed(b->current.saturation);
  g.value = fixed(b->current.value);
  g.smartBlur = fixed(b->current.smartBlur);
  g.brightness = fixed50(b->current.brightness);
  g.contrast = fixed50(b->current.contrast);
  notify_data_source(kSourceHue, g.hue, true);
  notify_data_source(kSourceSaturation, g.saturation, true);
  notify_data_source(kSourceValue, g.value, true);
  notify_data_source(kSourceContrast, g.contrast, true);
  notify_data_source(kSourceBrightness, g.brightness, true);
  notify_data_source(kSourceSmartBlur, g.smartBlur, true);
}

void refresh_underpainting_panel(bool notify) {
  reset_underpainting_settings();
  notify_data_source(kSourceEdgeSlider, underpainting_sliders().edgeAmount, notify);
  sync_underpainting_sliders(false);
  if (UnderpaintingUI* panel = PanelSlot()) {
    set_data_source_value(kSourceEdgeEffect, int16_t(panel->edgeType + 1), true);
    set_data_source_value(kSourceColorScheme, int16_t(panel->colorScheme + 1), true);
  }
  update_underpainting_availability();
}

// --- Commands ---

void set_smart_blur_value(int32_t v) {
  slider_command(&UnderpaintingSliders::smartBlur, kSourceSmartBlur, v);
}
void set_underpainting_hue(int32_t v) {
  slider_command(&UnderpaintingSliders::hue, kSourceHue, v);
}
void set_underpainting_saturation(int32_t v) {
  slider_command(&UnderpaintingSliders::saturation, kSourceSaturation, v);
}
void set_underpainting_value(int32_t v) {
  slider_command(&UnderpaintingSliders::value, kSourceValue, v);
}
void set_underpainting_contrast(int32_t v) {
  slider_command(&UnderpaintingSliders::contrast, kSourceContrast, v);
}
void set_underpainting_brightness(int32_t v) {
  slider_command(&UnderpaintingSliders::brightness, kSourceBrightness, v);
}

void set_edge_amount(int32_t v) {
  UnderpaintingSliders& g = underpainting_sliders();
  g.edgeAmount = v;
  notify_data_source(kSourceEdgeSlider, v, true);
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr || percent_of_fixed(g.lastAppliedEdge) == percent_of_fixed(v)) return;
  b->edgeAmount = double(v) / 65536.0;
  if (b->edgeType != kEdgeNone) b->Update();
}

void set_edge_effect_type(int16_t t) {
  UnderpaintingUI* panel = GetUnderpaintingUI();
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (panel == nullptr || b == nullptr || t < kEdgeNone || t > kEdgeJagged) return;
  panel->edgeType = t;
  if (t == panel->lastEdgeType) return;
  b->edgeType = t;
  b->Update();
  panel->lastEdgeType = t;
}

void set_underpainting_color_scheme(int16_t s) {
  UnderpaintingUI* panel = GetUnderpaintingUI();
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  // A negative scheme (a script's or a command's) would index before the
  // table, and 8 is the separator: neither is a scheme.
  if (panel == nullptr || b == nullptr || s < 0 || s == kFirstDocumentScheme - 1) return;
  panel->colorScheme = s;
  if (s == panel->lastColorScheme) return;
  b->colorScheme = s;
  b->Update();
  panel->lastColorScheme = s;
}

void select_underpainting_style(int16_t index, const std::string& name, bool publish) {
  UnderpaintingUI* panel = GetUnderpaintingUI();
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (panel == nullptr || b == nullptr) return;
  panel->SelectStyle(index, name);
  if (!publish) return;
  enable_data_source(index != 0, kSourceDeletePreset, true);
  sync_underpainting_sliders(false);
  b->UpdateIfChanged();
}

void add_underpainting_preset() {
  UnderpaintingBehavior* b = GetUnderpaintingBehavior();
  if (b == nullptr) return;
  b->busy = true;
  (void)Tools::save_named_preset(int16_t(kSourceUnderpaintingStyle), kUnderpaintingPresetType,
                                 kUnderpaintingPresetBytes, &collect_underpainting_preset, nullptr);
  enable_data_source(true, kSourceDeletePreset, true);
  b->busy = false;
}

void delete_underpainting_preset() {
  (void)Tools::delete_named_preset(int16_t(kSourceUnderpaintingStyle), kUnderpaintingPresetType);
  enable_data_source(false, kSourceDeletePreset, true);
}

void apply_underpainting_command() {
  commit_underpainting();
}

void reset_underpainting_command() {
  reset_underpainting();
}

namespace {

// The commit before a document is left, closed or saved, or its selection
// changes without an undo entry: the pending change is then one undo step
// of that document, is in its file, and keeps the selection it was made in.
void commit_current(canvas* document) {
  if (document != nullptr && document == get_current_picture()) commit_underpainting();
}
void commit_closing(canvas* document, bw::platform::WindowRef) {
  commit_current(document);
}
void modal_state_changed(const std::string&) {
  update_underpainting_availability();
}

}  // namespace

void register_underpainting_commands() {
  bw::views::current_document_leaving.connect(&commit_current);
  bw::views::document_window_closing.connect(&commit_closing);
  bw::fileio::document_saving.connect(&commit_current);
  selection_changing.connect(&commit_current);
  menus::modal_state_broadcast.connect(&modal_state_changed);
  menus::window_menu_documents_rebuilt.connect([] {
    if (UnderpaintingUI* panel = GetUnderpaintingUI()) panel->RebuildColorSchemeMenu();
  });
  using menus::PaletteControlValue;
  struct Slider {
    const char* name;
    void (*run)(int32_t);
  };
  static constexpr Slider kSliders[] = {
      {"Set Smart Blur", &set_smart_blur_value},
      {"Set Edge Amount", &set_edge_amount},
      {"UP Set Hue", &set_underpainting_hue},
      {"UP Set Saturation", &set_underpainting_saturation},
      {"UP Set Value", &set_underpainting_value},
      {"UP Set Contrast", &set_underpainting_contrast},
      {"UP Set Brightness", &set_underpainting_brightness},
  };
  for (const Slider& s : kSliders)
    menus::register_palette_control_case(
        s.name, [run = s.run](const PaletteControlValue& v) { run(v.number); });
  menus::register_palette_control_case(
      "Edge Effect Type", [](const PaletteControlValue& v) { set_edge_effect_type(v.index); });
  menus::register_palette_control_case("UP Color Scheme", [](const PaletteControlValue& v) {
    set_underpainting_color_scheme(v.index);
  });
  menus::register_palette_control_case("Underpainting Style", [](const PaletteControlValue& v) {
    select_underpainting_style(v.index, v.text, true);
  });
  menus::register_palette_control_case(
      "UP Add Preset", [](const PaletteControlValue&) { add_underpainting_preset(); });
  menus::register_palette_control_case(
      "UP Delete Preset", [](const PaletteControlValue&) { delete_underpainting_preset(); });
  menus::register_named_entry_point("reset_underpainting", [](const menus::EntryArguments&) {
    reset_underpainting_command();
    return int32_t(0);
  });
  menus::register_named_entry_point("apply_underpainting", [](const menus::EntryArguments&) {
    apply_underpainting_command();
    return int32_t(0);
  });
}

void underpainting_flattened_copy_rebuilt(canvas* /*document*/) {
  // Only the clone variant waits for the rebuild; the default one works on
  // the current picture as its settings change.
  if (auto* b = dynamic_cast<UnderpaintingCloneBehavior*>(existing_behavior())) b->Process();
}

void rebuild_underpainting_preset_menu() {
  Tools::rebuild_preset_menu(int16_t(kSourceUnderpaintingStyle), kUnderpaintingPresetType, nullptr);
  sync_underpainting_sliders(false);
}

void reset_underpainting_for_tests() {
  delete_underpainting_behavior();
  delete_underpainting_panel();
  underpainting_sliders() = UnderpaintingSliders{};
}

}  // namespace bw::autopaint
