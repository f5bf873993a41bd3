#include "platform/toolbox/help.h"

#include <algorithm>
#include <map>

#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

namespace {

// The toolbox's own start value; the framework sets 500 ms.
constexpr int32_t kInitialTagDelay = 1000;

struct HelpEntry {
  HMHelpContentRec content;
  bool hasContent = false;
  HMControlContentProcPtr callback = nullptr;
};

struct HelpState {
  int32_t delay = kInitialTagDelay;
  std::map<ControlRef, HelpEntry> entries;
  // The control under the resting pointer and when the pointer came to it.
  ControlRef resting = nullptr;
  uint32_t since = 0;
  int32_t h = 0, v = 0;
};

HelpState& help_state() {
  static HelpState s;
  return s;
}

// The control itself or its nearest container with help.
ControlRef with_help(ControlRef control) {
  for (ControlRef c = control; c != nullptr; c = c->parent) {
    const auto it = help_state().entries.find(c);
    if (it != help_state().entries.end()) return c;
  }
  return nullptr;
}

}  // namespace

OSStatus HMSetTagDelay(int32_t milliseconds) {
  help_state().delay = std::max(0, milliseconds);
  return kNoErr;
}

OSStatus HMGetTagDelay(int32_t* milliseconds) {
  if (milliseconds == nullptr) return kParamErr;
  *milliseconds = help_state().delay;
  return kNoErr;
}

OSStatus HMSetControlHelpContent(ControlRef control, const HMHelpContentRec* content) {
  if (control == nullptr || content == nullptr) return kParamErr;
  HelpEntry& entry = help_state().entries[control];
  entry.content = *content;
  entry.hasContent = true;
  return kNoErr;
}

OSStatus HMGetControlHelpContent(ControlRef control, HMHelpContentRec* content) {
  if (control == nullptr || content == nullptr) return kParamErr;
  const auto it = help_state().entries.find(control);
  if (it == help_state().entries.end() || !it->second.hasContent) return kParamErr;
  *content = it->second.content;
  return kNoErr;
}

OSStatus HMInstallControlContentCallback(ControlRef control, HMControlContentProcPtr callback) {
  if (control == nullptr) return kParamErr;
  help_state().entries[control].callback = callback;
  return kNoErr;
}

void help_tag_pointer_moved(int32_t h, int32_t v) {
  HelpState& s = help_state();
  WindowRef window = nullptr;
  ControlRef over = nullptr;
  if (FindWindow(h, v, &window) == kInContent && window != nullptr) {
    int32_t lh = h, lv = v;
    GlobalToLocal(window, &lh, &lv);
    over = with_help(FindControlAt(window, lh, lv));
  }
  if (over != s.resting) {
    s.resting = over;
    s.since = TickCount();
    s.h = h;
    s.v = v;
  }
}

bool help_tag_showing(ShownHelpTag* tag) {
  HelpState& s = help_state();
  if (s.resting == nullptr || !IsControlVisible(s.resting)) return false;
  const auto it = s.entries.find(s.resting);
  if (it == s.entries.end()) return false;
  // Ticks are sixtieths: the delay in ticks, rounded up, so a tag never
  // shows early.
  const uint32_t due = static_cast<uint32_t>((int64_t(s.delay) * 60 + 999) / 1000);
  if (TickCount() - s.since < due) return false;
  HMHelpContentRec content = it->second.content;
  bool have = it->second.hasContent;
  if (it->second.callback != nullptr) {
    int16_t provided = kHMContentNotProvided;
    HMHelpContentRec supplied;
    const QDPoint where{clamp_to_int16(s.v), clamp_to_int16(s.h)};
    const bool answered =
        it->second.callback(s.resting, where, kHMSupplyContent, &provided, &supplied) == kNoErr;
    if (answered && provided == kHMContentNotProvidedDontPropagate) return false;
    if (answered && provided == kHMContentProvided) {
      content = supplied;
      have = true;
    }
  }
  if (!have || content.content[0].contentType != kHMCFStringContent ||
      content.content[0].text.empty())
    return false;
  if (tag != nullptr) *tag = ShownHelpTag{s.resting, content.content[0].text, s.h, s.v};
  return true;
}

std::string dump_help_tag() {
  ShownHelpTag tag;
  if (!help_tag_showing(&tag)) return "";
  return "help-tag " + WideToUTF8(tag.text) + "\n";
}

void dispose_help_content(ControlRef control) {
  HelpState& s = help_state();
  s.entries.erase(control);
  if (s.resting == control) s.resting = nullptr;
}

void reset_help_for_tests() {
  help_state() = HelpState{};
}

}  // namespace bw::platform
