#include "foundation/VXTablet.h"

#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <type_traits>

namespace bp = bw::platform;

namespace {

constexpr uint16_t kWacomVendorID = 0x056A;
constexpr uint32_t kRepairProximity = 0x57655078;   // 'WePx'
constexpr uint32_t kDriverEventClass = 0x5761636D;  // 'Wacm'
constexpr uint32_t kDriverSendEvent = 0x57536E64;   // 'WSnd'
constexpr uint32_t kCoreEventClass = 0x636F7265;    // 'core'

// Process-wide tablet state.
struct TabletState {
  bp::TabletProximityRecord proximity;
  bool proximityValid = false;
  std::deque<bp::TabletProximityRecord> proximityQueue;
  bool driverPresent = false;
  bool tabletCreated = false;
};

TabletState& TabletGlobals() {
  static TabletState state;
  return state;
}

uint8_t PointerKind(uint8_t pointerType, uint32_t vendorPointerType) {
  uint32_t t = vendorPointerType;
  if (TabletGlobals().driverPresent && t != 0) {
    switch (t & 0xF06) {
      case 0x006:
        return 3;
      case 0x004:
        return 4;
      case 0x902:
        return pointerType == 1 ? 5 : 6;
      default:
        return pointerType == 1 ? 1 : 2;
    }
  }
  switch (pointerType) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return 7;
  }
}

void PacketToSample(const TVXTabletPacket& p, TVXTabletSample* s) {
  s->device = (p.flags & kTabletPacketHasTablet) ? kTabletDeviceTablet : kTabletDeviceMouse;
  s->buttonDown = (p.flags & kTabletPacketButtonDown) != 0;
  s->eraser = p.pointerType == 3;
  s->pressureValid = (p.flags & kTabletPacketPressureValid) != 0;
  s->tangentialValid = (p.flags & kTabletPacketTangentialValid) != 0;
  s->tiltValid = (p.flags & kTabletPacketTiltValid) != 0;
  s->heightValid = (p.flags & kTabletPacketHeightValid) != 0;
  s->rotationValid = (p.flags & kTabletPacketRotationValid) != 0;
  s->subPixelValid = p.subPixelValid != 0;
  s->buttons = p.buttons;
  s->reserved = 0;
  s->pointerKind = PointerKind(p.pointerType, p.vendorPointerType);
  s->pointerSerialNumber = p.pointerSerialNumber;
  s->vendorPointerType = p.vendorPointerType;
  s->x = p.h;
  s->y = p.v;
  s->z = p.z;
  s->subPixelX = p.x;
  s->subPixelY = p.y;
  s->handledTicks = p.handledTicks;
  s->eventTicks = p.eventTicks;
  s->pressure = p.pressure;
  s->tangentialPressure = p.tangentialPressure;
  s->rotation = p.rotation;
  s->tiltX = p.tiltX;
  s->tiltY = p.tiltY;
}

// Copies the raw part of a sample (everything before the normalised values).
void CopyRaw(const TVXTabletSample& from, TVXTabletSample* to) {
  TVXTabletSample keep = *to;
  *to = from;
  to->normX = keep.normX;
  to->normY = keep.normY;
  to->normZ = keep.normZ;
  to->normPressure = keep.normPressure;
  to->normTangential = keep.normTangential;
  to->tiltMagnitude = keep.tiltMagnitude;
  to->azimuth = keep.azimuth;
  to->normRotation = keep.normRotation;
}

// A normalised value in a packet's units: value x scale, rounded, within
// [low, high] (NaN as 0).
int32_t ScaledLevel(float value, int32_t scale, int32_t low, int32_t high) {
  const double v = double(value) * scale;
  if (!(v == v)) return std::clamp(0, low, high);
  return int32_t(std::clamp<double>(std::lround(std::clamp(v, -1e9, 1e9)), low, high));
}

int32_t PointHandler(const bp::PointerEvent& event, void* user) {
  return static_cast<TLinux_VXTablet*>(user)->HandlePointerEvent(event);
}

