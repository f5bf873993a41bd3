#include "app/effects/dialogs/Growth.h"

#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/materials/DialogSliders.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/CursorManager.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/EventDelegate.h"
#include "platform/os/trig.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace bw::effectsdialogs {
namespace growth_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

GrowthSettings g_settings;

int32_t mul16(int32_t a, int32_t b) {
  // Truncating toward zero, as the fixed-point multiply of the generators.
  return int32_t(int64_t(a) * int64_t(b) / 65536);
}

int32_t round16(int32_t v) {
  return (v + 0x8000) >> 16;
}

// Rounds to nearest with an exact half going toward zero (t >= 0).
int32_t round_half_down(double t) {
  return int32_t(std::ceil(t - 0.5));
}

uint8_t ramp(const GrowthCoverage& c, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 255;
  if (!c.profile.empty()) return c.profile[size_t(round_half_down(4096 * t))];
  return uint8_t(round_half_down(255 * t));
}

uint8_t coverage_of(const GrowthCoverage& c, double r, double d, bool hard) {
  if (hard) return ramp(c, r - d);
  if (d >= r) return 0;
  return ramp(c, 1 - d / r);
}

double radius_of(int32_t w, bool hard) {
  const double half = w / 65536.0;
  return hard ? half + 0.5 : std::max(0.5, half);
}

GrowthPoint end_point(GrowthPoint from, int32_t length, int32_t angle) {
  const int64_t c = FracCos(angle), s = FracSin(angle);
  return {from.x + int32_t(int64_t(length) * c / (int64_t(1) << 30)),
          from.y + int32_t(int64_t(length) * s / (int64_t(1) << 30))};
}

QDRect unite(const QDRect& a, const QDRect& b) {
  if (a.bottom <= a.top || a.right <= a.left) return b;
  if (b.bottom <= b.top || b.right <= b.left) return a;
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

// The fraction of a sector a branch lies at: 0.5 +/- R/2 of the way.
int32_t sector_offset(int32_t width, int32_t randomness) {
  const double u = random16() / 65536.0;
  const int32_t f = int32_t(std::trunc(u * randomness)) - randomness / 2 + 32768;
  return int32_t(std::trunc(width / 65536.0 * f));
}

struct Generator {
  const GrowthSettings& s;
  GrowthDerived d;
  GrowthCoverage* coverage;  // null: measure only
  QDRect clip;
  QDRect drawn{0, 0, 0, 0};
  bool hard;

  void segment(GrowthPoint from, GrowthPoint to, int32_t w0, int32_t w1) {
    const QDRect r = growth_segment_bounds(from, to, w0, w1, hard, clip);
    if (r.bottom <= r.top || r.right <= r.left) return;
    drawn = unite(drawn, r);
    if (coverage != nullptr) growth_stroke_segment(coverage, from, to, w0, w1, hard);
  }

  void radial(GrowthPoint p, GrowthPoint q, int16_t n, int32_t a, int32_t b, int32_t c, int32_t w,
              int32_t e) {
    if (n >= d.level_count) return;
    const int32_t e2 = mul16(s.length_ratio, e), w2 = mul16(s.width_ratio, w);
    const int32_t r = c + e;
    const int16_t k = std::max<int16_t>(d.branches[n], 1);
    const int32_t step = (b - a) / k;
    for (int16_t i = 0; i < k; ++i) {
      const int32_t next = a + step;
      const int32_t angle = a + sector_offset(step, s.randomness);
      const GrowthPoint end = end_point(p, r, angle);
      segment(q, end, w, w2);
      radial(p, end, int16_t(n + 1), a, next, r, w2, e2);
      a = next;
    }
  }

  void tree(GrowthPoint p, GrowthPoint q, int16_t n, int32_t a, int32_t b, int32_t e, int32_t w) {
    if (n >= d.level_count) return;
    const int32_t e2 = mul16(s.length_ratio, e), w2 = mul16(s.width_ratio, w);
    if (n == 0) {
      const int16_t k = std::max<int16_t>(d.branches[0], 1);
      const int32_t step = (b - a) / k;
      for (int16_t i = 0; i < k; ++i) {
        const int32_t next = a + step;
        const int32_t angle = a + sector_offset(step, s.randomness);
        const GrowthPoint end = end_point(p, e, angle);
        segment(q, end, w, w2);
        tree(p, end, 1, angle, s.spread, e2, w2);
        a = next;
      }
      return;
    }
    const int32_t b2 = mul16(s.spread_ratio, b);
    const int32_t left = a - sector_offset(b, s.randomness);
    const int32_t right = a + sector_offset(b, s.randomness);
    for (const int32_t angle : {left, right}) {
      const GrowthPoint end = end_point(q, e, angle);
      segment(q, end, w, w2);
      tree(p, end, int16_t(n + 1), angle, b2, e2, w2);
    }
  }
};

// --- Compositing ------------------------------------------------------------------

void composite(const bw::effectsclassic::EffectTarget& t, const GrowthCoverage& c,
               uint32_t colour) {
  TilePicture* plane = colour_plane_of(t.target);
  TilePicture* selection = colour_plane_of(t.document);
  const QDRect& r = c.bounds;
  const int32_t width = r.right - r.left;
  std::vector<uint32_t> row(static_cast<size_t>(width)), under(static_cast<size_t>(width));
  const int32_t dh = t.as_layer != nullptr ? t.as_layer->origin_h : 0;
  const int32_t dv = t.as_layer != nullptr ? t.as_layer->origin_v : 0;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRow(plane, y, r.left, width, row.data())) continue;
    bool limited = !t.whole;
    if (limited && !ReadPictureRow(selection, y + dv, r.left + dh, width, under.data()))
      limited = false;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t k = c.at(y, r.left + x);
      if (k == 0) continue;
      uint32_t weight = k * 257;
      if (limited)
        weight = uint32_t((uint64_t(weight) * (65535 - (under[size_t(x)] >> 24) * 257)) >> 16);
      if (weight == 0) continue;
      uint32_t& p = row[size_t(x)];
      if (t.as_layer == nullptr)
        p = (p & 0xFF000000u) | lerp_rgb(p, colour, uint16_t(std::min<uint32_t>(weight, 65535)));
      else
        p = blend_pixel_with_coverage(colour, p, uint16_t(std::min<uint32_t>(weight, 65535)));
    }
    WritePictureRow(plane, y, r.left, width, row.data());
  }
}

