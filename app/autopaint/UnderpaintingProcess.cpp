// The underpainting pipeline: the behaviour's settings turned into pixels
// of its prepared target, stage by stage, each only when its setting is
// not neutral, each writing what it applied into the applied settings.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/autopaint/SmartBlur.h"
#include "app/autopaint/Underpainting.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/AdjustColors.h"
#include "app/effects/classic/BrightnessContrastApply.h"
#include "app/effects/image/PictureRects.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/FixedMath.h"
#include "rip/SoftenRect.h"

namespace bw::autopaint {

namespace {

constexpr int16_t kEdgeProgressText = 235;
constexpr int32_t kMaxSoftenRadius = 181;
constexpr int32_t kJaggedPoints = 45;

// Whether (x + 0.5, y + 0.5) lies inside the closed polygon (even-odd).
bool inside_polygon(const OutlinePoint* points, int32_t n, double x, double y) {
  bool in = false;
  for (int32_t i = 0, j = n - 1; i < n; j = i++) {
    const OutlinePoint& a = points[i];
    const OutlinePoint& b = points[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The area to fade, in the top bytes of `mask` (picture-sized): 0 where
// the picture is kept, 255 where it goes; the user's selection (the
// canvas's own top bytes, 255 unselected) when it is the area kept.
void fill_edge_mask(UnderpaintingBehavior& b, canvas* p, const QDRect& inner, int32_t inset,
                    bool keepSelection, TilePicture* mask) {
  const int32_t w = p->width;
  const int32_t h = p->height;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  OutlinePoint outline[kJaggedPoints];
  if (b.edgeType == kEdgeJagged && !keepSelection) jagged_outline(b.random, inner, inset, outline);
  const double cx = (inner.left + inner.right) / 2.0;
  const double cy = (inner.top + inner.bottom) / 2.0;
  const double rx = std::max(0.5, (inner.right - inner.left) / 2.0);
  const double ry = std::max(0.5, (inner.bottom - inner.top) / 2.0);
  for (int32_t y = 0; y < h; ++y) {
    if (keepSelection) {
      // Partly selected pixels keep their share.
      (void)ReadPictureRow(p->colour_plane.GetPicture(), y, 0, w, row.data());
      for (uint32_t& v : row) v &= 0xFF000000u;
    } else {
      for (int32_t x = 0; x < w; ++x) {
        bool keep = false;
        if (b.edgeType == kEdgeRectangular) {
          keep = y >= inner.top && y < inner.bottom && x >= inner.left && x < inner.right;
        } else if (b.edgeType == kEdgeOval) {
          const double dx = (x + 0.5 - cx) / rx;
          const double dy = (y + 0.5 - cy) / ry;
          keep = dx * dx + dy * dy <= 1.0;
        } else {
          keep = inside_polygon(outline, kJaggedPoints - 1, x + 0.5, y + 0.5);
        }
        row[size_t(x)] = keep ? 0u : 0xFF000000u;
      }
    }
    (void)WritePictureRow(mask, y, 0, w, row.data());
  }
}

// The target faded by the mask: the canvas toward its paper, a layer
// toward transparency.
void fade_by_mask(picture* target, canvas* p, TilePicture* mask) {
  const bool layer_target = target != p;
  const int32_t w = target->width;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  std::vector<uint32_t> m(static_cast<size_t>(w));
  const uint32_t paper = p->paper_colour;
  for (int32_t y = 0; y < target->height; ++y) {
    const int32_t py = layer_target ? y + target->origin_v : y;
    if (py < 0 || py >= p->height) continue;
    (void)ReadPictureRow(target->colour_plane.GetPicture(), y, 0, w, row.data());
    std::fill(m.begin(), m.end(), 0u);
    const int32_t ox = layer_target ? target->origin_h : 0;
    const int32_t from = std::max(0, -ox);
    const int32_t to = std::min(w, p->width - ox);
    if (from < to) (void)ReadPictureRow(mask, py, from + ox, to - from, m.data() + from);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = m[size_t(x)] >> 24;
      if (x < from || x >= to || a == 0) continue;
      uint32_t& v = row[size_t(x)];
      if (layer_target) {
        const uint32_t t = v >> 24;
        const uint32_t nt = t + ((255u - t) * a + 127u) / 255u;
        v = (v & 0x00FFFFFFu) | (nt << 24);
      } else {
        uint32_t out = v & 0xFF000000u;
        for (int shift : {0, 8, 16}) {
          const int32_t c = int32_t((v >> shift) & 0xFF);
          const int32_t q = int32_t((paper >> shift) & 0xFF);
          const int32_t n = c + ((q - c) * int32_t(a) + (q >= c ? 127 : -127)) / 255;
          out |= uint32_t(n) << shift;
        }
        v = out;
      }
    }
    (void)WritePictureRow(target->colour_plane.GetPicture(), y, 0, w, row.data());
  }
}

}  // namespace

void init_color_schemes(UnderpaintingBehavior& b) {
  static constexpr double kSchemes[kColorSchemeSlots][10] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {111.4037810661, 36.30686216401, 124.382414976094, 9.70083681675049, 124.29130778891,
       9.5026372839464, 0.75, 0.75, 0.75, 2.0},
      {82.3737154712823, 51.7229824654033, 115.873826151907, 13.064335062842, 138.543912506315,
       9.77789618644257, 1.0, 1.25, 0.75, 1.25},
      {119.353464059989, 60.030034133957, 117.173625632828, 20.4352415393793, 139.407546959309,
       19.535069064227, 0.0, 2.0, 0.0, 2.0},
      {162.974176046346, 43.1948381383691, 124.269666421809, 13.2431741130442, 130.437686044636,
       12.9935756212946, 1.0, 1.0, 1.0, 1.0},
      {175.105090166641, 30.351248789026, 112.796376505761, 4.84840914060306, 139.236230906457,
       4.08473023273418, 0.75, 1.5, 0.75, 0.75},
      {131.209888026204, 44.7572153695923, 108.02810939876, 10.1591377691338, 139.983916401823,
       7.42308156225341, 1.0, 1.0, 1.0, 1.5},
  };
  for (int32_t s = 0; s < kColorSchemeSlots; ++s)
    std::copy(std::begin(kSchemes[s]), std::end(kSchemes[s]), b.colorSchemes[s].values);
}

int32_t edge_inset(double amount, int32_t w, int32_t h) {
  return double_to_int_rounded(amount * 0.25 * double(std::min(w, h)));
}

int32_t edge_soften_radius(int32_t inset) {
  return std::min(kMaxSoftenRadius, inset);
}

int32_t edge_seed(double amount) {
  return double_to_int_rounded(amount * 65535.0);
}

void jagged_outline(EdgeRandom& random, const QDRect& inner, int32_t amplitude,
                    OutlinePoint out[45]) {
  const double t = inner.top;
  const double l = inner.left;
  const double bo = inner.bottom;
  const double r = inner.right;
  OutlinePoint points[kJaggedPoints];
  int32_t count = 0;
  for (const OutlinePoint& corner : {OutlinePoint{l, t}, OutlinePoint{l, bo}, OutlinePoint{r, bo},
                                     OutlinePoint{r, t}, OutlinePoint{l, t}})
    points[count++] = corner;
  static constexpr double kDirections[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
  for (int32_t side = 0; side < 4; ++side) {
    const int32_t at = side * 11;
    const OutlinePoint start = points[at];
    const OutlinePoint end = points[at + 1];
    for (int32_t j = 10; j >= 1; --j) {
      const float f = float(j) * (1.0f / 11.0f);
      const float rr = random.between(-0.5f, 0.5f);
      OutlinePoint p;
      p.x = double(amplitude) * kDirections[side][0] * double(rr) + start.x +
            (end.x - start.x) * double(f);
      p.y = double(amplitude) * kDirections[side][1] * double(rr) + start.y +
            (end.y - start.y) * double(f);
      // Inserted just after the start: the points end in order of f.
      std::copy_backward(points + at + 1, points + count, points + count + 1);
      points[at + 1] = p;
      ++count;
    }
  }
  std::copy(points, points + kJaggedPoints, out);
}

void apply_color_scheme(UnderpaintingBehavior& b, picture* target, const QDRect& rect,
                        int32_t scheme, bool blendInSelection) {
  if (scheme >= 1 && scheme <= kColorSchemeSlots) {
    match_to_color_statistics(b.colorSchemes[scheme - 1], target, rect, blendInSelection);
  } else if (scheme >= kFirstDocumentScheme) {
    const int32_t index = scheme - kFirstDocumentScheme;
    if (index < bw::views::open_document_count())
      if (canvas* source = bw::views::document_at(index))
        match_to_picture(source, target, rect, blendInSelection, 1.0, 1.0, 1.0, 1.0);
  }
}

void apply_edge_effect(UnderpaintingBehavior& b, bool progress, bool keepSelection) {
  canvas* p = get_current_picture();
  picture* target = b.target != nullptr ? b.target : p;
  if (p == nullptr || target == nullptr) return;
  fximage::StageProgress& stage = fximage::progress_stage();
  // The canvas takes seven steps, a layer five, as the bar has always
  // shown.
  const bool on_canvas = target == p;
  stage.scale = on_canvas ? 0.14285715f : 0.2f;
  stage.offset = 0.0f;
  if (progress) {
    begin_progress(GetIndString(kSmartBlurStrings, kEdgeProgressText));
    (void)update_progress(0.0f, false);
  }
  auto tick = [&](int n) {
    for (int i = 0; i < n; ++i) {
      stage.offset += stage.scale;
      if (progress) (void)update_progress(stage.offset, false);
    }
  };
  const int32_t w = p->width;
  const int32_t h = p->height;
  const int32_t inset = edge_inset(b.edgeAmount, w, h);
  const QDRect inner{int16_t(inset), int16_t(inset), int16_t(h - inset), int16_t(w - inset)};
  TilePictureRef mask;
  mask.Create(nullptr, int16_t(w), int16_t(h), int32_t(0xFF000000u), kPixelARGB, 1, 0.0, 0.0);
  if (mask.GetPicture() != nullptr) {
    if (on_canvas) tick(1);
    // The area kept, feathered by the soften kernel around it, then the
    // rest faded: the selection's own steps (select, soften, invert,
    // clear) done on a private mask, so the user's selection stays as it
    // was.
    fill_edge_mask(b, p, inner, inset, keepSelection, mask.GetPicture());
    tick(1);
    (void)binomial_soften_rect(mask.GetPicture(), int16_t(w), int16_t(h), inner,
                               edge_soften_radius(inset) * 65536);
    tick(2);
    fade_by_mask(target, p, mask.GetPicture());
    tick(on_canvas ? 3 : 2);
    mask.Free();
  }
  if (progress) end_progress();
}

void process_underpainting(UnderpaintingBehavior& b) {
  const UnderpaintingSettings& d = kDefaultUnderpaintingSettings;
  UnderpaintingSettings& c = b.current;
  if (b.colorScheme != 0)
    apply_color_scheme(b, b.target, b.processRect, b.colorScheme, b.blendInSelection);
  // Adjust Colors on the same target, without undo or record: the
  // underpainting keeps its own saved copy and Apply step.
  if (c.hue != d.hue || c.saturation != d.saturation || c.value != d.value)
    (void)bw::effectsclassic::adjust_colors_with(c.hue, c.saturation, c.value, false);
  b.applied.hue = c.hue;
  b.applied.saturation = c.saturation;
  b.applied.value = c.value;
  if (c.brightness != d.brightness || c.contrast != d.contrast)
    bw::effectsclassic::brightness_contrast_apply(int16_t(std::trunc(c.brightness)),
                                                  int16_t(std::trunc(c.contrast)));
  b.applied.brightness = c.brightness;
  b.applied.contrast = c.contrast;
  if (c.smartBlur != d.smartBlur)
    SmartBlur(b.target, b.processRect, b.blendInSelection, true, float(c.smartBlur));
  b.applied.smartBlur = c.smartBlur;
  if (percent_of(b.edgeAmount) >= 1 && b.edgeType != kEdgeNone) {
    const int32_t seed = edge_seed(b.edgeAmount);
    b.random = EdgeRandom(uint32_t(seed), seed < 0 ? 0xFFFFFFFFu : 0u);
    apply_edge_effect(b, true, b.edgeKeepsSelection);
    underpainting_sliders().lastAppliedEdge = underpainting_sliders().edgeAmount;
  }
}

}  // namespace bw::autopaint
