// Our headers come before Xlib's: its macros (None, Bool, Status, True)
// must not reach them.
#include "platform/display/x11/x11_display.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/display/x11/x11_input.h"
#include "platform/os/clock.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#if BW_HAVE_XRENDER
#include <X11/extensions/Xrender.h>
#endif

namespace bw::platform::x11 {
namespace {

namespace pf = bw::platform;

constexpr uint32_t kCoreClass = 0x61657674;  // 'aevt'
constexpr uint32_t kQuitId = 0x71756974;     // 'quit'
// Half a frame. A frame skipped for it is shown after the next slice of the
// event wait at the latest.
constexpr double kPresentInterval = 0.008;
// A window that has drawn since the last frame (a stroke's refresh) is
// shown at once, after this much at least: the painter sees it in the
// frame it was drawn for.
constexpr double kDrawnPresentInterval = 0.002;

struct Connection {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  XIM im = nullptr;
  XIC ic = nullptr;
  Atom wm_protocols = 0, wm_delete = 0;
  int xi_opcode = -1;
  int shm_completion = -1;
  bool shm = false;
  bool use_shm = true;    // the run's choice, kept for the image a resize makes
  bool shm_busy = false;  // a put whose completion has not come yet
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  std::vector<uint32_t> plain_pixels;  // the XPutImage image's pixels
  int32_t width = 0, height = 0;
  pf::Surface frame{0, 0};  // composed this turn
  pf::Surface shown{0, 0};  // what the window shows
  bool redraw_all = true;
  bool lost = false;
  bool active = true;  // not suspended
  bool button_down = false;
  std::map<int, PenDevice> pens;  // by slave device id
  std::vector<bool> keys_held = std::vector<bool>(256, false);
  Cursor cursor = 0;
  uint32_t cursor_change = ~0u;
  bool cursor_soft = false;
  void (*trace)(const std::string& line) = nullptr;
  double last_present = -1;
  uint64_t drawn_updates = 0;  // the windows' updates drawn at the last frame
  // A frame skipped for the interval, which the wait shows when it is over.
  bool present_deferred = false;
  X11DisplayCounts counts;
};

Connection*& connection() {
  static Connection* c = nullptr;
  return c;
}

int g_x_errors = 0;
int on_x_error(Display* display, XErrorEvent* e) {
  ++g_x_errors;
  char text[128] = {};
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "brushwerk: X error: %s (request %d.%d)\n", text, e->request_code,
               e->minor_code);
  return 0;
}

// The server went away: the run ends through the quit, not through Xlib's
// exit.
void on_io_exit(Display*, void*) {
  if (Connection* c = connection()) c->lost = true;
}

void trace(const Connection& c, const std::string& line) {
  if (c.trace != nullptr) c.trace(line);
}

const char* pointer_kind_name(uint32_t kind) {
  switch (kind) {
    case pf::kMouseDown:
      return "down";
    case pf::kMouseUp:
      return "up";
    case pf::kMouseDragged:
      return "drag";
    default:
      return "move";
  }
}

void send_quit() {
  pf::AppleEvent quit;
  quit.event_class = kCoreClass;
  quit.event_id = kQuitId;
  pf::AESend(pf::CurrentProcessSerialNumber(), quit);
}

// ---- Presentation ----------------------------------------------------------

void release_image(Connection& c) {
  if (c.image == nullptr) return;
  if (c.shm) {
    XShmDetach(c.display, &c.segment);
    XSync(c.display, False);
    shmdt(c.segment.shmaddr);
    c.image->data = nullptr;
  } else {
    c.image->data = nullptr;  // plain_pixels owns them
  }
  XDestroyImage(c.image);
  c.image = nullptr;
  c.shm = false;
  c.shm_busy = false;
}

int g_attach_failed = 0;
int on_attach_error(Display*, XErrorEvent*) {
  g_attach_failed = 1;
  return 0;
}

bool make_shm_image(Connection& c) {
  if (!XShmQueryExtension(c.display)) return false;
  XImage* image = XShmCreateImage(c.display, c.visual, 24, ZPixmap, nullptr, &c.segment,
                                  uint32_t(c.width), uint32_t(c.height));
  if (image == nullptr) return false;
  const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
  c.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (c.segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  c.segment.shmaddr = image->data = static_cast<char*>(shmat(c.segment.shmid, nullptr, 0));
  c.segment.readOnly = False;
  bool attached = c.segment.shmaddr != reinterpret_cast<char*>(-1);
  if (attached) {
    // A remote server cannot attach: its error must not reach the general
    // handler, and the XSync makes it arrive now.
    g_attach_failed = 0;
    XErrorHandler previous = XSetErrorHandler(&on_attach_error);
    attached = XShmAttach(c.display, &c.segment) != 0;
    XSync(c.display, False);
    XSetErrorHandler(previous);
    attached = attached && g_attach_failed == 0;
  }
  // Marked for removal at once: the segment goes with the last detach, even
  // after a crash.
  shmctl(c.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (c.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(c.segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  c.image = image;
  c.shm = true;
  c.shm_completion = XShmGetEventBase(c.display) + ShmCompletion;
  return true;
}

bool make_plain_image(Connection& c) {
  c.plain_pixels.assign(size_t(c.width) * size_t(c.height), 0);
  c.image = XCreateImage(c.display, c.visual, 24, ZPixmap, 0,
                         reinterpret_cast<char*>(c.plain_pixels.data()), uint32_t(c.width),
                         uint32_t(c.height), 32, c.width * 4);
  return c.image != nullptr;
}

bool make_image(Connection& c, bool use_shm) {
  if (!(use_shm && make_shm_image(c)) && !make_plain_image(c)) return false;
  c.frame = pf::Surface(c.width, c.height);
  c.shown = pf::Surface(c.width, c.height);
  c.redraw_all = true;
  return true;
}

// The image's pixels are the surface's words when the server takes 32-bit
// little-endian pixels with red, green and blue at 16, 8 and 0; any other
// layout goes pixel by pixel.
void copy_into_image(Connection& c, const pf::RegionRect& r) {
  XImage* im = c.image;
  const bool direct = im->bits_per_pixel == 32 && im->byte_order == LSBFirst &&
                      im->red_mask == 0xFF0000 && im->green_mask == 0xFF00 && im->blue_mask == 0xFF;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint32_t* src = c.frame.pixels() + size_t(y) * size_t(c.width);
    if (direct) {
      auto* row = reinterpret_cast<uint32_t*>(im->data + size_t(y) * size_t(im->bytes_per_line));
      std::copy(src + r.left, src + r.right, row + r.left);
    } else {
      for (int32_t x = r.left; x < r.right; ++x) XPutPixel(im, x, y, src[x] & 0xFFFFFF);
    }
  }
}

void handle_event(Connection& c, XEvent& e);

void await_shm_completion(Connection& c) {
  while (c.shm_busy && !c.lost) {
    XEvent e;
    XNextEvent(c.display, &e);
    handle_event(c, e);
  }
}

// The one-bit cursor, for servers without XRender's cursors.
Cursor make_bitmap_cursor(Connection& c, const pf::CursorImage& image, bool blank) {
  // X bitmaps keep the leftmost pixel in the low bit of each byte.
  unsigned char data[32] = {}, mask[32] = {};
  for (int row = 0; row < 16 && !blank; ++row)
    for (int half = 0; half < 2; ++half) {
      unsigned char d = 0, m = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int shift = 15 - (half * 8 + bit);
        d |= uint8_t(((image.data[row] >> shift) & 1) << bit);
        m |= uint8_t(((image.mask[row] >> shift) & 1) << bit);
      }
      data[row * 2 + half] = d;
      mask[row * 2 + half] = m;
    }
  Pixmap source = XCreateBitmapFromData(c.display, c.window, reinterpret_cast<char*>(data), 16, 16);
  Pixmap shape = XCreateBitmapFromData(c.display, c.window, reinterpret_cast<char*>(mask), 16, 16);
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  const Cursor cursor = XCreatePixmapCursor(c.display, source, shape, &black, &white,
                                            uint32_t(std::clamp<int>(image.hot_h, 0, 15)),
                                            uint32_t(std::clamp<int>(image.hot_v, 0, 15)));
  XFreePixmap(c.display, source);
  XFreePixmap(c.display, shape);
  return cursor;
}

#if BW_HAVE_XRENDER
// The cursor's own colours and alpha through XRender (0.5 and later), from
// the image's ARGB words; 0 where the server cannot make one.
Cursor make_argb_cursor(Connection& c, const pf::CursorImage& image) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRenderQueryExtension(c.display, &event_base, &error_base) ||
      !XRenderQueryVersion(c.display, &major, &minor) || (major == 0 && minor < 5))
    return 0;
  XRenderPictFormat* format = XRenderFindStandardFormat(c.display, PictStandardARGB32);
  if (format == nullptr) return 0;
  // Render takes premultiplied words.
  std::vector<uint32_t> words = pf::cursor_argb(image);
  for (uint32_t& w : words) {
    const uint32_t a = w >> 24;
    uint32_t out = a << 24;
    for (int shift = 0; shift <= 16; shift += 8)
      out |= ((((w >> shift) & 0xFF) * a + 127) / 255) << shift;
    w = out;
  }
  const Pixmap pixmap = XCreatePixmap(c.display, c.window, 16, 16, 32);
  XImage* im = XCreateImage(c.display, nullptr, 32, ZPixmap, 0,
                            reinterpret_cast<char*>(words.data()), 16, 16, 32, 16 * 4);
  if (im == nullptr) {
    XFreePixmap(c.display, pixmap);
    return 0;
  }
  im->byte_order = LSBFirst;  // our words as they lie in memory
  GC gc = XCreateGC(c.display, pixmap, 0, nullptr);
  XPutImage(c.display, pixmap, gc, im, 0, 0, 0, 0, 16, 16);
  XFreeGC(c.display, gc);
  im->data = nullptr;  // the vector owns them
  XDestroyImage(im);
  const Picture picture = XRenderCreatePicture(c.display, pixmap, format, 0, nullptr);
  const Cursor cursor =
      XRenderCreateCursor(c.display, picture, uint32_t(std::clamp<int>(image.hot_h, 0, 15)),
                          uint32_t(std::clamp<int>(image.hot_v, 0, 15)));
  XRenderFreePicture(c.display, picture);
  XFreePixmap(c.display, pixmap);
  return cursor;
}
#endif

// The window's cursor follows the toolbox's; with the soft cursor the
// desktop picture draws it and the window shows none.
void update_cursor(Connection& c) {
  const bool soft = pf::SoftCursorEnabled();
  if (pf::CursorChangeCount() == c.cursor_change && soft == c.cursor_soft) return;
  c.cursor_change = pf::CursorChangeCount();
  c.cursor_soft = soft;
  const pf::CursorImage& image = pf::CurrentCursorImage();
  Cursor cursor = 0;
#if BW_HAVE_XRENDER
  if (!soft) cursor = make_argb_cursor(c, image);
#endif
  c.counts.argb_cursor = cursor != 0;
  if (cursor == 0) cursor = make_bitmap_cursor(c, image, soft);
  XDefineCursor(c.display, c.window, cursor);
  if (c.cursor != 0) XFreeCursor(c.display, c.cursor);
  c.cursor = cursor;
}

// Every update the windows have drawn so far (a window gone changes it too).
uint64_t drawn_updates() {
  uint64_t n = 0;
  for (pf::WindowRef w : pf::WindowOrder()) n += w->end_update_count;
  return n;
}

void present() {
  Connection* cp = connection();
  if (cp == nullptr || cp->lost) return;
  Connection& c = *cp;
  // The interrupt checks of long operations ask for the queue many times a
  // frame: composing the desktop for each would slow them down, and the
  // event wait shows it again before every slice of waiting.
  const double now = pf::MonotonicSeconds();
  const uint64_t drawn = drawn_updates();
  const double interval = drawn != c.drawn_updates ? kDrawnPresentInterval : kPresentInterval;
  if (!c.redraw_all && now - c.last_present < interval) {
    c.present_deferred = true;
    return;
  }
  c.present_deferred = false;
  c.last_present = now;
  c.drawn_updates = drawn;
  update_cursor(c);
  if (!pf::compose_desktop_into(&c.frame)) return;  // a resize is on its way
  std::vector<pf::RegionRect> rects;
  if (c.redraw_all)
    rects.push_back({0, 0, c.width, c.height});
  else
    rects = pf::changed_rectangles(c.shown, c.frame);
  c.redraw_all = false;
  if (rects.empty()) return;
  await_shm_completion(c);
  for (size_t i = 0; i < rects.size(); ++i) {
    const pf::RegionRect& r = rects[i];
    copy_into_image(c, r);
    const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
    // One completion for the frame: the last put asks for it.
    if (c.shm)
      XShmPutImage(c.display, c.window, c.gc, c.image, r.left, r.top, r.left, r.top, w, h,
                   i + 1 == rects.size() ? True : False);
    else
      XPutImage(c.display, c.window, c.gc, c.image, r.left, r.top, r.left, r.top, w, h);
  }
  c.shm_busy = c.shm;
  XFlush(c.display);
  // The frame is what is shown now; the next one is composed over every
  // pixel of the old picture, so no copy of the whole frame is needed.
  std::swap(c.frame, c.shown);
  ++c.counts.presents;
  c.counts.rectangles += uint32_t(rects.size());
}

// The shown picture again, for an exposed area: nothing is composed.
void expose(Connection& c, int x, int y, int w, int h) {
  if (c.redraw_all || c.image == nullptr) return;
  await_shm_completion(c);
  const pf::RegionRect r{std::max(0, x), std::max(0, y), std::min(c.width, x + w),
                         std::min(c.height, y + h)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::swap(c.frame, c.shown);
  copy_into_image(c, r);
  std::swap(c.frame, c.shown);
  const uint32_t rw = uint32_t(r.right - r.left), rh = uint32_t(r.bottom - r.top);
  if (c.shm) {
    XShmPutImage(c.display, c.window, c.gc, c.image, r.left, r.top, r.left, r.top, rw, rh, True);
    c.shm_busy = true;
  } else {
    XPutImage(c.display, c.window, c.gc, c.image, r.left, r.top, r.left, r.top, rw, rh);
  }
  XFlush(c.display);
}

// ---- Input -----------------------------------------------------------------

void describe_devices(Connection& c) {
  c.pens.clear();
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(c.display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& d = devices[i];
    if (d.use != XISlavePointer && d.use != XIFloatingSlave) continue;
    std::vector<ValuatorInfo> valuators;
    for (int k = 0; k < d.num_classes; ++k) {
      if (d.classes[k]->type != XIValuatorClass) continue;
      const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(d.classes[k]);
      char* label = v->label != 0 ? XGetAtomName(c.display, v->label) : nullptr;
      valuators.push_back({v->number, label != nullptr ? label : "", v->min, v->max});
      if (label != nullptr) XFree(label);
    }
    PenDevice pen(d.deviceid, d.name != nullptr ? d.name : "", valuators);
    if (pen.is_pen()) c.pens.emplace(d.deviceid, std::move(pen));
  }
  XIFreeDeviceInfo(devices);
}

void post_proximity(PenDevice& pen, bool entering, double seconds) {
  pf::PointerEvent p;
  p.eventClass = pf::PointerEventClass::Tablet;
  p.kind = pf::kTabletProximity;
  p.timeSeconds = seconds;
  p.tabletEventType = pf::kTabletProximity;
  p.hasProximity = true;
  p.proximity = pen.proximity(entering);
  pen.in_proximity = entering;
  pf::PostPointerEvent(p);
}

// A mouse event at a window position (whole pixels and the fraction), of
// no kind yet.
pf::PointerEvent mouse_event_at(double x, double y, double seconds, uint32_t modifiers) {
  pf::PointerEvent p;
  p.eventClass = pf::PointerEventClass::Mouse;
  p.timeSeconds = seconds;
  p.hasLocation = true;
  p.h = int32_t(x);
  p.v = int32_t(y);
  p.hasSubPixelLocation = true;
  p.x = float(x);
  p.y = float(y);
  p.modifiers = modifiers;
  return p;
}

void pointer_event(Connection& c, const XIDeviceEvent& e) {
  const double seconds = server_time_seconds(uint32_t(e.time), pf::MonotonicSeconds());
  const uint32_t modifiers = mac_modifiers(uint32_t(e.mods.effective));
  if (e.evtype == XI_ButtonPress && e.detail >= 4 && e.detail <= 7) {
    // The wheel: four buttons, one notch each, never a click.
    if (e.detail > 5) return;
    pf::ApplicationEvent wheel;
    wheel.event_class = pf::kEventClassMouse;
    wheel.kind = pf::kEventMouseWheelMoved;
    wheel.has_location = true;
    wheel.h = int32_t(e.event_x);
    wheel.v = int32_t(e.event_y);
    wheel.has_modifiers = true;
    wheel.modifiers = modifiers;
    wheel.has_wheel_delta = true;
    wheel.wheel_delta = e.detail == 4 ? 1 : -1;
    trace(c, "wheel " + std::to_string(wheel.wheel_delta));
    pf::SendApplicationEvent(wheel);
    return;
  }
  if ((e.evtype == XI_ButtonPress || e.evtype == XI_ButtonRelease) && e.detail != 1) return;
  pf::PointerEvent p = mouse_event_at(e.event_x, e.event_y, seconds, modifiers);
  if (e.evtype == XI_ButtonPress) {
    c.button_down = true;
    p.kind = pf::kMouseDown;
  } else if (e.evtype == XI_ButtonRelease) {
    c.button_down = false;
    p.kind = pf::kMouseUp;
  } else {
    p.kind = c.button_down ? pf::kMouseDragged : pf::kMouseMoved;
  }
  auto pen = c.pens.find(e.sourceid);
  if (pen != c.pens.end()) {
    if (!pen->second.in_proximity) post_proximity(pen->second, true, seconds);
    p.tabletEventType = pf::kTabletPoint;
    p.hasPoint = true;
    p.point = pen->second.take_sample(
        unpack_valuators(e.valuators.mask, e.valuators.mask_len, e.valuators.values));
    p.point.buttons = c.button_down ? 1 : 0;
  }
  if (c.trace != nullptr) {
    std::string line = std::string("pointer ") + pointer_kind_name(p.kind) + " " +
                       std::to_string(p.h) + " " + std::to_string(p.v);
    if (p.hasPoint) {
      char pen_text[64];
      std::snprintf(pen_text, sizeof pen_text, " pen pressure %.3f tilt %.3f %.3f",
                    double(p.point.pressure), double(p.point.tiltX), double(p.point.tiltY));
      line += pen_text;
    }
    c.trace(line);
  }
  pf::PostPointerEvent(p);
}

void crossing_event(Connection& c, const XIEnterEvent& e) {
  if (e.evtype != XI_Leave) return;
  const double seconds = server_time_seconds(uint32_t(e.time), pf::MonotonicSeconds());
  auto pen = c.pens.find(e.sourceid);
  if (pen != c.pens.end() && pen->second.in_proximity) post_proximity(pen->second, false, seconds);
  // The pointer gone from the window moves no more in the desktop: the last
  // move it saw would keep a help tag, or a control's hover look, where the
  // pointer rested last. Its move to where it left (outside the window)
  // lets the application see it gone. A held button keeps reporting its
  // drag (the press grabs the pointer), and a grab's crossings leave the
  // pointer where it was.
  if (c.button_down || e.mode != XINotifyNormal) return;
  pf::PointerEvent p =
      mouse_event_at(e.event_x, e.event_y, seconds, mac_modifiers(uint32_t(e.mods.effective)));
  p.kind = pf::kMouseMoved;
  trace(c, std::string("pointer ") + pointer_kind_name(p.kind) + " " + std::to_string(p.h) + " " +
               std::to_string(p.v));
  pf::PostPointerEvent(p);
}

void generic_event(Connection& c, XEvent& x) {
  XGenericEventCookie* cookie = &x.xcookie;
  if (cookie->extension != c.xi_opcode || !XGetEventData(c.display, cookie)) return;
  switch (cookie->evtype) {
    case XI_ButtonPress:
    case XI_ButtonRelease:
    case XI_Motion:
      pointer_event(c, *static_cast<XIDeviceEvent*>(cookie->data));
      break;
    case XI_Enter:
    case XI_Leave:
      crossing_event(c, *static_cast<XIEnterEvent*>(cookie->data));
      break;
    case XI_HierarchyChanged:
    case XI_DeviceChanged:
      describe_devices(c);
      break;
    default:
      break;
  }
  XFreeEventData(c.display, cookie);
}

void key_event(Connection& c, XKeyEvent& k) {
  char text[32] = {};
  KeySym keysym = NoSymbol;
  int length = 0;
  if (k.type == KeyPress && c.ic != nullptr) {
    Status status = 0;
    length = Xutf8LookupString(c.ic, &k, text, sizeof text - 1, &keysym, &status);
    if (status == XBufferOverflow || status == XLookupNone) length = 0;
  } else {
    length = XLookupString(&k, text, sizeof text - 1, &keysym, nullptr);
  }
  const std::string typed(text, size_t(std::max(0, length)));
  const uint8_t key_code = mac_key_code(uint32_t(keysym));
  const uint8_t char_code = mac_char_code(uint32_t(keysym), typed);
  const uint16_t unicode = pf::typed_key_character(typed, char_code);
  if (key_code == kNoKeyCode && unicode == 0) return;
  pf::EventRecord e;
  const bool held = c.keys_held[k.keycode & 0xFF];
  if (k.type == KeyPress) {
    // Detectable auto-repeat sends presses without releases between them.
    e.what = held ? pf::kAutoKeyEvent : pf::kKeyDownEvent;
    c.keys_held[k.keycode & 0xFF] = true;
  } else {
    e.what = pf::kKeyUpEvent;
    c.keys_held[k.keycode & 0xFF] = false;
  }
  e.message = uintptr_t(char_code) | (uintptr_t(key_code == kNoKeyCode ? 0 : key_code) << 8);
  e.unicode = unicode;
  e.h = k.x;
  e.v = k.y;
  e.modifiers = uint16_t(mac_modifiers(k.state));
  if (c.trace != nullptr) {
    char line[96];
    std::snprintf(line, sizeof line, "key %s code %d char %d modifiers 0x%x",
                  e.what == pf::kKeyUpEvent     ? "up"
                  : e.what == pf::kAutoKeyEvent ? "auto"
                                                : "down",
                  key_code == kNoKeyCode ? 0 : key_code, char_code, unsigned(e.modifiers));
    c.trace(line);
  }
  pf::PostEvent(e);
}

void focus_event(Connection& c, const XFocusChangeEvent& f) {
  if (f.mode != NotifyNormal && f.mode != NotifyWhileGrabbed) return;
  if (f.detail == NotifyInferior || f.detail == NotifyPointer) return;
  const bool active = f.type == FocusIn;
  if (active == c.active) return;
  c.active = active;
  pf::EventRecord e;
  e.what = pf::kOSEvent;
  e.message = pf::os_event_message(pf::kSuspendResumeMessage, active ? pf::kResumeFlag : 0);
  trace(c, active ? "resume" : "suspend");
  pf::PostEvent(e);
}

void configure_event(Connection& c, const XConfigureEvent& e) {
  if (e.width == c.width && e.height == c.height) return;
  await_shm_completion(c);
  release_image(c);
  c.width = e.width;
  c.height = e.height;
  pf::SetHeadlessScreen({0, 0, c.width, c.height}, pf::ScreenPixelsPerInch());
  if (!make_image(c, c.use_shm)) {
    std::fprintf(stderr, "brushwerk: the X display cannot show a %dx%d desktop\n", c.width,
                 c.height);
    c.lost = true;
    return;
  }
  c.counts.shm = c.shm;
  pf::ApplicationEvent changed;
  changed.event_class = pf::kEventClassApplication;
  changed.kind = pf::kEventAppAvailableWindowBoundsChanged;
  changed.has_reason = true;
  changed.reason = pf::kBoundsChangedForDisplay;
  pf::SendApplicationEvent(changed);
}

void handle_event(Connection& c, XEvent& e) {
  if (XFilterEvent(&e, 0)) return;
  if (c.shm && e.type == c.shm_completion) {
    c.shm_busy = false;
    return;
  }
  switch (e.type) {
    case GenericEvent:
      generic_event(c, e);
      break;
    case KeyPress:
    case KeyRelease:
      key_event(c, e.xkey);
      break;
    case FocusIn:
    case FocusOut:
      focus_event(c, e.xfocus);
      break;
    case Expose:
      expose(c, e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
      break;
    case ConfigureNotify:
      configure_event(c, e.xconfigure);
      break;
    case ClientMessage:
      if (e.xclient.message_type == c.wm_protocols && Atom(e.xclient.data.l[0]) == c.wm_delete) {
        trace(c, "close");
        send_quit();
      }
      break;
    default:
      break;
  }
}

void read_input() {
  Connection* c = connection();
  if (c == nullptr || c->lost) return;
  while (!c->lost && XPending(c->display) > 0) {
    XEvent e;
    XNextEvent(c->display, &e);
    handle_event(*c, e);
  }
  c->counts.x_errors = uint32_t(g_x_errors);
}

void wait_input(uint32_t milliseconds) {
  Connection* c = connection();
  if (c == nullptr || c->lost) return;
  // The event wait shows the desktop once before it waits, so a frame
  // skipped then (the last segment of a stroke, drawn just after a frame)
  // would wait for the next input: the wait ends with the interval and
  // shows it.
  if (c->present_deferred) {
    // A window's drawing waits only for its own shorter interval.
    const double interval =
        drawn_updates() != c->drawn_updates ? kDrawnPresentInterval : kPresentInterval;
    const double left = interval - (pf::MonotonicSeconds() - c->last_present);
    milliseconds = std::min<uint32_t>(milliseconds, uint32_t(std::max(0.0, left * 1000.0)) + 1);
  }
  if (XPending(c->display) == 0) {
    pollfd fd{ConnectionNumber(c->display), POLLIN, 0};
    if (poll(&fd, 1, int(milliseconds)) > 0 && (fd.revents & (POLLHUP | POLLERR)) != 0) {
      c->lost = true;
      send_quit();
      return;
    }
  }
  read_input();
  if (c->lost) {
    send_quit();
    return;
  }
  if (c->present_deferred) present();
}

bool connected() {
  Connection* c = connection();
  return c != nullptr && !c->lost;
}

void bell() {
  Connection* c = connection();
  if (c == nullptr || c->lost) return;
  XBell(c->display, 0);
  XFlush(c->display);
}

const pf::DisplayDriver kDriver = {&read_input, &wait_input, &present, &connected, &bell};

// The profile colour-managed X clients share: the root window's
// "_ICC_PROFILE" property for the first display, "_ICC_PROFILE_<n>" for
// display n, 8-bit items. Read each time it is asked for (when a display
// world is built), so a profile set while the program runs is taken.
bool root_icc_profile(int32_t index, std::string* bytes) {
  Connection* c = connection();
  if (c == nullptr || bytes == nullptr || index < 0) return false;
  const std::string name =
      index == 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(index);
  const Atom atom = XInternAtom(c->display, name.c_str(), True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // A profile's header alone is 128 bytes; 64 MB is more than any display
  // profile holds, and bounds what a hostile property could make us copy.
  constexpr long kMaxLongs = (64L << 20) / 4;
  const int got = XGetWindowProperty(c->display, DefaultRootWindow(c->display), atom, 0, kMaxLongs,
                                     False, AnyPropertyType, &type, &format, &items, &after, &data);
  const bool ok = got == Success && data != nullptr && format == 8 && after == 0 && items >= 128;
  if (ok) bytes->assign(reinterpret_cast<const char*>(data), size_t(items));
  if (data != nullptr) XFree(data);
  return ok;
}

void select_input(Connection& c) {
  long core = ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
  int event = 0, error = 0, major = 2, minor = 2;
  if (XQueryExtension(c.display, "XInputExtension", &c.xi_opcode, &event, &error) &&
      XIQueryVersion(c.display, &major, &minor) == Success) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_Motion);
    XISetMask(bits, XI_Enter);
    XISetMask(bits, XI_Leave);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(c.display, c.window, &mask, 1);
    unsigned char root_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(root_bits, XI_HierarchyChanged);
    XISetMask(root_bits, XI_DeviceChanged);
    XIEventMask root_mask{XIAllDevices, int(sizeof root_bits), root_bits};
    XISelectEvents(c.display, DefaultRootWindow(c.display), &root_mask, 1);
    c.counts.xinput2 = true;
    describe_devices(c);
  } else {
    c.xi_opcode = -1;
    core |= ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  }
  XSelectInput(c.display, c.window, core);
}

void open_input_method(Connection& c) {
  c.im = XOpenIM(c.display, nullptr, nullptr, nullptr);
  if (c.im == nullptr) return;
  c.ic = XCreateIC(c.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                   c.window, XNFocusWindow, c.window, nullptr);
  if (c.ic != nullptr) XSetICFocus(c.ic);
}

void close_connection(Connection* c) {
  if (c->display != nullptr) {
    if (!c->lost) {
      release_image(*c);
      if (c->ic != nullptr) XDestroyIC(c->ic);
      if (c->im != nullptr) XCloseIM(c->im);
      if (c->cursor != 0) XFreeCursor(c->display, c->cursor);
      if (c->gc != nullptr) XFreeGC(c->display, c->gc);
      if (c->window != 0) XDestroyWindow(c->display, c->window);
    }
    XCloseDisplay(c->display);
  }
  delete c;
}

}  // namespace

bool open_x11_display(const X11DisplayOptions& options, std::string* error) {
  close_x11_display();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == 0) {
    *error = "DISPLAY names no X display";
    return false;
  }
  auto* c = new Connection;
  c->trace = options.trace_input;
  c->display = XOpenDisplay(nullptr);
  if (c->display == nullptr) {
    *error = std::string("the X display '") + name + "' cannot be opened";
    delete c;
    return false;
  }
  XSetErrorHandler(&on_x_error);
  XSetIOErrorExitHandler(c->display, &on_io_exit, nullptr);
  const int screen = DefaultScreen(c->display);
  XVisualInfo want{};
  want.screen = screen;
  want.depth = 24;
  want.c_class = TrueColor;
  int found = 0;
  XVisualInfo* visuals = XGetVisualInfo(
      c->display, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &found);
  if (visuals == nullptr || found == 0) {
    *error = std::string("the X display '") + name + "' has no 24-bit TrueColor visual";
    close_connection(c);
    return false;
  }
  c->visual = visuals[0].visual;
  XFree(visuals);
  c->width = options.width > 0 ? options.width : DisplayWidth(c->display, screen);
  c->height = options.height > 0 ? options.height : DisplayHeight(c->display, screen);

