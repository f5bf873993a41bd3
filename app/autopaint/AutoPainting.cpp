#include "app/autopaint/AutoPainting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/Presets.h"
#include "app/autopaint/SmartStrokes.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/framework/ObjectFactory.h"
#include "app/materials/LibrarySelectors.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/PaletteCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/ToolChoice.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFolders.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace bw::autopaint {

namespace pf = bw::platform;
namespace Tools = Quarn::Brushwerk::Tools;

namespace {

// Deleted by the end of the run (or a test), never by the exit handlers: the
// menus it disposes of may be gone by then.
AutoPainting*& BehaviorSlot() {
  static AutoPainting* behavior = nullptr;
  return behavior;
}

bool document_open() {
  return get_current_picture() != nullptr;
}

picture* clone_source() {
  return picture_globals().clone_source;
}

// The document was prepared for auto-painting: its clone source is the
// source image (the layer or the flattened copy made from it).
bool autopainting_done() {
  const picture* source = clone_source();
  return document_open() && source != nullptr && (source->flags & kFloaterCloneSource) != 0;
}

// A null event (every kind, no sleep) ends a drain.
void drain_events_to_dispatcher() {
  for (int guard = 0; guard < 10000; ++guard) {
    pf::EventRecord event;
    const bool got = pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &event);
    if (!got || event.what == pf::kNullEvent) return;
    if (auto dispatch = services_shell_services().dispatch_event) dispatch(event);
  }
}

// Drops the events queued up to `now` (the clicks and keys made while the
// strokes painted).
void discard_events_until(uint32_t now) {
  for (int guard = 0; guard < 10000; ++guard) {
    pf::EventRecord event;
    if (!pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &event)) return;
    if (event.what == pf::kNullEvent || event.when > now) {
      if (event.what != pf::kNullEvent) pf::PostEvent(event);
      return;
    }
  }
}

bool is_command_period(const pf::EventRecord& e) {
  return e.what == pf::kKeyDownEvent && (e.modifiers & pf::kModifierCommand) != 0 &&
         (e.message & 0xFF) == '.';
}

// Command-period, or a cancel the interface already saw.
bool user_cancel_pending() {
  return user_cancelled() || pf::find_posted_event(&is_command_period);
}

bool strings_equal(const char* field, const std::string& name) {
  return name == field;
}

// The framework button whose tool tip is the localised "Stop_Tooltip"
// holds the global point, or one of the older palettes' Stop buttons (they
// follow "AP Script Stopping") does: the run takes no clicks, so the Stop
// of the Auto-Painting palette would otherwise stop nothing.
bool stop_button_contains(QDPoint where) {
  for (palette_obj_ref* o = next_data_source_listener(nullptr, int16_t(kSourceStopping));
       o != nullptr; o = next_data_source_listener(o, int16_t(kSourceStopping)))
    if (!o->IsDisabled() && o->ShownAtGlobalPoint(where.h, where.v)) return true;
  namespace fw = Quarn::Brushwerk::Framework;
  const std::wstring tip = GetStringTables().Lookup(L"AutoPainting", L"Stop_Tooltip");
  if (tip.empty()) return false;
  for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects()) {
    if (top == nullptr) continue;
    fw::IFrameworkObject* button = top->FindByToolTip(tip);
    if (button == nullptr) continue;
    Quarn::Brushwerk::Utility::Rect r = button->GetBounds();
    for (fw::IFrameworkObject* up = button->GetParent(); up != nullptr; up = up->GetParent()) {
      const Quarn::Brushwerk::Utility::Rect b = up->GetBounds();
      r.x += b.x;
      r.y += b.y;
    }
    return where.h >= r.x && where.h < r.x + r.width && where.v >= r.y && where.v < r.y + r.height;
  }
  return false;
}

// The document opener of the menus' "Select Source Image".
void choose_source_image() {
  (void)Quarn::Brushwerk::Menus::ExecuteCommandByKey("MenuUnknown|SourceImageSelect");
}

void dry_wet_layer(canvas* document) {
  if (document->wet_paint_state != nullptr &&
      document_wet_media_services().dry_wet_paint != nullptr)
    document_wet_media_services().dry_wet_paint(document);
}

}  // namespace

// --- AutoPainting ---

