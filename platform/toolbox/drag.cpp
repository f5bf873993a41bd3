#include "platform/toolbox/drag.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "platform/toolbox/controls_databrowser.h"
#include "platform/toolbox/cursor.h"

namespace bw::platform {
namespace drag_detail {

struct Handlers {
  DragTrackingHandler tracking = nullptr;
  void* tracking_ref = nullptr;
  DragReceiveHandler receive = nullptr;
  void* receive_ref = nullptr;
};
// Never destroyed: windows that outlive it at exit (palettes kept in
// static tables) still take their handlers off as they go.
std::map<WindowRef, Handlers>& handlers() {
  static auto* table = new std::map<WindowRef, Handlers>();
  return *table;
}

struct MimeFlavor {
  const char* mime;
  uint32_t flavor;
};
constexpr MimeFlavor kMimeFlavors[] = {
    {"image/png", kFlavorPNG},
    {"text/uri-list", kFlavorFileURIs},
    {"application/x-brushwerk-brus", kFlavorBrushEntry},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of one URI line, or "" when it names no local file.
std::string local_path_of(std::string_view uri) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (char(std::tolower(static_cast<unsigned char>(uri[i]))) != kScheme[i]) return {};
  uri.remove_prefix(kScheme.size());
  if (uri.substr(0, 2) == "//") {
    uri.remove_prefix(2);
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    uri.remove_prefix(slash);
  }
  if (uri.empty() || uri.front() != '/') return {};
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == '%') {
      if (i + 2 >= uri.size()) return {};
      const int hi = hex_digit(uri[i + 1]), lo = hex_digit(uri[i + 2]);
      if (hi < 0 || lo < 0) return {};
      c = char(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return {};
    path.push_back(c);
  }
  return path;
}

}  // namespace drag_detail

uint32_t DragFlavorForMimeType(std::string_view mime) {
  for (const auto& m : drag_detail::kMimeFlavors)
    if (mime == m.mime) return m.flavor;
  return 0;
}

const char* MimeTypeForDragFlavor(uint32_t flavor) {
  for (const auto& m : drag_detail::kMimeFlavors)
    if (flavor == m.flavor) return m.mime;
  return nullptr;
}

std::vector<std::string> FilePathsFromUriList(const std::vector<uint8_t>& list) {
  std::vector<std::string> paths;
  const std::string_view text(reinterpret_cast<const char*>(list.data()), list.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string path = drag_detail::local_path_of(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

const DragFlavor* DragItem::find(uint32_t type) const {
  for (const DragFlavor& f : flavors)
    if (f.type == type) return &f;
  return nullptr;
}

void InstallTrackingHandler(DragTrackingHandler handler, WindowRef window, void* ref) {
  auto& h = drag_detail::handlers()[window];
  h.tracking = handler;
  h.tracking_ref = ref;
}

void InstallReceiveHandler(DragReceiveHandler handler, WindowRef window, void* ref) {
  auto& h = drag_detail::handlers()[window];
  h.receive = handler;
  h.receive_ref = ref;
}

void RemoveDragHandlers(WindowRef window) {
  drag_detail::handlers().erase(window);
  SetAutomaticControlDragTrackingEnabledForWindow(window, false);
}

void ShowDragHilite(Drag* drag) {
  if (drag != nullptr) drag->highlight_shown = true;
}

void HideDragHilite(Drag* drag) {
  if (drag != nullptr) drag->highlight_shown = false;
}

int16_t inject_drag_drop(WindowRef window, Drag* drag) {
  const auto it = drag_detail::handlers().find(window);
  if (it == drag_detail::handlers().end() || drag == nullptr) return kDragNotAcceptedErr;
  const drag_detail::Handlers h = it->second;
  if (h.tracking != nullptr) {
    for (int16_t m : {kDragTrackingEnterHandler, kDragTrackingEnterWindow, kDragTrackingInWindow})
      h.tracking(m, window, h.tracking_ref, drag);
  }
  // The highlight as the pointer left it is what the user saw at the drop.
  const bool highlighted = drag->highlight_shown;
  if (h.tracking != nullptr) {
    h.tracking(kDragTrackingLeaveWindow, window, h.tracking_ref, drag);
    h.tracking(kDragTrackingLeaveHandler, window, h.tracking_ref, drag);
  }
  drag->highlight_shown = highlighted;
  return h.receive != nullptr ? h.receive(window, h.receive_ref, drag) : kDragNotAcceptedErr;
}

}  // namespace bw::platform

namespace bw::platform {
namespace drag_detail {

struct Drags {
  std::vector<std::unique_ptr<Drag>> made;
  std::set<WindowRef> auto_tracking;
  Drag* tracking = nullptr;
};
Drags& drags() {
  static Drags d;
  return d;
}

bool known(DragRef drag) {
  const auto& made = drags().made;
  return drag != nullptr &&
         std::any_of(made.begin(), made.end(), [drag](const auto& d) { return d.get() == drag; });
}

DragItem* item_of(DragRef drag, uint32_t reference) {
  for (DragItem& item : drag->items)
    if (item.reference == reference) return &item;
  return nullptr;
}

// Where a drag is: the window under the mouse and, when the window tracks
// control drags, the innermost tracking control under it.
struct Place {
  WindowRef window = nullptr;
  ControlRef control = nullptr;
  bool operator==(const Place&) const = default;
};

Place place_at(int32_t h, int32_t v) {
  Place place;
  if (FindWindow(h, v, &place.window) != kInContent) return Place{};
  if (!IsAutomaticControlDragTrackingEnabledForWindow(place.window)) return place;
  int32_t lh = h, lv = v;
  GlobalToLocal(place.window, &lh, &lv);
  for (ControlRef c = FindControlAt(place.window, lh, lv); c != nullptr; c = c->parent) {
    if (c->drag_tracking && c->enabled) {
      place.control = c;
      break;
    }
  }
  return place;
}

// Sends a control drag event; `accept` (may be null) gets whether the
// control said it would take the drop.
OSStatus send_control_drag(ControlRef control, uint32_t kind, DragRef drag, bool* accept) {
  EventRef event = nullptr;
  CreateEvent(kEventClassControl, kind, &event);
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, control);
  SetEventParameter(event, kEventParamDragRef, typeDragRef, drag);
  OSStatus status = SendEventToEventTarget(event, GetControlEventTarget(control));
  if (status == kEventNotHandledErr && control->kind == ControlKind::kDataBrowser) {
    // A list view no handler served takes the drag through its callbacks.
    ReleaseEvent(event);
    bool would = false;
    status = data_browser_control_drag(control, kind, drag, &would);
    if (accept != nullptr) *accept = would;
    return status;
  }
  if (accept != nullptr) {
    uint8_t would = 0;
    *accept = GetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, nullptr, 1,
                                nullptr, &would) == kNoErr &&
              would != 0;
  }
  ReleaseEvent(event);
  return status;
}

// One drag in progress: where it is and whether the control there accepts.
class Tracker {
 public:
  Tracker(DragRef drag, WindowRef sender) : drag_(drag), sender_(sender) {}

  void move_to(int32_t h, int32_t v) {
    drag_->h = h;
    drag_->v = v;
    const Place next = place_at(h, v);
    // The handlers read where the drag is relative to its sender window.
    if (next.window == sender_ && sender_ != nullptr) {
      drag_->attributes |= kDragInsideSenderWindow;
    } else {
      drag_->attributes &= ~kDragInsideSenderWindow;
      drag_->attributes |= kDragHasLeftSenderWindow;
    }
    if (!(next == at_)) {
      leave();
      at_ = next;
      enter();
    }
    if (at_.control != nullptr) {
      send_control_drag(at_.control, kEventControlDragWithin, drag_, nullptr);
    } else if (Handlers* h2 = window_handlers()) {
      if (h2->tracking != nullptr)
        h2->tracking(kDragTrackingInWindow, at_.window, h2->tracking_ref, drag_);
    }
  }

  // The drop where the drag is now; noErr when a receiver took it.
  OSStatus drop() {
    const Place there = at_;
    const bool accepted = accepts_;
    leave();
    at_ = Place{};
    if (there.control != nullptr) {
      // A control that declined the drag never sees the drop.
      if (!accepted || !still_there(there)) return kUserCanceledErr;
      const OSStatus status =
          send_control_drag(there.control, kEventControlDragReceive, drag_, nullptr);
      return status == kNoErr ? kNoErr : kUserCanceledErr;
    }
    if (there.window == nullptr) return kUserCanceledErr;
    const auto it = handlers().find(there.window);
    if (it == handlers().end() || it->second.receive == nullptr) return kUserCanceledErr;
    const int16_t answer = it->second.receive(there.window, it->second.receive_ref, drag_);
    if (answer != kNoErr) return kUserCanceledErr;
    if (drag_->drop_action == kDragActionNothing) drag_->drop_action = kDragActionGeneric;
    return kNoErr;
  }

 private:
  Handlers* window_handlers() {
    if (at_.window == nullptr || at_.control != nullptr) return nullptr;
    const auto it = handlers().find(at_.window);
    return it != handlers().end() ? &it->second : nullptr;
  }

  // A handler may have disposed of the control or its window meanwhile.
  static bool still_there(const Place& place) {
    const auto& order = WindowOrder();
    if (std::find(order.begin(), order.end(), place.window) == order.end()) return false;
    return place.control == nullptr || IsValidControlHandle(place.control);
  }

  void enter() {
    accepts_ = false;
    if (at_.control != nullptr) {
      send_control_drag(at_.control, kEventControlDragEnter, drag_, &accepts_);
    } else if (Handlers* h = window_handlers()) {
      if (h->tracking != nullptr) {
        h->tracking(kDragTrackingEnterHandler, at_.window, h->tracking_ref, drag_);
        h->tracking(kDragTrackingEnterWindow, at_.window, h->tracking_ref, drag_);
      }
    }
  }

  void leave() {
    if (at_.window == nullptr || !still_there(at_)) return;
    if (at_.control != nullptr) {
      send_control_drag(at_.control, kEventControlDragLeave, drag_, nullptr);
    } else if (Handlers* h = window_handlers()) {
      if (h->tracking != nullptr) {
        h->tracking(kDragTrackingLeaveWindow, at_.window, h->tracking_ref, drag_);
        h->tracking(kDragTrackingLeaveHandler, at_.window, h->tracking_ref, drag_);
      }
    }
  }

  DragRef drag_;
  WindowRef sender_ = nullptr;
  Place at_;
  bool accepts_ = false;
};

}  // namespace drag_detail

OSStatus NewDrag(DragRef* out) {
  if (out == nullptr) return kParamErr;
  drag_detail::drags().made.push_back(std::make_unique<Drag>());
  *out = drag_detail::drags().made.back().get();
  (*out)->attributes = kDragInsideSenderApplication | kDragInsideSenderWindow;
  return kNoErr;
}

OSStatus DisposeDrag(DragRef drag) {
  if (!drag_detail::known(drag)) return kDragNotFoundErr;
  if (drag_detail::drags().tracking == drag) drag_detail::drags().tracking = nullptr;
  std::erase_if(drag_detail::drags().made, [drag](const auto& d) { return d.get() == drag; });
  return kNoErr;
}

OSStatus AddDragItemFlavor(DragRef drag, uint32_t item, uint32_t type, const void* data,
                           size_t size, uint32_t flags) {
  if (drag == nullptr) return kParamErr;
  if (data == nullptr && size != 0) return kParamErr;
  DragItem* found = drag_detail::item_of(drag, item);
  if (found == nullptr) {
    drag->items.push_back(DragItem{});
    found = &drag->items.back();
    found->reference = item;
  }
  if (found->find(type) != nullptr) return kDuplicateFlavorErr;
  DragFlavor flavor;
  flavor.type = type;
  flavor.flags = flags;
  if (size != 0) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    flavor.data.assign(bytes, bytes + size);
  }
  found->flavors.push_back(std::move(flavor));
  return kNoErr;
}

OSStatus CountDragItems(DragRef drag, uint16_t* count) {
  if (drag == nullptr || count == nullptr) return kParamErr;
  *count = uint16_t(std::min<size_t>(drag->items.size(), UINT16_MAX));
  return kNoErr;
}

OSStatus GetDragItemReferenceNumber(DragRef drag, uint16_t index, uint32_t* item) {
  if (drag == nullptr || item == nullptr) return kParamErr;
  if (index == 0 || index > drag->items.size()) return kBadDragFlavorErr;
  *item = drag->items[index - 1u].reference;
  return kNoErr;
}

OSStatus CountDragItemFlavors(DragRef drag, uint32_t item, uint16_t* count) {
  if (drag == nullptr || count == nullptr) return kParamErr;
  const DragItem* found = drag_detail::item_of(drag, item);
  if (found == nullptr) return kBadDragFlavorErr;
  *count = uint16_t(std::min<size_t>(found->flavors.size(), UINT16_MAX));
  return kNoErr;
}

OSStatus GetFlavorType(DragRef drag, uint32_t item, uint16_t index, uint32_t* type) {
  if (drag == nullptr || type == nullptr) return kParamErr;
  const DragItem* found = drag_detail::item_of(drag, item);
  if (found == nullptr || index == 0 || index > found->flavors.size()) return kBadDragFlavorErr;
  *type = found->flavors[index - 1u].type;
  return kNoErr;
}

OSStatus GetFlavorDataSize(DragRef drag, uint32_t item, uint32_t type, size_t* size) {
  if (drag == nullptr || size == nullptr) return kParamErr;
  const DragItem* found = drag_detail::item_of(drag, item);
  const DragFlavor* flavor = found != nullptr ? found->find(type) : nullptr;
  if (flavor == nullptr) return kBadDragFlavorErr;
  *size = flavor->data.size();
  return kNoErr;
}

OSStatus GetFlavorData(DragRef drag, uint32_t item, uint32_t type, void* buffer, size_t* size,
                       uint32_t offset) {
  if (drag == nullptr || size == nullptr || (buffer == nullptr && *size != 0)) return kParamErr;
  const DragItem* found = drag_detail::item_of(drag, item);
  const DragFlavor* flavor = found != nullptr ? found->find(type) : nullptr;
  if (flavor == nullptr) return kBadDragFlavorErr;
  if (offset > flavor->data.size()) return kCantGetFlavorErr;
  const size_t count = std::min(*size, flavor->data.size() - offset);
  if (count != 0) std::memcpy(buffer, flavor->data.data() + offset, count);
  *size = count;
  return kNoErr;
}

OSStatus GetDragMouse(DragRef drag, QDPoint* mouse, QDPoint* pinned) {
  if (drag == nullptr) return kParamErr;
  const QDPoint at{clamp_to_int16(drag->v), clamp_to_int16(drag->h)};
  if (mouse != nullptr) *mouse = at;
  if (pinned != nullptr) *pinned = at;
  return kNoErr;
}

OSStatus SetDragDropAction(DragRef drag, uint32_t action) {
  if (drag == nullptr) return kParamErr;
  drag->drop_action = action;
  return kNoErr;
}

OSStatus GetDragDropAction(DragRef drag, uint32_t* action) {
  if (drag == nullptr || action == nullptr) return kParamErr;
  *action = drag->drop_action;
  return kNoErr;
}

OSStatus ChangeDragBehaviors(DragRef drag, uint32_t set, uint32_t clear) {
  if (drag == nullptr) return kParamErr;
  drag->behaviors = (drag->behaviors | set) & ~clear;
  return kNoErr;
}

OSStatus SetDragImageWithCGImage(DragRef drag, const cg::ArgbImage& image, const HIPoint& offset,
                                 uint32_t flags) {
  if (drag == nullptr || image.IsEmpty()) return kParamErr;
  drag->image = image;
  drag->image_dx = offset.x;
  drag->image_dy = offset.y;
  drag->image_flags = flags;
  return kNoErr;
}

OSStatus TrackDrag(DragRef drag, const EventRecord* start, const Region*) {
  if (!drag_detail::known(drag) || start == nullptr) return kParamErr;
  if (drag_detail::drags().tracking != nullptr) return kParamErr;  // one drag at a time
  drag_detail::drags().tracking = drag;
  drag->tracking = true;
  drag->drop_action = kDragActionNothing;
  WindowRef sender = nullptr;
  FindWindow(start->h, start->v, &sender);
  drag_detail::Tracker tracker(drag, sender);
  tracker.move_to(start->h, start->v);
  MouseTrack track;
  track.h = start->h;
  track.v = start->v;
  while (true) {
    fire_due_event_loop_timers();
    // Out of input counts as the release where the mouse was last seen.
    track_mouse_location(&track);
    set_last_mouse_location(track.h, track.v);
    if (track.released) break;
    tracker.move_to(track.h, track.v);
  }
  tracker.move_to(track.h, track.v);
  const OSStatus status = tracker.drop();
  // A handler may have disposed of the drag while it ran.
  if (drag_detail::known(drag)) drag->tracking = false;
  drag_detail::drags().tracking = nullptr;
  return status;
}

DragRef tracking_drag() {
  return drag_detail::drags().tracking;
}

OSStatus SetControlDragTrackingEnabled(ControlRef control, bool enabled) {
  if (control == nullptr) return kParamErr;
  control->drag_tracking = enabled;
  return kNoErr;
}

bool IsControlDragTrackingEnabled(ControlRef control) {
  return control != nullptr && control->drag_tracking;
}

OSStatus SetAutomaticControlDragTrackingEnabledForWindow(WindowRef window, bool enabled) {
  if (window == nullptr) return kParamErr;
  if (enabled)
    drag_detail::drags().auto_tracking.insert(window);
  else
    drag_detail::drags().auto_tracking.erase(window);
  return kNoErr;
}

bool IsAutomaticControlDragTrackingEnabledForWindow(WindowRef window) {
  return drag_detail::drags().auto_tracking.count(window) != 0;
}

OSStatus SetThemeCursor(int16_t cursor) {
  if (cursor == kThemeCopyArrowCursor) {
    SetCurrentCursor(kCopyArrowCursorId, StandardCopyArrowCursor());
    return kNoErr;
  }
  if (cursor != kThemeArrowCursor) return kParamErr;
  SetCurrentCursor(-1, StandardArrowCursor());
  return kNoErr;
}

}  // namespace bw::platform

namespace bw::platform {

void reset_drag_handlers_for_tests() {
  drag_detail::handlers().clear();
  drag_detail::drags().made.clear();
  drag_detail::drags().auto_tracking.clear();
  drag_detail::drags().tracking = nullptr;
}

}  // namespace bw::platform
