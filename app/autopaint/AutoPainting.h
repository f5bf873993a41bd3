// Auto-painting: the current document painted stroke after stroke from its
// clone source. One behaviour object holds the run's settings and state;
// the feature switch "AutoPaintingPresets" chooses, once, the clone
// behaviour (styles, a source-image layer, the document's flattened copy as
// the clone source) or the default behaviour (the plain palette).
//
// A run (RunAutoPainting, command "AP Play Script") suspends the tool, opens
// the operation group "AutoPainting"/"Auto Playback", lets the behaviour
// prepare (BeginRun: the clone behaviour applies the chosen style again,
// the custom style while it is active, and turns the document into a
// painting of its own picture, whose flattened copy is underpainted as the
// style says and becomes the clone source), and either copies the clone source into the canvas as
// one undo step (stroke mode 1) or plays random strokes through the tools'
// playback loop, which asks this object between strokes how many strokes to
// paint, how to shape the next one, how long to wait and whether to stop
// (AutoPlaybackBehavior, app/tools/StrokeModes.h); then everything the run
// changed (brush, brush size, clone colour, stroke list, paper colour and
// paper) is put back (EndRun and the steps around it).
//
// Random strokes: the stroke of the stroke menu's checked item is loaded
// once into a private template of at most 1200 points; before each stroke
// the working list (the tools' captured point list, put back after the
// run) becomes the template scaled by the length factor, turned by the
// rotation and with its pressure scaled by the pressure factor, each factor
// spread by the randomness when its random flag is on. The generator is the
// program's 16-bit one, seeded from the tick count when a series starts, so
// a run under a fixed clock paints the same strokes every time.
//
// Published state: the named sources "autopainting-enabled",
// "autopainting-playing", "autopainting-done", "current-autopainting-style"
// and "current-autopainting-preset", and the palettes' numbered sources
// 398-431 and 476-477 (AutoPaintingControls.h).
//
// Main thread only. Nothing here is re-entrant: a run refuses to start
// while one plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/host/StrokeRecords.h"
#include "app/autopaint/AutoPaintingSettings.h"
#include "app/autopaint/AutoPaintingStyle.h"
#include "app/autopaint/Presets.h"
#include "app/tools/StrokeModes.h"
#include "platform/toolbox/menus.h"

struct brush_variant;

namespace bw::autopaint {

inline constexpr int16_t kStrokeMenuId = 202;
inline constexpr int32_t kTemplateCapacity = 1200;
inline constexpr int16_t kBrushToolId = 1;
inline constexpr int16_t kLayerAdjusterToolId = 2;
inline constexpr int16_t kClonerToolId = 26;
inline constexpr uint32_t kWhitePaper = 0xFFFFFF;

class AutoPainting : public Quarn::Brushwerk::Tools::AutoPlaybackBehavior {
 public:
  AutoPainting();
  ~AutoPainting() override;
  AutoPainting(const AutoPainting&) = delete;
  AutoPainting& operator=(const AutoPainting&) = delete;

  // --- The behaviour's operations ---
  // Rebuilds a dirty flattened copy, then publishes enabled, playing (off)
  // and done.
  virtual void RefreshState();
  virtual void SyncPresetSelection() {}
  virtual void ApplyUnderpaintingValues(AutoPaintingStyle /*style*/) {}
  // The settings record a new document keeps (null: none).
  virtual AutoPaintingSettings* CreateSettings() = 0;
  virtual void ReloadStyles();
  virtual void OnStyleApplied() {}
  virtual void SetStyleParameters(const AutoPaintingStyle& /*style*/) {}
  virtual void GetColorSchemeMenuName(std::string& out) = 0;
  virtual void ProcessPendingEvent() {}
  virtual bool EnsureDocument() = 0;
  virtual bool ConfirmSource() { return true; }
  virtual bool BeginRun() { return true; }
  virtual void EndRun() {}
  virtual void ForceCloneColor() {}
  virtual void RestoreCloneColor(bool /*on*/) {}
  virtual void SetRunBrushSize(float /*size*/) {}
  virtual void Play() = 0;
  virtual void UseFlattenedSource() {}
  virtual void OnPatternChanged() {}
  virtual void LeaveCloner() {}
  bool ShouldStop() override = 0;
  virtual bool WantsSaveWarnings() = 0;