int32_t ActivationHandler(const bp::PointerEvent& event, void*) {
  if (event.eventClass == bp::PointerEventClass::Application &&
      event.kind == bp::kApplicationActivated && TabletGlobals().driverPresent)
    SendTabletDriverCommand(kRepairProximity);
  return 0;
}

}  // namespace

// --- Queue ----------------------------------------------------------------

// Every member of a packet defaults to 0, so the ring comes zeroed from the
// allocator: a run that sees no tablet input leaves its half megabyte
// untouched.
static_assert(std::is_trivially_copyable_v<TVXTabletPacket> &&
              std::is_trivially_destructible_v<TVXTabletPacket>);

TVXTabletQueue::TVXTabletQueue(uint32_t capacity)
    : slots_(static_cast<TVXTabletPacket*>(
          std::calloc(std::max<uint32_t>(capacity, 2), sizeof(TVXTabletPacket)))),
      capacity_(std::max<uint32_t>(capacity, 2)) {
  if (slots_ == nullptr) throw std::bad_alloc();
}

TVXTabletQueue::~TVXTabletQueue() {
  std::free(slots_);
}

void TVXTabletQueue::Push(const TVXTabletPacket& packet) {
  slots_[write_] = packet;
  write_ = write_ + 1 == capacity_ ? 0 : write_ + 1;
  if (write_ == read_) {
    // Full: drop the oldest unread packet rather than lose them all.
    read_ = read_ + 1 == capacity_ ? 0 : read_ + 1;
    ++dropped_;
  }
}

bool TVXTabletQueue::Pop(TVXTabletPacket* packet) {
  if (IsEmpty()) return false;
  *packet = slots_[read_];
  read_ = read_ + 1 == capacity_ ? 0 : read_ + 1;
  return true;
}

uint32_t TVXTabletQueue::Unread() const {
  return write_ >= read_ ? write_ - read_ : capacity_ - read_ + write_;
}

// --- TVXTablet ------------------------------------------------------------

namespace {

// The tilt tables depend on nothing but these constants, so the compiler
// works them out into read-only data: a tablet no longer makes 961 calls of
// atan2 when it is made, nor carries its own copy.
constexpr double kTiltPi = 3.14159265358979323846;
// The turn the azimuths were first quantised with, a little over 2 pi.
constexpr double kTiltTwoPi = 6.28318530717959;

constexpr long double kLongPi = 3.141592653589793238462643383279502884L;

// Newton's steps in long double from above, rounded once to double: the
// correctly rounded root for the few sums of squares the table takes.
constexpr double ConstSqrt(double x) {
  if (x <= 0) return 0;
  const long double v = x;
  long double r = v > 1 ? v : 1.0L;
  for (;;) {
    const long double next = (r + v / r) / 2;
    if (next >= r) break;
    r = next;
  }
  return static_cast<double>(r);
}

// atan of t in 0 ... 1, in long double: above tan(pi/8) through
// atan(t) = pi/4 + atan((t - 1) / (t + 1)), then the series, whose terms
// fall by at least (tan(pi/8))^2 each.
constexpr long double ConstAtanUnit(long double t) {
  long double base = 0;
  if (t > 0.41421356237309504880L) {
    base = kLongPi / 4;
    t = (t - 1) / (t + 1);
  }
  const long double t2 = t * t;
  long double term = t, sum = 0;
  for (int k = 0; k < 30; ++k) {
    sum += term / (2 * k + 1);
    term *= -t2;
  }
  return base + sum;
}

// atan2(y, x) over the quadrants as the library gives it, rounded once to
// double. The table's zeros are all +0, whose atan2 is +0.
constexpr double ConstAtan2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  const long double ay = y < 0 ? -static_cast<long double>(y) : y;
  const long double ax = x < 0 ? -static_cast<long double>(x) : x;
  long double r = ay <= ax ? ConstAtanUnit(ay / ax) : kLongPi / 2 - ConstAtanUnit(ax / ay);
  if (x < 0) r = kLongPi - r;
  return static_cast<double>(y < 0 ? -r : r);
}

