// The record of one mouse or key event over a document, as the document views
// build it and hand it to the current tool.
//
// Modifier bits keep the classic layout in every event, whatever the window
// system calls its keys: the platform's pointer events already carry it
// (platform/toolbox/tablet.h: Ctrl reads as command, Alt as option, Super as
// control), and tools test the bits under kToolModifierMask so that caps
// lock never counts.
#pragma once

#include <cstdint>

#include "app/document/seams/SeamTypes.h"
#include "platform/toolbox/tablet.h"

using bw::platform::kModifierCommand;
using bw::platform::kModifierControl;
using bw::platform::kModifierOption;
using bw::platform::kModifierShift;
using bw::platform::kToolModifierMask;

// DocEventContext::flags: the event was made by a script's playback; its
// `where` is then a point of the picture, not of a view.
inline constexpr uint8_t kToolEventPlayback = 0x01;

struct DocEventPosition {
  int32_t v = 0;
  int32_t h = 0;
};

struct DocEventContext {
  canvas* document = nullptr;
  EditArea* view = nullptr;
  DocumentWindow* window = nullptr;
  DocEventPosition where;          // in the view
  DocEventPosition global_where;   // on the screen
  DocEventPosition event_where;    // when the record is turned back into a system event
  DocEventPosition picture_where;  // in the picture; {0, 0} when not over a document
  uint32_t modifiers = 0;          // kModifier... bits, masked with kToolModifierMask
  uint32_t when = 0;               // ticks
  uint8_t flags = 0;
};

inline DocumentWindow* tool_event_window(const DocEventContext& event) {
  return event.window;
}
inline EditArea* tool_event_view(const DocEventContext& event) {
  return event.view;
}
// A 16-bit point packed into one word: vertical in the upper half,
// horizontal in the lower half (each keeps its low 16 bits).
uint32_t tool_event_point(int32_t v, int32_t h);

// The record of a pointer event over a view: the view position is the
// global one less the view's origin on the screen, the modifiers are
// masked, the time is the tick count now.
DocEventContext doc_event_from_pointer(const bw::platform::PointerEvent& pointer, canvas* document,
                                       EditArea* view, DocumentWindow* window,
                                       DocEventPosition view_origin);