  // --- What the playback loop asks ---
  bool Playing() const override { return playing; }
  // min(1, max(0.01, strokeCount)) x 50000 x (width x height / 10^6) of
  // the clone source, in single precision; 0 without a clone source.
  float RandomStrokeCount() override;
  void PrepareRandomStroke() override;
  // Waits (1 - speed) x 0.5 s, answering a stop within one poll; false
  // when stopped.
  bool PaceStroke() override;
  // Smart strokes when smartStrokes is on: the planner with the style when
  // useSmartSettings is (SmartStrokes.h).
  bool SmartStrokesOn() override { return settings.smartStrokes; }
  int32_t PaintSmartStrokes() override;

  // --- Run control ---
  void RunAutoPainting();
  void MarkPlaying();
  void RequestStop() { stopRequested = true; }
  void StopOrRefresh();
  void ResetPlayStopStates();
  bool IsStopButtonPressed();
  // The run's own waits for events (`mask`, up to `ticks`): a press they
  // come upon is kept in `runPress` rather than lost, since the toolbox's
  // waits take pointer input in order whatever the mask. True when a press
  // was kept; an update event is handed to the shell.
  bool TakeRunEvent(uint16_t mask, uint32_t ticks);

  // --- The palette's commands ---
  void SetSmartStrokesEnabled(bool on);
  void SetSmartStrokeSettingsEnabled(bool on);
  void SelectStrokeShape(int16_t v);
  void PublishAutoPaintingControls(bool withValues);
  const AutoPaintingSettings& CaptureStrokeShapeName();
  void RestoreSettings(const AutoPaintingSettings& saved);

  // The stroke menu's items follow the stroke library.
  void RefreshStrokeMenu();

  AutoPaintingSettings settings;
  // The template of the run's strokes (valid while a run plays).
  std::vector<stroke_point> strokeTemplate;
  bool playing = false;
  int16_t strokeMenuItem = 1;
  bw::platform::MenuRef strokeMenu = nullptr;
  // The preset pictures the panel shows.
  std::unique_ptr<AutopaintingPresetsPreviews> presets;
  bool stopRequested = false;
  // A press that came while the run played (global place), cleared as a
  // run starts.
  struct RunPress {
    bool seen = false;
    int32_t h = 0, v = 0;
  } runPress;

 protected:
  // Fills the template from the stroke menu's checked item and makes the
  // working list a copy of it (step 9 of a run).
  void LoadRunStroke();
};

class AutoPaintingDefaultBehavior : public AutoPainting {
 public:
  AutoPaintingSettings* CreateSettings() override;
  void OnStyleApplied() override;
  void GetColorSchemeMenuName(std::string& out) override;
  bool EnsureDocument() override;
  void SetRunBrushSize(float size) override;
  void Play() override;
  bool ShouldStop() override;
  bool WantsSaveWarnings() override { return true; }
};

class AutoPaintingCloneBehavior : public AutoPainting {
 public:
  AutoPaintingCloneBehavior();
  ~AutoPaintingCloneBehavior() override;

  void RefreshState() override;
  void SyncPresetSelection() override;
  AutoPaintingSettings* CreateSettings() override { return nullptr; }
  // The base's, then the settings made from the current style once (and
  // dropped): the underpainting takes the style's values.
  void ReloadStyles() override;
  // The style's colour scheme and edge effect chosen in the underpainting
  // panel, and its smart blur, edge effect and colour scheme published.
  void ApplyUnderpaintingValues(AutoPaintingStyle style) override;
  void SetStyleParameters(const AutoPaintingStyle& style) override;
  void GetColorSchemeMenuName(std::string& out) override;
  void ProcessPendingEvent() override;
  bool EnsureDocument() override;
  bool ConfirmSource() override;
  bool BeginRun() override;
  void EndRun() override;
  void ForceCloneColor() override;
  void RestoreCloneColor(bool on) override;
  void Play() override;
  void UseFlattenedSource() override;
  void OnPatternChanged() override;
  void LeaveCloner() override;
  bool ShouldStop() override;
  bool WantsSaveWarnings() override { return false; }

  const AutoPaintingStyle& run_style() const { return style_; }

 private:
  struct SavedBrush;
  uint32_t savedPaper_ = 0;
  int16_t savedPaperIndex_ = -1;
  AutoPaintingStyle style_;
  std::unique_ptr<SavedBrush> savedBrush_;
};

// The one behaviour, made on first use as the feature switch says; null
// when it could not be made.
AutoPainting* GetAutoPaintingBehavior();
// Whether the behaviour was made (and not deleted since).
bool auto_painting_behavior_made();
// Shutdown: the behaviour is deleted; the next GetAutoPaintingBehavior
// makes a new one.
void DeleteAutoPaintingBehavior();
// Command "AP Play Script".
void RunAutoPainting();
// Whether a run plays ("autopainting-playing").
bool auto_painting_state_flag();

void reset_auto_painting_for_tests();

}  // namespace bw::autopaint
