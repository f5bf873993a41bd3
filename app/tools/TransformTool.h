// The transform tool (factory id 3): moves, scales, rotates, skews and
// distorts the current layer, the contents of the selection or the whole
// canvas through the quad of TransformQuad.h. Choosing the tool opens the
// document's undo group and starts the render state on the target; drags
// over the quad's handles change the quad and render the preview; the cycle
// ends committed (one undo step) or discarded (no undo step).
//
// The mode (TransformMode) is published to data source 488. While a
// modifier key is down the mode is overridden (Command over a corner
// rotates, over an edge skews; Option distorts; any other mix with either
// distorts in perspective) and the earlier mode comes back when every key
// is released, also when that happens during a drag.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <memory>

#include "app/tools/Tool.h"
#include "app/tools/TransformOverlay.h"
#include "app/tools/TransformQuad.h"
#include "app/tools/TransformRenderState.h"

class canvas;
class cruiser;
struct EditArea;

enum TransformMode : int16_t {
  kTransformPersDistort = 0,
  kTransformDistort = 1,
  kTransformSkew = 2,
  kTransformRotate = 3,
  kTransformScale = 4,
  kTransformMove = 5,
};

inline constexpr int32_t kTransformationStateSource = 488;
inline constexpr int16_t kNoSavedTransformMode = 999;
// The undo group of a transform cycle.
inline constexpr int16_t kUndoTransformCycle = 185;

// The cursors over the quad.
inline constexpr int16_t kCursorTransformReference = 226;
inline constexpr int16_t kCursorTransformDistort = 143;
inline constexpr int16_t kCursorTransformRotate = 217;
inline constexpr int16_t kCursorTransformMove = 400;

// The commit question asked before a command while a transformation is
// pending: 1 commit, 2 discard, anything else keeps it pending.
inline constexpr const char* kCommitTransformationAlertKey =
    "Message Boxes|Commit Transformation Box";

// The transform menu's commands, by menu key and command id: the six mode
// commands (each chooses the tool when it is not current, sets its mode
// and announces it on data source 488), the free transform, commit,
// cancel, reference reset and duplicate commands.
struct TransformMenuCommand {
  const char* key;
  int16_t id;
  void (*run)();
};
const std::vector<TransformMenuCommand>& transform_menu_commands();
void set_transform_mode_command(int16_t mode);

// "MenuOther|TransformDuplicate": chooses the transform tool so that it
// transforms a copy and leaves the target's pixels in place. Nothing while
// the tool is current.
void transform_duplicate_command();

namespace Quarn::Brushwerk::Tools {

class CTransformTool : public CTool {
 public:
  using DragHandler = bool (*)(TransformQuad* q, QuadPoint start, QuadPoint current,
                               uint32_t modifiers);

  CTransformTool();
  ~CTransformTool() override;

  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
  void Activate(int16_t previous_tool) override;
  bool ConcernsCommand(int32_t command) override;
  bool Suspend() override;
  bool AllowsTemporaryTool(int16_t tool) override;
  void Deactivate(int16_t next_tool) override;
  void AfterSuspend() override;
  void Resume() override;
  bool HandleEnterKey() override;
  bool HandleEscapeKey() override;
  void KeyDown(const DocEventContext& event) override;
  void KeyUp(const DocEventContext& event) override;
  // The marks over the tool's own view while a cycle runs: the overlay is
  // made the size of the view's visible content on the first call and
  // redrawn on every later one.
  void DrawOverlay(EditArea* area) override;
  // The window moved, was resized or deactivated: the overlay goes, and the
  // next DrawOverlay makes one with the new geometry.
  void ViewChanged(EditArea* view) override;
  // Commit: renders the transformation into its destination and closes the
  // undo group; then (pending or not) the layer adjuster becomes current.
  void CommitEdit() override;
  // Cancel: the target gets its pixels back and the quad its starting
  // rectangle; the tool stays current with the undo group open.
  void CancelEdit() override;
  void ResetReferencePoint();

  bool CanTransformTarget() const;
  void RefreshTarget();
  void ClearTarget();
  // Outside 0..5 the value is kept without changing the drag handler.
  void SetMode(int16_t mode);
  void SetPending(bool on);
  // Layers that cannot be transformed as they are (shapes, text, dynamic
  // and wet layers, transformed reference layers) are not converted here:
  // false, and the tool stays inert.
  bool MakeTargetTransformable();
  void InitQuadFromTarget();

  int16_t mode() const { return mode_; }
  int16_t saved_mode() const { return saved_mode_; }
  bool pending() const { return pending_; }
  bool applied() const { return applied_; }
  bool cycle_open() const { return cycle_open_; }
  const TransformQuad& quad() const { return quad_; }
  TransformQuad& quad() { return quad_; }
  TransformRenderState& render_state() { return render_; }
  // Null while there is no overlay.
  const bw::platform::cg::Context* overlay() const { return overlay_.get(); }
  const TransformOverlayGeometry& overlay_geometry() const { return overlay_geometry_; }
  void DisposeOverlay() { overlay_.reset(); }

 private:
  // Returns the tracking answer that ended the drag.
  int16_t TrackHandleDrag(const DocEventContext& event, int16_t answer, int32_t h, int32_t v,
                          uint16_t modifiers);
  bool StartCycle();
  bool ApplyTransform();
  int32_t zoom() const;
  QuadPoint ViewPoint(const QuadPoint& picture_point) const;
  QuadPoint PicturePoint(int32_t view_h, int32_t view_v) const;

  EditArea* view_ = nullptr;
  canvas* document_ = nullptr;
  cruiser* target_ = nullptr;
  TransformQuad quad_;
  TransformRenderState render_;
  int16_t mode_ = kTransformMove;
  int16_t saved_mode_ = kNoSavedTransformMode;
  DragHandler drag_ = &DragMove;
  bool pending_ = false;
  bool busy_ = false;
  bool saved_marquee_shown_ = false;
  bool preparing_undo_ = false;
  bool dragging_ = false;
  bool concerns_commands_ = true;
  bool applied_ = false;
  // The undo group and the render state were started for this cycle.
  bool cycle_open_ = false;
  std::unique_ptr<bw::platform::cg::Context> overlay_;
  TransformOverlayGeometry overlay_geometry_;
};

// Tests: the duplicate request of transform_duplicate_command.
void set_transform_duplicate_request(bool on);

void reset_transform_tool_for_tests();

}  // namespace Quarn::Brushwerk::Tools
