#include "app/colour/ColourWheel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include <omp.h>

#include "BrushEngine/dabs/BristleTeam.h"
#include "app/colour/ColourPaletteMenuCommands.h"
#include "app/colour/CurrentColours.h"
#include "app/framework/widgets/ColorWheel.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/views/EditAreaMouse.h"
#include "foundation/FixedPoint.h"
#include "foundation/TextEncoding.h"
#include "platform/os/threads.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/events.h"
#include "rip/HlsFloatInline.h"
#include "rip/PackedColour.h"

namespace colour_wheel_detail {

constexpr double kRingWidth = 20.0;
constexpr double kEdgeSoftness = 2.0;
constexpr double kMarkerChord = 15.0;
constexpr double kTriangleMarkerHalf = 2.0;
constexpr double kMarkerLineWidth = 1.0;
constexpr double kPi = 3.141592653589793;
constexpr double kAngle = 0.5235987755982988;  // 30 degrees
constexpr uint16_t kShiftKey = 0x200;
enum : int16_t { kLeftArrow = 28, kRightArrow = 29, kUpArrow = 30, kDownArrow = 31 };
constexpr int16_t kMinSize = 200, kMaxSize = 800;

enum { kRing = 0, kGreyRing = 1, kTriangle = 2, kGreyTriangle = 3 };

std::string label(const wchar_t* key) {
  return WStringToUTF8(GetStringTables().Lookup(L"Color Wheel", key));
}

// A straight channel to the premultiplied form cairo draws.
inline uint32_t premultiplied(uint32_t channel, uint32_t alpha) {
  return (channel * alpha + 127) / 255;
}

// One straight alpha-first pixel to the premultiplied form cairo draws.
void premultiply_pixel(const uint8_t* straight, uint8_t* out) {
  const uint32_t a = straight[0];
  out[0] = uint8_t(a);
  for (size_t k = 1; k < 4; ++k) out[k] = uint8_t(premultiplied(straight[k], a));
}

// Fewest rows a member of the painting team is given.
constexpr int32_t kRowsPerMember = 8;

// Runs `rows` over [top, bottom) in slices on the painting team's helpers
// beside the calling thread (one slice each; the calling thread takes any
// slice no helper has begun). The rows must be independent of each other.
void run_row_slices(int32_t top, int32_t bottom,
                    const std::function<void(int32_t, int32_t)>& rows) {
  if (bottom <= top) return;
  const int32_t most = (bottom - top) / kRowsPerMember;
  const int32_t slices =
      omp_in_parallel() ? 1
                        : std::clamp(omp_get_max_threads(), 1,
                                     std::min(bw::platform::kMaxTeamThreads, std::max(most, 1)));
  if (slices == 1) {
    rows(top, bottom);
    return;
  }
  struct Slices {
    const std::function<void(int32_t, int32_t)>* rows;
    int32_t top, bottom, slices;
    static void run(void* user, int32_t job, int32_t) {
      const Slices& w = *static_cast<const Slices*>(user);
      if (job >= w.slices) return;  // (the team's second half of jobs: nothing to apply)
      const int64_t n = w.bottom - w.top;
      const int32_t r0 = w.top + int32_t(n * job / w.slices);
      const int32_t r1 = w.top + int32_t(n * (job + 1) / w.slices);
      if (r1 > r0) (*w.rows)(r0, r1);
    }
  };
  Slices w{&rows, top, bottom, slices};
  bristle_team::run_judged_jobs(slices, &Slices::run, &w);
}

// The work of hls_float::hls_to_rgb in its own order, cut where the hue
// comes in.
HueFreeColour hue_free_colour(uint32_t saturation_lightness) {
  const uint32_t lightness = (saturation_lightness >> 8) & 0xFFu;
  const double s = hls_float::kTables.unit[(saturation_lightness >> 16) & 0xFFu];
  const double l = hls_float::kTables.unit[lightness];
  const double q = lightness <= 127u ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  HueFreeColour c;
  c.p = p;
  c.gap = q - p;
  c.p_byte = uint8_t(hls_float::rounded_byte(std::min(p, 1.0) * 255.0));
  c.q_byte = uint8_t(hls_float::rounded_byte(std::min(q, 1.0) * 255.0));
  return c;
}

uint32_t colour_of_hue(const HueFreeColour& c, uint32_t hue) {
  const hls_float::HueRow& row = hls_float::kTables.hue[hue & 0xFFu];
  const double vary = std::min(c.p + (row.six * c.gap) * row.x, row.cap);
  return hls_float::rounded_byte(vary * 255.0) << row.shift_vary |
         uint32_t(c.p_byte) << row.shift_p | uint32_t(c.q_byte) << row.shift_q;
}

}  // namespace colour_wheel_detail

namespace cwb = colour_wheel_detail;

