#include "app/tools/TransformDialogs.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <string>

#include "app/services/DialogFields.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformTool.h"
#include "platform/toolbox/modal_dialog.h"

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

void ScaleDialogSession::Apply(const std::string& horizontal, const std::string& vertical) {
  double h = 0, v = 0;
  if (!percentage(horizontal, &h) || !percentage(vertical, &v)) return;
  if (h / 100 == h_ && v / 100 == v_) return;
  h_ = h / 100;
  v_ = v / 100;
  preview_scale(h_, v_);
}

void ScaleDialogSession::Cancel() {
  preview_scale(1, 1);
}

namespace transform_dialogs_detail {

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kRotateDialog = 42;
constexpr int16_t kScaleDialog = 96;
constexpr int16_t kAngleItem = 3;
constexpr int16_t kHorizontalItem = 3;
constexpr int16_t kVerticalItem = 4;
constexpr int16_t kProportionalItem = 5;
// The labels of the two percentages: a click on one selects its field.
constexpr int16_t kHorizontalLabel = 7;
constexpr int16_t kVerticalLabel = 8;

// The dialogs' texts from the string tables, the English where they lack one.
std::string text(const char* key, const char* english) {
  TVXStringUTF8 found;
  return lookup_string("Transform Dialogs", key, &found) ? std::string(found.UTF8String())
                                                         : std::string(english);
}

// What a running dialog's callbacks share: its session and the arrow-key
// stepping of its fields.
template <typename Session>
struct Run {
  Session session;
  EditControlHelper arrows;
};

// Up and down arrows step the focused field; the step counts as typing.
template <typename R>
bool step_field(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event, int16_t* item) {
  auto* run = static_cast<R*>(data);
  if (dialog.focus == 0 || !run->arrows.OnArrowKey(dialog.focus, event)) return false;
  *item = dialog.focus;
  return true;
}

void rotate_item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* run = static_cast<Run<RotateDialogSession>*>(data);
  if (item == kAngleItem) run->session.Typed(dialog.Find(kAngleItem)->text);
}

void scale_item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* run = static_cast<Run<ScaleDialogSession>*>(data);
  bp::DialogItem* h = dialog.Find(kHorizontalItem);
  bp::DialogItem* v = dialog.Find(kVerticalItem);
  if (item == kHorizontalItem || item == kVerticalItem) {
    std::string other;
    run->session.Typed(item, dialog.Find(item)->text, &other);
    if (!other.empty()) (item == kHorizontalItem ? v : h)->text = other;
  } else if (item == kProportionalItem) {
    // The runner has toggled the box already.
    if (dialog.Find(kProportionalItem)->checked != run->session.proportional())
      run->session.ToggleProportional();
  } else if (item == kHorizontalLabel || item == kVerticalLabel) {
    dialog.focus = item == kHorizontalLabel ? kHorizontalItem : kVerticalItem;
    dialog.Find(dialog.focus)->select_text = true;
  }
  // OK closes only on two percentages in range.
  dialog.Find(1)->enabled = run->session.Confirm(h->text, v->text);
}

// The items in one column, top down, a label close above its field; the
// runner puts OK and Cancel below them.
void place(bp::ModalDialog& dialog, std::initializer_list<int16_t> numbers) {
  constexpr int32_t kLeft = 16, kRight = 256;
  int32_t top = 16;
  for (int16_t number : numbers) {
    bp::DialogItem* item = dialog.Find(number);
    const bool label = item->kind == Kind::kStaticText;
    const int32_t height = item->kind == Kind::kEditText ? 22 : 18;
    item->bounds = {kLeft, top, kRight, top + height};
    top += height + (label ? 4 : 10);
  }
}

}  // namespace transform_dialogs_detail

void make_rotate_dialog(bw::platform::ModalDialog& dialog) {
  namespace d = transform_dialogs_detail;
  dialog.resource_id = d::kRotateDialog;
  dialog.title = d::text("Rotate", "Rotate");
  dialog.items = {
      {1, d::Kind::kButton, "OK"},
      {2, d::Kind::kButton, "Cancel"},
      {d::kAngleItem, d::Kind::kEditText, "0.0", false, true},
      {4, d::Kind::kStaticText, d::text("Rotation Angle", "Rotation angle in degrees:")}};
  // Each label above its field.
  d::place(dialog, {4, d::kAngleItem});
}

void run_rotate_dialog() {
  namespace d = transform_dialogs_detail;
  auto* t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  if (t == nullptr) return;
  t->SetMode(kTransformRotate);
  d::Run<RotateDialogSession> run;
  d::bp::ModalDialog dialog;
  make_rotate_dialog(dialog);
  run.arrows.SetDialog(&dialog);
  run.arrows.AddFloatField(d::kAngleItem, -360, 360, 0.1);
  dialog.item_hit = &d::rotate_item_hit;
  dialog.filter = &d::step_field<d::Run<RotateDialogSession>>;
  dialog.item_hit_data = &run;
  // Each value was previewed as it was typed; OK takes the field once more
  // for a runner that reports no typing.
  if (d::bp::RunModalDialog(dialog) == d::bp::ModalDialogResult::kConfirmed)
    run.session.Confirm(dialog.Find(d::kAngleItem)->text);
  else
    run.session.Cancel();
}

void run_scale_dialog() {
  namespace d = transform_dialogs_detail;
  auto* t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  if (t == nullptr) return;
  t->SetMode(kTransformScale);
  d::Run<ScaleDialogSession> run;
  d::bp::ModalDialog dialog;
  dialog.resource_id = d::kScaleDialog;
  dialog.title = d::text("Scale", "Scale");
  dialog.items = {{1, d::Kind::kButton, "OK"},
                  {2, d::Kind::kButton, "Cancel"},
                  {d::kHorizontalItem, d::Kind::kEditText, "100.0", false, true},
                  {d::kVerticalItem, d::Kind::kEditText, "100.0"},
                  {d::kProportionalItem, d::Kind::kCheckBox,
                   d::text("Keep Proportions", "Keep proportions"), true},
                  {d::kHorizontalLabel, d::Kind::kStaticText,
                   d::text("Horizontal Scale", "Horizontal scale in percent:")},
                  {d::kVerticalLabel, d::Kind::kStaticText,
                   d::text("Vertical Scale", "Vertical scale in percent:")}};
  d::place(dialog, {d::kHorizontalLabel, d::kHorizontalItem, d::kVerticalLabel, d::kVerticalItem,
                    d::kProportionalItem});
  run.arrows.SetDialog(&dialog);
  run.arrows.AddFloatField(d::kHorizontalItem, 0.1, 1000, 0.1);
  run.arrows.AddFloatField(d::kVerticalItem, 0.1, 1000, 0.1);
  dialog.item_hit = &d::scale_item_hit;
  dialog.filter = &d::step_field<d::Run<ScaleDialogSession>>;
  dialog.item_hit_data = &run;
  const bool confirmed = d::bp::RunModalDialog(dialog) == d::bp::ModalDialogResult::kConfirmed;
  const std::string& h = dialog.Find(d::kHorizontalItem)->text;
  const std::string& v = dialog.Find(d::kVerticalItem)->text;
  if (!confirmed || !run.session.Confirm(h, v)) {
    run.session.Cancel();
    return;
  }
  // The fields show what applies (keep proportions mirrors them); a runner
  // that reported every change has previewed it already.
  run.session.Apply(h, v);
}
