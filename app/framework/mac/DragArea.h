// Drag and drop of framework objects over the toolbox's drags
// (platform/toolbox/drag.h).
//
// DragArea makes a peer's control a drop area: once it has a target (or the
// peer switches tracking on itself), the control's four drag events become
// the target's questions and notices: CanAccept on entering (null data when
// nothing in the drag matches its flavour type and exact size), DragOver
// while within, DragOver at (kNoDragPoint, kNoDragPoint) on leaving, and
// Drop at the release. Points are in the owner's coordinates (its client
// origin). A drag whose mouse cannot be read is left to the toolbox.
//
// DoDrag runs one drag of a source's data as one flavour of one item, with
// the source's picture at half opacity centred on the mouse, and reports a
// drop when the target's Drop marked the data it received (the area tells
// the drag so). A drag that ended without one calls the source's DragFailed;
// the arrow cursor comes back in every case. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/framework/NativePicture.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/DragDrop.h"
#include "platform/toolbox/drag.h"

namespace Quarn::Brushwerk::Framework::DragDrop::Mac {

using bw::platform::DragRef;
using Framework::Mac::EventHandlerCallRef;
using Framework::Mac::EventRef;
using Framework::Mac::OSStatus;

inline constexpr int32_t kNoDragPoint = INT32_MIN;

class DragArea : public Framework::Mac::EventHandler, public IArea {
 public:
  explicit DragArea(IFrameworkObject* owner) : owner_(owner) {}

  // A null target is ignored; otherwise tracking goes on.
  void SetTarget(ITarget* target) override;
  void EnableDragTracking(bool enable);
  OSStatus HandleControlEvent(EventHandlerCallRef call, EventRef event) override;

  virtual OSStatus OnDragEnter(DragRef drag, bool* accept);
  virtual OSStatus OnDragLeave(DragRef drag);
  virtual OSStatus OnDragWithin(DragRef drag);
  virtual OSStatus OnDragReceive(DragRef drag);

  // Either out-parameter may be null. The data is the target's new object
  // holding the last matching item, or empty when none matched.
  OSStatus ReadDrag(DragRef drag, std::unique_ptr<IData>* data, Point* point);
  Point DragPointToOwner(QDPoint global);

  ITarget* GetTarget() const { return target_; }

 private:
  ITarget* target_ = nullptr;
  IFrameworkObject* owner_;
};

// The drag alone: true when the data was dropped, and then the source's
// data is marked dropped too. The framework's drag runner.
bool RunDrag(ISource* source, IData* data, const Utility::NativePicture* picture);
// RunDrag, then the source's DragFailed when nothing was dropped.
bool DoDrag(ISource* source, IData* data, const Utility::NativePicture* picture);
// The image at `alpha` times its own opacity.
bw::platform::cg::ArgbImage ImageWithAlpha(const bw::platform::cg::ArgbImage& image, float alpha);

}  // namespace Quarn::Brushwerk::Framework::DragDrop::Mac