constexpr double ConstFloor(double v) {
  const auto i = static_cast<int64_t>(v);
  return static_cast<double>(v < static_cast<double>(i) ? i - 1 : i);
}

struct TiltTables {
  uint16_t entry[TVXTablet::kTiltCells * TVXTablet::kTiltCells]{};
  uint16_t rowOffset[TVXTablet::kTiltValues]{};
  uint16_t column[TVXTablet::kTiltValues]{};
  uint16_t fraction[TVXTablet::kTiltValues]{};
};

constexpr TiltTables MakeTiltTables() {
  TiltTables t;
  constexpr int kCells = TVXTablet::kTiltCells;
  for (int i = -15; i <= 15; ++i)
    for (int j = -15; j <= 15; ++j) {
      const double a = i * kTiltPi / 36.0, b = j * kTiltPi / 36.0;
      // The small bias keeps exact steps (75 degrees -> 255) from rounding down.
      const double mag =
          ConstFloor(ConstSqrt(a * a + b * b) * 12.0 * 255.0 / (5.0 * kTiltPi) + 1e-9);
      const int m = int(std::clamp(mag, 0.0, 255.0));
      double theta = ConstAtan2(a, b);
      if (theta < 0) theta += kTiltTwoPi;
      if (theta >= kTiltTwoPi) theta -= kTiltTwoPi;
      const int az = int(std::clamp(ConstFloor(theta * 255.0 / kTiltTwoPi), 0.0, 255.0));
      t.entry[(i + 15) * kCells + (j + 15)] = uint16_t(m * 256 + az);
    }
  for (int v = -100; v <= 100; ++v) {
    int r = ((v % 7) + 7) % 7;
    int c = (v - r) / 7;
    if (c < -15 || c > 15) {
      c = std::clamp(c, -15, 15);
      r = 0;
    }
    t.rowOffset[v + 100] = uint16_t((c + 15) * kCells);
    t.column[v + 100] = uint16_t(c + 15);
    t.fraction[v + 100] = uint16_t(int64_t(r) * 65536 / 7);
  }
  return t;
}

constexpr TiltTables kTilt = MakeTiltTables();

}  // namespace

TVXTablet::TVXTablet() = default;

TVXTablet::~TVXTablet() = default;

uint16_t TVXTablet::TiltEntry(int row, int column) {
  return kTilt.entry[row * kTiltCells + column];
}

uint16_t TVXTablet::TiltRowOffset(int tilt) {
  return kTilt.rowOffset[tilt + 100];
}

uint16_t TVXTablet::TiltColumn(int tilt) {
  return kTilt.column[tilt + 100];
}

uint16_t TVXTablet::TiltFraction(int tilt) {
  return kTilt.fraction[tilt + 100];
}

