#include "app/document/selectionops/FrisketWidening.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/DialogFields.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/FixedMath.h"

namespace {

constexpr int32_t kWidenPointMerge = 0x100;  // 1/256 pixel
constexpr int64_t kUnit30 = int64_t(1) << 30;
constexpr int16_t kWidenDialog = 124;
constexpr int16_t kWidenStrings = 400;
constexpr int16_t kWidenTitleEntry = 68;   // + mode
constexpr int16_t kWidenPromptEntry = 71;  // + mode
constexpr int16_t kWidenUndoNames[3] = {231, 280, 281};

struct WidenSettings {
  int32_t distance[3] = {10 << 16, 10 << 16, 10 << 16};
};

WidenSettings& settings() {
  static WidenSettings s;
  return s;
}

using Points = std::vector<LongPoint>;

struct Unit {
  int64_t x = 0, y = 0;
};

// The direction of a -> b as 16.16 (shift 16) or 2.30 (shift 30) components.
Unit unit(LongPoint a, LongPoint b, int shift) {
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  const int32_t length = int_distance(int32_t(dx), int32_t(dy));
  if (length == 0) return {};
  return {dx * (int64_t(1) << shift) / length, dy * (int64_t(1) << shift) / length};
}

int64_t fx(int64_t a, int64_t b) {
  return a * b / 65536;
}

// The mitred offset of every vertex; false when a point leaves the range.
bool offset_vertices(const Points& p, int32_t d, Points* q) {
  const size_t n = p.size() - 1;
  q->resize(n + 1);
  for (size_t i = 0; i < n; ++i) {
    const LongPoint before = p[i == 0 ? n - 1 : i - 1];
    const Unit u = unit(before, p[i], 16), v = unit(p[i], p[i + 1], 16);
    const int64_t dux = fx(d, u.x), duy = fx(d, u.y), dvx = fx(d, v.x), dvy = fx(d, v.y);
    const int64_t cross = fx(u.x, v.y) - fx(u.y, v.x);
    const int64_t dot = fx(u.x, v.x) + fx(u.y, v.y);
    int64_t x = 0, y = 0;
    if (cross == 0) {
      x = p[i].x + dvy;
      y = p[i].y - dvx;
    } else {
      const int64_t t = (dot - 65536) * 65536 / cross;
      x = p[i].x + duy - fx(dux, t);
      y = p[i].y - dux - fx(duy, t);
    }
    if (std::llabs(x) > kWidenMostCoordinate || std::llabs(y) > kWidenMostCoordinate) return false;
    (*q)[i] = {int32_t(x), int32_t(y)};
  }
  (*q)[n] = (*q)[0];
  return true;
}

__int128 cross128(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return __int128(ax) * by - __int128(ay) * bx;
}

// Where the lines of a -> b and c -> e meet: r along the first edge, s
// along the second (1.0 at its end). Parallel lines count as r = 1, s = 0.
struct Meeting {
  double r = 1, s = 0;
  LongPoint at{0, 0};
};
Meeting meet(LongPoint a, LongPoint b, LongPoint c, LongPoint e) {
  const int64_t d1x = int64_t(b.x) - a.x, d1y = int64_t(b.y) - a.y;
  const int64_t d2x = int64_t(e.x) - c.x, d2y = int64_t(e.y) - c.y;
  const int64_t acx = int64_t(c.x) - a.x, acy = int64_t(c.y) - a.y;
  const __int128 den = cross128(d1x, d1y, d2x, d2y);
  Meeting m;
  if (den != 0) {
    m.r = double(cross128(acx, acy, d2x, d2y)) / double(den);
    m.s = double(cross128(acx, acy, d1x, d1y)) / double(den);
  }
  m.at = {int32_t(double(a.x) + m.r * double(d1x)), int32_t(double(a.y) + m.r * double(d1y))};
  return m;
}

// Cuts away every run of reversed edges by meeting the good edges on either
// side; false when nothing is left.
bool remove_reversed_runs(Points* q, std::vector<bool>* reversed) {
  const size_t n = q->size() - 1;
  std::vector<bool>& rev = *reversed;
  auto count_good = [&] { return size_t(std::count(rev.begin(), rev.end(), false)); };
  size_t start = 0;
  while (start < n && rev[start]) ++start;
  if (start == n) return false;
  size_t i = start;
  for (size_t walked = 0; walked < n;) {
    if (!rev[i]) {
      i = (i + 1) % n;
      ++walked;
      continue;
    }
    size_t prev = (i + n - 1) % n, next = i;
    while (rev[next]) next = (next + 1) % n;
    Meeting m;
    for (;;) {
      if (prev == next || count_good() < 2) return false;
      m = meet((*q)[prev], (*q)[prev + 1], (*q)[next], (*q)[next + 1]);
      if (m.r < 0) {
        rev[prev] = true;
        while (rev[prev]) prev = (prev + n - 1) % n;
        continue;
      }
      if (1 - m.s < 0) {
        rev[next] = true;
        while (rev[next]) next = (next + 1) % n;
        continue;
      }
      break;
    }
    (*q)[next] = m.at;
    if (next == 0) (*q)[n] = m.at;
    walked += (next + n - i) % n;
    i = next;
  }
  Points kept;
  for (size_t e = 0; e < n; ++e)
    if (!rev[e]) kept.push_back((*q)[e]);
  kept.push_back(kept.front());
  *q = std::move(kept);
  return true;
}

int64_t edge_length(LongPoint a, LongPoint b) {
  return int_distance(int32_t(int64_t(b.x) - a.x), int32_t(int64_t(b.y) - a.y));
}

bool boxes_overlap(LongPoint a, LongPoint b, LongPoint c, LongPoint e) {
  return std::max(a.x, b.x) >= std::min(c.x, e.x) && std::max(c.x, e.x) >= std::min(a.x, b.x) &&
         std::max(a.y, b.y) >= std::min(c.y, e.y) && std::max(c.y, e.y) >= std::min(a.y, b.y);
}

// Whether the crossing parameter num / den lies in (0, 1].
bool inside_edge(__int128 num, __int128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return num > 0 && num <= den;
}

// Cuts off one self-intersection loop; false when there is none.
bool cut_one_loop(Points* p) {
  const size_t n = p->size() - 1;
  const Points& q = *p;
  for (size_t i = 0; i + 2 < n; ++i) {
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // they share the first point
      const LongPoint a = q[i], b = q[i + 1], c = q[j], e = q[j + 1];
      if (!boxes_overlap(a, b, c, e)) continue;
      const int64_t d1x = int64_t(b.x) - a.x, d1y = int64_t(b.y) - a.y;
      const int64_t d2x = int64_t(e.x) - c.x, d2y = int64_t(e.y) - c.y;
      const int64_t acx = int64_t(c.x) - a.x, acy = int64_t(c.y) - a.y;
      const __int128 den = cross128(d1x, d1y, d2x, d2y);
      if (den == 0) continue;
      const __int128 ti = cross128(acx, acy, d2x, d2y), tj = cross128(acx, acy, d1x, d1y);
      if (!inside_edge(ti, den) || !inside_edge(tj, den)) continue;
      const double si = double(ti) / double(den), sj = double(tj) / double(den);
      const LongPoint x{int32_t(double(a.x) + si * double(d1x)),
                        int32_t(double(a.y) + si * double(d1y))};
      double loop = (1 - si) * double(edge_length(a, b)) + sj * double(edge_length(c, e));
      for (size_t k = i + 1; k < j; ++k) loop += double(edge_length(q[k], q[k + 1]));
      double rest = si * double(edge_length(a, b)) + (1 - sj) * double(edge_length(c, e));
      for (size_t k = j + 1; k < n; ++k) rest += double(edge_length(q[k], q[k + 1]));
      for (size_t k = 0; k < i; ++k) rest += double(edge_length(q[k], q[k + 1]));
      Points kept{x};
      if (rest <= loop) {
        for (size_t k = i + 1; k <= j; ++k) kept.push_back(q[k]);
      } else {
        for (size_t k = j + 1; k < n; ++k) kept.push_back(q[k]);
        for (size_t k = 0; k <= i; ++k) kept.push_back(q[k]);
      }
      kept.push_back(x);
      *p = std::move(kept);
      return true;
    }
  }
  return false;
}

