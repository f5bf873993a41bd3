#include "app/tools/DocEventContext.h"

#include "platform/os/clock.h"
#include "platform/toolbox/tablet.h"

uint32_t tool_event_point(int32_t v, int32_t h) {
  return (static_cast<uint32_t>(v) << 16) | (static_cast<uint32_t>(h) & 0xFFFFu);
}

DocEventContext doc_event_from_pointer(const bw::platform::PointerEvent& pointer, canvas* document,
                                       EditArea* view, DocumentWindow* window,
                                       DocEventPosition view_origin) {
  DocEventContext event;
  event.document = document;
  event.view = view;
  event.window = window;
  event.global_where = {pointer.v, pointer.h};
  event.event_where = event.global_where;
  // Subtraction in unsigned arithmetic: positions far apart wrap instead of
  // overflowing.
  event.where = {
      static_cast<int32_t>(static_cast<uint32_t>(pointer.v) - static_cast<uint32_t>(view_origin.v)),
      static_cast<int32_t>(static_cast<uint32_t>(pointer.h) -
                           static_cast<uint32_t>(view_origin.h))};
  event.modifiers = pointer.modifiers & kToolModifierMask;
  event.when = bw::platform::TickCount();
  return event;
}