void TVXTablet::ComputeTiltAngles(TVXTabletSample* s) {
  // Tables cover -100 ... 100; a packet's tilt is -64 ... 63.
  auto index = [](int32_t tilt) { return std::clamp(int(int8_t(uint8_t(tilt))) + 100, 0, 200); };
  int ix = index(s->tiltX), iy = index(s->tiltY);
  int32_t fx = kTilt.fraction[ix], fy = kTilt.fraction[iy];
  int cell = kTilt.rowOffset[iy] + kTilt.column[ix];

  struct Value {
    int64_t m, a;
  };
  auto at = [&](int c) {
    uint16_t e = kTilt.entry[c];
    return Value{int64_t(e >> 8) << 16, int64_t(e & 0xFF) << 16};
  };
  auto lerp = [](int64_t v0, int64_t v1, int32_t f) {
    return v0 + int64_t(double(v1 - v0) * double(f) * (1.0 / 65536.0));
  };
  // Along y, an azimuth of 0 below a cell above 128 is 256: no backwards run
  // across the seam.
  auto alongY = [&](int c) {
    Value v0 = at(c), v1 = at(c + kTiltCells);
    if (v1.a == 0 && v0.a > (int64_t(128) << 16)) v1.a = int64_t(256) << 16;
    return Value{lerp(v0.m, v1.m, fy), lerp(v0.a, v1.a, fy)};
  };

  Value r;
  if (fx == 0 && fy == 0) {
    r = at(cell);
  } else if (fx == 0) {
    r = alongY(cell);
  } else if (fy == 0) {
    Value v0 = at(cell), v1 = at(cell + 1);
    r = {lerp(v0.m, v1.m, fx), lerp(v0.a, v1.a, fx)};
  } else {
    Value r0 = alongY(cell), r1 = alongY(cell + 1);
    r = {lerp(r0.m, r1.m, fx), lerp(r0.a, r1.a, fx)};
  }
  const double k = 1.0 / 16777216.0;
  s->tiltMagnitude = std::clamp(double(r.m) * k, 0.0, 1.0);
  double az = double(r.a) * k;
  if (az < 0) az += 1.0;
  if (az >= 1.0) az -= 1.0;
  s->azimuth = az;
}

// --- TLinux_VXTablet ------------------------------------------------------

TLinux_VXTablet::TLinux_VXTablet() {
  pressureLevels_ = 4096;
  queue_ = new TVXTabletQueue(kQueueCapacity);
  TabletGlobals().proximity = {};
  pointHandlerId_ = bp::InstallPointerSampleHandler(PointHandler, this);
  activationHandlerId_ = bp::InstallPointerEventHandler(ActivationHandler, nullptr);
  if (pointHandlerId_ != 0) handlerInstalled_ = 1;
}

TLinux_VXTablet::~TLinux_VXTablet() {
  if (pointHandlerId_) bp::RemovePointerSampleHandler(pointHandlerId_);
  if (activationHandlerId_) bp::RemovePointerEventHandler(activationHandlerId_);
  delete queue_;
}

void TLinux_VXTablet::HandleProximity(const bp::PointerEvent& event) {
  if (!event.hasProximity || event.proximity.pointerID != 0) return;
  auto& st = TabletGlobals();
  if (st.proximityValid) {
    st.proximityQueue.push_back(event.proximity);
  } else {
    st.proximity = event.proximity;
    st.proximityValid = true;
  }
  st.driverPresent = event.proximity.vendorID == kWacomVendorID;
}