// The framework wheel, plotting into the buddy's bitmaps.
class CColorWheelBuddy::Shape : public Quarn::Brushwerk::Framework::ColorWheel {
 public:
  explicit Shape(CColorWheelBuddy* wheel) : ColorWheel(nullptr), wheel_(wheel) {}
  void PlotRingPixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue,
                     bool colourful) override {
    Plot(colourful ? cwb::kRing : cwb::kGreyRing, x, y, alpha, red, green, blue, colourful);
  }
  void PlotTrianglePixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                         uint8_t blue, bool colourful) override {
    Plot(colourful ? cwb::kTriangle : cwb::kGreyTriangle, x, y, alpha, red, green, blue, colourful);
  }

 private:
  void Plot(int index, int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
            uint8_t blue, bool colourful) {
    // (the buddy renders its triangles from points of its own)
    if (index > cwb::kGreyRing) return;
    std::vector<uint8_t>& b = wheel_->bitmaps_[index];
    const int32_t s = wheel_->bitmap_size_;
    if (x < 0 || y < 0 || x >= s || y >= s || b.empty()) return;
    const size_t at = (size_t(y) * size_t(s) + size_t(x)) * 4;
    uint8_t* p = b.data() + at;
    // The grey images show at half strength.
    p[0] = colourful ? alpha : uint8_t(alpha * 128 / 255);
    p[1] = red;
    p[2] = green;
    p[3] = blue;
    // The form cairo draws is made beside it, pixel by pixel.
    std::vector<uint8_t>& m = wheel_->premultiplied_[index];
    if (m.size() == b.size()) cwb::premultiply_pixel(p, m.data() + at);
  }
  CColorWheelBuddy* wheel_;
};

bool apply_wheel_color(uint32_t hls) {
  const ColourSlot edited = current_slot_edited() || !colour_slot_edited()
                                ? current_colour_slot()
                                : background_colour_slot();
  if (hls == edited.hls) return false;
  set_current_color_hls_unrecorded(hls, true);
  return true;
}

CColorWheelBuddy::CColorWheelBuddy(palette_rect_item* owner)
    : owner_(owner), shape_(std::make_unique<Shape>(this)) {
  shape_->SetDataSource(&hls_);
}

CColorWheelBuddy::~CColorWheelBuddy() {
  shape_->SetDataSource(nullptr);
}

uint32_t CColorWheelBuddy::EditedHls() const {
  const bool background = colour_slot_edited() && !current_slot_edited();
  return background ? background_colour_slot().hls : current_colour_slot().hls;
}

void CColorWheelBuddy::SetSize(int32_t size) {
  size_ = std::max<int32_t>(size, 1);
}

void CColorWheelBuddy::Prepare() {
  colour_ = EditedHls();
  hls_.SetValue(colour_);
  if (size_ != bitmap_size_) {
    bitmap_size_ = size_;
    ReleaseResources();
  }
  if (colour_ != marker_colour_) marker_ = {-1, -1};
  if (bitmaps_[cwb::kRing].empty() || bitmaps_[cwb::kGreyRing].empty()) {
    const size_t bytes = size_t(bitmap_size_) * size_t(bitmap_size_) * 4;
    // A bitmap and its premultiplied form are made together, blank.
    for (int k : {cwb::kRing, cwb::kGreyRing}) {
      bitmaps_[k].assign(bytes, 0);
      premultiplied_[k].assign(bytes, 0);
    }
    shape_->RenderRing(bitmap_size_, cwb::kRingWidth, cwb::kEdgeSoftness, true);
    shape_->RenderRing(bitmap_size_, cwb::kRingWidth, cwb::kEdgeSoftness, false);
    ++ring_renders_;
    ring_layer_.reset();
  }
  const int hue = int(colour_ >> 24);
  if (crops_[cwb::kTriangle].hue != hue) {
    RenderTriangle(cwb::kTriangle);
    ++triangle_renders_;
  }
  // The grey triangle (of a disabled wheel) only when it is shown: every
  // hue change would render it again for nothing.
  if (grey_ && crops_[cwb::kGreyTriangle].hue != hue) RenderTriangle(cwb::kGreyTriangle);
}