  XSetWindowAttributes attributes{};
  attributes.colormap =
      XCreateColormap(c->display, RootWindow(c->display, screen), c->visual, AllocNone);
  attributes.background_pixmap = None;  // the desktop covers it: no flash of a background
  attributes.border_pixel = 0;
  c->window = XCreateWindow(c->display, RootWindow(c->display, screen), 0, 0, uint32_t(c->width),
                            uint32_t(c->height), 0, 24, InputOutput, c->visual,
                            CWColormap | CWBackPixmap | CWBorderPixel, &attributes);
  c->gc = XCreateGC(c->display, c->window, 0, nullptr);
  XStoreName(c->display, c->window, options.title.c_str());
  XChangeProperty(c->display, c->window, XInternAtom(c->display, "_NET_WM_NAME", False),
                  XInternAtom(c->display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(options.title.data()),
                  int(options.title.size()));
  c->wm_protocols = XInternAtom(c->display, "WM_PROTOCOLS", False);
  c->wm_delete = XInternAtom(c->display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(c->display, c->window, &c->wm_delete, 1);
  Bool supported = False;
  XkbSetDetectableAutoRepeat(c->display, True, &supported);
  select_input(*c);
  open_input_method(*c);
  c->use_shm = options.use_shm;
  if (!make_image(*c, options.use_shm)) {
    *error = std::string("the X display '") + name + "' cannot take an image of the desktop";
    close_connection(c);
    return false;
  }
  c->counts.shm = c->shm;
  connection() = c;
  pf::SetHeadlessScreen({0, 0, c->width, c->height}, pf::ScreenPixelsPerInch());
  XMapWindow(c->display, c->window);
  XSync(c->display, False);
  pf::SetDisplayDriver(&kDriver);
  pf::SetDisplayProfileSource(&root_icc_profile);
  return true;
}

void close_x11_display() {
  Connection* c = connection();
  if (c == nullptr) return;
  if (pf::CurrentDisplayDriver() == &kDriver) pf::SetDisplayDriver(nullptr);
  pf::SetDisplayProfileSource(nullptr);
  connection() = nullptr;
  close_connection(c);
}

bool x11_display_open() {
  return connection() != nullptr;
}

X11DisplayCounts x11_display_counts() {
  Connection* c = connection();
  if (c == nullptr) return {};
  X11DisplayCounts counts = c->counts;
  counts.x_errors = uint32_t(g_x_errors);
  return counts;
}

}  // namespace bw::platform::x11
