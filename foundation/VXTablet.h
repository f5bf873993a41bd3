// Graphics-tablet input: the samples strokes are painted from.
//
// One tablet object exists per process (CreateTablet at start-up). It sees
// every pointer event as the event driver posts it (a sample handler,
// platform/toolbox/tablet.h), keeps every sample of a drag in a fixed ring in the
// order the driver posted them, keeps the latest hovering sample apart, and
// follows the tablet's proximity events. That ring is the one stream of
// samples: the painting tools read it with GetNextSample (and
// GetHoverSample outside a drag) and pair its first sample with the
// stroke's mouse-down event through SyncToMouseDown, while the event loop
// and the tracking loops read the event queue only to start, follow and
// end the drag. The event dispatcher asks GetTabletProximity about tool
// changes.
//
// The driver's normalised pen values become the packets' units here, once:
// pressure levels 0 ... 4095 (round(pressure x 4095)), tilt steps -64 ... 63
// (round(tilt x 64)), wheel -4096 ... 4095, rotation 0 ... 23040
// sixty-fourths of a degree. The stroke input (app/tools/StrokeInput.h)
// turns a level into stroke pressure through its pressure curve.
//
// Main thread only.
#pragma once

#include "platform/toolbox/tablet.h"

#include <cstdint>

// Packet flags.
enum : uint16_t {
  kTabletPacketHasTablet = 0x01,
  kTabletPacketButtonDown = 0x02,
  kTabletPacketPressureValid = 0x04,
  kTabletPacketTangentialValid = 0x08,
  kTabletPacketTiltValid = 0x10,
  kTabletPacketHeightValid = 0x20,
  kTabletPacketRotationValid = 0x40,
  kTabletPacketHovering = 0x80,
};

// One queued sample, as recorded from an event.
struct TVXTabletPacket {
  uint16_t flags = 0;
  uint8_t pointerType = 0;  // 1 pen, 2 cursor, 3 eraser
  uint16_t buttons = 0;
  uint16_t pressure = 0;           // 0 ... 4095
  int16_t tangentialPressure = 0;  // -4096 ... 4095
  int16_t tiltX = 0, tiltY = 0;    // -64 ... 63
  uint16_t rotation = 0;           // 0 ... 23040
  int32_t h = 0, v = 0;            // whole pixels, global
  int32_t z = 0;
  float x = 0, y = 0;  // sub-pixel position
  uint16_t vendorPointerType = 0;
  uint32_t pointerSerialNumber = 0;
  uint32_t eventTicks = 0;    // event time in ticks
  uint32_t handledTicks = 0;  // tick count when handled
  uint8_t subPixelValid = 0;
  uint8_t buttonMarker = 0;  // 1 mouse down, 2 mouse up, 0 otherwise
};

// A fixed ring of packets. It holds at most capacity - 1 unread packets;
// pushing onto a full ring drops the oldest unread packet (counted in
// Dropped()) so the newest input, the button release above all, is kept.
class TVXTabletQueue {
 public:
  explicit TVXTabletQueue(uint32_t capacity);
  TVXTabletQueue(const TVXTabletQueue&) = delete;
  TVXTabletQueue& operator=(const TVXTabletQueue&) = delete;
  ~TVXTabletQueue();

  bool IsEmpty() const { return read_ == write_; }
  void Push(const TVXTabletPacket& packet);
  bool Pop(TVXTabletPacket* packet);
  uint32_t Capacity() const { return capacity_; }
  uint32_t Unread() const;
  uint32_t Dropped() const { return dropped_; }
  const TVXTabletPacket& Slot(uint32_t index) const { return slots_[index]; }
  // The slot the next Pop reads.
  uint32_t ReadPosition() const { return read_; }
  // Makes slot `index` the read position.
  void SetReadPosition(uint32_t index) { read_ = index; }

 private:
  TVXTabletPacket* slots_;
  uint32_t capacity_;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
  uint32_t dropped_ = 0;
};

enum : uint8_t { kTabletDeviceMouse = 1, kTabletDeviceTablet = 2 };

// What callers receive (the caller owns the storage).
struct TVXTabletSample {
  uint8_t device = 0;  // kTabletDeviceMouse or kTabletDeviceTablet
  bool buttonDown = false;
  bool eraser = false;
  bool pressureValid = false;
  bool tangentialValid = false;
  bool tiltValid = false;
  bool heightValid = false;
  bool rotationValid = false;
  bool subPixelValid = false;
  uint16_t buttons = 0;
  uint16_t reserved = 0;
  uint8_t pointerKind = 7;  // 1 ... 7, 7 when no kind applies
  uint32_t pointerSerialNumber = 0;
  uint32_t vendorPointerType = 0;
  int32_t x = 0, y = 0, z = 0;
  float subPixelX = 0, subPixelY = 0;
  uint32_t handledTicks = 0;
  uint32_t eventTicks = 0;
  uint16_t pressure = 0;
  int16_t tangentialPressure = 0;
  uint16_t rotation = 0;
  int32_t tiltX = 0, tiltY = 0;
  // Normalised values.
  double normX = 0, normY = 0, normZ = 0;
  double normPressure = 0;    // 0 ... 1
  double normTangential = 0;  // about -1 ... 1
  double tiltMagnitude = 0;   // 0 ... 1
  double azimuth = 0;         // fraction of a turn, 0 <= a < 1
  double normRotation = 0;    // fraction of a turn, 0 ... 1
};