// What the framework wheel's render plots, from the points kept for the
// size: a hue change works out the colours of the triangle's own pixels
// and nothing else (every other pixel is blank at any hue).
void CColorWheelBuddy::RenderTriangle(int index) {
  const bool colourful = index == cwb::kTriangle;
  const int32_t s = bitmap_size_;
  TrianglePoints& points = triangle_points_;
  if (!triangle_placed_) {
    triangle_placed_ = true;
    shape_->PlaceTriangle(s, cwb::kRingWidth);
    Box& box = triangle_box_;
    shape_->TriangleBox(s, box.left, box.top, box.right, box.bottom);
    points = TrianglePoints{};
    for (int32_t y = box.top; y < box.bottom; ++y)
      for (int32_t x = box.left; x < box.right; ++x) {
        uint8_t alpha = 0;
        uint32_t saturation_lightness = 0;
        if (!shape_->TrianglePointAt(x, y, cwb::kEdgeSoftness, alpha, saturation_lightness))
          continue;
        const cwb::HueFreeColour c = cwb::hue_free_colour(saturation_lightness);
        points.in_crop.push_back((y - box.top) * (box.right - box.left) + (x - box.left));
        points.in_wheel.push_back(y * s + x);
        if (points.spans.empty() || points.spans.back().top != y || points.spans.back().right != x)
          points.spans.push_back(Box{x, y, x, y + 1});
        points.spans.back().right = x + 1;
        points.p.push_back(c.p);
        points.gap.push_back(c.gap);
        points.alpha.push_back(alpha);
        points.p_byte.push_back(c.p_byte);
        points.q_byte.push_back(c.q_byte);
        points.p_premultiplied.push_back(cwb::premultiplied(c.p_byte, alpha));
        points.q_premultiplied.push_back(cwb::premultiplied(c.q_byte, alpha));
      }
  }
  const Box& box = triangle_box_;
  Crop& crop = crops_[index];
  const int32_t width = std::max(box.right - box.left, 0),
                height = std::max(box.bottom - box.top, 0);
  if (crop.words.size() != size_t(width) * size_t(height))
    crop = Crop{box.left, box.top, width, height,
                std::vector<uint32_t>(size_t(width) * size_t(height), 0u)};
  const uint32_t hue = shape_->BoundHueBits() >> 24;
  uint32_t* words = crop.words.data();
  const size_t n = points.size();
  crop.hue = int(hue);
  crop.serial = ++crop_serial_;
  // A hue worked out before at this size gives the same words.
  const auto kept =
      std::find_if(kept_triangles_.begin(), kept_triangles_.end(),
                   [&](const KeptTriangle& k) { return k.index == index && k.hue == int(hue); });
  if (kept != kept_triangles_.end()) {
    for (size_t k = 0; k < n; ++k) words[points.in_crop[k]] = kept->words[k];
    return;
  }
  if (colourful) {
    // colour_of_hue with the hue's row read once.
    const hls_float::HueRow& row = hls_float::kTables.hue[hue];
    const double six = row.six, x = row.x, cap = row.cap;
    const uint32_t vary_at = row.shift_vary, p_at = row.shift_p, q_at = row.shift_q;
    for (size_t k = 0; k < n; ++k) {
      const double vary = std::min(points.p[k] + (six * points.gap[k]) * x, cap);
      const uint32_t a = points.alpha[k];
      words[points.in_crop[k]] =
          a << 24 | cwb::premultiplied(hls_float::rounded_byte(vary * 255.0), a) << vary_at |
          uint32_t(points.p_premultiplied[k]) << p_at | uint32_t(points.q_premultiplied[k]) << q_at;
    }
  } else {
    for (size_t k = 0; k < n; ++k) {
      const cwb::HueFreeColour c{points.p[k], points.gap[k], points.p_byte[k], points.q_byte[k]};
      const uint32_t colour =
          Quarn::Brushwerk::Framework::ColorWheel::ToGrey(cwb::colour_of_hue(c, hue));
      // The grey images show at half strength.
      const uint32_t a = uint32_t(points.alpha[k]) * 128 / 255;
      words[points.in_crop[k]] = a << 24 | cwb::premultiplied((colour >> 16) & 0xFFu, a) << 16 |
                                 cwb::premultiplied((colour >> 8) & 0xFFu, a) << 8 |
                                 cwb::premultiplied(colour & 0xFFu, a);
    }
  }
  // A memo past its bound is dropped whole.
  constexpr size_t kMostKept = 32;
  if (kept_triangles_.size() >= kMostKept) kept_triangles_.clear();
  KeptTriangle keep{index, int(hue), std::vector<uint32_t>(n)};
  for (size_t k = 0; k < n; ++k) keep.words[k] = words[points.in_crop[k]];
  kept_triangles_.push_back(std::move(keep));
}

void CColorWheelBuddy::EnsureBitmaps() {
  Prepare();
}

void CColorWheelBuddy::ReleaseResources() {
  for (std::vector<uint8_t>& b : bitmaps_) {
    b.clear();
    b.shrink_to_fit();
  }
  for (std::vector<uint8_t>& b : premultiplied_) {
    b.clear();
    b.shrink_to_fit();
  }
  for (Crop& c : crops_) c = Crop{};
  triangle_points_ = TrianglePoints{};
  triangle_box_ = Box{};
  triangle_placed_ = false;
  kept_triangles_.clear();
  own_.reset();
  ring_layer_.reset();
  base_.clear();
  base_.shrink_to_fit();
  base_ring_index_ = base_triangle_index_ = -1;
  own_on_base_ = false;
  marker_boxes_.clear();
  own_changed_.clear();
  own_changed_all_ = true;
  own_changed_triangle_ = false;
  blended_ = Blended{};
  kept_markers_.clear();
  marker_ = {-1, -1};
}