// --- The dialog and its delegate ----------------------------------------------

class GrowthEventDelegate : public IEventDelegate {
 public:
  void HandleEvent(const DocEventContext& context) override;
  bool opened = false;
};

void GrowthEventDelegate::HandleEvent(const DocEventContext& context) {
  set_arrow_cursor();
  canvas* document = context.document != nullptr ? context.document : get_current_picture();
  BwrkEditArea* area = edit_area();
  if (document == nullptr || area == nullptr) return;
  const QDPoint start{int16_t(context.global_where.v), int16_t(context.global_where.h)};
  QDPoint at = start;
  // A circle about the press shows the figure's reach while the pointer is
  // dragged (its radius whole view pixels); the release takes it away.
  const EditArea* view = context.view != nullptr ? context.view : document->edit_area;
  const double picture_per_view = EditAreaInverseZoom(*area) / 65536.0;
  const auto show_reach = [&](QDPoint to) {
    const double radius =
        std::trunc(0.5 + std::hypot(double(to.h - start.h), double(to.v - start.v)));
    const auto r = int32_t(std::lround(radius * picture_per_view));
    const int32_t cx = context.picture_where.h, cy = context.picture_where.v;
    const auto side = [](int32_t v) { return int16_t(std::clamp(v, -32767, 32767)); };
    draw_drag_outline(view, QDRect{side(cy - r), side(cx - r), side(cy + r), side(cx + r)}, false,
                      kOutlineViewOval);
  };
  while (bp::StillDown()) {
    bp::GetGlobalMouse(&at);
    show_reach(at);
  }
  draw_drag_outline(view, QDRect{0, 0, 0, 0}, true, kOutlineViewOval);
  bp::GetGlobalMouse(&at);
  const double distance = std::hypot(double(at.h - start.h), double(at.v - start.v));
  if (distance < 0.5) return;
  const int32_t size =
      growth_drag_size(distance, EditAreaInverseZoom(*area), Quarn::Brushwerk::GetMaxBrushRadius());
  const GrowthPoint centre{int32_t(context.picture_where.h) << 16, int32_t(context.picture_where.v)
                                                                       << 16};
  const Status done = growth_apply(document, centre, size, &opened);
  if (!done.ok()) show_status(done);
}

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kFirstSlider = 4;
constexpr int16_t kSliderCount = 8;
constexpr int16_t kHardEdgesItem = 12;
constexpr int16_t kTreeItem = 13;

struct DialogState {
  DialogSlider sliders[kSliderCount];
  GrowthEventDelegate* delegate = nullptr;
};

