// The Brush Creator window's controller and the root of its view tree.
//
// The Brush Creator is a document window whose document is the scratch pad:
// the document window shows and paints the scratch document in the middle
// (its panel layout) and this tree draws everything round it into the same
// window pixels (BLWindow's shared surface). The handler builds the
// controls and the three pages (randomizer, transposer, stroke designer),
// listens to them and to the brush controller, and switches the
// application into Brush Creator mode while its document is the current
// one: its own menu bar and shortcuts, the brush tool, the grids and the
// tracing paper off, the palettes in the Brush Creator's layout ('BLSE' 1,
// the layout before kept as 'BLSE' 2). Leaving the mode puts all of that
// back as it was.
//
// The window's settings (BrushCreatorSettings.h, 'BLSE' 0 of the primary
// resource file) are read once, when the tree is built, and written
// whenever they differ from what was last stored: after a click in the
// panels, a message from a page, a change of the window's size, on leaving
// the mode and when the window goes. A crash therefore loses at most the
// window's place since the last of those.
//
// install_brush_creator_windows hooks the document windows: a window of
// the Brush Creator's kind gets its handler when it opens, which follows
// the front document and goes with the window. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/BrushCreatorSettings.h"
#include "app/views/ViewTree.h"
#include "platform/toolbox/events.h"

class canvas;
class BwrkEditArea;

namespace Quarn::Brushwerk::BrushCreator {

class BLMainPreview;
class BLBrushSizeSlider;
class BLScaleSlider;
class BLStaticText;
class BLTabControl;
class BLBevelButton;
class BLRandomizer;
class BLTransposer;
class BLStrokeDesigner;
class BLScratchPad;

// Table 800: the window's texts.
inline constexpr int16_t kBLKindLabelOther = 20;
inline constexpr int16_t kBLKindLabelLiquidInk = 21;
inline constexpr int16_t kBLKindLabelWatercolour = 22;
inline constexpr int16_t kBLBackgroundButtonTitle = 24;
inline constexpr int16_t kBLRandomizerTitle = 28;
inline constexpr int16_t kBLTransposerTitle = 29;
inline constexpr int16_t kBLStrokeDesignerTitle = 30;
inline constexpr int16_t kBLBackgroundButtonHelp = 32;
inline constexpr int16_t kBLScaleSliderHelp = 33;
inline constexpr int16_t kBLSizeSliderHelp = 34;
// "height width offset" of the background button.
inline constexpr int16_t kBLBackgroundButtonMetrics = 38;
// The page shown when nothing was stored.
inline constexpr int32_t kBLStrokeDesignerTab = 2;
// The palette layouts kept under 'BLSE': the Brush Creator's own, and the
// one in force before it became active.
inline constexpr int16_t kBLCreatorLayoutId = 1;
inline constexpr int16_t kBLPreviousLayoutId = 2;
// The menu whose items 1, 2, 15, 16 and 17 are not used while the Brush
// Creator is active.
inline constexpr int16_t kBLRestrictedMenuId = 7;
inline constexpr uint16_t kBLRestrictedItems[] = {1, 2, 15, 16, 17};
// The controls disabled in the mode: "Toggle Align to Path" and "Convert
// Selection to Shape".
inline constexpr int16_t kBLAlignToPathSource = 396;
inline constexpr int16_t kBLSelectionToShapeSource = 393;
// The brush tool.
inline constexpr int16_t kBLBrushTool = 1;

// The background button's frame in a window of frame `frame`: its height,
// width and vertical offset are the numbers of `metrics` ("%d %d %d"; 22,
// 65 and 6 for those it lacks), its top the frame's bottom less 34 plus
// the offset, its left 379 pixels in.
QDRect BLBackgroundButtonFrame(const QDRect& frame, const std::string& metrics);

class BLEventHandler : public BLWindow, public BLListener, public DocWindowPanels {
 public:
  // Builds the tree on the edit area's window (BuildWindow); the window
  // object's panels become this handler.
  BLEventHandler(BwrkEditArea* area, bool use_saved_layouts);
  // Leaves the mode when active, stores the settings, and lets go of the
  // brush controller, the refresh timer and the window object.
  ~BLEventHandler() override;

