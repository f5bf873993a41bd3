#include "rip/TilePictureRef.h"

#include <cassert>
#include <thread>

namespace {
#ifndef NDEBUG
// The thread that first used a handle; handles belong to the main thread.
const std::thread::id& HandleThread() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}
#endif
inline void AssertHandleThread() {
  assert(std::this_thread::get_id() == HandleThread());
}
}  // namespace

TilePictureRef::TilePictureRef(const TilePictureRef& other)
    : cell_(other.cell_), flag_(other.flag_), owner_(other.owner_) {
  AssertHandleThread();
  if (cell_) ++cell_->count;
}

bool TilePictureRef::Create(void* owner, int16_t width, int16_t height, int32_t fill, int8_t kind,
                            uint8_t flag, double range_low, double range_high) {
  AssertHandleThread();
  Release();
  TilePicture* p = CreateTilePicture(width, height, fill, kind, range_low, range_high);
  cell_ = new Cell{p, 1};
  owner_ = owner;
  flag_ = flag;
  return true;
}

bool TilePictureRef::CreateLike(void* owner, int16_t width, int16_t height,
                                const TilePictureRef& model) {
  AssertHandleThread();
  TilePicture* p = NewTilePicture(width, height, model.GetPicture());
  uint8_t flag = model.flag_;
  Release();
  cell_ = new Cell{p, 1};
  owner_ = owner;
  flag_ = flag;
  return true;
}

TilePictureRef& TilePictureRef::Assign(const TilePictureRef& other) {
  AssertHandleThread();
  if (this == &other) return *this;
  Cell* c = other.cell_;
  if (c) ++c->count;  // before releasing, in case both share the cell
  uint8_t flag = other.flag_;
  void* owner = other.owner_;
  Release();
  cell_ = c;
  flag_ = flag;
  owner_ = owner;
  return *this;
}

void TilePictureRef::Release() {
  if (!cell_) return;
  AssertHandleThread();
  if (--cell_->count <= 0) {
    FreeTilePicture(cell_->picture);
    delete cell_;
  }
  cell_ = nullptr;
}

void TilePictureRef::Free() {
  if (!IsValid()) return;
  FreeTilePicture(cell_->picture);
  cell_->picture = nullptr;
  Release();
}

bool TilePictureRef::IsValid() const {
  return cell_ && cell_->picture && cell_->picture->valid;
}

TilePicture* TilePictureRef::GetPicture() const {
  return cell_ ? cell_->picture : nullptr;
}

int32_t TilePictureRef::ShareCount() const {
  return cell_ ? cell_->count : 0;
}