int32_t* setting_of(GrowthSettings& s, int i) {
  int32_t* fields[kSliderCount] = {&s.length_ratio, &s.width_ratio,   &s.randomness,
                                   &s.thickness,    &s.main_branches, &s.levels,
                                   &s.spread,       &s.spread_ratio};
  return fields[i];
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (item >= kFirstSlider && item < kFirstSlider + kSliderCount)
    draw_dialog_slider(state->sliders[item - kFirstSlider], canvas);
  if (item != kPreviewItem) return;
  const std::vector<uint32_t> picture =
      growth_preview(g_settings, kGrowthPreviewSide, current_colour_slot().rgb);
  const bp::RegionRect& r = canvas.bounds;
  for (int32_t y = 0; y < kGrowthPreviewSide && r.top + y < r.bottom; ++y)
    for (int32_t x = 0; x < kGrowthPreviewSide && r.left + x < r.right;) {
      const uint32_t p = picture[size_t(y) * kGrowthPreviewSide + size_t(x)] & 0xFFFFFFu;
      int32_t end = x + 1;
      while (end < kGrowthPreviewSide &&
             (picture[size_t(y) * kGrowthPreviewSide + size_t(end)] & 0xFFFFFFu) == p)
        ++end;
      bp::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + end, r.top + y + 1}, p);
      x = end;
    }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (item >= kFirstSlider && item < kFirstSlider + kSliderCount) {
    DialogSlider& s = state->sliders[item - kFirstSlider];
    track_dialog_slider(s, dialog.click_h);
    *setting_of(g_settings, item - kFirstSlider) = s.value;
  }
  if (const bp::DialogItem* box = dialog.Find(kHardEdgesItem); box != nullptr)
    g_settings.hard_edges = box->checked ? 1 : 0;
  if (const bp::DialogItem* box = dialog.Find(kTreeItem); box != nullptr)
    g_settings.tree_style = box->checked ? 1 : 0;
}

bool document_click(void* data, bp::ModalDialog&, const bp::EventRecord& event, int16_t* item) {
  auto* state = static_cast<DialogState*>(data);
  IEventDelegate* delegate = state->delegate;
  if (!DeliverDocumentPress(delegate, event)) return false;
  *item = 0;
  return true;
}

constexpr int32_t kSliderMinima[kSliderCount] = {0, 0, 0, 66, 1 << 16, 1 << 16, 0, 0};
constexpr int32_t kSliderMaxima[kSliderCount] = {
    0x18000, 0x18000, 0x10000, 0x5555, 20 << 16, kGrowthMaxLevels << 16, 205888, 0x18000};

}  // namespace growth_detail

namespace gd = growth_detail;
namespace bp = bw::platform;

GrowthSettings& growth_settings() {
  return gd::g_settings;
}

void GrowthCoverage::reset(const QDRect& r) {
  bounds = r;
  const auto w = size_t(std::max(0, r.right - r.left));
  const auto h = size_t(std::max(0, r.bottom - r.top));
  values.assign(w * h, 0);
}

int32_t growth_drag_size(double distance, int32_t z, double max_radius) {
  const double zoom = z / 65536.0;
  if (distance * zoom > max_radius && zoom > 0) distance = max_radius / zoom;
  return int32_t(std::trunc(zoom * 65536.0 * distance + 0.5));
}

GrowthDerived growth_derive(const GrowthSettings& s) {
  GrowthDerived d;
  d.level_count = int16_t(std::clamp(gd::round16(s.levels), 1, int32_t(kGrowthMaxLevels)));
  d.branches[0] = int16_t(std::clamp(gd::round16(s.main_branches), 1, 20));
  for (int i = 1; i <= kGrowthMaxLevels; ++i) d.branches[i] = i == 1 ? 3 : 2;
  int32_t term = 65536, sum = 0;
  for (int16_t level = 0; level < d.level_count; ++level) {
    sum += term;
    term = gd::mul16(term, s.length_ratio);
  }
  d.length_sum = sum;
  d.first_length = sum > 0 ? int32_t((int64_t(s.size) << 16) / sum) : 0;
  d.first_half_width = gd::mul16(s.thickness, s.size);
  return d;
}

std::vector<uint8_t> growth_profile_table(int16_t kind) {
  if (kind != kGrowthProfileSquare && kind != kGrowthProfileSmoothStep &&
      kind != kGrowthProfileEaseOut)
    return {};
  std::vector<uint8_t> t(4097);
  for (int32_t i = 0; i <= 4096; ++i) {
    const int64_t s = 16 * int64_t(i);
    int64_t c = 0;
    if (kind == kGrowthProfileSquare) {
      c = s * s / 65536;
    } else if (kind == kGrowthProfileSmoothStep) {
      const int64_t a = s * s / 65536, b = a * s / 65536;
      c = 3 * a - 2 * b;
    } else {
      const int64_t r = 65536 - s;
      c = 65536 - r * r / 65536;
    }
    t[size_t(i)] = uint8_t(std::clamp<int64_t>((255 * c + 32768) >> 16, 0, 255));
  }
  return t;
}

