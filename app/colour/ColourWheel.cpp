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

// One straight alpha-first pixel to the premultiplied form cairo draws.
void premultiply_pixel(const uint8_t* straight, uint8_t* out) {
  const uint32_t a = straight[0];
  out[0] = uint8_t(a);
  for (size_t k = 1; k < 4; ++k) out[k] = uint8_t((straight[k] * a + 127) / 255);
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
    // The form cairo draws is made beside it, pixel by pixel (the render
    // may share the pixels among the team).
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
  const uint8_t hue = uint8_t(colour_ >> 24);
  if (hue != triangle_hue_) {
    triangle_hue_ = hue;
    bitmaps_[cwb::kTriangle].clear();
    bitmaps_[cwb::kGreyTriangle].clear();
  }
  for (int k = 0; k < 4; ++k)
    if (bitmaps_[k].empty()) {
      premultiplied_[k].clear();
      crops_[k] = Crop{};
    }
  const size_t bytes = size_t(bitmap_size_) * size_t(bitmap_size_) * 4;
  // A bitmap and its premultiplied form are made together, blank.
  const auto blank = [&](int k) {
    bitmaps_[k].assign(bytes, 0);
    premultiplied_[k].assign(bytes, 0);
  };
  if (bitmaps_[cwb::kRing].empty() || bitmaps_[cwb::kGreyRing].empty()) {
    blank(cwb::kRing);
    blank(cwb::kGreyRing);
    shape_->RenderRing(bitmap_size_, cwb::kRingWidth, cwb::kEdgeSoftness, true);
    shape_->RenderRing(bitmap_size_, cwb::kRingWidth, cwb::kEdgeSoftness, false);
    ++ring_renders_;
    ring_layer_.reset();
  }
  if (bitmaps_[cwb::kTriangle].empty()) {
    blank(cwb::kTriangle);
    RenderTriangle(cwb::kTriangle);
    ++triangle_renders_;
  }
  // The grey triangle (of a disabled wheel) only when it is shown: every
  // hue change would render it again for nothing.
  if (grey_ && bitmaps_[cwb::kGreyTriangle].empty()) {
    blank(cwb::kGreyTriangle);
    RenderTriangle(cwb::kGreyTriangle);
  }
}

// The triangle's rows are shared among the painting team: a hue change
// renders it again, and it is most of a colour change's drawing.
void CColorWheelBuddy::RenderTriangle(int index) {
  const bool colourful = index == cwb::kTriangle;
  shape_->PlaceTriangle(bitmap_size_, cwb::kRingWidth);
  const uint32_t hue_bits = shape_->BoundHueBits();
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  shape_->TriangleBox(bitmap_size_, x0, y0, x1, y1);
  cwb::run_row_slices(y0, y1, [&](int32_t top, int32_t bottom) {
    shape_->RenderTriangleRows(bitmap_size_, cwb::kEdgeSoftness, colourful, hue_bits, top, bottom);
  });
  CropTriangle(index);
}

