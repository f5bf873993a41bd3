#include "app/views/DocEventContexts.h"

#include <algorithm>

#include "app/views/BwrkEditArea.h"
#include "app/views/EventDelegate.h"
#include "app/views/WindowRegistry.h"
#include "platform/os/clock.h"
#include "platform/toolbox/modal_dialog.h"

namespace bp = bw::platform;

namespace {

// The 16-bit conversions of the edit area wrap beyond this range; a point
// that far out is off every view anyway.
int16_t clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

BwrkEditArea* area_of_window(bp::WindowRef window) {
  return AsBwrkEditArea(FindViewOfWindow(window));
}

void clear_points(DocEventContext* context) {
  context->where = {};
  context->global_where = {};
  context->event_where = {};
  context->picture_where = {};
}

}  // namespace

bp::WindowRef doc_event_platform_window(const DocEventContext& context) {
  return reinterpret_cast<bp::WindowRef>(context.window);
}

void DocEventSetPoints(DocEventContext* context, DocEventPosition point, bool point_is_local) {
  bp::WindowRef window = doc_event_platform_window(*context);
  int32_t h = point.h, v = point.v;
  if (point_is_local) {
    context->where = point;
    if (window != nullptr) bp::LocalToGlobal(window, &h, &v);
    context->global_where = {v, h};
  } else {
    context->global_where = point;
    if (window != nullptr) bp::GlobalToLocal(window, &h, &v);
    context->where = {v, h};
  }
  context->event_where = context->global_where;
  context->picture_where = {};
  if (BwrkEditArea* area = AsBwrkEditArea(context->view)) {
    const QDPoint picture =
        EditAreaViewToPicture(*area, QDPoint{clamp16(context->where.v), clamp16(context->where.h)});
    context->picture_where = {picture.v, picture.h};
  }
}

void DocEventInit(DocEventContext* context, const bp::EventRecord& event, bool point_is_local,
                  bool use_current_picture) {
  clear_points(context);
  context->document = nullptr;
  context->view = nullptr;
  context->window = nullptr;
  int32_t h = event.h, v = event.v;
  bp::WindowRef window = nullptr;
  if (use_current_picture) {
    if (BwrkEditArea* current = AsBwrkEditArea(GetCurrentEditArea()))
      window = current->platform_window();
    if (point_is_local && window != nullptr) bp::LocalToGlobal(window, &h, &v);
  } else {
    // A local point is the front window's, the port the event was read in.
    if (point_is_local && bp::FrontWindow() != nullptr)
      bp::LocalToGlobal(bp::FrontWindow(), &h, &v);
    bp::FindWindow(h, v, &window);
    if (window == nullptr)
      if (BwrkEditArea* at = AsBwrkEditArea(FindEditAreaAtPoint(clamp16(v), clamp16(h))))
        window = at->platform_window();
  }
  context->window = reinterpret_cast<DocumentWindow*>(window);
  if (BwrkEditArea* area = area_of_window(window)) {
    context->document = GetEditAreaDocument(*area);
    context->view = area;
    DocEventSetPoints(context, DocEventPosition{v, h}, false);
  } else {
    context->where = {event.v, event.h};
    context->global_where = context->where;
    context->event_where = context->where;
  }
  context->modifiers = event.modifiers;
  context->when = event.when;
  context->flags = 0;
}

void DocEventInitFromWindow(DocEventContext* context, bp::WindowRef window, DocEventPosition point,
                            bool point_is_local, uint32_t modifiers) {
  clear_points(context);
  context->modifiers = 0;
  context->flags = 0;
  context->when = bp::TickCount();
  BwrkEditArea* area =
      window != nullptr ? area_of_window(window) : AsBwrkEditArea(GetCurrentEditArea());
  context->view = area;
  context->window =
      area != nullptr ? reinterpret_cast<DocumentWindow*>(area->platform_window()) : nullptr;
  context->document = area != nullptr ? GetEditAreaDocument(*area) : nullptr;
  DocEventSetPoints(context, point, point_is_local);
  context->modifiers = modifiers;
}

bp::EventRecord DocEventToEventRecord(const DocEventContext& context, bool use_local) {
  bp::EventRecord record;
  record.what = bp::kNullEvent;
  record.message = 0;
  const DocEventPosition& at = use_local ? context.where : context.global_where;
  record.h = at.h;
  record.v = at.v;
  record.when = context.when;
  record.modifiers = static_cast<uint16_t>(context.modifiers);
  return record;
}

bool DeliverDocumentPress(IEventDelegate* delegate, const bp::EventRecord& event) {
  if (event.what != bp::kMouseDownEvent || delegate == nullptr || delegate->edit_area() == nullptr)
    return false;
  bp::WindowRef window = nullptr;
  if (bp::FindWindow(event.h, event.v, &window) != bp::kInContent || window == nullptr ||
      window != GetViewWindow(*delegate->edit_area()))
    return false;
  DocEventContext context;
  DocEventInit(&context, event, false, false);
  if (context.document == nullptr) return false;
  delegate->HandleEvent(context);
  return true;
}

bool RouteOtherWindowPress(const bp::EventRecord& event) {
  if (event.what != bp::kMouseDownEvent) return false;
  bp::WindowRef window = nullptr;
  const bp::WindowRef dialog = bp::FrontWindow();
  if (bp::FindWindow(event.h, event.v, &window) != bp::kInContent || window == nullptr ||
      window == dialog)
    return false;
  bp::RouteModalOtherEvent(event, dialog);
  return true;
}