int32_t TLinux_VXTablet::HandlePointerEvent(const bp::PointerEvent& event) {
  TVXTabletPacket p;
  if (event.tabletEventType == bp::kTabletProximity ||
      (event.eventClass == bp::PointerEventClass::Tablet && event.kind == bp::kTabletProximity)) {
    HandleProximity(event);
    return 0;
  }
  if (!event.hasLocation || event.eventClass != bp::PointerEventClass::Mouse) return 0;
  switch (event.kind) {
    case bp::kMouseDown:
      p.buttonMarker = 1;
      p.flags = kTabletPacketButtonDown;
      break;
    case bp::kMouseDragged:
      p.flags = kTabletPacketButtonDown;
      break;
    case bp::kMouseUp:
      p.buttonMarker = 2;
      break;
    case bp::kMouseMoved:
      p.flags = kTabletPacketHovering;
      break;
    default:
      return 0;
  }
  p.h = event.h;
  p.v = event.v;
  p.eventTicks = bp::EventTimeTicks(event.timeSeconds);
  p.handledTicks = bp::TickCount();

  if (event.tabletEventType != 0) {
    if (!event.hasPoint) return -9870;  // the event lacks its point record
    auto& st = TabletGlobals();
    const auto& pt = event.point;
    if (pt.deviceID != st.proximity.deviceID) {
      if (st.driverPresent) SendTabletDriverCommand(kRepairProximity);
      // Nothing can bring the ids together here: the sample is not ours.
      if (pt.deviceID != st.proximity.deviceID) return 0;
    }
    if (st.proximity.pointerID != 0) return 0;

    p.flags |= kTabletPacketHasTablet;
    if (event.hasSubPixelLocation) {
      p.x = event.x;
      p.y = event.y;
      p.subPixelValid = 1;
    }
    p.z = pt.height;
    p.pressure = uint16_t(ScaledLevel(pt.pressure, 4095, 0, 4095));
    p.tangentialPressure = int16_t(ScaledLevel(pt.wheel, 4095, -4096, 4095));
    p.tiltX = int16_t(ScaledLevel(pt.tiltX, 64, -64, 63));
    p.tiltY = int16_t(ScaledLevel(pt.tiltY, 64, -64, 63));
    p.rotation = uint16_t(ScaledLevel(pt.rotation, 23040, 0, 23040));
    p.buttons = pt.buttons;
    p.pointerType = st.proximity.pointerType;
    uint32_t caps = st.proximity.capabilityMask;
    if (caps & 0x400) p.flags |= kTabletPacketPressureValid;
    if (caps & 0x1000) p.flags |= kTabletPacketTiltValid | kTabletPacketRotationValid;
    if (caps & 0x800) p.flags |= kTabletPacketTangentialValid;
    if (caps & 0x200) p.flags |= kTabletPacketHeightValid;
    p.vendorPointerType = st.proximity.vendorPointerType;
    p.pointerSerialNumber = st.proximity.pointerSerialNumber;
  }

  if (p.flags & kTabletPacketHovering)
    hover_ = p;
  else
    queue_->Push(p);
  return 0;
}

bool TLinux_VXTablet::SyncToMouseDown(uint32_t eventTicks, int32_t h, int32_t v) {
  if (!queue_ || queue_->IsEmpty()) return false;
  // Only packets not read yet: a slot already read holds an older stroke,
  // whose samples must not be delivered again.
  const uint32_t unread = queue_->Unread();
  for (uint32_t k = 0, i = queue_->ReadPosition(); k < unread;
       ++k, i = i + 1 == queue_->Capacity() ? 0 : i + 1) {
    const TVXTabletPacket& p = queue_->Slot(i);
    if (p.buttonMarker == 1 && p.eventTicks == eventTicks && p.h == h && p.v == v) {
      queue_->SetReadPosition(i);
      atSyncedPress_ = true;
      bp::SetMouseCoalescingEnabled(false);
      return true;
    }
  }
  return false;
}

bool TLinux_VXTablet::NextPacket(TVXTabletSample* sample) {
  if (!queue_) return false;
  TVXTabletPacket p;
  // A press the sync did not choose begins the next stroke: its own sync
  // makes it the read position.
  const bool nextStroke = !queue_->IsEmpty() && !atSyncedPress_ &&
                          queue_->Slot(queue_->ReadPosition()).buttonMarker == 1;
  atSyncedPress_ = false;
  if (!nextStroke && queue_->Pop(&p)) {
    PacketToSample(p, sample);
    CopyRaw(*sample, &lastSample_);
  } else {
    // With nothing to read only a release that brought no packet is news:
    // the last sample once more, button up, so that the stroke ends. The
    // last sample again with the button down (held still) would paint it
    // twice, and after its release it would end a stroke that has not
    // begun.
    if (!lastSample_.buttonDown || (!nextStroke && bp::IsMouseButtonDown())) return false;
    lastSample_.buttonDown = false;
    CopyRaw(lastSample_, sample);
  }
  if (!sample->buttonDown) bp::SetMouseCoalescingEnabled(true);
  return true;
}

bool TLinux_VXTablet::HoverPacket(TVXTabletSample* sample) {
  if (!(hover_.flags & kTabletPacketHovering)) return false;
  PacketToSample(hover_, sample);
  return true;
}

// --- Free functions -------------------------------------------------------

