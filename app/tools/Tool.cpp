#include "app/tools/Tool.h"

#include "app/databinding/FeatureSwitches.h"

namespace Quarn::Brushwerk::Tools {

namespace {

bool mouse_over_tracker_on() {
  return feature_switch_on("MouseOverTracker");
}

}  // namespace

CTool::~CTool() = default;

void CTool::MouseDown(const DocEventContext&) {
  if (!mouse_over_tracker_on()) return;
  mouse_over_switched(false);
}

void CTool::MouseDrag(const DocEventContext&) {}

void CTool::MouseUp(const DocEventContext&) {
  if (!mouse_over_tracker_on()) return;
  mouse_over_switched(true);
  mouse_over_states_ended();
}

void CTool::AdjustCursor(const DocEventContext&) {}
bool CTool::CanSwitchAway() {
  return true;
}
void CTool::Activate(int16_t) {}
bool CTool::ConcernsCommand(int32_t) {
  return false;
}
bool CTool::Suspend() {
  return true;
}
bool CTool::AllowsTemporaryTool(int16_t) {
  return false;
}
void CTool::Deactivate(int16_t) {}
void CTool::TrackClick(const DocEventContext&) {}
void CTool::HideFeedback(EditArea*, bool) {}
void CTool::DrawOverlay(EditArea*) {}
void CTool::ViewChanged(EditArea*) {}
bool CTool::EndInteraction() {
  tracking = 0;
  return false;
}
void CTool::ResetClickState() {
  tracking = 0;
}
void CTool::CommitPending() {}
void CTool::AfterSuspend() {}
void CTool::Resume() {}
void CTool::Reset() {}
bool CTool::HandleEnterKey() {
  return false;
}
bool CTool::HandleEscapeKey() {
  return false;
}
bool CTool::UsesRegionRedraw() {
  return true;
}
void CTool::KeyDown(const DocEventContext&) {}
void CTool::KeyUp(const DocEventContext&) {}
bool CTool::IsBrushTool() {
  return false;
}
bool CTool::IsSubstitutedBrushTool() {
  return false;
}
void CTool::CommitEdit() {}
void CTool::CancelEdit() {}

}  // namespace Quarn::Brushwerk::Tools