int32_t widen_points(frisket* f, int32_t d) {
  const size_t n = size_t(std::max<int16_t>(f->point_count, 0));
  if (f->points.size() < n + 1 || n == 0) return 0;
  Points p, q;
  std::vector<bool> reversed;
  try {
    for (size_t i = 0; i < n; ++i) {
      const LongPoint a = f->points[i], b = f->points[i + 1];
      if (std::llabs(int64_t(b.x) - a.x) < kWidenPointMerge &&
          std::llabs(int64_t(b.y) - a.y) < kWidenPointMerge)
        continue;
      p.push_back(a);
    }
    if (p.size() < 2) return kWidenVanished;
    p.push_back(p.front());
    q.reserve(p.size());
    reversed.assign(p.size() - 1, false);
  } catch (const std::bad_alloc&) {
    show_message_text("NewHandle failed in widen_frisket");
    return kWidenOutOfRange;
  }
  if (!offset_vertices(p, d, &q)) return kWidenOutOfRange;
  const size_t edges = p.size() - 1;
  size_t turned = 0;
  for (size_t i = 0; i < edges; ++i) {
    const Unit w = unit(q[i], q[i + 1], 30);
    const int64_t ex = int64_t(p[i + 1].x) - p[i].x, ey = int64_t(p[i + 1].y) - p[i].y;
    const __int128 dot = (__int128(ex) * w.x + __int128(ey) * w.y) / kUnit30;
    if (dot < 1) {
      reversed[i] = true;
      ++turned;
    }
  }
  if (turned == edges) return kWidenVanished;
  if (turned > 0 && !remove_reversed_runs(&q, &reversed)) return kWidenVanished;
  if (q.size() > size_t(INT16_MAX)) return kWidenOutOfRange;
  f->point_count = int16_t(q.size() - 1);
  f->points = std::move(q);
  // The control points described the outline before the offset.
  f->control_points.clear();
  f->flags &= uint16_t(~(kFrisketCurved | kFrisketFlattened));
  return 0;
}