CColorWheelBuddy::Point CColorWheelBuddy::RingCentre() const {
  return {float(shape_->GetCentreX()), float(shape_->GetCentreY())};
}
double CColorWheelBuddy::InnerRadius() const {
  return shape_->GetInnerRadius();
}
double CColorWheelBuddy::OuterRadius() const {
  return shape_->GetOuterRadius();
}

CColorWheelBuddy::Point CColorWheelBuddy::Corner(int index) const {
  const auto& v = shape_->GetTriangleVertices()[std::clamp(index, 0, 2)];
  return {v.x, v.y};
}

bool CColorWheelBuddy::InRing(float x, float y) const {
  const double dx = shape_->GetCentreX() - x, dy = y - shape_->GetCentreY();
  const double d2 = dx * dx + dy * dy;
  const double inner = shape_->GetInnerRadius(), outer = shape_->GetOuterRadius();
  return inner * inner < d2 && d2 < outer * outer;
}

bool CColorWheelBuddy::InTriangle(float x, float y) const {
  return shape_->IsInTriangle(x, y);
}

uint32_t CColorWheelBuddy::HueAt(float x, float y) const {
  return shape_->RingValueAt(int32_t(shape_->GetCentreX() - x), int32_t(y - shape_->GetCentreY()));
}

uint32_t CColorWheelBuddy::SaturationLightnessAt(float x, float y) const {
  return shape_->TriangleValueAt(x, y);
}

CColorWheelBuddy::Point CColorWheelBuddy::Marker() {
  if (marker_.x >= 0 && marker_.y >= 0) return marker_;
  const Point k = Corner(0), u = Corner(1), w = Corner(2);
  const double height = k.y - w.y;  // 2 r cos 30
  const double c = u.y;
  const double s = double((colour_ >> 16) & 255), l = double((colour_ >> 8) & 255);
  const double y = w.y + (1.0 - l / 255.0) * height;
  const double across = (height / 2.0 - std::fabs(c - y)) / std::tan(cwb::kAngle);
  const double x = k.x + s / 255.0 * std::max(across, 0.0);
  marker_ = {float(x), float(y)};
  marker_colour_ = colour_;
  return marker_;
}

void CColorWheelBuddy::BeginTrack() {
  mode_ = 0;
  SetCursorById(kArrowCursorId, false, nullptr);
}

bool CColorWheelBuddy::TrackSample(float x, float y) {
  Prepare();
  uint32_t value = 0;
  if (mode_ == 0) {
    if (InRing(x, y)) {
      mode_ = 1;
    } else if (InTriangle(x, y)) {
      mode_ = 2;
    } else {
      // A press beside the wheel is a press away from the palette field
      // being typed in: its value takes effect.
      bw::views::commit_palette_field();
      return false;
    }
  }
  if (mode_ == 1) {
    value = HueAt(x, y);
  } else {
    float px = x, py = y;
    shape_->ClampToTriangle(px, py);
    marker_ = {px, py};
    value = SaturationLightnessAt(px, py);
  }
  const bool changed = apply_wheel_color(value);
  // A drag places the marker itself: it is not placed again from the
  // rounded colour.
  if (mode_ == 2) marker_colour_ = EditedHls();
  return changed;
}

int32_t CColorWheelBuddy::Click(void*, const QDRect& rect, LongPoint where, uint32_t, uint16_t) {
  BeginTrack();
  TrackSample(float(where.x - rect.left), float(where.y - rect.top));
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t answer = bw::platform::TrackMouseLocation(&h, &v, &modifiers);
    if (answer == bw::platform::kMouseTrackReleased) break;
    TrackSample(float(h - rect.left), float(v - rect.top));
  }
  // The drag's samples were live; the release finishes the change.
  finish_current_colour_change();
  return 1;
}

bool CColorWheelBuddy::KeyPress(int16_t key, uint16_t modifiers) {
  if (key < cwb::kLeftArrow || key > cwb::kDownArrow) return false;
  Prepare();
  const float step = (modifiers & cwb::kShiftKey) != 0 ? 10.0f : 1.0f;
  const Point from = Marker();
  Point to = from;
  switch (key) {
    case cwb::kLeftArrow:
      to.x -= step;
      break;
    case cwb::kRightArrow:
      to.x += step;
      break;
    case cwb::kUpArrow:
      to.y -= step;
      break;
    default:
      to.y += step;
      break;
  }
  shape_->ClampToTriangle(to.x, to.y);
  if (to == from) return true;
  marker_ = to;
  const bool changed = apply_wheel_color(SaturationLightnessAt(to.x, to.y));
  if (changed) finish_current_colour_change();
  marker_colour_ = EditedHls();
  if (notice_ != nullptr) notice_(this, changed, to);
  return true;
}