QDRect growth_segment_bounds(GrowthPoint from, GrowthPoint to, int32_t w0, int32_t w1, bool hard,
                             const QDRect& clip) {
  const double r0 = std::max(0.5, w0 / 65536.0) + (hard ? 0.5 : 0);
  const double r1 = std::max(0.5, w1 / 65536.0) + (hard ? 0.5 : 0);
  const double x0 = from.x / 65536.0, y0 = from.y / 65536.0;
  const double x1 = to.x / 65536.0, y1 = to.y / 65536.0;
  const double left = std::floor(std::min(x0 - r0, x1 - r1));
  const double top = std::floor(std::min(y0 - r0, y1 - r1));
  const double right = std::ceil(std::max(x0 + r0, x1 + r1));
  const double bottom = std::ceil(std::max(y0 + r0, y1 + r1));
  QDRect r{int16_t(std::clamp(top, double(clip.top), double(clip.bottom))),
           int16_t(std::clamp(left, double(clip.left), double(clip.right))),
           int16_t(std::clamp(bottom, double(clip.top), double(clip.bottom))),
           int16_t(std::clamp(right, double(clip.left), double(clip.right)))};
  if (r.bottom <= r.top || r.right <= r.left) return QDRect{0, 0, 0, 0};
  return r;
}

void growth_stroke_segment(GrowthCoverage* c, GrowthPoint from, GrowthPoint to, int32_t w0,
                           int32_t w1, bool hard) {
  const QDRect r = growth_segment_bounds(from, to, w0, w1, hard, c->bounds);
  if (r.bottom <= r.top) return;
  const double r0 = gd::radius_of(w0, hard), r1 = gd::radius_of(w1, hard);
  const double px = from.x / 65536.0, py = from.y / 65536.0;
  const double qx = to.x / 65536.0, qy = to.y / 65536.0;
  const double dx = qx - px, dy = qy - py;
  const double length2 = dx * dx + dy * dy;
  const int32_t width = c->bounds.right - c->bounds.left;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const double cy = y + 0.5;
    uint8_t* row = &c->values[size_t(y - c->bounds.top) * size_t(width)];
    for (int32_t x = r.left; x < r.right; ++x) {
      const double cx = x + 0.5;
      uint8_t v = std::max(gd::coverage_of(*c, r0, std::hypot(cx - px, cy - py), hard),
                           gd::coverage_of(*c, r1, std::hypot(cx - qx, cy - qy), hard));
      if (length2 > 0) {
        const double u = ((cx - px) * dx + (cy - py) * dy) / length2;
        if (u > 0 && u < 1) {
          const double d = std::fabs((cx - px) * dy - (cy - py) * dx) / std::sqrt(length2);
          v = std::max(v, gd::coverage_of(*c, r0 + (r1 - r0) * u, d, hard));
        }
      }
      uint8_t& out = row[x - c->bounds.left];
      out = std::max(out, v);
    }
  }
}

QDRect growth_figure(const GrowthSettings& s, GrowthPoint centre, GrowthCoverage* coverage,
                     const QDRect& clip) {
  gd::Generator g{s, growth_derive(s), coverage, clip, QDRect{0, 0, 0, 0}, s.hard_edges != 0};
  if (s.tree_style != 0)
    g.tree(centre, centre, 0, 0, kGrowthFullTurn, g.d.first_length, g.d.first_half_width);
  else
    g.radial(centre, centre, 0, 0, kGrowthFullTurn, 0, g.d.first_half_width, g.d.first_length);
  return g.drawn;
}

std::vector<uint32_t> growth_preview(const GrowthSettings& settings, int32_t side,
                                     uint32_t colour) {
  GrowthSettings s = settings;
  s.size = side << 15;
  const RandomStateA saved = random_state_a;
  random_state_a = {kRandomFallbackSeed, 1};
  GrowthCoverage c;
  c.reset(QDRect{0, 0, int16_t(side), int16_t(side)});
  growth_figure(s, GrowthPoint{side << 15, side << 15}, &c, c.bounds);
  random_state_a = saved;
  std::vector<uint32_t> out(size_t(side) * size_t(side), 0x00FFFFFFu);
  for (size_t i = 0; i < out.size(); ++i)
    if (c.values[i] != 0)
      out[i] = lerp_rgb(0x00FFFFFFu, colour, uint16_t(c.values[i] * 257)) | uint32_t(c.values[i])
                                                                                << 24;
  return out;
}

