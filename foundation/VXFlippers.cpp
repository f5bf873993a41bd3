#include "foundation/VXFlippers.h"

#include "platform/os/endian.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr uint32_t Code(const char (&s)[5]) {
  return bw::platform::FourCC(s);
}

inline void Reverse(uint8_t* p, size_t n) {
  std::reverse(p, p + n);
}

uint16_t Swap16(uint16_t v) {
  return uint16_t((v >> 8) | (v << 8));
}

uint16_t LoadNative16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// One flip over a block: every field swap is bounds-checked against the
// block's length, so a short resource never has bytes past its end touched.
class Flip {
 public:
  Flip(int direction, uint8_t* data, int32_t length)
      : dir_(direction), p_(data), len_(length < 0 ? 0 : int64_t(length)) {}

  int64_t len() const { return len_; }
  uint8_t byte(int64_t off) const { return off < len_ ? p_[off] : 0; }

  // `count` fields of `bytes` bytes packed from `off`.
  void F(int bytes, int64_t off, int64_t count = 1) {
    for (int64_t i = 0; i < count; ++i) {
      int64_t o = off + i * bytes;
      if (o < 0 || o + bytes > len_) return;
      Reverse(p_ + o, size_t(bytes));
    }
  }
  void S16(int64_t off, int64_t count = 1) { F(2, off, count); }
  void S32(int64_t off, int64_t count = 1) { F(4, off, count); }
  void S64(int64_t off, int64_t count = 1) { F(8, off, count); }
  void S96(int64_t off, int64_t count = 1) { F(12, off, count); }
  void Rect(int64_t off) { S16(off, 4); }
  // Every whole word from `off` to the end of the data.
  void Run16(int64_t off) {
    if (off < len_) S16(off, (len_ - off) / 2);
  }
  void Run32(int64_t off) {
    if (off < len_) S32(off, (len_ - off) / 4);
  }

  // Swaps the 16-bit field at `off` and returns its host-order value (signed):
  // read after the swap when converting to host, before it when converting to
  // big-endian. 0 when the field is not inside the data.
  int32_t Count16(int64_t off, bool isSigned = true) {
    if (off < 0 || off + 2 > len_) return 0;
    uint16_t raw = LoadNative16(p_ + off);
    uint16_t host = dir_ == kFlipToHost ? Swap16(raw) : raw;
    Reverse(p_ + off, 2);
    return isSigned ? int32_t(int16_t(host)) : int32_t(host);
  }
  // The rectangle at `off` swapped, with its four host-order values.
  void RectHost(int64_t off, int32_t v[4]) {
    for (int i = 0; i < 4; ++i) v[i] = Count16(off + 2 * i);
  }
  // The raw 16-bit value at `off` in both byte orders.
  std::pair<int32_t, int32_t> BothOrders16(int64_t off) const {
    if (off < 0 || off + 2 > len_) return {-1, -1};
    uint16_t raw = LoadNative16(p_ + off);
    return {int32_t(raw), int32_t(Swap16(raw))};
  }

 private:
  int dir_;
  uint8_t* p_;
  int64_t len_;
};

void FlipPixelMap(Flip& f) {
  int32_t r[4];  // top, left, bottom, right
  f.RectHost(0, r);
  int64_t n = int64_t(r[3] - r[1]) * int64_t(r[2] - r[0]);
  int64_t rest = f.len() - 8;
  if (rest < 0) return;
  if (rest >= 4 * n)
    f.Run32(8);
  else if (rest >= 2 * n)
    f.Run16(8);
}

void FlipEnvMap(Flip& f) {
  int64_t w = f.Count16(0), h = f.Count16(2);
  int64_t n = w * h, rest = f.len() - 4;
  if (rest < 0) return;
  if (rest >= 4 * n)
    f.Run32(4);
  else if (rest >= 2 * n)
    f.Run16(4);
}

void FlipQZVG(Flip& f) {
  f.S16(0);
  f.S32(2, 13);
  f.S16(54, 2);
  f.S32(58);
  f.S16(62, 2);
  f.S32(66, 10);
  f.S16(106, 2);
  f.S32(110);
  f.S16(114, 3);
  f.S32(120, 4);
  f.S16(136);
  f.S32(138, 3);
  f.S16(154, 3);
  f.S32(162, 2);
  f.S16(170, 2);
  f.S16(176, 2);
  f.S32(182);
  f.S32(190);
  f.S16(194, 2);
  f.S32(202);
  f.S32(210, 3);
  f.S16(224);
  f.S32(226, 4);
  f.S32(274);
  f.S32(354);
  f.S32(418);
  f.S16(422, 2);
  f.S32(426);
  f.S32(442, 2);
  f.S16(450);
}

