#include "app/brushcreator/BLEventHandler.h"

#include <algorithm>
#include <cstdio>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLCommonTab.h"
#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BLRandomizer.h"
#include "app/brushcreator/BLScratchPad.h"
#include "app/brushcreator/BLSliders.h"
#include "app/brushcreator/BLStrokeDesigner.h"
#include "app/brushcreator/BLTransposer.h"
#include "app/brushcreator/BrushCreatorMenus.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/brushes/BrushTracker.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/tools/BrushTool.h"
#include "app/tools/ToolChoice.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/GridMenuCommands.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace pf = bw::platform;

namespace bl_event_handler_detail {

std::vector<BLEventHandler*>& handlers() {
  static std::vector<BLEventHandler*> list;
  return list;
}

int16_t primary_file() {
  const auto get = services_shell_services().primary_resource_file;
  return get != nullptr ? get() : int16_t(-1);
}

// Entry (800, n) as a length-prefixed string.
void table_text(int16_t entry, unsigned char out[256]) {
  if (!LoadLocalizedString(out, kBrushCreatorStrings, entry)) out[0] = 0;
}

void set_restricted_items(bool enable) {
  pf::MenuRef menu = pf::FindMenu(kBLRestrictedMenuId);
  if (menu == nullptr) return;
  for (const uint16_t item : kBLRestrictedItems) {
    if (enable)
      pf::EnableMenuItem(menu, item);
    else
      pf::DisableMenuItem(menu, item);
  }
}

void redraw_toolbox_palette() {
  redraw_palette_objects(get_palette_record(kToolboxPaletteId));
}

// The window's content bounds as stored; false for one no display could
// show sensibly (a damaged record or another screen's place).
bool usable_bounds(const QDRect& r) {
  if (r.right - r.left < bw::views::kMinStoredWindowSide ||
      r.bottom - r.top < bw::views::kMinStoredWindowSide)
    return false;
  const pf::RegionRect desk = pf::DesktopBounds();
  if (desk.right <= desk.left || desk.bottom <= desk.top) return true;
  return r.left < desk.right && r.right > desk.left && r.top < desk.bottom && r.bottom > desk.top;
}

}  // namespace bl_event_handler_detail

namespace bed = bl_event_handler_detail;

QDRect BLBackgroundButtonFrame(const QDRect& frame, const std::string& metrics) {
  int32_t height = 22, width = 65, offset = 6;
  int values[3] = {0, 0, 0};
  const int n = std::sscanf(metrics.c_str(), "%d %d %d", &values[0], &values[1], &values[2]);
  if (n >= 1) height = values[0];
  if (n >= 2) width = values[1];
  if (n >= 3) offset = values[2];
  const int32_t top = frame.bottom - 34 + offset, left = frame.left + 379;
  return QDRect{pf::clamp_to_int16(top), pf::clamp_to_int16(left), pf::clamp_to_int16(top + height),
                pf::clamp_to_int16(left + width)};
}

BLEventHandler::BLEventHandler(BwrkEditArea* area, bool use_saved_layouts)
    : BLWindow(area != nullptr ? area->platform_window() : nullptr, true),
      area_(area),
      document_(area != nullptr ? area->document : nullptr),
      saved_tool_(get_current_tool_id()),
      use_saved_layouts_(use_saved_layouts) {
  bed::handlers().push_back(this);
  SetSharedHole(DocumentHole());
  if (BwrkDocWindow* w = area_ != nullptr ? FindViewDocWindow(*area_) : nullptr) w->panels = this;
  BuildWindow();
}

