#include "app/effects/dialogs/QuickWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/TargetCopy.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"

namespace bw::effectsdialogs {
namespace quick_warp_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace fx = bw::effectsclassic;

QuickWarpValues g_values;

// What a line holds the reals to: every value of the dialog's ranges.
constexpr double kLineMinimum = -10.0;
constexpr double kLineMaximum = 20.0;

double reciprocal_of(double power) {
  return power == 0 ? 0.0 : 1.0 / power;
}

// A source position in 16.16 along a side of `side` pixels from fraction f:
// held a couple of pixels outside the side (the samplers clamp or wrap
// there anyway), and no number taken as the side's start, so a warp that
// runs off to infinity never reaches an integer conversion.
int32_t source_position(double f, int32_t side) {
  const double limit = double(side + 2) * 65536.0;
  // Rounded, not truncated: sin(asin(m)) may come back a hair under m, and
  // a truncated position would then blend in 1/65536 of the pixel before.
  const double p = std::isfinite(f) ? std::floor(f * 65536.0 * double(side) + 0.5) : 0.0;
  return int32_t(std::clamp(p, -limit, limit));
}

struct Run {
  QuickWarpValues values;
  double reciprocal = 0.5;
  SampleLayer source;  // the copy of the target's rows
  int32_t width = 0;
  int32_t height = 0;
  int16_t left = 0;
  int16_t top = 0;
  bool keep_byte3 = true;
};

uint32_t warped_sample(const Run& run, int32_t px, int32_t py) {
  const double u = (double(px) + 0.5) / double(run.width);
  const double v = (double(py) + 0.5) / double(run.height);
  double x = 0, y = 0;
  quick_warp_point(run.values.type, run.values.power, run.reciprocal, run.values.angle_factor, u, v,
                   &x, &y);
  const int32_t sx = source_position(x, run.width);
  const int32_t sy = source_position(y, run.height);
  return run.keep_byte3 ? sample_layer_bilinear(&run.source, sx, sy)
                        : sample_tile_store(&run.source, sx, sy);
}

void apply_row(void* data, uint32_t* row, int32_t count, fx::ChannelMode, int16_t y, int16_t x) {
  const Run& run = *static_cast<const Run*>(data);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = warped_sample(run, x - run.left + i, y - run.top);
    row[i] = run.keep_byte3 ? (row[i] & 0xFF000000u) | (s & 0x00FFFFFFu) : s;
  }
}

// --- The script line ------------------------------------------------------------

constexpr ScriptField kFields[] = {
    {.name = "type",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 4,
     .label = 207,
     .shown = ScriptFieldShown::kChoices,
     .choices = 5},
    {.name = "power",
     .type = ScriptFieldType::kFixed,
     .minimum = kLineMinimum,
     .maximum = kLineMaximum,
     .label = 205},
    {.name = "angle_factor",
     .type = ScriptFieldType::kFixed,
     .minimum = kLineMinimum,
     .maximum = kLineMaximum,
     .label = 206},
};

bool play_quick_warp(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 18) return false;
  g_values.type = std::clamp<int16_t>(int16_t(bp::LoadBE16(bytes + 8)), 0, 4);
  g_values.power = int32_t(bp::LoadBE32(bytes + 10)) / 65536.0;
  g_values.angle_factor = int32_t(bp::LoadBE32(bytes + 14)) / 65536.0;
  const Status done = do_quick_warp(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordQuickWarp, kFields, {.play = &play_quick_warp});

void record_quick_warp() {
  uint8_t payload[10];
  bp::StoreBE16(payload, uint16_t(g_values.type));
  bp::StoreBE32(payload + 2, uint32_t(quick_warp_fixed(g_values.power)));
  bp::StoreBE32(payload + 6, uint32_t(quick_warp_fixed(g_values.angle_factor)));
  fx::write_effect_record(kRecordQuickWarp, payload, sizeof payload);
}

// The target: the current layer, or the canvas when no selection limits it.
bool warp_target(bool ask, fx::EffectTarget* t, Status* status) {
  if (!fx::resolve_effect_target(ask, t, status)) return false;
  if (t->as_layer == nullptr && !t->whole) return false;
  return t->rect.right > t->rect.left && t->rect.bottom > t->rect.top;
}

