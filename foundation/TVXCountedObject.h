// Reference-counted objects.
//
// Every foundation object implements IVXUnknown. A concrete class combines its
// own interface with one of the counting bases:
//
//   class IVXThing : public virtual IVXUnknown { ... };
//   class TLinux_VXThing : public IVXThing, public TVXCountedObject { ... };
//
// Interfaces and the bases derive virtually from IVXUnknown, so the bases'
// QueryInterface, AddRef and Release are the final ones in such a class.
// A new object has count 1 (the creator's reference); the Release that brings
// it to 0 deletes it. Counts are not synchronised: main thread only.
#pragma once

#include "foundation/VXStatus.h"

#include <cstdint>

class IVXUnknown {
 public:
  virtual ~IVXUnknown() = default;
  // Asks for another interface of the object. No foundation object answers
  // one: the result is kVXErrNoInterface and *object (when given) is null.
  virtual VXStatus QueryInterface(uint32_t interfaceID, void** object) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;
};

class TVXCountedObject : public virtual IVXUnknown {
 public:
  TVXCountedObject() = default;
  TVXCountedObject(const TVXCountedObject&) = delete;
  TVXCountedObject& operator=(const TVXCountedObject&) = delete;
  ~TVXCountedObject() override = default;

  VXStatus QueryInterface(uint32_t interfaceID, void** object) override;
  int32_t AddRef() override;
  int32_t Release() override;

 private:
  int32_t refCount_ = 1;
};

// The second counting base; the same behaviour (and not synchronised either).
class TVXSMPCountedObject : public virtual IVXUnknown {
 public:
  TVXSMPCountedObject() = default;
  TVXSMPCountedObject(const TVXSMPCountedObject&) = delete;
  TVXSMPCountedObject& operator=(const TVXSMPCountedObject&) = delete;
  ~TVXSMPCountedObject() override = default;

  VXStatus QueryInterface(uint32_t interfaceID, void** object) override;
  int32_t AddRef() override;
  int32_t Release() override;

 private:
  int32_t refCount_ = 1;
};

// Releases what *slot holds, then stores a new plain object of the base (count
// 1) in it. A null slot does nothing. When creation throws std::bad_alloc the
// slot stays cleared and the exception passes on.
void CreateCountedObject(IVXUnknown** slot);
void CreateSMPCountedObject(IVXUnknown** slot);