void FlipPTRP(Flip& f) {
  f.S16(2);
  f.S16(68);
  f.S32(644);
  f.S16(648, 2);
  f.S32(656);
  f.S32(664, 3);
  f.S32(678, 3);
  f.S16(690);
  f.S32(692);
  f.S16(698);
  f.S32(700);
  f.S16(706);
}

void FlipPLOC(Flip& f) {
  if (f.len() < 34) return;
  f.S16(0);
  int64_t n = f.Count16(2, false);
  f.Rect(4);
  f.Rect(12);
  f.S16(20);
  f.Rect(22);
  f.S16(32);
  if (f.len() - 34 < 492 * n) return;
  for (int64_t i = 0; i < n; ++i) {
    int64_t b = 34 + 492 * i;
    f.S16(b);
    f.S16(b + 2);
    f.S16(b + 4);
    f.S16(b + 8);
    f.Rect(b + 10);
    for (int64_t e = 0; e < 47; ++e) {
      int64_t eb = b + 18 + 10 * e;
      f.S32(eb);
      f.S16(eb + 6);
      f.S16(eb + 8);
    }
    f.S16(b + 488);
    f.S16(b + 490);
  }
}

void FlipQZRA(Flip& f) {
  auto [a, b] = f.BothOrders16(0);
  bool kind3 = a == 3 || b == 3;
  f.S16(0, 4);
  f.S32(8, 2);
  f.S32(16, 4);
  if (!kind3) {
    f.Run32(32);
    return;
  }
  int64_t n = f.len() >= 24 ? (f.len() - 24) / 24 : 0;
  int64_t o = 32;
  for (int64_t i = 0; i < n; ++i, o += 16) {
    f.S16(o, 2);
    f.S32(o + 4, 3);
  }
  for (int64_t i = 0; i + 1 < n; ++i, o += 8) {
    f.S16(o, 2);
    f.S32(o + 4);
  }
}

void FlipSTRK(Flip& f) {
  auto [a, b] = f.BothOrders16(0);
  int64_t len = f.len();
  int64_t size = (len == 32 * int64_t(a) + 2 || len == 32 * int64_t(b) + 2) ? 32 : 28;
  int64_t n = len >= 2 ? (len - 2) / size : 0;
  f.S16(0);
  if (a != n && b != n) return;
  for (int64_t i = 0; i < n; ++i) {
    int64_t o = 2 + i * size;
    f.S32(o, 7);
    if (size == 32) f.S32(o + 28);
  }
}

}  // namespace

// --- Swap primitives ------------------------------------------------------

void swap_short(void* p) {
  Reverse(static_cast<uint8_t*>(p), 2);
}
void swap_long(void* p) {
  Reverse(static_cast<uint8_t*>(p), 4);
}
void swap_rect(void* p) {
  auto* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) Reverse(b + 2 * i, 2);
}
void swap_rect_to(const void* src, void* dst) {
  uint8_t tmp[8];
  std::memcpy(tmp, src, 8);
  swap_rect(tmp);
  std::memcpy(dst, tmp, 8);
}
void swap_shorts(void* data, int32_t lengthBytes) {
  auto* b = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i + 2 <= lengthBytes; i += 2) Reverse(b + i, 2);
}
void swap_longs(void* data, int32_t lengthBytes) {
  auto* b = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i + 4 <= lengthBytes; i += 4) Reverse(b + i, 4);
}
void swap_double(void* p) {
  Reverse(static_cast<uint8_t*>(p), 8);
}
void swap_extended(void* p) {
  Reverse(static_cast<uint8_t*>(p), 12);
}

