#include "app/palettes/PalettePictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/Shading.h"
#include "app/services/Alerts.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/surface.h"

namespace bp = bw::platform;

namespace palettes {

namespace {

void report_missing_picture(int16_t id) {
  char message[64];
  std::snprintf(message, sizeof message, "Z7PC loaded failed, id = %d", int(id));
  show_message_text(message);
}

// The resource's bytes as a handle of our own; null when there is none.
bp::Handle fetch_resource_copy(uint32_t type, int16_t id) {
  const bool loading = GetResLoad();
  SetResLoad(true);
  bp::Handle stored = Get1Resource(type, id);
  SetResLoad(loading);
  if (stored == nullptr) return nullptr;
  const bp::Size size = bp::GetHandleSize(stored);
  bp::Handle own = size > 0 ? bp::NewHandle(size) : nullptr;
  if (own != nullptr) std::memcpy(*own, *stored, size_t(size));
  ReleaseResource(stored);
  return own;
}

// 'Z7P8' has no flipper: the header is swapped here, the bytes need none.
bool swap_mask_header(bp::Handle mask, bool to_native) {
  if (mask == nullptr || bp::GetHandleSize(mask) < bp::Size(kPixelBlockHeaderBytes)) return false;
  auto* block = reinterpret_cast<uint8_t*>(*mask);
  for (int i = 0; i < 4; ++i) {
    uint8_t* at = block + ptrdiff_t(2) * i;
    uint16_t v = 0;
    if (to_native) {
      v = bp::LoadBE16(at);
      std::memcpy(at, &v, 2);
    } else {
      std::memcpy(&v, at, 2);
      bp::StoreBE16(at, v);
    }
  }
  return true;
}

bp::Handle copy_of_handle(bp::Handle h) {
  const bp::Size size = h != nullptr && *h != nullptr ? bp::GetHandleSize(h) : 0;
  bp::Handle copy = size > 0 ? bp::NewHandle(size) : nullptr;
  if (copy != nullptr) std::memcpy(*copy, *h, size_t(size));
  return copy;
}

std::vector<uint8_t> handle_bytes(bp::Handle h) {
  const bp::Size size = h != nullptr && *h != nullptr ? bp::GetHandleSize(h) : 0;
  if (size <= 0) return {};
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  return {p, p + size};
}

int16_t store_resource_copy(bp::Handle copy, uint32_t type, int16_t id, const std::string& name) {
  const std::vector<uint8_t> data = handle_bytes(copy);
  bp::DisposeHandle(copy);
  if (data.empty()) return id;
  if (type == kPalettePictureType) return store_pixel_picture_resource(data, id, name);
  TVXResourceMap* map = ResourceMapOf(CurResFile());
  if (map == nullptr) return -1;
  // As the pictures: an id of an earlier session in this file is never
  // taken over by a new mask.
  if (id == -1) id = map->UniqueId(type);
  TVXResource* old = nullptr;
  while (map->Get(type, id, &old, false) == kVXNoErr && old != nullptr) {
    map->Remove(old);
    old->Release();
    old = nullptr;
  }
  return add_resource_checked(data, type, id, name, kResPurgeable).ok() ? id : int16_t{-1};
}

}  // namespace

void PalettePicture::adopt(bp::Handle handle, int16_t id) {
  reset();
  handle_ = handle;
  id_ = id;
}

void PalettePicture::reset() {
  if (handle_ != nullptr) bp::DisposeHandle(handle_);
  handle_ = nullptr;
  id_ = -1;
}

bool PalettePicture::take_stored(bp::Handle stored, int16_t id, bool mask) {
  reset();
  id_ = id;
  // A picture comes from the resource layer with header and pixels in
  // native order; a mask's header is swapped here. Either is refused when
  // its block is shorter than its header claims, before anything reads it.
  const bool whole =
      stored != nullptr && (mask ? swap_mask_header(stored, true) && pixel_block_of(stored, 1).data
                                 : pixel_handle_is_whole(stored));
  if (!whole) {
    if (stored != nullptr) bp::DisposeHandle(stored);
    report_missing_picture(id);
    return false;
  }
  handle_ = stored;
  return true;
}

void PalettePicture::fetch_picture(int16_t id) {
  reset();
  id_ = id;
  if (id != -1) take_stored(fetch_resource_copy(kPalettePictureType, id), id, false);
}

void PalettePicture::fetch_mask(int16_t id) {
  reset();
  id_ = id;
  if (id != -1) take_stored(fetch_resource_copy(kShadowMaskType, id), id, true);
}

int16_t PalettePicture::store_picture(const std::string& name) {
  if (handle_ == nullptr) return id_;
  bp::Handle copy = copy_of_handle(handle_);
  if (copy == nullptr || !flip_pixel_handle(copy, false)) {
    if (copy != nullptr) bp::DisposeHandle(copy);
    return id_;
  }
  id_ = store_resource_copy(copy, kPalettePictureType, id_, name);
  return id_;
}

int16_t PalettePicture::store_mask(const std::string& name) {
  if (handle_ == nullptr) return id_;
  bp::Handle copy = copy_of_handle(handle_);
  if (copy == nullptr || !swap_mask_header(copy, false)) {
    if (copy != nullptr) bp::DisposeHandle(copy);
    return id_;
  }
  id_ = store_resource_copy(copy, kShadowMaskType, id_, name);
  return id_;
}

bp::Handle new_picture_handle(int16_t height, int16_t width, int bytes_per_pixel, uint32_t fill) {
  if (height < 0 || width < 0) return nullptr;
  const size_t count = size_t(height) * size_t(width);
  bp::Handle h = bp::NewHandle(bp::Size(kPixelBlockHeaderBytes + count * size_t(bytes_per_pixel)));
  if (h == nullptr || !set_pixel_block_header(h, height, width, bytes_per_pixel)) {
    if (h != nullptr) bp::DisposeHandle(h);
    return nullptr;
  }
  uint8_t* at = reinterpret_cast<uint8_t*>(*h) + kPixelBlockHeaderBytes;
  if (bytes_per_pixel == 1)
    std::memset(at, int(fill & 0xFF), count);
  else
    for (size_t i = 0; i < count; ++i) std::memcpy(at + i * 4, &fill, 4);
  return h;
}

QDRect buffer_part(const QDRect& r, const QDRect& area, const PaletteDrawTarget& target) {
  if (target.buffer == nullptr) return {0, 0, 0, 0};
  const int32_t top = std::max({int32_t{r.top}, int32_t{area.top}, target.top});
  const int32_t left = std::max({int32_t{r.left}, int32_t{area.left}, target.left});
  const int32_t bottom =
      std::min({int32_t{r.bottom}, int32_t{area.bottom}, target.top + target.buffer->height()});
  const int32_t right =
      std::min({int32_t{r.right}, int32_t{area.right}, target.left + target.buffer->width()});
  if (bottom <= top || right <= left) return {0, 0, 0, 0};
  return {static_cast<int16_t>(top - target.top), static_cast<int16_t>(left - target.left),
          static_cast<int16_t>(bottom - target.top), static_cast<int16_t>(right - target.left)};
}

bool draw_picture(const PalettePicture& picture, QDPoint at, PaletteDrawTarget& target,
                  const QDRect& clip, PictureBlend blend) {
  const PixelBlockRef src = picture.block(4);
  if (src.data == nullptr || target.buffer == nullptr) return false;
  const QDRect placed{at.v, at.h, static_cast<int16_t>(at.v + src.bounds.bottom),
                      static_cast<int16_t>(at.h + src.bounds.right)};
  const QDRect dst = buffer_part(placed, clip, target);
  if (dst.bottom <= dst.top || dst.right <= dst.left) return false;
  const QDRect sr{static_cast<int16_t>(dst.top + target.top - at.v),
                  static_cast<int16_t>(dst.left + target.left - at.h),
                  static_cast<int16_t>(dst.bottom + target.top - at.v),
                  static_cast<int16_t>(dst.right + target.left - at.h)};
  const PixelBlockRef into = shade_buffer_of(*target.buffer);
  switch (blend) {
    case PictureBlend::kCopy:
      copy_pixel_rect(src, sr, into, dst);
      break;
    case PictureBlend::kHalf:
      blend_pixel_rect(src, sr, into, dst, 0x8000);
      break;
    case PictureBlend::kByAlpha:
      composite_pixel_rect(src, sr, into, dst);
      break;
  }
  return true;
}

}  // namespace palettes
