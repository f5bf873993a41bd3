#include "app/text/DTEditHandle.h"

#include <cmath>
#include <cstdlib>

int16_t dt_handle_coordinate(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 32767.0f) return 32767;
  if (f <= -32768.0f) return -32768;
  return int16_t(f);
}

int32_t DTEditHandle::HitTest(QDPoint p) const {
  const float scaled = float(hit_radius_) * scale_;
  int32_t r = 1;
  if (std::isfinite(scaled) && std::fabs(scaled) < 1e9f) r = int32_t(scaled);
  if (r == 0) r = 1;
  for (uint32_t i = handles_.count(); i-- > 0;) {
    const DTHandle& handle = handles_[i];
    if (std::abs(int32_t(p.v) - handle.v) <= r && std::abs(int32_t(p.h) - handle.h) <= r)
      return handle.key;
  }
  return -1;
}

bool DTEditHandle::MoveHandle(int32_t key, QDPoint p, bool mirror, bool toggle) {
  const int32_t index = HandleIndex(key);
  if (index < 0) return false;
  const DTHandle& handle = handles_[uint32_t(index)];
  if (handle.v == p.v && handle.h == p.h) return false;
  return MoveHandleTo(key, p, mirror, toggle);
}

int32_t DTEditHandle::HandleIndex(int32_t key) const {
  for (uint32_t i = 0; i < handles_.count(); ++i)
    if (handles_[i].key == key) return int32_t(i);
  return -1;
}

bool DTEditHandle::AddHandle(DTPoint p, int32_t key, int32_t value) {
  return handles_.append(
      DTHandle{dt_handle_coordinate(p.y), dt_handle_coordinate(p.x), key, value});
}

int32_t DTEditHandle::SetHandle(int32_t key, DTPoint p, int32_t value) {
  const int32_t index = HandleIndex(key);
  if (index < 0) return -1;
  handles_[uint32_t(index)] =
      DTHandle{dt_handle_coordinate(p.y), dt_handle_coordinate(p.x), key, value};
  return index;
}

bool DTEditHandle::RemoveHandle(int32_t key) {
  const int32_t index = HandleIndex(key);
  if (index < 0) return false;
  handles_.remove(uint32_t(index), 1);
  return true;
}

void DTEditHandle::ClearHandles() {
  handles_.set_count(0);
}
