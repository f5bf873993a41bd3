// Drag and drop between framework objects. A source hands the platform's
// drag a data object (a flat record of fixed size, one item of the data's
// four-character type) and an optional drag image; a drop area (a widget's
// peer) asks its target whether it accepts the data, tells it where the
// pointer is while the drag moves over it, and hands it the drop.
//
// The platform layer runs the drag (RunDrag); until one is installed a drag
// ends at once without a drop, so the source restores its normal look.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/framework/FrameworkObject.h"
#include "app/framework/NativePicture.h"

namespace Quarn::Brushwerk::Framework::DragDrop {

class IData {
 public:
  virtual ~IData() = default;
  // Byte size of the flat record.
  virtual size_t GetSize() const = 0;
  // Copies the record into / from a buffer of GetSize bytes.
  virtual void WriteTo(uint8_t* buffer) const = 0;
  virtual void ReadFrom(const uint8_t* buffer) = 0;
  virtual uint32_t GetType() const = 0;
  virtual void MarkDropped() = 0;
  virtual bool WasDropped() const = 0;
};

class ISource {
 public:
  virtual ~ISource() = default;
  virtual bool StartDrag(IData* data, const Utility::NativePicture* image) = 0;
  // The drag ended without the data being marked dropped.
  virtual void DragFailed(IData* data) = 0;
};

class ITarget {
 public:
  virtual ~ITarget() = default;
  virtual bool CanAccept(IData* data) = 0;
  // The pointer in the area's coordinates; both unset when the drag left.
  virtual bool DragOver(const Point& point) = 0;
  virtual void Drop(const Point& point, IData* data) = 0;
  // A new data object of the target's type, owned by the caller.
  virtual IData* CreateData() = 0;
};

// What a drop area offers: the target it consults.
class IArea {
 public:
  virtual ~IArea() = default;
  virtual void SetTarget(ITarget* target) = 0;
};

// Runs one drag from the pointer's position until it is over; true when the
// data was dropped (then the source's data is marked dropped too, so
// StartDrag can answer as its interface says). The platform layer installs
// it.
using DragRunner = bool (*)(ISource* source, IData* data, const Utility::NativePicture* image);
void SetDragRunner(DragRunner runner);

// The platform drag, then DragFailed unless the data was dropped.
bool DoDrag(ISource* source, IData* data, const Utility::NativePicture* image);

}  // namespace Quarn::Brushwerk::Framework::DragDrop