AutoPainting::AutoPainting() : presets(std::make_unique<AutopaintingPresetsPreviews>()) {
  strokeMenu = pf::NewMenu(kStrokeMenuId, "Stroke");
  RefreshStrokeMenu();
}

AutoPainting::~AutoPainting() {
  if (strokeMenu != nullptr) pf::DisposeMenu(strokeMenu);
}

void AutoPainting::RefreshStrokeMenu() {
  if (strokeMenu == nullptr) return;
  while (pf::CountMenuItems(strokeMenu) > 0) pf::DeleteMenuItem(strokeMenu, 1);
  for (const std::string& name : Tools::stroke_library_state().items)
    pf::AppendMenuItemText(strokeMenu, name);
  if (strokeMenuItem >= 1 && strokeMenuItem <= pf::CountMenuItems(strokeMenu))
    pf::CheckMenuItem(strokeMenu, uint16_t(strokeMenuItem), true);
}

void AutoPainting::RefreshState() {
  canvas* document = get_current_picture();
  if (document != nullptr && flattened_copy_dirty(document) != 0) rebuild_flattened_copy(document);
  AutoPaintingSources& s = auto_painting_sources();
  s.enabled.SetValue(document_open());
  s.playing.SetValue(false);
  s.done.SetValue(autopainting_done());
}

void AutoPainting::ReloadStyles() {
  mark_styles_loaded();
  ReadCustomStyle();
  if (!custom_style_active()) LoadStyleChoice();
}

void AutoPainting::MarkPlaying() {
  stopRequested = false;
  runPress = RunPress{};
  AutoPaintingSources& s = auto_painting_sources();
  s.enabled.SetValue(false);
  s.playing.SetValue(true);
  s.done.SetValue(false);
}

void AutoPainting::StopOrRefresh() {
  if (playing)
    MarkPlaying();
  else
    RefreshState();
  AutoPaintingSources& s = auto_painting_sources();
  s.playing.NotifyListeners();
  s.done.NotifyListeners();
}

void AutoPainting::ResetPlayStopStates() {
  set_data_source_value(kSourcePlaying, 1, true);
  set_data_source_value(kSourceStopping, 0, true);
}

float AutoPainting::RandomStrokeCount() {
  const picture* source = clone_source();
  // Without a clone source there is nothing to paint from.
  if (source == nullptr) return 0.0f;
  const float factor = std::min(1.0f, std::max(0.01f, float(settings.strokeCount) / 65536.0f));
  return factor * 50000.0f * (float(source->width) * float(source->height) / 1000000.0f);
}

void AutoPainting::PrepareRandomStroke() {
  const float r = float(settings.randomness) / 65536.0f;
  // One draw per factor whose flag is on, in this order.
  auto spread = [r](int32_t field) {
    const auto u = float(random16());
    const float t = std::trunc(u * 2.0f * r * float(field) / 65536.0f);
    return t + float(field) * (1.0f - r);
  };
  float p = float(settings.pressure) / 65536.0f;
  if (settings.randomPressure) p = spread(settings.pressure) / 65536.0f;
  int32_t l = settings.length;
  if (settings.randomLength) l = int32_t(std::trunc(spread(settings.length)));
  int32_t a = settings.rotation;
  if (settings.randomRotation) a = int32_t(std::trunc(spread(settings.rotation)));

  const double scale = double(l) / 65536.0;
  const double angle = double(a) / 65536.0;
  const double c = std::cos(angle) * scale;
  const double s = std::sin(angle) * scale;
  Tools::CapturedPointList& working = Tools::captured_point_list();
  const int32_t count = std::min<int32_t>(
      {working.count, int32_t(strokeTemplate.size()), int32_t(working.points.size())});
  for (int32_t i = 0; i < count; ++i) {
    const stroke_point& from = strokeTemplate[size_t(i)];
    stroke_point to = from;
    to.pressure = std::min<int32_t>(65536, int32_t(std::trunc(double(from.pressure) * double(p))));
    const double x = from.x;
    const double y = from.y;
    to.x = int32_t(std::trunc(x * c - y * s));
    to.y = int32_t(std::trunc(x * s + y * c));
    working.points[size_t(i)] = to;
  }
}