Status growth_apply(canvas* document, GrowthPoint centre, int32_t size, bool* opened) {
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (document == nullptr) return Status::success();
  if (!bw::effectsclassic::resolve_effect_target(false, &t, &status)) return status;
  if (t.as_layer != nullptr) {
    centre.x -= int32_t(t.as_layer->origin_h) << 16;
    centre.y -= int32_t(t.as_layer->origin_v) << 16;
  }
  GrowthSettings s = gd::g_settings;
  s.size = size;
  const QDRect clip{0, 0, t.target->height, t.target->width};
  begin_progress(localized_string_or(1, kGrowthProgressEntry, "Growing"));
  const RandomStateA saved = random_state_a;
  const QDRect r = growth_figure(s, centre, nullptr, clip);
  if (r.bottom <= r.top) {
    end_progress();
    return Status::success();
  }
  if (!*opened) {
    const bool pushed =
        t.as_layer != nullptr
            ? push_floater_undo_entry(document, t.as_layer, false, kGrowthUndoKind, nullptr)
            : push_undo_entry_kind(document, false, kGrowthUndoKind, nullptr);
    if (!pushed) {
      end_progress();
      return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
    }
    *opened = true;
  }
  save_tiles_for_undo(document, t.target, r, false);
  GrowthCoverage c;
  c.reset(r);
  // The figure's edges fall off as the current brush's profile does.
  if (const brush_variant* v = engine_current_variant(); v != nullptr)
    c.profile = growth_profile_table(int16_t(v->profile));
  random_state_a = saved;
  growth_figure(s, centre, &c, clip);
  gd::composite(t, c, current_colour_slot().rgb);
  end_progress();
  QDRect shown = r;
  if (t.as_layer != nullptr) {
    shown.left = int16_t(shown.left + t.as_layer->origin_h);
    shown.right = int16_t(shown.right + t.as_layer->origin_h);
    shown.top = int16_t(shown.top + t.as_layer->origin_v);
    shown.bottom = int16_t(shown.bottom + t.as_layer->origin_v);
  }
  MarkDocumentChanged(document, true);
  inval_picture_rect(document, shown);
  return Status::success();
}

Status growth_command() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->edit_area == nullptr) return Status::success();
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(true, &t, &status)) return status;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(kGrowthDialog, &dialog))
    return Status::alert(kAlertDialogNotLoaded, kVXErrGeneral);
  gd::DialogState state;
  const GrowthSettings opened_with = gd::g_settings;
  for (int i = 0; i < gd::kSliderCount; ++i) {
    DialogSlider& s = state.sliders[i];
    s.item = int16_t(gd::kFirstSlider + i);
    s.minimum = gd::kSliderMinima[i];
    s.maximum = gd::kSliderMaxima[i];
    s.value = std::clamp(*gd::setting_of(gd::g_settings, i), s.minimum, s.maximum);
  }
  for (bp::DialogItem& item : dialog.items) {
    if (item.number == gd::kPreviewItem ||
        (item.number >= gd::kFirstSlider && item.number < gd::kFirstSlider + gd::kSliderCount)) {
      item.kind = bp::DialogItemKind::kUserItem;
      item.draw = &gd::draw_item;
    }
    if (item.number == gd::kHardEdgesItem) item.checked = gd::g_settings.hard_edges != 0;
    if (item.number == gd::kTreeItem) item.checked = gd::g_settings.tree_style != 0;
  }
  gd::GrowthEventDelegate delegate;
  state.delegate = &delegate;
  dialog.item_hit = &gd::item_hit;
  dialog.item_hit_data = &state;
  dialog.filter = &gd::document_click;
  delegate.Attach(AsBwrkEditArea(document->edit_area), reinterpret_cast<uintptr_t>(&dialog));
  set_arrow_cursor();
  gd::menus::disable_menus(true);
  const bool confirmed = bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed;
  gd::menus::disable_menus(false);
  delegate.Attach(nullptr, 0);
  if (delegate.opened) {
    finish_undo_entry();
    // Cancel takes back every figure of the session: they are one entry.
    if (!confirmed) undo_command(false);
  }
  if (!confirmed) gd::g_settings = opened_with;
  gd::menus::update_menus();
  return Status::success();
}

void register_growth() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("growth_command", [](const menus::EffectArguments&) {
    const Status done = growth_command();
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
}

void reset_growth_for_tests() {
  gd::g_settings = GrowthSettings{};
}

}  // namespace bw::effectsdialogs
