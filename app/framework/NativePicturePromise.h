// Pictures made on demand: a promise names a picture by a key and the keeper
// that can make it. The keeper makes each picture once, shares it between
// the promises of the same key and deletes it when the last of them lets go.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/ConversionPolicy.h"
#include "app/framework/NativePicture.h"

namespace Quarn::Brushwerk::Utility {

class NativePicturePromiseKeeper {
 public:
  NativePicturePromiseKeeper() = default;
  NativePicturePromiseKeeper(const NativePicturePromiseKeeper&) = delete;
  NativePicturePromiseKeeper& operator=(const NativePicturePromiseKeeper&) = delete;

  // The picture of `key`, made when the keeper has none; one more use of
  // it when there is one. May be null.
  virtual NativePicture* Acquire(const std::wstring& key);
  // Gives back one use of `picture` (ignored unless it is the cached
  // picture of `key`); the last use deletes it.
  virtual void Release(const std::wstring& key, NativePicture* picture);
  // The display name of an entry.
  virtual std::wstring GetName(const std::wstring& key) = 0;
  virtual ~NativePicturePromiseKeeper();

  // Deletes every cached picture, whatever its uses. Promises that held one
  // notice by the generation and ask again.
  void ReleaseAll();
  // Grows at every ReleaseAll.
  uint64_t Generation() const { return generation_; }

  // Tests and keepers: the use count of a key (0 without an entry) and
  // whether it has an entry.
  int32_t UseCount(const std::wstring& key) const;
  bool HasEntry(const std::wstring& key) const { return cache_.count(key) != 0; }

 protected:
  // A new picture for `key`, or null.
  virtual NativePicture* CreatePicture(const std::wstring& key) = 0;

 private:
  struct Entry {
    NativePicture* picture = nullptr;
    int32_t uses = 0;
  };
  std::map<std::wstring, Entry> cache_;
  uint64_t generation_ = 0;
};

// The keeper of promises that have nothing to show.
class EmptyNativePicturePromiseKeeper final : public NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring&) override { return std::wstring(); }
  virtual void Nothing() {}

 protected:
  NativePicture* CreatePicture(const std::wstring&) override { return nullptr; }
};

// The one empty keeper.
EmptyNativePicturePromiseKeeper& GetEmptyNativePicturePromiseKeeper();

class NativePicturePromise {
 public:
  // The empty promise: key "N/A" at the empty keeper.
  NativePicturePromise();
  NativePicturePromise(const std::wstring& key, NativePicturePromiseKeeper* keeper);
  // A copy starts without a picture and obtains its own use when asked.
  NativePicturePromise(const NativePicturePromise& other);
  NativePicturePromise& operator=(const NativePicturePromise& other);
  virtual ~NativePicturePromise();

  // The picture, asked of the keeper the first time.
  NativePicture* Get();

  const std::wstring& GetKey() const { return key_; }
  NativePicturePromiseKeeper* GetKeeper() const { return keeper_; }

  // Same keeper and same key; the picture takes no part.
  bool operator==(const NativePicturePromise& other) const {
    return keeper_ == other.keeper_ && key_ == other.key_;
  }
  bool operator!=(const NativePicturePromise& other) const { return !(*this == other); }

 private:
  // The picture and the keeper's generation it was acquired in; a picture
  // of an older generation was deleted by ReleaseAll.
  bool HoldsLivePicture() const;
  void GiveBack();
  NativePicture* picture_ = nullptr;
  uint64_t generation_ = 0;
  std::wstring key_;
  NativePicturePromiseKeeper* keeper_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Utility

// A promise has no text form: written empty, read back as the empty promise.
namespace QrnPref::Detail {
template <>
class ConversionPolicy<Quarn::Brushwerk::Utility::NativePicturePromise>
    : public UnsupportedTypePolicy<Quarn::Brushwerk::Utility::NativePicturePromise> {};
}  // namespace QrnPref::Detail
