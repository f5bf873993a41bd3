// Help tags of the headless toolbox: per-control help content (one text, a
// hot rectangle, a side), an optional content callback that supplies the
// content when the tag is about to show, and one process-wide tag delay.
//
// A tag shows once the pointer has rested over a visible control with help
// content (the control itself or the nearest container that has some) for
// the tag delay, measured on TickCount, so tests move the virtual clock
// instead of waiting. The pointer's arrival is recorded as the mouse moves
// (update_mouse_tracking_regions calls help_tag_pointer_moved); the shown
// tag is worked out when asked, so no timer is needed. Content goes with
// its control. Every call accepts a null control (kParamErr). Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/toolbox/controls.h"

namespace bw::platform {

inline constexpr int32_t kMacHelpVersion = 3;
inline constexpr int16_t kHMDefaultSide = 0;
inline constexpr uint32_t kHMNoContent = 0x6E6F6E65;        // 'none'
inline constexpr uint32_t kHMCFStringContent = 0x63667374;  // 'cfst'
inline constexpr int16_t kHMSupplyContent = 0;
inline constexpr int16_t kHMDisposeContent = 1;
inline constexpr int16_t kHMContentProvided = 0;
inline constexpr int16_t kHMContentNotProvided = 1;
// No tag at all: the stored content is not shown either.
inline constexpr int16_t kHMContentNotProvidedDontPropagate = 2;

struct HMHelpContent {
  uint32_t contentType = kHMNoContent;
  std::wstring text;  // for kHMCFStringContent
  bool operator==(const HMHelpContent&) const = default;
};

struct HMHelpContentRec {
  int32_t version = kMacHelpVersion;
  QDRect absHotRect{0, 0, 0, 0};  // all zero: the whole control
  int16_t tagSide = kHMDefaultSide;
  std::array<HMHelpContent, 2> content;  // the tag's text, the extended text
  bool operator==(const HMHelpContentRec& o) const {
    const QDRect& a = absHotRect;
    const QDRect& b = o.absHotRect;
    return version == o.version && a.top == b.top && a.left == b.left && a.bottom == b.bottom &&
           a.right == b.right && tagSide == o.tagSide && content == o.content;
  }
};

// Asked with kHMSupplyContent before a tag shows: fills `content` and sets
// `provided` (kHMContentProvided; kHMContentNotProvidedDontPropagate: no
// tag now; else the stored content is used).
using HMControlContentProcPtr = OSStatus (*)(ControlRef control, QDPoint global, int16_t request,
                                             int16_t* provided, HMHelpContentRec* content);

// Milliseconds before a tag shows; negative values count as 0.
OSStatus HMSetTagDelay(int32_t milliseconds);
OSStatus HMGetTagDelay(int32_t* milliseconds);
OSStatus HMSetControlHelpContent(ControlRef control, const HMHelpContentRec* content);
// kParamErr also for a control without content.
OSStatus HMGetControlHelpContent(ControlRef control, HMHelpContentRec* content);
OSStatus HMInstallControlContentCallback(ControlRef control, HMControlContentProcPtr callback);

// The tag showing now: its text, the control it belongs to and the global
// point it appeared for. False while none shows.
struct ShownHelpTag {
  ControlRef control = nullptr;
  std::wstring text;
  int32_t h = 0, v = 0;
};
bool help_tag_showing(ShownHelpTag* tag);
// "help-tag <text>" for a showing tag, else empty (tests, diagnostics).
std::string dump_help_tag();

void help_tag_pointer_moved(int32_t h, int32_t v);
// What dispose_tree calls: the content of a control that goes.
void dispose_help_content(ControlRef control);
// Tests: no content, no pointer, the delay back to its start.
void reset_help_for_tests();

}  // namespace bw::platform
