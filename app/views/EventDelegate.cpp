#include "app/views/EventDelegate.h"

#include "app/views/BwrkEditArea.h"

IEventDelegate::~IEventDelegate() {
  Detach();
}

void IEventDelegate::Attach(BwrkEditArea* area, uintptr_t owner) {
  Detach();
  owner_ = owner;
  if (area == nullptr) return;
  edit_area_ = area;
  previous_ = area->GetEventDelegate();
  area->SetEventDelegate(this);
}

void IEventDelegate::Detach() {
  BwrkEditArea* area = edit_area_;
  if (area == nullptr) return;
  IEventDelegate* held = area->GetEventDelegate();
  if (held == this) {
    area->SetEventDelegate(previous_);
  } else {
    for (IEventDelegate* d = held; d != nullptr; d = d->previous_) {
      if (d->previous_ == this) {
        d->previous_ = previous_;
        break;
      }
    }
  }
  edit_area_ = nullptr;
  previous_ = nullptr;
}