// --- The dialog --------------------------------------------------------------------

constexpr int16_t kPowerItem = 4;
constexpr int16_t kAngleItem = 5;
constexpr int16_t kFirstTypeItem = 6;
constexpr int16_t kPreviewItem = 3;
constexpr bp::RegionRect kPreviewBounds{16, 16, 16 + 160, 16 + 120};

struct Range {
  double minimum, maximum;
};
// The dialog's reach of power and angle factor by type.
constexpr Range kPowerRanges[5] = {{1.0 / 256, 16}, {0, 1}, {0, 1}, {-10, 10}, {0, 1}};
constexpr Range kAngleRanges[5] = {{0, 3}, {0, 1}, {0, 1}, {-10, 10}, {0, 1}};

struct DialogState {
  QuickWarpValues pending;
  std::vector<uint32_t> preview;  // kPreviewBounds inside the frame, row after row
  bool stale = true;
};

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

void sync_items(bp::ModalDialog& dialog, const DialogState& s) {
  for (int16_t k = 0; k < 5; ++k)
    if (bp::DialogItem* item = dialog.Find(int16_t(kFirstTypeItem + k)))
      item->checked = s.pending.type == k;
  if (bp::DialogItem* item = dialog.Find(kPowerItem)) {
    item->text = number_text(s.pending.power);
    // The power plays no part in the bump, the dent and the swirl.
    item->hidden = s.pending.type != kWarpSphere && s.pending.type != kWarpRipple;
  }
  if (bp::DialogItem* item = dialog.Find(kAngleItem))
    item->text = number_text(s.pending.angle_factor);
}

void make_preview(DialogState& s) {
  const int32_t w = kPreviewBounds.right - kPreviewBounds.left - 2;
  const int32_t h = kPreviewBounds.bottom - kPreviewBounds.top - 2;
  s.preview.assign(size_t(w) * size_t(h), 0x808080);
  fx::EffectTarget t;
  Status ignored;
  if (!warp_target(false, &t, &ignored)) return;
  set_wait_cursor();
  SampleLayer source = sample_layer_of(t.target);
  const int32_t tw = t.rect.right - t.rect.left;
  const int32_t th = t.rect.bottom - t.rect.top;
  const double reciprocal = reciprocal_of(s.pending.power);
  for (int32_t py = 0; py < h; ++py)
    for (int32_t px = 0; px < w; ++px) {
      double x = 0, y = 0;
      quick_warp_point(s.pending.type, s.pending.power, reciprocal, s.pending.angle_factor,
                       (px + 0.5) / w, (py + 0.5) / h, &x, &y);
      s.preview[size_t(py) * size_t(w) + size_t(px)] =
          sample_layer_bilinear(&source, t.rect.left * 65536 + source_position(x, tw),
                                t.rect.top * 65536 + source_position(y, th)) &
          0xFFFFFF;
    }
  set_arrow_cursor();
}

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<DialogState*>(data);
  if (item != kPreviewItem || s == nullptr) return;
  if (s->stale) {
    make_preview(*s);
    s->stale = false;
  }
  const bp::RegionRect& r = kPreviewBounds;
  const int32_t w = r.right - r.left - 2;
  const int32_t h = r.bottom - r.top - 2;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      bp::FillDialogRect(canvas, {r.left + 1 + x, r.top + 1 + y, r.left + 2 + x, r.top + 2 + y},
                         s->preview[size_t(y) * size_t(w) + size_t(x)]);
  bp::FrameDialogRect(canvas, r, 0x000000);
}

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  QuickWarpValues& p = s->pending;
  if (item >= kFirstTypeItem && item < kFirstTypeItem + 5) {
    // Another warp starts from its own neutral values.
    p.type = int16_t(item - kFirstTypeItem);
    p.power = p.type == kWarpSphere ? 2.0 : 0.0;
    p.angle_factor = p.type == kWarpSphere ? 2.0 : 0.0;
    sync_items(dialog, *s);
    s->stale = true;
    return;
  }
  const QuickWarpValues before = p;
  double v = 0;
  if (const bp::DialogItem* f = dialog.Find(kPowerItem);
      f != nullptr && parse_number_in_range(f->text, &v, kPowerRanges[p.type].minimum,
                                            kPowerRanges[p.type].maximum, false))
    p.power = v;
  if (const bp::DialogItem* f = dialog.Find(kAngleItem);
      f != nullptr && parse_number_in_range(f->text, &v, kAngleRanges[p.type].minimum,
                                            kAngleRanges[p.type].maximum, false))
    p.angle_factor = v;
  if (before.power != p.power || before.angle_factor != p.angle_factor) s->stale = true;
}

}  // namespace quick_warp_detail