void widen_list(ListLinks* list, WidenMode mode, bool inherited_active, bool* out_of_memory) {
  for (ListLinks* l = list->next; l != list;) {
    frisket* f = frisket_of(l);
    const bool active = inherited_active || (f->flags & kFrisketActive) != 0;
    if (f->group != 0) {
      if (active || f->open != 0) widen_list(&f->children, mode, active, out_of_memory);
      l = l->next;
      continue;
    }
    if (!active) {
      l = l->next;
      continue;
    }
    frisket* copy = copy_frisket(f);
    if (copy == nullptr) {
      l = l->next;
      continue;
    }
    invalidate_frisket_area(f);
    // A frisket that cuts out (a border's inner edge) runs the other way, so
    // that widening the selection narrows what it takes away.
    set_frisket_orientation(copy, (copy->flags & kFrisketInverted) != 0 ? 1 : 0);
    const int32_t distance = settings().distance[size_t(mode)];
    const int32_t result = widen_frisket(copy, mode == WidenMode::kShrink ? -distance : distance);
    if (result != 0) {
      if (result == kWidenOutOfRange) *out_of_memory = true;
      free_frisket(copy);
      l = l->next;
      continue;
    }
    if (mode == WidenMode::kBorder) {
      f->flags |= kFrisketInverted;
      list_insert_after(list, copy);
      l = l->next;
    } else {
      list_insert_after(f, copy);
      list_remove(f);
      free_frisket(f);
      l = copy->next;
    }
    flatten_frisket(copy);
    compute_frisket_bounds(copy);
    copy->flags |= kFrisketActive;
    invalidate_frisket_area(copy);
  }
}