BLEventHandler::~BLEventHandler() {
  if (IsActive()) {
    BLView::SetActive(false, false);
    LeaveBrushCreatorMode();
  }
  SaveSettings();
  SetVisible(false);
  BLBrushController::GetInstance().RemoveListener(this);
  if (refresh_timer_ != 0) pf::RemoveEventLoopTimer(refresh_timer_);
  refresh_timer_ = 0;
  if (BwrkDocWindow* w = area_ != nullptr ? FindViewDocWindow(*area_) : nullptr;
      w != nullptr && w->panels == this)
    w->panels = nullptr;
  auto& list = bed::handlers();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<BLEventHandler*>& BLEventHandler::Handlers() {
  return bed::handlers();
}

BLEventHandler* BLEventHandler::ForDocument(const canvas* document) {
  for (BLEventHandler* h : bed::handlers())
    if (document != nullptr && h->document_ == document) return h;
  return nullptr;
}

void BLEventHandler::ResetForTests() {
  while (!bed::handlers().empty()) delete bed::handlers().back();
}

QDRect BLEventHandler::DocumentHole() const {
  const QDRect& f = Frame();
  const bw::views::DocumentMargins& m = bw::views::kBrushCreatorMargins;
  return QDRect{int16_t(f.top + m.top), int16_t(f.left + m.left), int16_t(f.bottom - m.bottom),
                int16_t(f.right - m.right)};
}

// --- Building ------------------------------------------------------------------

void BLEventHandler::BuildWindow() {
  GetPort()->ClipRect(QDRect{0, 0, 0, 0});
  SetVisible(false);
  BLBrushController::GetInstance().AddListener(this);
  BuildControls();
  BuildTabs();
  RestoreSettings();
  GetPort()->ClipRect(Frame());
  SetVisible(true);
  built_ = true;
  if (GetMacWindow() != nullptr) pf::ShowWindow(GetMacWindow());
  Refresh();
}

void BLEventHandler::BuildControls() {
  const QDRect f = Frame();
  auto* pad = new BLScratchPad(QDRect{int16_t(f.top + 33), int16_t(f.left + 379),
                                      int16_t(f.bottom - 32), int16_t(f.right - 7)},
                               document_);
  *pad->GetBindings() = BLBindings{true, true, true, true};
  AddSubview(pad);
  scratch_pad_ = pad;

  auto* scale = new BLScaleSlider(QDRect{int16_t(f.bottom - 24), int16_t(f.right - 191),
                                         int16_t(f.bottom - 8), int16_t(f.right - 19)},
                                  area_);
  scale->GetBindings()->right = true;
  scale->GetBindings()->bottom = true;
  scale->SetHelpTextFromTable(kBrushCreatorStrings, kBLScaleSliderHelp);
  AddSubview(scale);
  scale_slider_ = scale;

  kind_label_ = new BLStaticText(QDRect{int16_t(f.top + 12), int16_t(f.left + 379),
                                        int16_t(f.top + 24), int16_t(f.right - 200)});
  AddSubview(kind_label_);
  UpdateKindLabel();

  auto* size = new BLBrushSizeSlider(QDRect{int16_t(f.top + 11), int16_t(f.right - 190),
                                            int16_t(f.top + 27), int16_t(f.right - 9)});
  size->GetBindings()->right = true;
  size->SetValueMessage(kBLMsgVariantChanged);
  size->AddListener(this);
  size->SetHelpTextFromTable(kBrushCreatorStrings, kBLSizeSliderHelp);
  AddSubview(size);
  size_slider_ = size;

  unsigned char title[256];
  bed::table_text(kBLBackgroundButtonTitle, title);
  auto* button = new BLBevelButton(
      BLBackgroundButtonFrame(
          f, localized_system_string(kBrushCreatorStrings, kBLBackgroundButtonMetrics)),
      title, 0);
  button->GetBindings()->bottom = true;
  button->SetValueMessage(kBLMsgApplyBackground);
  button->AddListener(this);
  button->SetHelpTextFromTable(kBrushCreatorStrings, kBLBackgroundButtonHelp);
  AddSubview(button);
  background_button_ = button;

  auto* preview = new BLMainPreview(QDRect{486, 10, 576, 369});
  preview->GetBindings()->bottom = true;
  AddSubview(preview);
  // Its stroke preview is made at attachment: the stroke after it.
  preview->SetStroke(3);
  main_preview_ = preview;
}

void BLEventHandler::BuildTabs() {
  auto* tabs = new BLTabControl(QDRect{9, 10, 474, 369});
  tabs->GetBindings()->top = true;
  tabs->GetBindings()->bottom = true;
  AddSubview(tabs);
  tabs_ = tabs;
  if (tabs->GetControl() == nullptr) return;
  const QDRect content = tabs->GetTabContentRect();
  const auto add = [&](BLView* page, BLBroadcaster* broadcaster, int16_t title_entry) {
    page->GetBindings()->top = true;
    page->GetBindings()->bottom = true;
    broadcaster->AddListener(this);
    unsigned char title[256];
    bed::table_text(title_entry, title);
    tabs->AddTab(title, page);
  };
  randomizer_ = new BLRandomizer(content);
  add(randomizer_, randomizer_, kBLRandomizerTitle);
  transposer_ = new BLTransposer(content);
  add(transposer_, transposer_, kBLTransposerTitle);
  designer_ = new BLStrokeDesigner(content);
  add(designer_, designer_, kBLStrokeDesignerTitle);
}

void BLEventHandler::UpdateKindLabel() {
  const brush_variant* v = engine_current_variant();
  int32_t entry = kBLKindLabelOther;
  if (v != nullptr && needs_watercolor_layer(*v))
    entry = kBLKindLabelWatercolour;
  else if (v != nullptr && is_liquid_ink_dab_type(*v))
    entry = kBLKindLabelLiquidInk;
  if (entry == kind_label_entry_ || kind_label_ == nullptr) return;
  kind_label_entry_ = entry;
  unsigned char text[256];
  bed::table_text(int16_t(entry), text);
  kind_label_->SetText(text);
}

// --- Settings ------------------------------------------------------------------

void BLEventHandler::RestoreSettings() {
  const int16_t file = bed::primary_file();
  BrushCreatorSettings settings;
  bool found = false;
  // A damaged record is as good as none: the window starts from its
  // defaults, and the next store replaces it.
  if (file >= 0 && read_brush_creator_settings(file, &settings, &found).ok() && found) {
    stored_ = encode_brush_creator_settings(settings);
    ApplySettings(settings);
    return;
  }
  if (tabs_ != nullptr) tabs_->SelectTab(kBLStrokeDesignerTab);
  if (transposer_ != nullptr) transposer_->ApplyDefaultSettings();
}

void BLEventHandler::ApplySettings(const BrushCreatorSettings& s) {
  if (s.version < kBrushCreatorSettingsVersion) return;
  if (tabs_ != nullptr) tabs_->SelectTab(s.tab);
  if (randomizer_ != nullptr) randomizer_->ApplySettings(s);
  if (transposer_ != nullptr) transposer_->ApplySettings(s);
  if (designer_ != nullptr) designer_->ApplySettings(s);
  // The window object lays out its edit area and the panels follow their
  // bindings (PanelsResized).
  BwrkDocWindow* w = area_ != nullptr ? FindViewDocWindow(*area_) : nullptr;
  if (w != nullptr && bed::usable_bounds(s.bounds))
    SetDocWindowBounds(
        *w, pf::RegionRect{s.bounds.left, s.bounds.top, s.bounds.right, s.bounds.bottom});
  SetPickedColour(int32_t(s.background_colour & 0x00FFFFFFu));
}

BrushCreatorSettings BLEventHandler::CollectSettings() const {
  BrushCreatorSettings s;
  // What the pages do not fill stays as stored.
  bool found = false;
  if (!stored_.empty())
    (void)decode_brush_creator_settings(stored_.data(), stored_.size(), &s, &found);
  s.version = kBrushCreatorSettingsVersion;
  if (tabs_ != nullptr) s.tab = std::clamp(tabs_->GetCurrentTab(), 0, 2);
  if (randomizer_ != nullptr) randomizer_->SaveSettings(s);
  if (transposer_ != nullptr) transposer_->SaveSettings(s);
  if (designer_ != nullptr) designer_->SaveSettings(&s);
  if (pf::WindowRef window = const_cast<BLEventHandler*>(this)->GetMacWindow()) {
    const pf::RegionRect& b = window->bounds;
    s.bounds = QDRect{pf::clamp_to_int16(b.top), pf::clamp_to_int16(b.left),
                      pf::clamp_to_int16(b.bottom), pf::clamp_to_int16(b.right)};
  }
  s.background_colour = uint32_t(GetPickedColour()) & 0x00FFFFFFu;
  return s;
}

void BLEventHandler::SaveSettings() {
  if (!built_) return;
  const int16_t file = bed::primary_file();
  if (file < 0) return;
  std::vector<uint8_t> bytes = encode_brush_creator_settings(CollectSettings());
  if (bytes == stored_) return;
  // A failed write keeps the stored record; the next change tries again.
  if (write_brush_creator_settings(file, CollectSettings()).ok()) stored_ = std::move(bytes);
}

// --- Views ---------------------------------------------------------------------

void BLEventHandler::RefreshFired(void* data) {
  auto* self = static_cast<BLEventHandler*>(data);
  const pf::EventLoopTimerRef timer = self->refresh_timer_;
  self->refresh_timer_ = 0;
  self->Refresh();
  pf::RemoveEventLoopTimer(timer);
}

void BLEventHandler::SetActive(bool active, bool extra) {
  if (refresh_timer_ != 0) pf::RemoveEventLoopTimer(refresh_timer_);
  refresh_timer_ = pf::InstallEventLoopTimer(0.0, 0.0, &BLEventHandler::RefreshFired, this);
  if (active) EnterBrushCreatorMode();
  BLView::SetActive(active, extra);
}

void BLEventHandler::Draw(const pf::Region* update) {
  BLUpdateBracket bracket;
  BLWindow::Draw(update);
  if (IsActive()) BLPreviewButton::StartRenderTimer();
}

bool BLEventHandler::Click(const pf::EventRecord& event) {
  GetPort()->ClipRect(Frame());
  const bool taken = BLView::Click(event);
  GetPort()->SetDefaultColors();
  GetPort()->PenNormal();
  SaveSettings();
  return taken;
}

void BLEventHandler::ShowHelpTag(QDPoint where) {
  if (sHoverView != nullptr && sHoverView != this) sHoverView->ShowHelpTag(where);
}

void BLEventHandler::ListenToMessage(int32_t message, void*) {
  if (message == kBLMsgVariantChanged) {
    UpdateKindLabel();
    if (main_preview_ != nullptr) main_preview_->RequestPreview();
    if (size_slider_ != nullptr) size_slider_->Refresh();
  } else if (message == kBLMsgApplyBackground) {
    ReapplyScratchPadBackground();
  }
  SaveSettings();
}

void BLEventHandler::ReapplyScratchPadBackground() {
  // Applying a background dries the document's wet paint first (with
  // undo), so nothing wet is left under the new background.
  DoBackgroundCommand(-1, document_);
}

// --- The mode ------------------------------------------------------------------

void BLEventHandler::EnterBrushCreatorMode() {
  if (in_mode_) return;
  in_mode_ = true;
  bed::set_restricted_items(false);
  enable_data_source(false, kBLAlignToPathSource, true);
  const auto& shell = doc_window_shell_services();
  if (shell.save_brush_creator_layout != nullptr)
    (void)shell.save_brush_creator_layout(kBLPreviousLayoutId);
  const bool restored = use_saved_layouts_ && shell.apply_brush_creator_layout != nullptr &&
                        shell.apply_brush_creator_layout(kBLCreatorLayoutId);
  if (!restored) ArrangePalettesForBrushCreator();

  const GridSettings& grid = grid_settings();
  grid_was_shown_ = grid.shown != 0;
  perspective_was_shown_ = grid_was_shown_ && grid.perspective != 0;
  if (perspective_was_shown_)
    (void)toggle_perspective_grid();
  else if (grid_was_shown_)
    (void)toggle_show_grid();
  tracing_was_shown_ = tracing_paper_shown();
  if (tracing_was_shown_) toggle_tracing_paper(true);

  (void)get_tracker_buddy().add_current_variant();

  if (saved_tool_ < 0) saved_tool_ = get_current_tool_id();
  bed::redraw_toolbox_palette();
  Quarn::Brushwerk::Tools::choose_tool(kBLBrushTool);

  SwapBrushCreatorMenuBar(true, document_, GetMacWindow());
  BLCommonTab::SyncCurrentTabSelectors(false);
  enable_data_source(false, kBLSelectionToShapeSource, true);
}

void BLEventHandler::LeaveBrushCreatorMode() {
  if (!in_mode_) return;
  in_mode_ = false;
  bed::set_restricted_items(true);
  enable_data_source(Quarn::Brushwerk::Tools::brush_draw_style_flag(), kBLAlignToPathSource, true);
  SwapBrushCreatorMenuBar(false, document_, GetMacWindow());
  const auto& shell = doc_window_shell_services();
  if (use_saved_layouts_ && shell.save_brush_creator_layout != nullptr)
    (void)shell.save_brush_creator_layout(kBLCreatorLayoutId);
  bed::redraw_toolbox_palette();
  if (shell.apply_brush_creator_layout != nullptr)
    (void)shell.apply_brush_creator_layout(kBLPreviousLayoutId);

  // The views first: showing the perspective grid again chooses its tool,
  // and the tool the user had comes last.
  if (tracing_was_shown_) toggle_tracing_paper(true);
  if (grid_was_shown_ && !perspective_was_shown_) (void)toggle_show_grid();
  if (perspective_was_shown_) (void)toggle_perspective_grid();
  tracing_was_shown_ = grid_was_shown_ = perspective_was_shown_ = false;
  if (saved_tool_ > 0) Quarn::Brushwerk::Tools::choose_tool(saved_tool_);
  saved_tool_ = -1;
  enable_data_source(true, kBLSelectionToShapeSource, true);
  SaveSettings();
}

// --- The document window's side ----------------------------------------------

bool BLEventHandler::InPanels(int32_t global_h, int32_t global_v) const {
  pf::WindowRef window = const_cast<BLEventHandler*>(this)->GetMacWindow();
  if (window == nullptr) return false;
  const int32_t h = global_h - window->bounds.left, v = global_v - window->bounds.top;
  const QDRect& f = Frame();
  if (h < f.left || h >= f.right || v < f.top || v >= f.bottom) return false;
  const QDRect hole = DocumentHole();
  return !(h >= hole.left && h < hole.right && v >= hole.top && v < hole.bottom);
}

void BLEventHandler::DrawPanels(const pf::Region& invalid) {
  pf::WindowRef window = GetMacWindow();
  if (window == nullptr) return;
  if (invalid.empty()) {
    Draw(nullptr);
  } else {
    pf::Region local = invalid;
    local.offset(-window->bounds.left, -window->bounds.top);
    Draw(&local);
  }
  // The document window may have painted over the panels: all of them
  // again, from the port.
  ShowAll();
}

namespace {
// The event with its point in the window's own coordinates, as the panels
// take it.
pf::EventRecord window_local_event(const pf::EventRecord& event, pf::WindowRef window) {
  pf::EventRecord local = event;
  local.h = event.h - window->bounds.left;
  local.v = event.v - window->bounds.top;
  return local;
}
}  // namespace

bool BLEventHandler::PanelsClick(const pf::EventRecord& event) {
  if (!InPanels(event.h, event.v)) return false;
  Click(window_local_event(event, GetMacWindow()));
  return true;
}

bool BLEventHandler::PanelsAdjustCursor(const pf::EventRecord& event) {
  if (!InPanels(event.h, event.v)) return false;
  MouseMoved(window_local_event(event, GetMacWindow()));
  SetCursorById(kBLArrowCursor, false, nullptr);
  return true;
}

bool BLEventHandler::PanelsHelpTag(int16_t h, int16_t v) {
  pf::WindowRef window = GetMacWindow();
  if (window == nullptr || !InPanels(window->bounds.left + h, window->bounds.top + v)) return false;
  ShowHelpTag(QDPoint{v, h});
  return true;
}

void BLEventHandler::PanelsResized() {
  pf::WindowRef window = GetMacWindow();
  if (window == nullptr) return;
  const int32_t dw = (window->bounds.right - window->bounds.left) - (Frame().right - Frame().left);
  const int32_t dh = (window->bounds.bottom - window->bounds.top) - (Frame().bottom - Frame().top);
  if (dw != 0 || dh != 0) ResizeBy(pf::clamp_to_int16(dw), pf::clamp_to_int16(dh));
  SetSharedHole(DocumentHole());
  Draw(nullptr);
  ShowAll();
  if (built_) SaveSettings();
}

void BLEventHandler::DocWindowGoing() {
  delete this;
}

// --- The document windows' hooks -----------------------------------------------

namespace bl_event_handler_detail {

bool is_brush_creator_window(pf::WindowRef window) {
  for (const auto& e : bw::views::document_windows_state().documents)
    if (e.window == window) return e.brush_creator;
  return false;
}

void window_opened(canvas* document, pf::WindowRef window) {
  if (document == nullptr || !is_brush_creator_window(window)) return;
  if (BLEventHandler::ForDocument(document) != nullptr) return;
  BwrkDocWindow* w = FindDocWindow(window);
  if (w == nullptr || w->editArea == nullptr) return;
  new BLEventHandler(w->editArea, true);
}

// The handler of the front document is active; every other one leaves
// the mode.
void front_changed(canvas* document) {
  const std::vector<BLEventHandler*> list = handlers();
  for (BLEventHandler* h : list) {
    if (h->Document() == document) continue;
    if (h->IsActive()) h->SetActive(false, false);
    h->LeaveBrushCreatorMode();
  }
  if (BLEventHandler* h = BLEventHandler::ForDocument(document); h != nullptr && !h->IsActive())
    h->SetActive(true, false);
}

}  // namespace bl_event_handler_detail

void install_brush_creator_windows() {
  bw::views::document_window_opened.disconnect(&bed::window_opened);
  bw::views::document_window_opened.connect(&bed::window_opened);
  bw::views::front_document_changed.disconnect(&bed::front_changed);
  bw::views::front_document_changed.connect(&bed::front_changed);
}

}  // namespace Quarn::Brushwerk::BrushCreator