  // A refresh of the whole window after the event that changed it; active:
  // the mode is entered.
  void SetActive(bool active, bool extra) override;
  // In a brush-controller update bracket; an active window then starts
  // the preview render timer.
  void Draw(const bw::platform::Region* update) override;
  bool Click(const bw::platform::EventRecord& event) override;
  void ShowHelpTag(QDPoint where) override;

  // 3: the kind label, the main preview and the size slider follow the
  // current variant. 6: the background again. Then the settings are
  // stored when they changed.
  void ListenToMessage(int32_t message, void* parameter) override;

  // The current background applied again (wet paint dried with it); what
  // the scratch pad's Clear does.
  void ReapplyScratchPadBackground();
  void EnterBrushCreatorMode();
  void LeaveBrushCreatorMode();
  void UpdateKindLabel();
  // The record from the window as it is; written only when it differs
  // from what was last stored (or read).
  void SaveSettings();

  // The document window's side.
  void DrawPanels(const bw::platform::Region& invalid) override;
  bool PanelsClick(const bw::platform::EventRecord& event) override;
  bool PanelsAdjustCursor(const bw::platform::EventRecord& event) override;
  // The hover view's help text (ShowHelpTag).
  bool PanelsHelpTag(int16_t h, int16_t v) override;
  void PanelsResized() override;
  void DocWindowGoing() override;

  canvas* Document() const { return document_; }
  BwrkEditArea* EditAreaOf() const { return area_; }
  bool InBrushCreatorMode() const { return in_mode_; }
  BLTabControl* Tabs() const { return tabs_; }
  BLRandomizer* Randomizer() const { return randomizer_; }
  BLTransposer* Transposer() const { return transposer_; }
  BLStrokeDesigner* StrokeDesigner() const { return designer_; }
  BLBevelButton* BackgroundButton() const { return background_button_; }
  BLStaticText* KindLabel() const { return kind_label_; }
  int32_t KindLabelEntry() const { return kind_label_entry_; }
  BLScratchPad* ScratchPad() const { return scratch_pad_; }
  BLMainPreview* MainPreview() const { return main_preview_; }
  // Where the document window shows the scratch document (local).
  QDRect DocumentHole() const;

  // The handlers of the open Brush Creator windows.
  static const std::vector<BLEventHandler*>& Handlers();
  static BLEventHandler* ForDocument(const canvas* document);
  // Tests: every handler gone.
  static void ResetForTests();

 private:
  void BuildWindow();
  void BuildControls();
  void BuildTabs();
  void RestoreSettings();
  void ApplySettings(const BrushCreatorSettings& settings);
  BrushCreatorSettings CollectSettings() const;
  bool InPanels(int32_t global_h, int32_t global_v) const;
  static void RefreshFired(void* data);

  BwrkEditArea* area_;
  canvas* document_;
  BLMainPreview* main_preview_ = nullptr;
  BLBrushSizeSlider* size_slider_ = nullptr;
  BLStaticText* kind_label_ = nullptr;
  BLTabControl* tabs_ = nullptr;
  BLRandomizer* randomizer_ = nullptr;
  BLTransposer* transposer_ = nullptr;
  BLStrokeDesigner* designer_ = nullptr;
  BLScratchPad* scratch_pad_ = nullptr;
  BLBevelButton* background_button_ = nullptr;
  BLScaleSlider* scale_slider_ = nullptr;
  int32_t kind_label_entry_ = -1;
  bool perspective_was_shown_ = false;
  bool grid_was_shown_ = false;
  bool tracing_was_shown_ = false;
  // A tool id (1-34) to restore when leaving; -1 when none is saved.
  int16_t saved_tool_;
  bool use_saved_layouts_;
  bool in_mode_ = false;
  bool built_ = false;
  bw::platform::EventLoopTimerRef refresh_timer_ = 0;
  // The stored form last read or written; empty for none.
  std::vector<uint8_t> stored_;
};

// Hooks the document windows (opened, front document, Clear).
void install_brush_creator_windows();

}  // namespace Quarn::Brushwerk::BrushCreator