namespace qwd = quick_warp_detail;

QuickWarpValues& quick_warp_values() {
  return qwd::g_values;
}

int32_t quick_warp_fixed(double value) {
  const double v = std::isfinite(value) ? std::clamp(value, -32768.0, 32767.0) : 0.0;
  // Rounded to nearest, half away from zero, as a line's reals are read:
  // adding 0.5 and truncating would move a negative swirl one step each
  // time it is stored again.
  return int32_t(std::lround(v * 65536.0));
}

void quick_warp_point(int16_t type, double power, double reciprocal, double angle_factor, double u,
                      double v, double* x, double* y) {
  double e = u + (u - 1);
  double f = v + (v - 1);
  const double k = angle_factor;
  switch (type) {
    case kWarpSphere: {
      const double m =
          power == 2.0
              ? std::sqrt(e * e + f * f)
              : std::pow(std::pow(std::fabs(e), power) + std::pow(std::fabs(f), power), reciprocal);
      if (m != 0) {
        e /= m;
        f /= m;
      }
      const double s = std::sin(k * std::asin(std::min(1.0, std::max(-1.0, m))));
      e *= s;
      f *= s;
      break;
    }
    case kWarpBump:
    case kWarpDent:
    case kWarpSwirl: {
      const double r2 = e * e + f * f;
      if (r2 >= 1) break;
      const double r3 = r2 * std::sqrt(r2);
      const double w = (1 - r2 - r2 - r2) + r3 + r3;
      if (type == kWarpBump) {
        e *= 1 - k * w;
        f *= 1 - k * w;
      } else if (type == kWarpDent) {
        e *= 1 + k * w;
        f *= 1 + k * w;
      } else {
        const double a = k * w;
        const double c = std::cos(a), s = std::sin(a);
        const double ne = e * c - f * s;
        f = f * c + e * s;
        e = ne;
      }
      break;
    }
    case kWarpRipple: {
      const double o = (power + 0.1) * std::cos(std::sqrt(e * e + f * f) * (k * 50 + 3.1416));
      f += o;
      e -= o * 0.5;
      break;
    }
    default:
      break;
  }
  *x = 0.5 * (e + 1);
  *y = 0.5 * (f + 1);
}

