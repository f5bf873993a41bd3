#include "app/framework/NativePicturePromise.h"

namespace Quarn::Brushwerk::Utility {

NativePicture* NativePicturePromiseKeeper::Acquire(const std::wstring& key) {
  Entry& e = cache_[key];
  if (e.picture == nullptr) e.picture = CreatePicture(key);
  if (e.picture != nullptr) ++e.uses;
  return e.picture;
}

void NativePicturePromiseKeeper::Release(const std::wstring& key, NativePicture* picture) {
  if (picture == nullptr) return;
  auto it = cache_.find(key);
  if (it == cache_.end() || it->second.picture != picture) return;
  if (it->second.uses > 0) --it->second.uses;
  if (it->second.uses == 0) {
    delete it->second.picture;
    cache_.erase(it);
  }
}

NativePicturePromiseKeeper::~NativePicturePromiseKeeper() {
  ReleaseAll();
}

void NativePicturePromiseKeeper::ReleaseAll() {
  for (auto& [key, entry] : cache_) delete entry.picture;
  cache_.clear();
  ++generation_;
}

int32_t NativePicturePromiseKeeper::UseCount(const std::wstring& key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? 0 : it->second.uses;
}

EmptyNativePicturePromiseKeeper& GetEmptyNativePicturePromiseKeeper() {
  // Never destroyed: promises with static storage may outlive any order of
  // static destruction.
  static EmptyNativePicturePromiseKeeper* keeper = new EmptyNativePicturePromiseKeeper;
  return *keeper;
}

NativePicturePromise::NativePicturePromise()
    : key_(L"N/A"), keeper_(&GetEmptyNativePicturePromiseKeeper()) {}

NativePicturePromise::NativePicturePromise(const std::wstring& key,
                                           NativePicturePromiseKeeper* keeper)
    : key_(key), keeper_(keeper) {}

NativePicturePromise::NativePicturePromise(const NativePicturePromise& other)
    : key_(other.key_), keeper_(other.keeper_) {}

bool NativePicturePromise::HoldsLivePicture() const {
  return picture_ != nullptr && keeper_ != nullptr && keeper_->Generation() == generation_;
}

void NativePicturePromise::GiveBack() {
  if (HoldsLivePicture()) keeper_->Release(key_, picture_);
  picture_ = nullptr;
}

NativePicturePromise& NativePicturePromise::operator=(const NativePicturePromise& other) {
  GiveBack();
  key_ = other.key_;
  keeper_ = other.keeper_;
  return *this;
}

NativePicturePromise::~NativePicturePromise() {
  GiveBack();
}

NativePicture* NativePicturePromise::Get() {
  if (!HoldsLivePicture()) picture_ = nullptr;
  if (picture_ == nullptr && keeper_ != nullptr) {
    picture_ = keeper_->Acquire(key_);
    generation_ = keeper_->Generation();
  }
  return picture_;
}

}  // namespace Quarn::Brushwerk::Utility
