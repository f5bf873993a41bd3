#include "app/wetmedia/ImpastoLightingDialog.h"

#include <algorithm>
#include <cmath>

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/view/ViewState.h"
#include "app/services/Status.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "platform/toolbox/dialogs.h"

namespace {

constexpr int32_t kSliderMax[kImpastoSliderCount] = {2 * 65536, 2 * 65536, 7 * 65536, 65536,
                                                     2 * 65536, 65536,     65536,     65536};

void RedrawCanvas(canvas* document) {
  if (document != nullptr)
    invalidate_picture_rect(document, QDRect{0, 0, document->height, document->width});
}

}  // namespace

ImpastoLightingDialog::~ImpastoLightingDialog() {
  delete_impasto_map(saved_);
}

Status ImpastoLightingDialog::Open(canvas* document, int16_t preview_width,
                                   int16_t preview_height) {
  if (document == nullptr) return Status::from_code(kVXErrParameter);
  const bool had_depth = document->depth_plane.IsValid();
  if (Status mapped = ensure_impasto_map(document); !mapped.ok()) return mapped;
  // Without the copy Cancel could not put the lighting back.
  Result<ImpastoMap*> saved = copy_impasto_map(document->emap);
  if (!saved.ok()) return saved.status();
  document_ = document;
  width_ = std::max<int16_t>(preview_width, 2);
  height_ = std::max<int16_t>(preview_height, 2);
  delete_impasto_map(saved_);
  saved_ = saved.value();
  shown_at_open_ = document->impasto_shown;
  if (!had_depth) set_impasto_shown(document, true);
  ImpastoMap& m = *document->emap;
  m.selected_light = 0;
  m.show_markers = 1;
  m.sliders[kSliderAmount] = int32_t(int64_t(m.amount) * 65536 / 100);
  m.sliders[kSliderShine] = m.shine * 16;
  m.sliders[kSliderPicture] = m.picture * 16;
  m.sliders[kSliderReflection] = m.reflection * 16;
  m.sliders[kSliderExposure] = int32_t(std::lround(double(m.exposure) * 65536.0));
  m.sliders[kSliderGain] = m.preview_gain * 16;
  for (int i = 0; i < kImpastoSliderCount; ++i)
    m.sliders[i] = std::clamp(m.sliders[i], 0, kSliderMax[i]);
  LoadLightSliders();
  return Status::success();
}

const ImpastoMap* ImpastoLightingDialog::map() const {
  return document_ ? document_->emap : nullptr;
}

int32_t ImpastoLightingDialog::slider(int index) const {
  const ImpastoMap* m = map();
  return m != nullptr && index >= 0 && index < kImpastoSliderCount ? m->sliders[index] : 0;
}

int16_t ImpastoLightingDialog::selected_light() const {
  return map() ? map()->selected_light : 0;
}

void ImpastoLightingDialog::LoadLightSliders() {
  ImpastoMap& m = *document_->emap;
  if (m.light_count <= 0) return;
  const Renderer::emap_light& l = m.lights[std::clamp<int>(m.selected_light, 0, m.light_count - 1)];
  const double b = std::isfinite(l.brightness) ? double(l.brightness) : 0.0;
  m.sliders[kSliderBrightness] =
      std::clamp(int32_t(std::lround(b * 65536.0)), 0, kSliderMax[kSliderBrightness]);
  m.sliders[kSliderConcentration] =
      std::clamp(int32_t(l.concentration) * 65536, 0, kSliderMax[kSliderConcentration]);
}

void ImpastoLightingDialog::Rebuild() {
  ImpastoMap& m = *document_->emap;
  report_failure(rebuild_impasto_lighting(&m));
  m.preview_dirty = 1;
}

void ImpastoLightingDialog::SetSlider(int index, int32_t value) {
  if (document_ == nullptr || index < 0 || index >= kImpastoSliderCount) return;
  ImpastoMap& m = *document_->emap;
  value = std::clamp(value, 0, kSliderMax[index]);
  m.sliders[index] = value;
  Renderer::emap_light* light =
      m.light_count > 0 ? &m.lights[std::clamp<int>(m.selected_light, 0, m.light_count - 1)]
                        : nullptr;
  switch (index) {
    case kSliderBrightness:
      if (light) light->brightness = float(value / 65536.0);
      break;
    case kSliderConcentration:
      if (light) light->concentration = int16_t(std::lround(value / 65536.0));
      break;
    case kSliderExposure:
      m.exposure = float(value / 65536.0);
      break;
    case kSliderGain:
      m.preview_gain = int16_t(value >> 4);
      break;
    default:
      break;  // amount, shine, picture and reflection reach the map on OK
  }
  Rebuild();
}

