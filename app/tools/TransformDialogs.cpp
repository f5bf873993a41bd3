#include "app/tools/TransformDialogs.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/services/DialogFields.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformTool.h"
#include "platform/modal_dialog.h"

namespace tools = Quarn::Brushwerk::Tools;

namespace {

tools::CTransformTool* usable_tool() {
  auto* t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  return t != nullptr && t->cycle_open() && t->CanTransformTarget() ? t : nullptr;
}

bool preview(void (*change)(TransformQuad* q, double a, double b), double a, double b) {
  tools::CTransformTool* t = usable_tool();
  if (t == nullptr) return false;
  t->quad().RestoreStart();
  change(&t->quad(), a, b);
  t->render_state().translation_only = false;
  t->SetPending(true);
  t->render_state().UpdatePreview(true);
  return true;
}

void save_start() {
  if (tools::CTransformTool* t = usable_tool()) t->quad().SaveStart();
}

// Into (-180, 180].
double normalised_degrees(double d) {
  while (d > 180) d -= 360;
  while (d <= -180) d += 360;
  return d;
}

bool percentage(const std::string& text, double* out) {
  return parse_number_in_range(text, out, 0.1, 1000, false);
}

std::string one_decimal(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

}  // namespace

bool preview_rotation(double radians) {
  return preview([](TransformQuad* q, double a, double) { RotateQuad(q, a); }, radians, 0);
}

bool preview_scale(double h, double v) {
  return preview(
      [](TransformQuad* q, double fh, double fv) {
        for (QuadPoint& p : q->corners) {
          p.x = q->reference.x + (p.x - q->reference.x) * fh;
          p.y = q->reference.y + (p.y - q->reference.y) * fv;
        }
      },
      h, v);
}

RotateDialogSession::RotateDialogSession() {
  save_start();
}

void RotateDialogSession::Typed(const std::string& text) {
  double d = 0;
  if (!parse_number_in_range(text, &d, -360, 360, false)) return;
  d = normalised_degrees(d);
  if (d == last_) return;
  preview_rotation(d * std::numbers::pi / 180);
  last_ = d;
}

void RotateDialogSession::Confirm(const std::string& text) {
  double d = 0;
  if (!parse_number_in_range(text, &d, -360, 360, false)) return;
  d = normalised_degrees(d);
  if (d != last_) preview_rotation(d * std::numbers::pi / 180);
}

void RotateDialogSession::Cancel() {
  preview_rotation(0);
}

ScaleDialogSession::ScaleDialogSession() {
  save_start();
}

void ScaleDialogSession::Typed(int item, const std::string& text, std::string* other_text) {
  double p = 0;
  if (!percentage(text, &p)) return;
  (item == 3 ? h_ : v_) = p / 100;
  if (proportional_) {
    (item == 3 ? v_ : h_) = p / 100;
    if (other_text != nullptr) *other_text = one_decimal(p);
  }
  preview_scale(h_, v_);
}

bool ScaleDialogSession::Confirm(const std::string& horizontal, const std::string& vertical) const {
  double p = 0;
  return percentage(horizontal, &p) && percentage(vertical, &p);
}

void ScaleDialogSession::Cancel() {
  preview_scale(1, 1);
}

void run_rotate_dialog() {
  auto* t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  if (t == nullptr) return;
  t->SetMode(kTransformRotate);
  RotateDialogSession session;
  bw::platform::ModalDialog d;
  d.resource_id = 42;
  d.items.push_back({3, bw::platform::DialogItemKind::kEditText, "0.0", false, true});
  if (bw::platform::RunModalDialog(d) == bw::platform::ModalDialogResult::kConfirmed)
    session.Confirm(d.Find(3)->text);
  else
    session.Cancel();
}

void run_scale_dialog() {
  auto* t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  if (t == nullptr) return;
  t->SetMode(kTransformScale);
  ScaleDialogSession session;
  bw::platform::ModalDialog d;
  d.resource_id = 96;
  d.items.push_back({3, bw::platform::DialogItemKind::kEditText, "100.0", false, true});
  d.items.push_back({4, bw::platform::DialogItemKind::kEditText, "100.0", false, false});
  d.items.push_back({5, bw::platform::DialogItemKind::kCheckBox, "", true, false});
  if (bw::platform::RunModalDialog(d) != bw::platform::ModalDialogResult::kConfirmed ||
      !session.Confirm(d.Find(3)->text, d.Find(4)->text)) {
    session.Cancel();
    return;
  }
  if (!d.Find(5)->checked) session.ToggleProportional();
  session.Typed(3, d.Find(3)->text, nullptr);
  if (!session.proportional()) session.Typed(4, d.Find(4)->text, nullptr);
}