std::string CColorWheelBuddy::GetHelpText(bool option_held, bool sliders_rgb) const {
  if (!color_wheel_tooltips()) return {};
  char text[160];
  const bool background = colour_slot_edited() && !current_slot_edited();
  const uint32_t rgb = background ? background_colour_slot().rgb : current_colour_slot().rgb;
  const unsigned r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  if (option_held) {
    std::snprintf(text, sizeof text, "%X %X %X", r, g, b);
    return text;
  }
  if (sliders_rgb) {
    std::snprintf(text, sizeof text, "%s %u %s %u %s %u", cwb::label(L"Red Tooltip").c_str(), r,
                  cwb::label(L"Green Tooltip").c_str(), g, cwb::label(L"Blue Tooltip").c_str(), b);
    return text;
  }
  const uint32_t hls = EditedHls();
  std::snprintf(text, sizeof text, "%s %u %s %u %s %u", cwb::label(L"Hue Tooltip").c_str(),
                unsigned(hls >> 24), cwb::label(L"Saturation Tooltip").c_str(),
                unsigned((hls >> 16) & 255), cwb::label(L"Value Tooltip").c_str(),
                unsigned((hls >> 8) & 255));
  return text;
}

void CColorWheelBuddy::Refresh() {
  notify_data_source_flag(kSourceColourRing, false);
}

void CColorWheelBuddy::GetSizeLimits(int16_t* min_size, int16_t* max_size) {
  if (min_size != nullptr) *min_size = cwb::kMinSize;
  if (max_size != nullptr) *max_size = cwb::kMaxSize;
}

void CColorWheelBuddy::DrawMarkers(bw::platform::cg::Context& target, std::vector<Box>* touched) {
  namespace cg = bw::platform::cg;
  const cg::ColorComponents ink{0, 0, 0, 1};
  // Marker geometry is worked out with y growing upwards, then flipped
  // into the context's y-down space.
  const double flip = origin_y_ + size_;
  const auto to_device = [&](double x_up, double y_up) {
    return std::pair<double, double>{origin_x_ + x_up, flip - y_up};
  };
  // The pixels a marker's one-pixel lines may change: its points' bounds
  // and a margin for the line's half width, its joins and the soft edge.
  double low_x = 0, low_y = 0, high_x = 0, high_y = 0;
  const auto reach = [&](double x, double y) {
    low_x = std::min(low_x, x);
    low_y = std::min(low_y, y);
    high_x = std::max(high_x, x);
    high_y = std::max(high_y, y);
  };
  const auto start_box = [&](double x, double y) {
    low_x = high_x = x;
    low_y = high_y = y;
  };
  const auto end_box = [&]() {
    if (touched == nullptr) return;
    constexpr double kMargin = 3.0;
    Box b{int32_t(std::floor(low_x - kMargin)), int32_t(std::floor(low_y - kMargin)),
          int32_t(std::ceil(high_x + kMargin)) + 1, int32_t(std::ceil(high_y + kMargin)) + 1};
    b = {std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, target.Width()),
         std::min(b.bottom, target.Height())};
    if (!b.empty()) touched->push_back(b);
  };
  const double rho1 = InnerRadius() + 1.0, rho2 = OuterRadius() - 2.0;
  const double m = rho1 + rho2;
  const double delta =
      m > 0 ? std::acos(std::clamp(1.0 - cwb::kMarkerChord * cwb::kMarkerChord / (2.0 * m * m),
                                   -1.0, 1.0))
            : 0.0;
  const double phi = (1.0 - double(colour_ >> 24) / 255.0) * 2.0 * cwb::kPi - cwb::kPi / 2.0;
  const double cx = shape_->GetCentreX(), cy = shape_->GetCentreY();
  const auto at = [&](double rho, double angle) {
    return to_device(cx + rho * std::cos(angle), cy + rho * std::sin(angle));
  };
  constexpr int kSteps = 8;
  auto [x0, y0] = at(rho1, phi - delta / 2);
  start_box(x0, y0);
  target.MoveTo(x0, y0);
  for (int k = 0; k <= kSteps; ++k) {
    auto [x, y] = at(rho2, phi - delta / 2 + delta * k / kSteps);
    reach(x, y);
    target.LineTo(x, y);
  }
  for (int k = kSteps; k >= 0; --k) {
    auto [x, y] = at(rho1, phi - delta / 2 + delta * k / kSteps);
    reach(x, y);
    target.LineTo(x, y);
  }
  target.ClosePath();
  target.StrokePath(ink, cwb::kMarkerLineWidth);
  end_box();

  const Point p = Marker();
  auto [mx, my] = to_device(p.x, size_ - p.y);
  const double h = cwb::kTriangleMarkerHalf;
  target.AddRect(mx - h, my - h, 2 * h, 2 * h);
  target.StrokePath(ink, cwb::kMarkerLineWidth);
  target.StrokeLineSegments({mx - 6, my, mx - 2, my, mx + 2, my, mx + 6, my, mx, my - 6, mx, my - 2,
                             mx, my + 2, mx, my + 6});
  start_box(mx - 6, my - 6);
  reach(mx + 6, my + 6);
  end_box();
}

