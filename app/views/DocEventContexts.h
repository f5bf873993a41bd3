// Filling the event record of app/tools/DocEventContext.h from the toolbox:
// which document, which edit area and which window an event falls on, and
// its point in the window (the record's `where`: every view of a window
// shares the window's content coordinates), on the screen and in the
// picture.
//
// The record's `window` is the platform window (a WindowRef), the handle the
// tools hand to the overlay; doc_event_platform_window gives it back typed.
// A window counts as a document's when an edit area is registered for it
// (WindowRegistry.h).
//
// Main thread only.
#pragma once

#include "app/tools/DocEventContext.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

class BwrkEditArea;
class IEventDelegate;

bw::platform::WindowRef doc_event_platform_window(const DocEventContext& context);

// From an event record. With `use_current_picture` the window is the
// current edit area's (none without one); otherwise the front window under
// the global point, or the window of the edit area whose window holds it.
// Over a document the three points are derived from the global point;
// otherwise document and view stay null, `where` and `global_where` both
// take the event's point and the picture point stays {0, 0}.
void DocEventInit(DocEventContext* context, const bw::platform::EventRecord& event,
                  bool point_is_local, bool use_current_picture);
// For a window (null: the current edit area's). A window without an edit
// area leaves document, view and window null. The time is the tick count
// now.
void DocEventInitFromWindow(DocEventContext* context, bw::platform::WindowRef window,
                            DocEventPosition point, bool point_is_local, uint32_t modifiers);
// The window, screen and picture points from one point, local to the
// record's window or global.
void DocEventSetPoints(DocEventContext* context, DocEventPosition point, bool point_is_local);
// A null event at the record's local or global point, with its time and
// modifiers.
bw::platform::EventRecord DocEventToEventRecord(const DocEventContext& context, bool use_local);
// A press in the content of the document window `delegate` is attached to,
// while a modal dialog runs: the delegate takes it and the answer is true.
// Any other event, a delegate attached nowhere or a press elsewhere (the
// dialog's own items) does nothing and answers false.
bool DeliverDocumentPress(IEventDelegate* delegate, const bw::platform::EventRecord& event);
// A press in the content of another window than the dialog in front (a
// palette whose colour the user changes) while a modal dialog runs: the
// dialog runner takes only presses on the dialog, so this hands it to the
// application's routing and answers true. Anything else answers false.
bool RouteOtherWindowPress(const bw::platform::EventRecord& event);