bool AutoPainting::PaceStroke() {
  const double w = (1.0 - double(settings.speed) / 65536.0) * 0.5;
  if (w > 0.0001) {
    const uint32_t start = TickCount();
    const uint32_t deadline = start + uint32_t(60.0 * w);
    if (deadline > start && deadline < 0xFFFFFF88u) {
      while (TickCount() < deadline) {
        if (ShouldStop()) return false;
        // The wait advances a virtual clock, so a headless run ends.
        (void)TakeRunEvent(0, 1);
      }
    }
  }
  ProcessPendingEvent();
  return true;
}

int32_t AutoPainting::PaintSmartStrokes() {
  SmartStrokePlan plan;
  InitSmartStrokePlan(plan);
  const int32_t painted = PlanSmartStrokes(plan, settings.useSmartSettings, 5);
  FreeSmartStrokePlan(plan);
  return painted;
}

bool AutoPainting::TakeRunEvent(uint16_t mask, uint32_t ticks) {
  constexpr uint16_t kPressMask = 1u << pf::kMouseDownEvent;
  pf::EventRecord event;
  if (!pf::wait_next_event(uint16_t(mask | kPressMask), ticks, nullptr, &event)) return false;
  if (event.what == pf::kMouseDownEvent) {
    runPress = RunPress{true, event.h, event.v};
    return true;
  }
  if (event.what == pf::kUpdateEvent && (mask & (1u << pf::kUpdateEvent)) != 0)
    if (auto dispatch = services_shell_services().dispatch_event) dispatch(event);
  return false;
}

bool AutoPainting::IsStopButtonPressed() {
  // A press kept by an earlier run's waits is that run's only.
  if (playing && runPress.seen &&
      stop_button_contains(QDPoint{pf::clamp_to_int16(runPress.v), pf::clamp_to_int16(runPress.h)}))
    return true;
  const bool down = pf::StillDown() || pf::IsMouseButtonDown();
  // A run takes no clicks: a press on Stop waits in the input with the
  // place it was made at, while the pointer's last known place is older.
  if (const std::optional<pf::PointerEvent> press =
          pf::PeekPendingMouseEvent(pf::kMouseDown, pf::kMouseDown);
      press && press->hasLocation &&
      stop_button_contains(QDPoint{pf::clamp_to_int16(press->v), pf::clamp_to_int16(press->h)}))
    return true;
  if (!down) return false;
  QDPoint where{};
  pf::GetGlobalMouse(&where);
  return stop_button_contains(where);
}

void AutoPainting::SetSmartStrokesEnabled(bool on) {
  settings.smartStrokes = on;
  settings.customStrokes = !on;
  set_data_source_value(kSourceSmartStroke, on ? 1 : 0, true);
  enable_data_source(on, kSourceSmartSettings, true);
  set_data_source_value(kSourceSmartSettings, settings.useSmartSettings ? 1 : 0, true);
  for (int32_t id : kRandomStrokeSources) enable_data_source(!on, id, true);
}

void AutoPainting::SetSmartStrokeSettingsEnabled(bool on) {
  settings.useSmartSettings = on;
  set_data_source_value(kSourceSmartSettings, on ? 1 : 0, true);
  if (!on) return;
  if (Quarn::Brushwerk::Commands::CDropDownListControl* categories =
          Quarn::Brushwerk::Commands::library_selector(
              Quarn::Brushwerk::Commands::LibraryKind::kBrushCategory))
    categories->SelectByName("Smart Stroke Brushes");
}

void AutoPainting::SelectStrokeShape(int16_t v) {
  if (strokeMenu != nullptr && strokeMenuItem != 0)
    pf::CheckMenuItem(strokeMenu, uint16_t(strokeMenuItem), false);
  strokeMenuItem = int16_t(v + 1);
  if (strokeMenu != nullptr) pf::CheckMenuItem(strokeMenu, uint16_t(strokeMenuItem), true);
}

void AutoPainting::PublishAutoPaintingControls(bool withValues) {
  if (playing) return;
  const bool open = document_open();
  set_data_source_value(kSourcePressureRandom, settings.randomPressure ? 1 : 0, true);
  set_data_source_value(kSourceLengthRandom, settings.randomLength ? 1 : 0, true);
  set_data_source_value(kSourceDirectionRandom, settings.randomRotation ? 1 : 0, true);
  set_data_source_value(kSourcePlaying, 1, true);
  set_data_source_value(kSourceStopping, 0, true);
  for (int32_t id : kDocumentSources) enable_data_source(open, id, true);
  enable_data_source(open && settings.smartStrokes, kSourceSmartSettings, true);
  set_data_source_value(kSourceSmartSettings, settings.useSmartSettings ? 1 : 0, true);
  for (int32_t id : kRandomStrokeSources)
    enable_data_source(open && !settings.smartStrokes, id, true);
  if (!withValues) return;
  set_data_source_value(kSourceSmartStroke, settings.smartStrokes ? 1 : 0, true);
  publish_slider_values(settings);
}