bool ImpastoLightingDialog::PressPreview(int16_t h, int16_t v) {
  if (document_ == nullptr) return false;
  ImpastoMap& m = *document_->emap;
  const auto markers = light_marker_positions(m, 0, 0, width_, height_);
  for (size_t i = 0; i < markers.size(); ++i) {
    const impasto_light_marker& k = markers[i];
    if (v >= k.rect[0] && h >= k.rect[1] && v < k.rect[2] && h < k.rect[3]) {
      m.selected_light = int16_t(i);
      LoadLightSliders();
      m.preview_dirty = 1;
      return true;
    }
  }
  return false;
}

void ImpastoLightingDialog::DragPreview(int16_t h, int16_t v) {
  if (document_ == nullptr) return;
  ImpastoMap& m = *document_->emap;
  if (m.light_count <= 0) return;
  // The point on the unit disk, clamped to its edge, is a sphere normal;
  // the light sits in its mirror direction.
  double u = 2.0 * h / (width_ - 1) - 1.0, w = 1.0 - 2.0 * v / (height_ - 1);
  const double r = std::hypot(u, w);
  if (r > 1.0) {
    u /= r;
    w /= r;
  }
  const double z = std::sqrt(std::max(0.0, 1.0 - u * u - w * w));
  const double polar = 2.0 * std::acos(std::min(z, 1.0));
  const double azimuth = std::atan2(w, u);
  Renderer::emap_light& l = m.lights[std::clamp<int>(m.selected_light, 0, m.light_count - 1)];
  l.direction[0] = float(std::sin(polar) * std::cos(azimuth));
  l.direction[1] = float(std::sin(polar) * std::sin(azimuth));
  l.direction[2] = float(std::cos(polar));
  Rebuild();
}

bool ImpastoLightingDialog::DeleteSelectedLight() {
  if (document_ == nullptr) return false;
  ImpastoMap& m = *document_->emap;
  if (m.light_count < 2) return false;
  const int s = std::clamp<int>(m.selected_light, 0, m.light_count - 1);
  for (int i = s; i + 1 < m.light_count; ++i) m.lights[i] = m.lights[i + 1];
  m.lights[m.light_count - 1] = Renderer::emap_light{};
  --m.light_count;
  if (s >= m.light_count) m.selected_light = int16_t(m.light_count - 1);
  LoadLightSliders();
  Rebuild();
  return true;
}

bool ImpastoLightingDialog::ChooseLightColour() {
  if (document_ == nullptr) return false;
  ImpastoMap& m = *document_->emap;
  if (m.light_count <= 0) return false;
  Renderer::emap_light& l = m.lights[std::clamp<int>(m.selected_light, 0, m.light_count - 1)];
  auto channel = [](float c) {
    return uint16_t(std::clamp(std::isfinite(c) ? std::lround(c * 255.0) : 0L, 0L, 255L) * 257);
  };
  bw::platform::RGBColor16 colour{channel(l.colour[0]), channel(l.colour[1]), channel(l.colour[2])};
  if (bw::platform::PickColor("Light colour", colour) != bw::platform::PickerOutcome::kChosen)
    return false;
  l.colour[0] = float((colour.red >> 8) / 255.0);
  l.colour[1] = float((colour.green >> 8) / 255.0);
  l.colour[2] = float((colour.blue >> 8) / 255.0);
  Rebuild();
  return true;
}

void ImpastoLightingDialog::SetShowImpasto(bool shown) {
  if (document_ != nullptr) set_impasto_shown(document_, shown);
}

void ImpastoLightingDialog::Accept() {
  if (document_ == nullptr) return;
  ImpastoMap& m = *document_->emap;
  m.amount = int16_t(std::lround(m.sliders[kSliderAmount] * 100.0 / 65536.0));
  m.shine = int16_t(m.sliders[kSliderShine] >> 4);
  m.picture = int16_t(m.sliders[kSliderPicture] >> 4);
  m.reflection = int16_t(m.sliders[kSliderReflection] >> 4);
  report_failure(rebuild_impasto_lighting(&m));
  write_impasto_lighting_record(m);
  if (document_->impasto_shown != shown_at_open_)
    write_impasto_toggle_record(document_->impasto_shown);
  impasto_lighting_changed(document_);
  RedrawCanvas(document_);
  mark_document_changed(document_);
  update_document_menus();
  delete_impasto_map(saved_);
  saved_ = nullptr;
  document_ = nullptr;
}

void ImpastoLightingDialog::Cancel() {
  if (document_ == nullptr) return;
  set_impasto_shown(document_, shown_at_open_ != 0);
  if (saved_ != nullptr) {
    delete_impasto_map(document_->emap);
    document_->emap = saved_;
    saved_ = nullptr;
    report_failure(rebuild_impasto_lighting(document_->emap));
  }
  RedrawCanvas(document_);
  document_ = nullptr;
}