namespace colour_wheel_detail {

// A premultiplied word painted over another, as the drawing contexts
// composite a picture over their pixels: each channel d * (255 - a) / 255
// rounded as they round it, plus the source's, held at 255.
uint32_t over(uint32_t source, uint32_t under) {
  const uint32_t a = source >> 24;
  if (a == 255 || under == 0) return source;
  if (source == 0) return under;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t t = ((under >> shift) & 0xFFu) * (255 - a) + 0x80u;
    t = (t + (t >> 8)) >> 8;
    out |= std::min<uint32_t>(((source >> shift) & 0xFFu) + t, 255u) << shift;
  }
  return out;
}

}  // namespace colour_wheel_detail

// The ring layer's words with the triangle's cut-out painted over them:
// all of them for a new size or look, else the triangle's own pixels.
void CColorWheelBuddy::ComposeBase(int ring_index, int triangle_index) {
  const Crop& t = crops_[triangle_index];
  int32_t ring_row_bytes = 0;
  const uint32_t* ring = ring_layer_->Pixels(&ring_row_bytes);
  const size_t words = size_t(size_) * size_t(size_);
  if (ring == nullptr) {
    base_.assign(words, 0u);
    return;
  }
  const auto ring_row = [&](int32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(ring) +
                                             size_t(y) * size_t(ring_row_bytes));
  };
  if (base_.size() != words || base_ring_index_ != ring_index) {
    // Kept markers were stroked over another ring.
    kept_markers_.clear();
    base_.resize(words);
    for (int32_t y = 0; y < size_; ++y)
      std::memcpy(base_.data() + size_t(y) * size_t(size_), ring_row(y), size_t(size_) * 4);
  }
  // The cut-out is blank but for the triangle's own pixels, the same ones
  // at any hue: only they are painted over the ring's pixels again.
  const TrianglePoints& points = triangle_points_;
  size_t k = 0;
  for (const Box& span : points.spans) {
    const uint32_t* ring_pixels = ring_row(span.top);
    uint32_t* to = base_.data() + size_t(span.top) * size_t(size_);
    for (int32_t x = span.left; x < span.right; ++x, ++k)
      to[x] = cwb::over(t.words[size_t(points.in_crop[k])], ring_pixels[x]);
  }
  base_ring_index_ = ring_index;
  base_triangle_index_ = triangle_index;
  base_serial_ = t.serial;
}

// The pixels under the markers are the ring's and the triangle's of the
// hue (at this size and look): markers stroked once for a hue and a place
// give the same pixels whenever they are stroked there again, so those
// pixels are kept and pasted (a user's few colours, a script played again).
bool CColorWheelBuddy::PasteKeptMarkers(const MarkersAt& markers) {
  const auto found = std::find_if(kept_markers_.begin(), kept_markers_.end(),
                                  [&](const KeptMarkers& k) { return k.at == markers; });
  if (found == kept_markers_.end()) return false;
  int32_t row_bytes = 0;
  uint32_t* own = own_->PixelsToWrite(&row_bytes);
  if (own == nullptr) return false;
  const uint32_t* from = found->pixels.data();
  for (const Box& b : found->boxes)
    for (int32_t y = b.top; y < b.bottom; ++y, from += b.right - b.left)
      std::memcpy(
          reinterpret_cast<uint8_t*>(own) + size_t(y) * size_t(row_bytes) + size_t(b.left) * 4,
          from, size_t(b.right - b.left) * 4);
  own_->MarkPixelsChanged();
  marker_boxes_ = found->boxes;
  return true;
}

void CColorWheelBuddy::KeepMarkers(const MarkersAt& markers) {
  // A memo past its bound is dropped whole.
  constexpr size_t kMostKept = 64;
  if (kept_markers_.size() >= kMostKept) kept_markers_.clear();
  int32_t row_bytes = 0;
  const uint32_t* own = own_->Pixels(&row_bytes);
  if (own == nullptr) return;
  KeptMarkers kept{markers, marker_boxes_, {}};
  for (const Box& b : marker_boxes_)
    for (int32_t y = b.top; y < b.bottom; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(
          reinterpret_cast<const uint8_t*>(own) + size_t(y) * size_t(row_bytes));
      kept.pixels.insert(kept.pixels.end(), row + b.left, row + b.right);
    }
  kept_markers_.push_back(std::move(kept));
}

void CColorWheelBuddy::RestoreOwn(const std::vector<Box>& boxes, bool triangle) {
  int32_t row_bytes = 0;
  uint32_t* own = own_->PixelsToWrite(&row_bytes);
  if (own == nullptr) return;
  if (triangle)
    for (const Box& span : triangle_points_.spans)
      std::memcpy(reinterpret_cast<uint8_t*>(own) + size_t(span.top) * size_t(row_bytes) +
                      size_t(span.left) * 4,
                  base_.data() + size_t(span.top) * size_t(size_) + size_t(span.left),
                  size_t(span.right - span.left) * 4);
  for (const Box& b : boxes)
    for (int32_t y = b.top; y < b.bottom; ++y)
      std::memcpy(
          reinterpret_cast<uint8_t*>(own) + size_t(y) * size_t(row_bytes) + size_t(b.left) * 4,
          base_.data() + size_t(y) * size_t(size_) + size_t(b.left), size_t(b.right - b.left) * 4);
  own_->MarkPixelsChanged();
}