const AutoPaintingSettings& AutoPainting::CaptureStrokeShapeName() {
  std::string text;
  if (strokeMenu != nullptr && strokeMenuItem >= 1 &&
      strokeMenuItem <= pf::CountMenuItems(strokeMenu))
    text = pf::GetMenuItemText(strokeMenu, uint16_t(strokeMenuItem));
  set_stroke_name(&settings, text);
  return settings;
}

void AutoPainting::RestoreSettings(const AutoPaintingSettings& saved) {
  settings = saved;
  const std::string name = stroke_name_text(settings);
  if (strokeMenu != nullptr && !name.empty()) {
    const uint16_t n = pf::CountMenuItems(strokeMenu);
    for (uint16_t i = 1; i <= n; ++i) {
      if (pf::GetMenuItemText(strokeMenu, i) != name) continue;
      SelectStrokeShape(int16_t(i - 1));
      break;
    }
  }
  set_data_source_value(kSourceStroke, int16_t(strokeMenuItem - 1), true);
  PublishAutoPaintingControls(true);
}

void AutoPainting::LoadRunStroke() {
  Tools::CapturedPointList& list = Tools::captured_point_list();
  if (list.count == 0) SelectStrokeShape(int16_t(strokeMenuItem - 1));
  std::string name;
  if (strokeMenu != nullptr && strokeMenuItem >= 1 &&
      strokeMenuItem <= pf::CountMenuItems(strokeMenu))
    name = pf::GetMenuItemText(strokeMenu, uint16_t(strokeMenuItem));
  // A stroke the library does not hold leaves the loaded one to play.
  if (!name.empty()) (void)Tools::load_stroke_named(name);
  const int32_t n = std::clamp<int32_t>(list.count, 0, kTemplateCapacity);
  strokeTemplate.assign(list.points.data(), list.points.data() + n);
}