struct TVXTabletProximity {
  uint16_t reserved = 0;
  uint8_t state = 0;  // 0 nothing, 1 a tool entered proximity, 2 a tool left
  uint8_t pointerKind = 7;
  uint32_t pointerSerialNumber = 0;
  uint32_t vendorPointerType = 0;
};

class TVXTablet {
 public:
  static constexpr int kTiltCells = 31;
  static constexpr int kTiltValues = 201;  // tilt -100 ... 100

  TVXTablet();
  TVXTablet(const TVXTablet&) = delete;
  TVXTablet& operator=(const TVXTablet&) = delete;
  virtual ~TVXTablet();

  // Fills the tilt magnitude and azimuth of a sample from its tilts.
  virtual void ComputeTiltAngles(TVXTabletSample* sample);
  virtual bool SyncToMouseDown(uint32_t eventTicks, int32_t h, int32_t v) = 0;
  virtual bool NextPacket(TVXTabletSample* sample) = 0;
  virtual bool HoverPacket(TVXTabletSample* sample) = 0;

  bool HandlerInstalled() const { return handlerInstalled_ != 0; }
  uint16_t PressureLevels() const { return pressureLevels_; }
  static uint16_t TiltEntry(int row, int column);
  static uint16_t TiltRowOffset(int tilt);
  static uint16_t TiltColumn(int tilt);
  static uint16_t TiltFraction(int tilt);

 protected:
  uint8_t handlerInstalled_ = 0;
  uint16_t pressureLevels_ = 0;
};

// The tablet over this platform's pointer events.
class TLinux_VXTablet : public TVXTablet {
 public:
  static constexpr uint32_t kQueueCapacity = 10000;

  TLinux_VXTablet();
  ~TLinux_VXTablet() override;

  bool SyncToMouseDown(uint32_t eventTicks, int32_t h, int32_t v) override;
  bool NextPacket(TVXTabletSample* sample) override;
  bool HoverPacket(TVXTabletSample* sample) override;

  // The point handler's work on one posted event (public for the hook).
  int32_t HandlePointerEvent(const bw::platform::PointerEvent& event);
  const TVXTabletQueue* Queue() const { return queue_; }

 private:
  void HandleProximity(const bw::platform::PointerEvent& event);

  TVXTabletQueue* queue_ = nullptr;
  TVXTabletSample lastSample_;
  TVXTabletPacket hover_;
  int pointHandlerId_ = 0;
  int activationHandlerId_ = 0;
  // The read position is the press SyncToMouseDown chose.
  bool atSyncedPress_ = false;
};

// Allocates the tablet (std::bad_alloc on failure) and notes that one exists.
TVXTablet* CreateTablet();

// The next queued sample of the stroke, normalised. A stroke never reads
// past its own end: at the next stroke's mouse-down packet (its release
// lost) the read stops there. With nothing to read it answers the last
// sample again only for a release that brought no packet (button up, once);
// otherwise false, the sample untouched, and the stroke loop waits for the
// next event.
bool GetNextSample(TVXTablet* tablet, TVXTabletSample* sample);
bool GetHoverSample(TVXTablet* tablet, TVXTabletSample* sample);
void NormalizeSample(TVXTablet* tablet, TVXTabletSample* sample);

// Reports the current proximity and advances to the next queued one. `what`
// and `message` are those of the event being dispatched: an operating-system
// event (15) other than a mouse-moved message (high byte 0xFA) reports
// nothing.
bool GetTabletProximity(uint16_t what, uint32_t message, TVXTabletProximity* out);

// Requests to the tablet driver application. None exists on this platform:
// each answers bw::platform::kTabletDriverUnavailable and changes nothing.
int16_t SendTabletDriverCommand(uint32_t code);
int16_t CreateTabletContext(int32_t tabletIndex, uint32_t* contextId);
int16_t DeleteTabletContext(uint32_t contextId);
int16_t SetTabletContextData(const void* data, uint32_t size, uint32_t dataType, uint32_t contextId,
                             uint32_t property);
int16_t GetTabletContextData(void* buffer, uint32_t size, uint32_t contextId, uint32_t property);
int16_t CountTablets(int32_t* count);

// Clears the process-wide proximity state and the tablet-created flag.
void reset_tablet_for_tests();