void CColorWheelBuddy::NoteOwnChanged(const std::vector<Box>& boxes) {
  if (own_changed_all_) return;
  // Past a few boxes the whole square is blended again: cheaper than
  // keeping count of many small ones.
  constexpr size_t kMostBoxes = 16;
  own_changed_.insert(own_changed_.end(), boxes.begin(), boxes.end());
  if (own_changed_.size() > kMostBoxes) own_changed_all_ = true;
}

void CColorWheelBuddy::draw_color_wheel(bw::platform::cg::Context* target) {
  Prepare();
  if (target == nullptr) {
    if (!own_ || own_->Width() != size_) {
      own_ = std::make_unique<bw::platform::cg::Context>(size_, size_);
      own_on_base_ = false;
      own_changed_all_ = true;
    }
    target = own_.get();
  }
  if (!target->IsValid()) return;
  const int ring_index = grey_ ? cwb::kGreyRing : cwb::kRing;
  const int triangle_index = grey_ ? cwb::kGreyTriangle : cwb::kTriangle;
  if (bitmaps_[ring_index].empty() || crops_[triangle_index].hue < 0) return;
  const std::vector<uint8_t>& ring_p = premultiplied_[ring_index];
  const Crop& t = crops_[triangle_index];
  const bool own_unscaled =
      target == own_.get() && origin_x_ == 0 && origin_y_ == 0 && size_ == bitmap_size_;
  if (own_unscaled) {
    // The wheel's own pixels: the ring layer with the triangle's cut-out
    // over it, then the markers. Either is what clearing and painting the
    // whole bitmaps gives, byte for byte: the layer holds the ring painted
    // over nothing, and the triangle's bitmap is blank beyond its box (a
    // blank pixel painted over leaves the pixel as it was). The picture
    // without markers is kept: a new drawing restores only the pixels the
    // last markers and a new triangle covered.
    if (!ring_layer_ || ring_layer_index_ != ring_index || ring_layer_->Width() != size_) {
      ring_layer_ = std::make_unique<bw::platform::cg::Context>(size_, size_);
      ring_layer_->DrawPremultipliedArgbBytes(ring_p.data(), bitmap_size_, bitmap_size_, 0, 0,
                                              size_, size_);
      ring_layer_index_ = ring_index;
      base_ring_index_ = -1;
    }
    const bool new_base =
        base_.size() != size_t(size_) * size_t(size_) || base_ring_index_ != ring_index;
    const bool new_triangle =
        new_base || base_triangle_index_ != triangle_index || base_serial_ != t.serial;
    // The markers stand where they stood over the same picture: the own
    // pixels are what this drawing would make.
    const MarkersAt markers{grey_, uint8_t(colour_ >> 24), Marker()};
    if (!new_triangle && own_on_base_ && markers == markers_at_) return;
    std::vector<Box> restore = marker_boxes_;
    NoteOwnChanged(marker_boxes_);
    // Only the triangle's own pixels change with its hue: beside them the
    // ring is as it was (and an old marker's box is restored anyway).
    if (new_triangle) {
      ComposeBase(ring_index, triangle_index);
      own_changed_triangle_ = true;
    }
    bool triangle = new_triangle;
    if (new_base || !own_on_base_) {
      restore.assign(1, Box{0, 0, size_, size_});
      triangle = false;
      own_changed_all_ = true;
    }
    RestoreOwn(restore, triangle);
    own_on_base_ = true;
    marker_boxes_.clear();
    if (!grey_ && !PasteKeptMarkers(markers)) {
      DrawMarkers(*target, &marker_boxes_);
      KeepMarkers(markers);
    }
    markers_at_ = markers;
    NoteOwnChanged(marker_boxes_);
    return;
  }
  if (target == own_.get()) {
    own_on_base_ = false;
    own_changed_all_ = true;
  }
  target->SaveState();
  target->ClipToRect(origin_x_, origin_y_, size_, size_);
  target->Clear();
  target->RestoreState();
  target->DrawPremultipliedArgbBytes(ring_p.data(), bitmap_size_, bitmap_size_, origin_x_,
                                     origin_y_, size_, size_);
  // The triangle's bitmap is blank beyond its box: the box alone is
  // painted, at the same scale.
  if (!t.words.empty()) {
    std::vector<uint8_t> bytes(t.words.size() * 4);
    for (size_t k = 0; k < t.words.size(); ++k)
      for (size_t c = 0; c < 4; ++c) bytes[k * 4 + c] = uint8_t(t.words[k] >> (24 - 8 * c));
    const double scale = double(size_) / double(bitmap_size_);
    target->DrawPremultipliedArgbBytes(bytes.data(), t.width, t.height, origin_x_ + t.left * scale,
                                       origin_y_ + t.top * scale, t.width * scale,
                                       t.height * scale);
  }
  if (!grey_) DrawMarkers(*target);
}