void CColorWheelBuddy::CropTriangle(int index) {
  const std::vector<uint8_t>& from = premultiplied_[index];
  // The render plots nothing beyond the triangle's box.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  shape_->TriangleBox(bitmap_size_, left, top, right, bottom);
  Crop& crop = crops_[index];
  crop = Crop{};
  if (right <= left || bottom <= top) return;
  crop = Crop{left, top, right - left, bottom - top, {}};
  crop.bytes.resize(size_t(crop.width) * size_t(crop.height) * 4);
  for (int32_t y = 0; y < crop.height; ++y)
    std::memcpy(crop.bytes.data() + size_t(y) * size_t(crop.width) * 4,
                from.data() + (size_t(top + y) * size_t(bitmap_size_) + size_t(left)) * 4,
                size_t(crop.width) * 4);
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
  own_.reset();
  ring_layer_.reset();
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

void CColorWheelBuddy::DrawMarkers(bw::platform::cg::Context& target) {
  namespace cg = bw::platform::cg;
  const cg::ColorComponents ink{0, 0, 0, 1};
  // Marker geometry is worked out with y growing upwards, then flipped
  // into the context's y-down space.
  const double flip = origin_y_ + size_;
  const auto to_device = [&](double x_up, double y_up) {
    return std::pair<double, double>{origin_x_ + x_up, flip - y_up};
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
  target.MoveTo(x0, y0);
  for (int k = 0; k <= kSteps; ++k) {
    auto [x, y] = at(rho2, phi - delta / 2 + delta * k / kSteps);
    target.LineTo(x, y);
  }
  for (int k = kSteps; k >= 0; --k) {
    auto [x, y] = at(rho1, phi - delta / 2 + delta * k / kSteps);
    target.LineTo(x, y);
  }
  target.ClosePath();
  target.StrokePath(ink, cwb::kMarkerLineWidth);

  const Point p = Marker();
  auto [mx, my] = to_device(p.x, size_ - p.y);
  const double h = cwb::kTriangleMarkerHalf;
  target.AddRect(mx - h, my - h, 2 * h, 2 * h);
  target.StrokePath(ink, cwb::kMarkerLineWidth);
  target.StrokeLineSegments({mx - 6, my, mx - 2, my, mx + 2, my, mx + 6, my, mx, my - 6, mx, my - 2,
                             mx, my + 2, mx, my + 6});
}

void CColorWheelBuddy::draw_color_wheel(bw::platform::cg::Context* target) {
  Prepare();
  if (target == nullptr) {
    if (!own_ || own_->Width() != size_)
      own_ = std::make_unique<bw::platform::cg::Context>(size_, size_);
    target = own_.get();
  }
  if (!target->IsValid()) return;
  const int ring_index = grey_ ? cwb::kGreyRing : cwb::kRing;
  const int triangle_index = grey_ ? cwb::kGreyTriangle : cwb::kTriangle;
  if (bitmaps_[ring_index].empty() || bitmaps_[triangle_index].empty()) return;
  const std::vector<uint8_t>& ring_p = premultiplied_[ring_index];
  const std::vector<uint8_t>& triangle_p = premultiplied_[triangle_index];
  const bool own_unscaled =
      target == own_.get() && origin_x_ == 0 && origin_y_ == 0 && size_ == bitmap_size_;
  if (!own_unscaled) {
    target->SaveState();
    target->ClipToRect(origin_x_, origin_y_, size_, size_);
    target->Clear();
    target->RestoreState();
  }
  if (own_unscaled) {
    // The wheel's own pixels, unscaled: the ring is a copy of its layer
    // and the triangle is painted from its box. Either is what clearing
    // and painting the whole bitmaps gives, byte for byte: the layer holds
    // the ring painted over nothing, and the triangle's bitmap is blank
    // beyond its box (a blank pixel painted over leaves the pixel as it
    // was).
    if (!ring_layer_ || ring_layer_index_ != ring_index || ring_layer_->Width() != size_) {
      ring_layer_ = std::make_unique<bw::platform::cg::Context>(size_, size_);
      ring_layer_->DrawPremultipliedArgbBytes(ring_p.data(), bitmap_size_, bitmap_size_, 0, 0,
                                              size_, size_);
      ring_layer_index_ = ring_index;
    }
    if (!target->CopyPixelsFrom(*ring_layer_)) {
      target->Clear();
      target->DrawContextRect(*ring_layer_, 0, 0, 0, 0, size_, size_);
    }
    const Crop& t = crops_[triangle_index];
    if (!t.bytes.empty())
      target->DrawPremultipliedArgbBytes(t.bytes.data(), t.width, t.height, t.left, t.top, t.width,
                                         t.height);
  } else {
    target->DrawPremultipliedArgbBytes(ring_p.data(), bitmap_size_, bitmap_size_, origin_x_,
                                       origin_y_, size_, size_);
    target->DrawPremultipliedArgbBytes(triangle_p.data(), bitmap_size_, bitmap_size_, origin_x_,
                                       origin_y_, size_, size_);
  }
  if (!grey_) DrawMarkers(*target);
}

void CColorWheelBuddy::DrawOffscreen(uint32_t* pixels, int32_t row_words, const QDRect& rect) {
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
  // As PixelAt answers each pixel (straight alpha rounded back from the
  // premultiplied words), read from the rows once rather than flushing the
  // surface for every pixel.
  const auto straight = [](uint32_t pixel) -> uint32_t {
    const uint32_t a = pixel >> 24;
    if (a == 0) return 0;
    if (a == 255) return pixel;
    const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | un((pixel >> 16) & 0xFF) << 16 | un((pixel >> 8) & 0xFF) << 8 |
           un(pixel & 0xFF);
  };
  const int32_t rows = std::min({size_, height, own_->Height()});
  // Each row blends alone: the rows are shared among the painting team.
  cwb::run_row_slices(0, rows, [&](int32_t top, int32_t bottom) {
    for (int32_t y = top; y < bottom; ++y) {
      uint32_t* row = pixels + size_t(rect.top + y) * size_t(row_words) + rect.left;
      const uint32_t* from = reinterpret_cast<const uint32_t*>(
          reinterpret_cast<const uint8_t*>(own_pixels) + size_t(y) * size_t(own_row_bytes));
      for (int32_t x = 0; x < size_ && x < width && x < own_->Width(); ++x) {
        const uint32_t src = straight(from[x]);
        if ((src >> 24) == 0) continue;
        // (an opaque pixel replaces the old one exactly: old * 0 + new * 1)
        if ((src >> 24) == 255) {
          row[x] = src & 0x00FFFFFFu;
          continue;
        }
        const double a = double(src >> 24) / 255.0;
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const double old_c = double((row[x] >> shift) & 255),
                       new_c = double((src >> shift) & 255);
          out |= uint32_t(exact_lround(old_c * (1.0 - a) + new_c * a)) << shift;
        }
        row[x] = out;
      }
    }
  });
}