void AutoPainting::RunAutoPainting() {
  if (playing) return;
  MarkPlaying();
  if (!EnsureDocument()) return;
  canvas* document = get_current_picture();
  ToolSuspendScope guard;
  if (!guard.suspend_for_change()) {
    set_data_source_value(kSourcePlaying, 1, true);
    RefreshState();
    return;
  }
  if (!ConfirmSource()) {
    RefreshState();
    return;
  }
  open_undo_group(document, "AutoPainting", "Auto Playback");
  struct GroupCloser {
    canvas* document;
    ~GroupCloser() { close_undo_group(document, true); }
  } closer{document};
  if (!BeginRun()) return;

  if (settings.copySource) {
    // Mode 1: the source copied into the canvas, one undo step, no strokes.
    if (picture* source = clone_source(); source != nullptr && document != nullptr) {
      const int16_t w = std::min(source->width, document->width);
      const int16_t h = std::min(source->height, document->height);
      const QDRect bounds{0, 0, h, w};
      if (save_rect_for_undo(document, bounds, bw::scriptcore::kUndoCopyCloneSource)) {
        std::vector<uint32_t> row(size_t(std::max<int16_t>(w, 1)));
        TilePicture* from = source->colour_plane.GetPicture();
        TilePicture* to = document->colour_plane.GetPicture();
        for (int16_t y = 0; y < h; ++y) {
          GetPictureRow(from, y, 0, w, row.data());
          WritePictureRow(to, y, 0, w, row.data());
        }
        finish_undo_entry();
        invalidate_picture_rect(document, bounds);
      }
    }
    ResetPlayStopStates();
  } else {
    brush_variant& variant = current_brush_variant();
    const float size = variant.radius;
    bool clone_colour = variant.clone_sample != 0;
    // Copies: selecting the style's brush changes the current names.
    std::string previous_category;
    std::string previous_variant;
    previous_category.assign(current_brush_category_name());
    previous_variant.assign(current_variant_name());
    bool selected = false;
    if (settings.category[0] != 0 && settings.variant[0] != 0) {
      (void)select_category_by_name(settings.category);
      (void)select_variant_by_name(settings.category, settings.variant);
      selected = strings_equal(settings.category, current_brush_category_name()) &&
                 strings_equal(settings.variant, current_variant_name());
      if (!selected) {
        (void)select_category_by_name(previous_category);
        (void)select_variant_by_name(previous_category, previous_variant);
      }
      clone_colour = current_brush_variant().clone_sample != 0;
    }
    ForceCloneColor();
    if (selected) SetRunBrushSize(size);
    const bool deformable = variant_deformable_brush_on(current_brush_variant());
    if (deformable) set_deformable_brush_flag(false);

    set_data_source_value(kSourcePlaying, 0, true);
    set_data_source_value(kSourceStopping, 1, true);
    drain_events_to_dispatcher();
    // The working list is the tools' point list: what it held comes back
    // after the run.
    Tools::CapturedPointList& list = Tools::captured_point_list();
    const int16_t previous_count = list.count;
    std::vector<stroke_point> previous(list.points.begin(), list.points.begin() + previous_count);
    LoadRunStroke();
    const float size_before_custom = current_brush_variant().radius;
    if (settings.customStrokes) {
      current_brush_variant().radius =
          std::max(1.0f, current_brush_variant().radius * float(settings.brushSize) / 65536.0f);
      activate_current_variant(true);
    }

    random_state_a.state = int32_t(TickCount());
    random_state_a.seeded = 1;
    // Views are drawn in batches while the strokes paint.
    set_auto_painting_active(true);
    if (document != nullptr) add_view_update_rect(document, nullptr, nullptr);
    Play();
    set_auto_painting_active(false);
    if (document != nullptr) (void)flush_pending_view_updates(document);

    if (settings.customStrokes) {
      current_brush_variant().radius = size_before_custom;
      activate_current_variant(true);
    }
    if (deformable) set_deformable_brush_flag(true);
    std::copy(previous.begin(), previous.end(), list.points.begin());
    list.count = previous_count;
    strokeTemplate.clear();
    ResetPlayStopStates();
    discard_events_until(TickCount());

    RestoreCloneColor(clone_colour);
    if (selected) {
      (void)select_category_by_name(previous_category);
      (void)select_variant_by_name(previous_category, previous_variant);
    }
    if (current_brush_variant().radius != size) {
      current_brush_variant().radius = size;
      activate_current_variant(true);
    }
  }
  EndRun();
  RefreshState();
}

// --- The default behaviour ---

AutoPaintingSettings* AutoPaintingDefaultBehavior::CreateSettings() {
  auto* record = new AutoPaintingSettings;
  InitAutoPaintingSettings(*record);
  return record;
}

void AutoPaintingDefaultBehavior::OnStyleApplied() {
  if (autopainting_done()) rebuild_flattened_copy(get_current_picture());
}

void AutoPaintingDefaultBehavior::GetColorSchemeMenuName(std::string& out) {
  out = "Underpainting Color Scheme";
}

bool AutoPaintingDefaultBehavior::EnsureDocument() {
  if (document_open()) return true;
  RefreshState();
  return false;
}

void AutoPaintingDefaultBehavior::SetRunBrushSize(float size) {
  current_brush_variant().radius = size;
  activate_current_variant(true);
}

void AutoPaintingDefaultBehavior::Play() {
  playing = true;
  Tools::start_auto_playback();
  playing = false;
}

bool AutoPaintingDefaultBehavior::ShouldStop() {
  if (stopRequested) return true;
  // While a run plays, the button as it is now: the input that came since
  // is read (the menu's playback outside a run asks the button alone).
  if (playing && !runPress.seen) (void)TakeRunEvent(0, 0);
  ProcessSerialNumber front;
  ProcessSerialNumber self;
  bool same = false;
  if (GetFrontProcess(&front) == 0 && GetCurrentProcess(&self) == 0 &&
      SameProcess(&front, &self, &same) == 0 && same &&
      (pf::IsMouseButtonDown() || (playing && runPress.seen)))
    return true;
  return user_cancel_pending();
}

// --- The clone behaviour ---

struct AutoPaintingCloneBehavior::SavedBrush {
  std::string library;
  std::string category;
  std::string variant;
  brush_variant record;
};