Status do_quick_warp(bool replaying) {
  qwd::fx::EffectTarget target;
  Status status;
  if (!qwd::warp_target(!replaying, &target, &status)) return status;
  if (!replaying && !run_quick_warp_dialog(&status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  QuickWarpValues& v = qwd::g_values;
  v.type = std::clamp<int16_t>(v.type, 0, 4);
  // The run takes the values as the record keeps them.
  v.power = quick_warp_fixed(v.power) / 65536.0;
  v.angle_factor = quick_warp_fixed(v.angle_factor) / 65536.0;
  if (!qwd::warp_target(false, &target, &status)) return status;
  bool cancelled = false;
  TilePicture* copy = copy_target_rows(target, kQuickWarpCopyProgressEntry, &cancelled);
  if (copy == nullptr) {
    if (cancelled) {
      clear_user_cancelled();
      return Status::from_code(kVXErrUserCancelled);
    }
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  qwd::Run run;
  run.values = v;
  run.reciprocal = qwd::reciprocal_of(v.power);
  run.source = sample_layer_of(target.target);
  run.source.colour = copy;
  run.width = target.rect.right - target.rect.left;
  run.height = target.rect.bottom - target.rect.top;
  run.source.width = int16_t(run.width);
  run.source.height = int16_t(run.height);
  run.left = target.rect.left;
  run.top = target.rect.top;
  run.keep_byte3 = target.as_layer == nullptr || layer_switches().preserve_transparency != 0;
  qwd::fx::EffectRowRoutine routine;
  routine.apply_at = &qwd::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done = qwd::fx::run_effect_kernel(bw::scriptcore::kRecordQuickWarp,
                                           kQuickWarpProgressEntry, routine);
  FreeTilePicture(copy);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) qwd::record_quick_warp();
  return done;
}

bool run_quick_warp_dialog(Status* status) {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace bp = bw::platform;
  using Kind = bp::DialogItemKind;
  *status = Status::success();
  if (menus::menu_flags().menus_disabled) return false;
  qwd::DialogState state;
  state.pending = qwd::g_values;
  state.pending.type = std::clamp<int16_t>(state.pending.type, 0, 4);
  bp::ModalDialog dialog;
  dialog.resource_id = kQuickWarpDialog;
  dialog.title = localized_string_or(400, 76, "Quick Warp").ToStdString();
  dialog.items.push_back(bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  bp::DialogItem preview = bp::make_dialog_item(qwd::kPreviewItem, Kind::kUserItem);
  preview.bounds = qwd::kPreviewBounds;
  preview.draw = &qwd::draw_preview;
  dialog.items.push_back(preview);
  const int32_t left = qwd::kPreviewBounds.right + 16;
  const char* const labels[2] = {"Power", "Angle Factor"};
  const int16_t label_entries[2] = {120, 121};
  for (int16_t i = 0; i < 2; ++i) {
    const int32_t top = 16 + i * 30;
    // The labels are numbered past the items the callbacks read.
    bp::DialogItem label =
        bp::make_dialog_item(int16_t(20 + i), Kind::kStaticText,
                             localized_string_or(2, label_entries[i], labels[i]).ToStdString());
    label.bounds = {left, top + 2, left + 110, top + 22};
    dialog.items.push_back(label);
    bp::DialogItem field = bp::make_dialog_item(int16_t(qwd::kPowerItem + i), Kind::kEditText, "");
    field.bounds = {left + 114, top, left + 200, top + 24};
    dialog.items.push_back(field);
  }
  const char* const types[5] = {"Sphere", "Bump", "Dent", "Swirl", "Ripple"};
  for (int16_t k = 0; k < 5; ++k) {
    bp::DialogItem radio =
        bp::make_dialog_item(int16_t(qwd::kFirstTypeItem + k), Kind::kCheckBox, types[k]);
    const int32_t top = 80 + k * 24;
    radio.bounds = {left, top, left + 160, top + 20};
    dialog.items.push_back(radio);
  }
  qwd::sync_items(dialog, state);
  dialog.item_hit = &qwd::dialog_hit;
  dialog.item_hit_data = &state;
  set_arrow_cursor();
  menus::disable_menus(true);
  bool confirmed = false;
  while (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed) {
    // A value outside its type's range is told by the reader and the
    // dialog stays.
    const int16_t type = state.pending.type;
    double power = 0, angle = 0;
    if (!get_dialog_item_float(dialog.Find(qwd::kPowerItem), &power,
                               qwd::kPowerRanges[type].minimum, qwd::kPowerRanges[type].maximum,
                               true) ||
        !get_dialog_item_float(dialog.Find(qwd::kAngleItem), &angle,
                               qwd::kAngleRanges[type].minimum, qwd::kAngleRanges[type].maximum,
                               true))
      continue;
    qwd::g_values = {type, power, angle};
    confirmed = true;
    break;
  }
  menus::disable_menus(false);
  menus::update_menus();
  return confirmed;
}

void register_quick_warp() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("quick_warp_command", [](const menus::EffectArguments&) {
    const Status done = do_quick_warp(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(qwd::kCommand);
}

void reset_quick_warp_for_tests() {
  qwd::g_values = QuickWarpValues{};
}

}  // namespace bw::effectsdialogs