namespace {

// Swaps the `sizeof(T)` bytes at `p` and answers them as a T.
template <class T>
T SwappedValue(void* p) {
  Reverse(static_cast<uint8_t*>(p), sizeof(T));
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

}  // namespace

int32_t swap_short_in_place(void* p) {
  return SwappedValue<int16_t>(p);
}
uint32_t swap_ushort_in_place(void* p) {
  return SwappedValue<uint16_t>(p);
}
uint32_t swap_long_in_place(void* p) {
  return SwappedValue<uint32_t>(p);
}
uint64_t swap_int64_in_place(void* p) {
  return SwappedValue<uint64_t>(p);
}
float swap_float_in_place(void* p) {
  return SwappedValue<float>(p);
}
double swap_double_in_place(void* p) {
  return SwappedValue<double>(p);
}

// --- Registration table ---------------------------------------------------

const uint32_t kResourceFlipperTypes[kFlipperTypeCount + 1] = {Code("nrct"),
                                                               Code("SLDS"),
                                                               Code("QZKT"),
                                                               Code("QZVG"),
                                                               Code("QZPG"),
                                                               Code("PLOC"),
                                                               Code("PTRP"),
                                                               Code("NEWP"),
                                                               Code("PGIN"),
                                                               Code("ARPL"),
                                                               Code("PBDF"),
                                                               Code("RECS"),
                                                               Code("RECC"),
                                                               Code("ENCV"),
                                                               Code("SCRE"),
                                                               Code("FHUF"),
                                                               Code("FENC"),
                                                               Code("PST2"),
                                                               Code("LITP"),
                                                               Code("LITE"),
                                                               Code("BLKS"),
                                                               Code("BLKC"),
                                                               Code("BIWP"),
                                                               Code("QZEP"),
                                                               Code("QZMX"),
                                                               Code("SVSF"),
                                                               Code("ANNO"),
                                                               Code("FLOT"),
                                                               Code("FLO2"),
                                                               Code("IPAR"),
                                                               Code("ITEM"),
                                                               Code("PCOL"),
                                                               Code("EMAP"),
                                                               Code("PPIC"),
                                                               Code("Z7BS"),
                                                               Code("Z7BB"),
                                                               Code("Z7PC"),
                                                               Code("P3P8"),
                                                               Code("Z3OV"),
                                                               Code("QZBI"),
                                                               Code("QZPI"),
                                                               Code("QZRI"),
                                                               Code("SESP"),
                                                               Code("QZRA"),
                                                               Code("P3BP"),
                                                               Code("NOTE"),
                                                               Code("Z7PA"),
                                                               Code("SCDA"),
                                                               Code("WEAV"),
                                                               Code("QZWI"),
                                                               Code("SESP"),
                                                               Code("QZCM"),
                                                               Code("P3IN"),
                                                               Code("UNPR"),
                                                               Code("RULR"),
                                                               Code("GUID"),
                                                               Code("SHPF"),
                                                               Code("P5RE"),
                                                               Code("PGFL"),
                                                               Code("P5LB"),
                                                               Code("PFKY"),
                                                               Code("MASK"),
                                                               Code("INET"),
                                                               Code("PICH"),
                                                               Code("PLYT"),
                                                               Code("PGDF"),
                                                               Code("P6RD"),
                                                               Code("STRK"),
                                                               Code("BCVG"),
                                                               Code("TRSL"),
                                                               Code("BTST"),
                                                               Code("WCPS"),
                                                               Code("PGPS"),
                                                               Code("QZVE"),
                                                               Code("SKPS"),
                                                               Code("PSTS"),
                                                               Code("PRTS"),
                                                               Code("BLSE"),
                                                               Code("DDSS"),
                                                               Code("ThSz"),
                                                               Code("MRUB"),
                                                               Code("SCKD"),
                                                               Code("SCKT"),
                                                               Code("SCKS"),
                                                               Code("CBID"),
                                                               Code("ABOU"),
                                                               Code("SPLA"),
                                                               Code("WELC"),
                                                               Code("PDTA"),
                                                               Code("ENVM"),
                                                               Code("PICT"),
                                                               Code("SBBD"),
                                                               Code("SBBC"),
                                                               Code("LONG"),
                                                               Code("PNGf"),
                                                               Code("BMP "),
                                                               Code("SIZE"),
                                                               Code("RETP"),
                                                               Code("LIPR"),
                                                               Code("GRST"),
                                                               Code("GGPS"),
                                                               Code("LGPS"),
                                                               Code("UPPS"),
                                                               Code("PLIB"),
                                                               Code("SAPS"),
                                                               Code("TJPG"),
                                                               Code("NTEU"),
                                                               Code("ANOU"),
                                                               0};

// --- The flipper ----------------------------------------------------------

int32_t FlipProgramResource(int direction, uint32_t type, int32_t length, void* data) {
  if (!data || length <= 0) return 1;
  Flip f(direction, static_cast<uint8_t*>(data), length);

  switch (type) {
    case Code("nrct"):
    case Code("FHUF"):
    case Code("WRAP"):
    case Code("PLYT"):
      f.Run16(0);
      break;
    case Code("PPIC"):
      f.S16(0, 10);
      break;
    case Code("QZKT"):
    case Code("ITEM"):
    case Code("BTST"):
    case Code("ThSz"):
    case Code("PDTA"):
    case Code("SIZE"):
    case Code("BMP "):
      f.Run32(0);
      break;
    case Code("PCOL"):
    case Code("LONG"):
      f.S32(0);
      break;
    case Code("SCKS"):
    case Code("PRTS"):
      f.S16(0);
      break;
    case Code("SLDS"):
      f.S16(0, 2);
      break;
    case Code("PICT"):
    case Code("LITP"):
    case Code("BIWP"):
      f.S16(0, 5);
      break;
    case Code("Z7BS"):
    case Code("P3P8"):
      f.Rect(0);
      break;
    case Code("Z7PC"):
    case Code("Z7BB"):
    case Code("Z3OV"):
    case Code("QZBI"):
    case Code("QZPI"):
    case Code("QZRI"):
    case Code("QZWI"):
    case Code("SESP"):
    case Code("PICH"):
    case Code("RETP"):
      FlipPixelMap(f);
      break;
    case Code("ENVM"):
      FlipEnvMap(f);
      break;
    case Code("QZVG"):
    case Code("BCVG"):
      FlipQZVG(f);
      break;
    case Code("QZPG"):
      f.S16(0, 5);
      f.S32(10, 3);
      break;
    case Code("PTRP"):
      FlipPTRP(f);
      break;
    case Code("NEWP"):
      f.S32(0, 2);
      f.S16(8, 2);
      f.S32(12);
      f.S16(16);
      f.S32(18);
      break;
    case Code("IPAR"):
      // The 32-bit field at 292 is swapped once, like its neighbours, so that
      // the flip is its own inverse and the field reaches host order.
      f.S32(0, 2);
      f.S16(12);
      f.S16(16, 2);
      f.S32(20, 2);
      f.S16(28, 2);
      f.S32(292);
      f.S32(296, 11);
      f.S16(346);
      break;
    case Code("WEAV"):
      f.S16(0, 6);
      f.S16(4108, 2);
      f.S32(5136);
      f.S32(5396, 256);
      break;
    case Code("RULR"):
      f.S16(2);
      f.S32(4, 2);
      break;
    case Code("SHPF"):
      f.S32(0, 12);
      f.S16(48, 4);
      f.S32(56);
      break;
    case Code("MASK"):
      f.S16(2);
      f.S32(4);
      break;
    case Code("PGFL"):
      f.S32(34);
      f.Rect(38);
      f.S32(46);
      break;
    case Code("WCPS"):
      f.S16(2, 3);
      f.S32(8, 4);
      break;
    case Code("PGPS"):
      f.S32(0, 9);
      break;
    case Code("SKPS"):
      f.S32(0, 5);
      break;
    case Code("PSTS"):
      f.S16(0, 5);
      f.S32(12);
      break;
    case Code("BLSE"):
      // The Brush Creator's settings record (and the palette layouts kept
      // under the same type, which pass through the same swaps both ways):
      // version, tab and the randomizer's amount, the window bounds, the
      // background colour, the panel count, twenty panel ids and the shown
      // panel as whole words; the two name blocks from 112 on are text.
      f.S32(0, 3);
      f.Rect(12);
      f.S32(20, 23);
      break;
    case Code("DDSS"):
      f.S16(0);
      f.Rect(4);
      break;
    case Code("LIPR"):
      f.S32(0, 8);
      f.S16(32, 3);
      f.S32(40);
      f.S16(44, 3);
      break;
    case Code("GGPS"):
      f.S64(2, 2);
      f.S32(20);
      f.S32(26);
      f.S32(32);
      f.S64(36, 2);
      f.S16(52, 2);
      break;
    case Code("LGPS"):
      f.S16(2, 2);
      f.S64(8, 5);
      f.S32(50);
      f.S32(56);
      f.S16(60);
      break;
    case Code("UPPS"):
      f.S64(0, 6);
      break;
    case Code("GRST"):
      // The display grid (five floats, two colours, four 16-bit fields),
      // the perspective grid (two bytes, four points, two bytes, two 16-bit
      // fields, two colours, two 16-bit fields) and the trailing word.
      f.S32(0, 7);
      f.S16(28, 4);
      f.S16(38, 4);
      f.S16(48, 2);
      f.S32(52, 2);
      f.S16(60, 2);
      f.S32(64);
      break;
    case Code("P5LB"):
      // Two 32-bit fields.
      f.S32(0, 2);
      break;
    case Code("PLOC"):
      FlipPLOC(f);
      break;
    case Code("ARPL"):
      for (int64_t r = 0; r < f.len() / 16; ++r) f.S32(r * 16, 4);
      break;
    case Code("ENCV"): {
      int64_t n = f.Count16(0);
      f.S16(2);
      for (int64_t r = 0; r < n && 4 + r * 20 < f.len(); ++r) {
        int64_t b = 4 + r * 20;
        f.S32(b + 8);
        f.S16(b + 12);
        f.S16(b + 14);
      }
      break;
    }
    case Code("FENC"): {
      int64_t n = uint16_t(f.len() / 16);
      for (int64_t r = 0; r < n; ++r) {
        f.S16(r * 16 + 2, 3);
        f.S32(r * 16 + 8, 2);
      }
      break;
    }
    case Code("PST2"):
      f.S16(0);
      if (f.len() >= 2) f.S32(2, (f.len() - 2) / 4);
      break;
    case Code("LITE"):
      f.S16(0, 2);
      f.S32(4, 14);
      if (f.len() >= 60)
        for (int64_t r = 0; r < (f.len() - 60) / 80; ++r) f.S32(60 + r * 80, 20);
      break;
    case Code("ANNO"):
      for (int64_t r = 0; r < f.len() / 40; ++r) f.S16(r * 40, 4);
      break;
    case Code("FLOT"):
    case Code("FLO2"):
      f.S16(0, 2);
      f.S16(6);
      f.S32(8);
      f.S16(12);
      f.Run16(14);
      break;
    case Code("P3BP"): {
      bool run = f.byte(0) == 0;
      f.S32(2, 2);
      f.S16(10, 2);
      if (run) f.Run32(14);
      break;
    }
    case Code("QZRA"):
      FlipQZRA(f);
      break;
    case Code("SCDA"):
      f.S16(0, 8);
      f.Run32(16);
      break;
    case Code("QZCM"): {
      int64_t n = f.Count16(0);
      for (int64_t r = 0; r < n && 2 + r * 46 < f.len(); ++r) {
        f.S32(2 + r * 46, 2);
        f.S16(2 + r * 46 + 10, 2);
      }
      break;
    }
    case Code("GUID"):
      for (int64_t r = 0; r < f.len() / 12; ++r) {
        f.S32(r * 12 + 2);
        f.S32(r * 12 + 6);
      }
      break;
    case Code("P5RE"): {
      int64_t n = f.Count16(0);
      f.S16(2);
      for (int64_t r = 0; r < n && 4 + r * 42 < f.len(); ++r) f.S32(4 + r * 42 + 10, 6);
      break;
    }
    case Code("STRK"):
      FlipSTRK(f);
      break;
    case Code("SCKT"):
      for (int64_t r = 0; r < f.len() / 68; ++r) f.S32(r * 68 + 64);
      break;
    default:
      break;  // bytes, text or already portable
  }
  return 1;
}

int32_t flip_resource_by_type_index(int direction, int16_t typeIndex, int32_t length, void* data) {
  if (typeIndex < 0 || typeIndex >= kFlipperTypeCount) return 1;
  return FlipProgramResource(direction, kResourceFlipperTypes[typeIndex], length, data);
}

// --- Registry -------------------------------------------------------------

namespace {

struct Installed {
  ResourceFlipperProc proc;
  void* refcon;
};

std::map<std::pair<uint32_t, uint32_t>, Installed>& Flippers() {
  static std::map<std::pair<uint32_t, uint32_t>, Installed> flippers;
  return flippers;
}

int32_t ProgramFlipper(uint32_t, uint32_t type, int16_t, void* data, uint32_t size,
                       bool currentlyNative, void*) {
  FlipProgramResource(currentlyNative ? kFlipToBigEndian : kFlipToHost, type,
                      int32_t(std::min<uint32_t>(size, 0x7FFFFFFF)), data);
  return 0;
}

}  // namespace

int32_t InstallResourceFlipper(uint32_t domain, uint32_t type, ResourceFlipperProc proc,
                               void* refcon) {
  if (!proc) return int32_t(0x80010001u);
  Flippers()[{domain, type}] = {proc, refcon};
  return 0;
}

bool RunResourceFlipper(uint32_t type, int16_t id, void* data, uint32_t size,
                        bool currentlyNative) {
  auto& all = Flippers();
  auto it = all.find({kResourceFlipperDomain, type});
  if (it == all.end()) return false;
  it->second.proc(kResourceFlipperDomain, type, id, data, size, currentlyNative, it->second.refcon);
  return true;
}

void InstallResourceFlippers() {
  for (const uint32_t* t = kResourceFlipperTypes; *t; ++t)
    InstallResourceFlipper(kResourceFlipperDomain, *t, ProgramFlipper, nullptr);
}

void ResetResourceFlippers() {
  Flippers().clear();
}
