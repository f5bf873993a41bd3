#include "platform/toolbox/cursor.h"

namespace bw::platform {

namespace {

// A plain arrow pointing up and left, its hot spot at the tip.
CursorImage MakeArrow() {
  CursorImage arrow;
  // Row r of the outline is r + 1 pixels wide (rows 0-10), then the tail.
  for (int r = 0; r < 11; ++r) {
    arrow.mask[r] = static_cast<uint16_t>(0xFFFF << (15 - (r + 1)));
    arrow.data[r] = r == 0 ? 0 : static_cast<uint16_t>((0xFFFF << (15 - r)) & 0x7FFF);
  }
  for (int r = 11; r < 15; ++r) {
    arrow.mask[r] = 0x0F00 >> (r - 11);
    arrow.data[r] = 0x0600 >> (r - 11);
  }
  arrow.hot_v = 0;
  arrow.hot_h = 0;
  return arrow;
}

// The arrow with a plus in a white box below its tip's right: a drop
// copies what is dragged.
CursorImage MakeCopyArrow() {
  CursorImage copy = MakeArrow();
  for (int r = 9; r < 16; ++r) {
    const uint16_t box = 0x007F;  // columns 9-15
    const uint16_t plus = r == 12 ? 0x003E : (r > 9 && r < 15 ? 0x0008 : 0);
    copy.mask[r] = static_cast<uint16_t>(copy.mask[r] | box);
    copy.data[r] = static_cast<uint16_t>((copy.data[r] & ~box) | plus);
  }
  return copy;
}

struct CursorState {
  int32_t id = -1;
  CursorImage image = StandardArrowCursor();
  uint32_t changes = 0;
  bool soft = false;
};

CursorState& Cursor() {
  static CursorState s;
  return s;
}

}  // namespace

const CursorImage& StandardArrowCursor() {
  static const CursorImage arrow = MakeArrow();
  return arrow;
}

const CursorImage& StandardCopyArrowCursor() {
  static const CursorImage copy = MakeCopyArrow();
  return copy;
}

void SetCurrentCursor(int32_t id, const CursorImage& image) {
  CursorState& s = Cursor();
  s.id = id;
  s.image = image;
  ++s.changes;
  cursor_shown(id);
}

int32_t CurrentCursorId() {
  return Cursor().id;
}

const CursorImage& CurrentCursorImage() {
  return Cursor().image;
}

uint32_t CursorChangeCount() {
  return Cursor().changes;
}

std::vector<uint32_t> cursor_argb(const CursorImage& image) {
  if (image.argb.size() == 256) return image.argb;
  std::vector<uint32_t> out(256, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const auto bit = uint16_t(0x8000 >> x);
      const bool data = (image.data[y] & bit) != 0, mask = (image.mask[y] & bit) != 0;
      if (data)
        out[size_t(y) * 16 + size_t(x)] = 0xFF000000u;
      else if (mask)
        out[size_t(y) * 16 + size_t(x)] = 0xFFFFFFFFu;
    }
  return out;
}

void SetSoftCursor(bool on) {
  Cursor().soft = on;
}

bool SoftCursorEnabled() {
  return Cursor().soft;
}

void reset_cursor_for_tests() {
  Cursor() = CursorState{};
}

}  // namespace bw::platform