TVXTablet* CreateTablet() {
  TVXTablet* t = new TLinux_VXTablet();
  TabletGlobals().tabletCreated = true;
  return t;
}

bool GetNextSample(TVXTablet* tablet, TVXTabletSample* sample) {
  if (!tablet || !sample || !tablet->NextPacket(sample)) return false;
  NormalizeSample(tablet, sample);
  return true;
}

bool GetHoverSample(TVXTablet* tablet, TVXTabletSample* sample) {
  if (!tablet || !sample || !tablet->HoverPacket(sample)) return false;
  NormalizeSample(tablet, sample);
  return true;
}

void NormalizeSample(TVXTablet* tablet, TVXTabletSample* s) {
  if (s->device != kTabletDeviceTablet) {
    s->normX = s->x;
    s->normY = s->y;
    s->normPressure = 1.0;
    s->normZ = s->normTangential = s->tiltMagnitude = s->azimuth = s->normRotation = 0;
    return;
  }
  s->normX = s->subPixelValid ? double(s->subPixelX) : double(s->x);
  s->normY = s->subPixelValid ? double(s->subPixelY) : double(s->y);
  s->normZ = s->heightValid ? double(s->z) : 0.0;
  s->normPressure = s->pressureValid ? std::min(double(s->pressure) / 4095.0, 1.0) : 1.0;
  // A tool without a wheel reports no wheel pressure.
  s->normTangential =
      s->tangentialValid ? std::min(double(s->tangentialPressure) / 4095.0, 1.0) : 0.0;
  if (s->tiltValid && tablet) {
    tablet->ComputeTiltAngles(s);
  } else {
    s->tiltMagnitude = 0;
    s->azimuth = 0;
  }
  s->normRotation = s->rotationValid ? std::min(double(s->rotation) / 23040.0, 1.0) : 0.0;
}

bool GetTabletProximity(uint16_t what, uint32_t message, TVXTabletProximity* out) {
  auto& st = TabletGlobals();
  if (!st.tabletCreated || !out) return false;
  *out = TVXTabletProximity{};
  if (what == 15 && (message >> 24) != 0xFA) return false;
  if (!st.proximityValid) return false;
  if (st.proximity.enterProximity) {
    out->state = 1;
    out->pointerKind = PointerKind(st.proximity.pointerType, st.proximity.vendorPointerType);
    if (st.driverPresent) {
      out->pointerSerialNumber = st.proximity.pointerSerialNumber;
      out->vendorPointerType = st.proximity.vendorPointerType;
    }
  } else {
    out->state = 2;
  }
  if (st.proximityQueue.empty()) {
    st.proximityValid = false;
  } else {
    st.proximity = st.proximityQueue.front();
    st.proximityQueue.pop_front();
  }
  return true;
}

int16_t SendTabletDriverCommand(uint32_t) {
  return bp::SendTabletDriverRequest(kDriverEventClass, kDriverSendEvent);
}
int16_t CreateTabletContext(int32_t, uint32_t*) {
  return bp::SendTabletDriverRequest(kCoreEventClass, 0x6372656C);  // 'crel'
}
int16_t DeleteTabletContext(uint32_t) {
  return bp::SendTabletDriverRequest(kCoreEventClass, 0x64656C6F);  // 'delo'
}
int16_t SetTabletContextData(const void*, uint32_t, uint32_t, uint32_t, uint32_t) {
  return bp::SendTabletDriverRequest(kCoreEventClass, 0x73657464);  // 'setd'
}
int16_t GetTabletContextData(void*, uint32_t, uint32_t, uint32_t) {
  return bp::SendTabletDriverRequest(kCoreEventClass, 0x67657464);  // 'getd'
}
int16_t CountTablets(int32_t*) {
  return bp::SendTabletDriverRequest(kCoreEventClass, 0x636E7465);  // 'cnte'
}

void reset_tablet_for_tests() {
  TabletGlobals() = TabletState{};
}