AutoPaintingCloneBehavior::AutoPaintingCloneBehavior()
    : style_(base_style()), savedBrush_(std::make_unique<SavedBrush>()) {
  SyncPresetSelection();
}

AutoPaintingCloneBehavior::~AutoPaintingCloneBehavior() = default;

void AutoPaintingCloneBehavior::RefreshState() {
  AutoPainting::RefreshState();
  if (!auto_painting_sources().done.GetValue() && get_current_tool_id() == kClonerToolId)
    Tools::choose_tool(kBrushToolId);
}

void AutoPaintingCloneBehavior::SyncPresetSelection() {
  auto_painting_sources().preset.SetValue(
      preset_path_for_style(auto_painting_sources().style.GetValue()));
}

void AutoPaintingCloneBehavior::ReloadStyles() {
  AutoPainting::ReloadStyles();
  // Only for what it gives the underpainting, the smart blur and the
  // custom-strokes state: the record itself is dropped.
  AutoPaintingSettings scratch;
  InitAutoPaintingSettings(scratch);
}

void AutoPaintingCloneBehavior::ApplyUnderpaintingValues(AutoPaintingStyle style) {
  SelectColorScheme(int16_t(style.colorScheme + 1));
  set_edge_effect_type(style.edgeEffect);
  notify_data_source(kSourceSmartBlur, style.smartBlur, true);
  set_data_source_value(kSourceEdgeEffect, style.edgeEffect, true);
  set_data_source_value(kSourceColour, style.colorScheme, true);
}

void AutoPaintingCloneBehavior::SetStyleParameters(const AutoPaintingStyle& style) {
  settings.customStrokes = style.strokeMode == kStrokeModeCustom;
  SetCustomStrokeMode(settings.customStrokes);
}

void AutoPaintingCloneBehavior::GetColorSchemeMenuName(std::string& out) {
  out = "Autopainting Color";
}

void AutoPaintingCloneBehavior::ProcessPendingEvent() {
  (void)TakeRunEvent(uint16_t(1u << pf::kUpdateEvent), 0);
}

bool AutoPaintingCloneBehavior::EnsureDocument() {
  if (document_open()) return true;
  choose_source_image();
  if (document_open() && autopainting_done()) return true;
  ResetPlayStopStates();
  RefreshState();
  return false;
}

bool AutoPaintingCloneBehavior::ConfirmSource() {
  // Every open document can be painted here: an unnamed one is painted as
  // it is, so the document opener is not asked for another.
  return document_open();
}

bool AutoPaintingCloneBehavior::BeginRun() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (get_current_tool_id() != kBrushToolId) Tools::choose_tool(kBrushToolId);
  savedBrush_->library = current_library_folder_name();
  savedBrush_->category = current_brush_category_name();
  savedBrush_->variant = current_variant_name();
  copy_brush_variant(&savedBrush_->record, &current_brush_variant());
  // While the custom style is active the chosen number is its menu item,
  // not a style of the table: the run's style is the custom style then.
  if (custom_style_active()) {
    style_ = custom_style();
  } else {
    style_ = base_style();
    CopyStyle(style_, int16_t(auto_painting_sources().style.GetValue()));
  }
  savedPaper_ = document->paper_colour;
  // The flattened copy made below fills its empty pixels with the paper.
  document->paper_colour = (document->paper_colour & 0xFF000000u) | kWhitePaper;
  using Quarn::Brushwerk::Commands::LibraryKind;
  Quarn::Brushwerk::Commands::CDropDownListControl* papers =
      Quarn::Brushwerk::Commands::library_selector(LibraryKind::kPaper);
  const bool have_papers = papers != nullptr && papers->GetItemCount() > 0;
  savedPaperIndex_ = have_papers ? int16_t(papers->SelectedIndex()) : int16_t(-1);
  if (have_papers && style_.paper >= 0 && style_.paper < papers->GetItemCount()) {
    select_paper_index(style_.paper);
    notify_data_source_flag(kSourceCurrentPaper, true);
  }
  (void)dry_digital_watercolor();
  discard_flattened_copy(document);
  // The style is applied again for every run (the last run's rebuild
  // committed its underpainting and put the settings back to their
  // defaults): making the document a painting of its own picture applies
  // it, the custom style while it is active.
  (void)quick_clone_canvas(document);
  if (flattened_copy_dirty(document) != 0) rebuild_flattened_copy(document);
  picture* source = clone_source();
  if (source != nullptr && source != picture_globals().current_pattern) {
    if (cruiser* current = document->current_floater;
        current != nullptr && (current->flags & kFloaterCloneSource) != 0)
      SetCurrentFloater(document, nullptr);
    return true;
  }
  ResetPlayStopStates();
  RefreshState();
  return false;
}

