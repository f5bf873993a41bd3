#include "app/views/DocWindowHelpTags.h"

#include <string>

#include "app/services/GeneralPreferencesRecord.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowFit.h"
#include "app/views/DocWindowSeams.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace doc_window_help_tags_detail {

void help_tag_fired(void* data) {
  auto* w = static_cast<BwrkDocWindow*>(data);
  w->helpTagTimer = 0;
  if (w->window() == nullptr) return;
  int32_t h = 0, v = 0;
  bp::LastMouseLocation(&h, &v);
  bp::GlobalToLocal(w->window(), &h, &v);
  ShowDocWindowHelpTag(*w, bp::clamp_to_int16(h), bp::clamp_to_int16(v));
}

}  // namespace doc_window_help_tags_detail

long double GetHelpTagDelay() {
  return 1.0L / 6.0L;
}

void DismissDocWindowHelpTag() {
  if (auto dispose = doc_window_shell_services().dispose_tooltip) dispose();
}

bool NoteHelpPoint(BwrkDocWindow& w, int16_t h, int16_t v) {
  if (h == w.lastHelpH && v == w.lastHelpV) return true;
  DismissDocWindowHelpTag();
  w.lastHelpH = h;
  w.lastHelpV = v;
  return false;
}

void ShowDocWindowHelpTag(BwrkDocWindow& w, int16_t h, int16_t v) {
  const DocWindowShellServices& hooks = doc_window_shell_services();
  if (!tooltips_enabled() || hooks.show_tooltip == nullptr) return;
  if (hooks.tooltip_window != nullptr && hooks.tooltip_window() != nullptr) return;
  if (w.panels != nullptr && w.panels->PanelsHelpTag(h, v)) return;
  BwrkView* child = w.FindChildAt(h, v);
  if (child == nullptr) return;
  const std::wstring text = child->GetHelpText();
  if (text.empty()) return;
  if (Quarn::Brushwerk::Tools::CTool* tool = Quarn::Brushwerk::Tools::get_current_tool_object())
    tool->HideFeedback(w.editArea, false);
  hooks.show_tooltip(text, w.window(), h, v);
}

void DocWindowNoteHelpCursor(BwrkDocWindow& w, const bp::EventRecord& event) {
  if (w.window() == nullptr) return;
  int32_t h = event.h, v = event.v;
  bp::GlobalToLocal(w.window(), &h, &v);
  if (NoteHelpPoint(w, bp::clamp_to_int16(h), bp::clamp_to_int16(v))) return;
  RemoveDocWindowHelpTagTimer(w);
  w.helpTagTimer = bp::InstallEventLoopTimer(double(GetHelpTagDelay()),
                                             &doc_window_help_tags_detail::help_tag_fired, &w);
}

void RemoveDocWindowHelpTagTimer(BwrkDocWindow& w) {
  bp::RemoveEventLoopTimer(w.helpTagTimer);
  w.helpTagTimer = 0;
}