namespace colour_wheel_detail {

// One pixel of the own context (premultiplied) over one of the palette's
// (0x00RRGGBB): straight alpha rounded back as PixelAt answers it, then
// blended by it.
inline uint32_t blend_pixel(uint32_t own, uint32_t under) {
  const uint32_t a = own >> 24;
  if (a == 0) return under;
  const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  const uint32_t src =
      a == 255
          ? own
          : (a << 24 | un((own >> 16) & 0xFF) << 16 | un((own >> 8) & 0xFF) << 8 | un(own & 0xFF));
  // (an opaque pixel replaces the old one exactly: old * 0 + new * 1)
  if (a == 255) return src & 0x00FFFFFFu;
  const double alpha = double(a) / 255.0;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double old_c = double((under >> shift) & 255), new_c = double((src >> shift) & 255);
    out |= uint32_t(exact_lround(old_c * (1.0 - alpha) + new_c * alpha)) << shift;
  }
  return out;
}

}  // namespace colour_wheel_detail

void CColorWheelBuddy::DrawOffscreen(uint32_t* pixels, int32_t row_words, const QDRect& rect,
                                     bool under_as_last) {
  if (pixels == nullptr) return;
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  origin_x_ = origin_y_ = 0;
  SetSize(std::min(width, height));
  draw_color_wheel(nullptr);
  if (!own_ || !own_->IsValid()) return;
  int32_t own_row_bytes = 0;
  const uint32_t* own_pixels = own_->Pixels(&own_row_bytes);
  if (own_pixels == nullptr) return;
  const auto own_row = [&](int32_t y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(own_pixels) +
                                             size_t(y) * size_t(own_row_bytes));
  };
  const auto row_of = [&](int32_t y) {
    return pixels + size_t(rect.top + y) * size_t(row_words) + rect.left;
  };
  const int32_t rows = std::min({size_, height, own_->Height()});
  const int32_t columns = std::min({size_, width, own_->Width()});
  const int32_t side = size_;
  Blended& kept = blended_;
  const bool whole_square = rows == side && columns == side;
  bool same_under = !own_changed_all_ && whole_square && kept.side == side;
  for (int32_t y = 0; same_under && !under_as_last && y < side; ++y)
    same_under =
        std::memcmp(row_of(y), kept.under.data() + size_t(y) * size_t(side), size_t(side) * 4) == 0;
  if (same_under) {
    // The same pixels under the wheel, and the own picture changed in a
    // few boxes: the rest of the square is what the last drawing made.
    for (int32_t y = 0; y < side; ++y)
      std::memcpy(row_of(y), kept.out.data() + size_t(y) * size_t(side), size_t(side) * 4);
    if (own_changed_triangle_)
      for (const Box& span : triangle_points_.spans) {
        const int32_t y = span.top;
        const uint32_t* from = own_row(y);
        const uint32_t* under = kept.under.data() + size_t(y) * size_t(side);
        uint32_t* out = kept.out.data() + size_t(y) * size_t(side);
        uint32_t* row = row_of(y);
        for (int32_t x = span.left; x < span.right; ++x)
          row[x] = out[x] = cwb::blend_pixel(from[x], under[x]);
      }
    for (const Box& b : own_changed_) {
      const int32_t left = std::max(b.left, 0), right = std::min(b.right, side);
      for (int32_t y = std::max(b.top, 0); y < std::min(b.bottom, side); ++y) {
        const uint32_t* from = own_row(y);
        const uint32_t* under = kept.under.data() + size_t(y) * size_t(side);
        uint32_t* out = kept.out.data() + size_t(y) * size_t(side);
        uint32_t* row = row_of(y);
        for (int32_t x = left; x < right; ++x)
          row[x] = out[x] = cwb::blend_pixel(from[x], under[x]);
      }
    }
  } else {
    kept.side = 0;
    if (whole_square) {
      kept.under.resize(size_t(side) * size_t(side));
      for (int32_t y = 0; y < side; ++y)
        std::memcpy(kept.under.data() + size_t(y) * size_t(side), row_of(y), size_t(side) * 4);
    }
    // Each row blends alone: the rows are shared among the painting team.
    cwb::run_row_slices(0, rows, [&](int32_t top, int32_t bottom) {
      for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = row_of(y);
        const uint32_t* from = own_row(y);
        for (int32_t x = 0; x < columns; ++x) row[x] = cwb::blend_pixel(from[x], row[x]);
      }
    });
    if (whole_square) {
      kept.out.resize(size_t(side) * size_t(side));
      for (int32_t y = 0; y < side; ++y)
        std::memcpy(kept.out.data() + size_t(y) * size_t(side), row_of(y), size_t(side) * 4);
      kept.side = side;
    }
  }
  own_changed_.clear();
  own_changed_all_ = own_changed_triangle_ = false;
}