void AutoPaintingCloneBehavior::EndRun() {
  if (canvas* document = get_current_picture()) {
    mark_flattened_copy_dirty(document);
    RefreshState();
    dry_wet_layer(document);
    document->paper_colour = savedPaper_;
  } else {
    RefreshState();
  }
  using Quarn::Brushwerk::Commands::LibraryKind;
  Quarn::Brushwerk::Commands::CDropDownListControl* papers =
      Quarn::Brushwerk::Commands::library_selector(LibraryKind::kPaper);
  if (papers != nullptr && papers->GetItemCount() > 0 && style_.paper >= 0 &&
      savedPaperIndex_ >= 0) {
    select_paper_index(savedPaperIndex_);
    notify_data_source_flag(kSourceCurrentPaper, true);
  }
  (void)set_current_brush(savedBrush_->library, savedBrush_->category, savedBrush_->variant);
  copy_brush_variant(&current_brush_variant(), &savedBrush_->record);
  load_engine_params_from_variant();
  activate_current_variant(true);
  Tools::choose_tool(kClonerToolId);
}

void AutoPaintingCloneBehavior::ForceCloneColor() {
  current_brush_variant().clone_sample = 1;
}

void AutoPaintingCloneBehavior::RestoreCloneColor(bool on) {
  current_brush_variant().clone_sample = on ? 1 : 0;
}

void AutoPaintingCloneBehavior::Play() {
  playing = true;
  Tools::choose_tool(kLayerAdjusterToolId);
  mute_data_source_value(int16_t(Tools::kSourceCurrentTool));
  Quarn::Brushwerk::Menus::disable_menus(true);
  Tools::start_auto_playback();
  unmute_data_source_value(int16_t(Tools::kSourceCurrentTool));
  Quarn::Brushwerk::Menus::disable_menus(false);
  playing = false;
}

void AutoPaintingCloneBehavior::UseFlattenedSource() {
  canvas* document = get_current_picture();
  if (auto_painting_sources().playing.GetValue() || document == nullptr) return;
  use_embedded_clone_source(document, true);
}

void AutoPaintingCloneBehavior::OnPatternChanged() {
  if (auto_painting_sources().playing.GetValue() || clone_source() == nullptr) return;
  picture* pattern = picture_globals().current_pattern;
  if (pattern != nullptr && pattern != clone_source()) use_pattern_as_clone_source();
}

void AutoPaintingCloneBehavior::LeaveCloner() {
  canvas* document = get_current_picture();
  if (document != nullptr && get_current_tool_id() == kClonerToolId &&
      document->flattened_copy == nullptr)
    Tools::choose_tool(kBrushToolId);
  auto_painting_sources().done.SetValue(false);
}

bool AutoPaintingCloneBehavior::ShouldStop() {
  return stopRequested || user_cancel_pending() || IsStopButtonPressed();
}

// --- The one behaviour ---

AutoPainting* GetAutoPaintingBehavior() {
  AutoPainting*& slot = BehaviorSlot();
  if (slot == nullptr) {
    if (IsFeatureEnabled("AutoPaintingPresets"))
      slot = new (std::nothrow) AutoPaintingCloneBehavior;
    else
      slot = new (std::nothrow) AutoPaintingDefaultBehavior;
    Tools::set_auto_playback_behavior(slot);
  }
  return slot;
}

bool auto_painting_behavior_made() {
  return BehaviorSlot() != nullptr;
}

void DeleteAutoPaintingBehavior() {
  Tools::set_auto_playback_behavior(nullptr);
  delete BehaviorSlot();
  BehaviorSlot() = nullptr;
}

void RunAutoPainting() {
  if (AutoPainting* behavior = GetAutoPaintingBehavior()) behavior->RunAutoPainting();
}

bool auto_painting_state_flag() {
  return auto_painting_sources().playing.GetValue();
}

void reset_auto_painting_for_tests() {
  DeleteAutoPaintingBehavior();
}

}  // namespace bw::autopaint