// Dialog 124: true and the new distance stored when OK took a valid number.
bool ask_widen_distance(canvas* c, WidenMode mode) {
  using namespace bw::platform;
  const int16_t m = int16_t(mode);
  ModalDialog dialog;
  dialog.resource_id = kWidenDialog;
  dialog.title =
      localized_string_or(kWidenStrings, int16_t(kWidenTitleEntry + m), "").ToStdString();
  DialogItem number;
  number.number = 3;
  number.kind = DialogItemKind::kEditText;
  number.text = std::to_string(settings().distance[size_t(m)] >> 16);
  number.select_text = true;
  DialogItem prompt;
  prompt.number = 5;
  prompt.kind = DialogItemKind::kStaticText;
  prompt.text =
      localized_string_or(kWidenStrings, int16_t(kWidenPromptEntry + m), "").ToStdString();
  dialog.items = {number, prompt};
  const int32_t most = std::min<int32_t>(c->width, c->height);
  auto modal = services_menu_services().disable_menus;
  if (modal != nullptr) modal(true);
  bool accepted = false;
  while (RunModalDialog(dialog) == ModalDialogResult::kConfirmed) {
    int32_t pixels = 0;
    if (!get_dialog_item_int(dialog.Find(3), &pixels, 1, most)) continue;
    settings().distance[size_t(m)] = pixels << 16;
    accepted = true;
    break;
  }
  if (modal != nullptr) modal(false);
  return accepted;
}

}  // namespace

int32_t widen_frisket(frisket* f, int32_t d) {
  if (f == nullptr) return 0;
  if (f->point_count <= 0) {
    if (f->control_points.empty()) return 0;
    flatten_frisket(f);
    compute_frisket_bounds(f);
    f->flags = uint16_t((f->flags | kFrisketSelected) & ~kFrisketCurved);
  }
  const int32_t result = widen_points(f, d);
  if (result != 0) return result;
  for (ListLinks* l = f->children.next; l != &f->children;) {
    ListLinks* next = l->next;
    const int32_t hole = widen_frisket(frisket_of(l), d);
    if (hole == kWidenOutOfRange) return kWidenOutOfRange;
    if (hole == kWidenVanished) {
      list_remove(l);
      free_frisket(frisket_of(l));
    }
    l = next;
  }
  while (f->points.size() > 4 && cut_one_loop(&f->points))
    f->point_count = int16_t(f->points.size() - 1);
  // The new outline is fitted in strict mode (only kinks of 2 pixels on both
  // sides stay corners, so the mitres do) once its loops are cut: a curve
  // fitted to the outline before the cut would bring the loops back when the
  // command flattens it. Each hole was fitted by its own call above.
  fit_frisket_outline(f, get_current_picture(), true);
  // The outline stays a selection: its points, which the command replaces
  // by the flattened curve, are what the mask is rendered from (a curved
  // frisket is a path the mask leaves out).
  f->flags &= uint16_t(~kFrisketCurved);
  compute_frisket_bounds(f);
  return f->point_count <= 0 && f->control_points.empty() ? kWidenVanished : 0;
}

bool widen_active_friskets(ListLinks* list, WidenMode mode) {
  bool out_of_memory = false;
  if (list != nullptr) widen_list(list, mode, false, &out_of_memory);
  return out_of_memory;
}

bool widen_friskets(WidenMode mode, bool interactive) {
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  if (!has_active_frisket_at_any_depth(&c->friskets)) return false;
  set_document_cursor(kArrowCursor);
  if (interactive && !ask_widen_distance(c, mode)) return false;
  save_selection_for_undo(c, kWidenUndoNames[size_t(mode)]);
  const bool out_of_memory = widen_active_friskets(&c->friskets, mode);
  if (interactive && out_of_memory) show_document_alert(kAlertOutOfMemory);
  return true;
}

void modify_selection(WidenMode mode) {
  if (!widen_friskets(mode, true)) return;
  canvas* c = current_edit_area()->document;
  update_mask_from_friskets(c);
  record_frisket_selection(true);
  reset_draw_mode_if_no_selection(true);
}

int32_t widen_distance(WidenMode mode) {
  return settings().distance[size_t(mode)];
}

void set_widen_distance(WidenMode mode, int32_t distance) {
  settings().distance[size_t(mode)] = distance;
}

void reset_frisket_widening_for_tests() {
  settings() = WidenSettings{};
}
