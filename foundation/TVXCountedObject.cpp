#include "foundation/TVXCountedObject.h"

namespace {

VXStatus NoInterface(void** object) {
  if (object != nullptr) *object = nullptr;
  return kVXErrNoInterface;
}

template <class Base>
void CreateInSlot(IVXUnknown** slot) {
  if (slot == nullptr) return;
  if (*slot != nullptr) {
    IVXUnknown* old = *slot;
    *slot = nullptr;
    old->Release();
  }
  IVXUnknown* created = new Base;  // std::bad_alloc passes on, the slot stays clear
  if (*slot != nullptr) (*slot)->Release();
  *slot = created;
}

}  // namespace

VXStatus TVXCountedObject::QueryInterface(uint32_t /*interfaceID*/, void** object) {
  return NoInterface(object);
}

int32_t TVXCountedObject::AddRef() {
  return ++refCount_;
}

int32_t TVXCountedObject::Release() {
  int32_t count = --refCount_;
  if (count == 0) delete this;
  return count;
}

VXStatus TVXSMPCountedObject::QueryInterface(uint32_t /*interfaceID*/, void** object) {
  return NoInterface(object);
}

int32_t TVXSMPCountedObject::AddRef() {
  return ++refCount_;
}

int32_t TVXSMPCountedObject::Release() {
  int32_t count = --refCount_;
  if (count == 0) delete this;
  return count;
}

void CreateCountedObject(IVXUnknown** slot) {
  CreateInSlot<TVXCountedObject>(slot);
}
void CreateSMPCountedObject(IVXUnknown** slot) {
  CreateInSlot<TVXSMPCountedObject>(slot);
}
