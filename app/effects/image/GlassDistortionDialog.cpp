#include "app/effects/image/GlassDistortionDialog.h"

#include <algorithm>
#include <cmath>

#include "app/document/model/Picture.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/GlassDistortion.h"
#include "app/effects/image/GlassDistortionCommand.h"
#include "app/effects/image/StylisePasses.h"
#include "app/services/CursorManager.h"
#include "app/services/EffectPreview.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"

namespace fximage {
namespace glass_dialog_detail {

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kStrengthItem = 3, kSamplesItem = 4, kDirectionItem = 5, kUsingItem = 8,
                  kSoftenItem = 9, kInverseItem = 10, kMapItem = 12, kQualityItem = 14,
                  kPreviewItem = 15;
constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kPreviewSide = 128;
constexpr bp::RegionRect kPreviewBounds{300, 16, 300 + kPreviewSide, 16 + kPreviewSide};

// In "using" order; the mask channels follow a separator (5).
constexpr const char* kSources[] = {"Paper Grain", "Texture Difference", "Image Luminance",
                                    "Original Luminance"};
constexpr const char* kMaps[] = {"Refraction", "Vector Displacement", "Angle Displacement"};
constexpr const char* kQualities[] = {"Good", "Better"};

struct DialogState {
  bw::effectsclassic::EffectTarget target;
  float strength = 0, samples = 1, direction = 0, soften = 0;
  // The preview and what it shows; remade when a setting changes.
  EffectPreview shown;
  bool stale = true;
  int32_t pan_h = 0, pan_v = 0;
  bp::DialogCanvas preview_canvas{};
};

ValueField* dialog_fields(DialogState& d) {
  static ValueField fields[4];
  fields[0] = {kStrengthItem, 23, 47, "Amount", -1, 4, &d.strength};
  fields[1] = {kSamplesItem, 24, 65, "Variance", 1, 20, &d.samples};
  fields[2] = {kDirectionItem, 25, 117, "Direction", 0, kTwoPi, &d.direction};
  fields[3] = {kSoftenItem, 26, 118, "Softness", 0, 50, &d.soften};
  return fields;
}
constexpr int kFieldCount = 4;

void fields_from_settings(DialogState& d) {
  const GlassDistortionSettings& s = glass_distortion_settings();
  d.strength = s.scale > 0.0f ? std::clamp(std::log2(s.scale), -1.0f, 4.0f) : 0.0f;
  d.samples = float(s.nsamples);
  d.direction = float(double(s.direction) / 65536.0);
  d.soften = float(double(s.soften) / 65536.0);
}

void settings_from_fields(const DialogState& d) {
  GlassDistortionSettings& s = glass_distortion_settings();
  s.scale = glass_scale_from_strength(d.strength);
  s.nsamples = int16_t(std::clamp<long>(std::lround(d.samples), 1, 20));
  s.direction = int32_t(std::lround(double(d.direction) * 65536.0));
  s.soften = int32_t(std::lround(double(d.soften) * 65536.0));
}

void sync_items(bp::ModalDialog& dialog, DialogState& d) {
  const GlassDistortionSettings& s = glass_distortion_settings();
  fields_from_settings(d);
  show_value_fields(dialog, dialog_fields(d), kFieldCount);
  dialog.Find(kInverseItem)->checked = s.inverse != 0;
  bp::DialogChoice* c = dialog.FindChoice(kUsingItem);
  c->chosen = std::clamp<int32_t>(s.source - 1, 0, int32_t(c->texts.size()) - 1);
  dialog.FindChoice(kMapItem)->chosen = std::clamp<int32_t>(s.map, 1, 3) - 1;
  dialog.FindChoice(kQualityItem)->chosen = std::clamp<int32_t>(s.quality, 1, 2) - 1;
}

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* d = static_cast<DialogState*>(data);
  GlassDistortionSettings& s = glass_distortion_settings();
  if (read_value_fields(dialog, dialog_fields(*d), kFieldCount)) settings_from_fields(*d);
  const auto chosen = [&dialog](int16_t i) { return dialog.FindChoice(i)->chosen; };
  if (item == kUsingItem && chosen(kUsingItem) >= 0) {
    s.source = int16_t(chosen(kUsingItem) + 1);
  } else if (item == kMapItem && chosen(kMapItem) >= 0) {
    s.map = int16_t(chosen(kMapItem) + 1);
  } else if (item == kQualityItem && chosen(kQualityItem) >= 0) {
    s.quality = int16_t(chosen(kQualityItem) + 1);
  } else if (item == kInverseItem) {
    s.inverse = dialog.Find(kInverseItem)->checked ? 1 : 0;
  } else if (item == kPreviewItem) {
    // A press in the preview moves the part of the target it shows; the
    // new part is distorted on release. Escape puts it back.
    SetCursorById(kPreviewDragCursorId, false, nullptr);
    bp::track_dialog_pan(dialog, &d->pan_h, &d->pan_v, [&] {
      unprocessed_preview(
          d->target, preview_square(d->target.rect, kPreviewSide, &d->pan_h, &d->pan_v), &d->shown);
      if (d->preview_canvas.surface != nullptr)
        bp::redraw_dialog_item(dialog, kPreviewItem, d->preview_canvas);
    });
    SetCursorById(kArrowCursorId, false, nullptr);
  }
  sync_items(dialog, *d);
  d->stale = true;
}

void remake_preview(DialogState& d) {
  d.shown = {};
  glass_distortion_preview(
      d.target, preview_square(d.target.rect, kPreviewSide, &d.pan_h, &d.pan_v), &d.shown);
  d.stale = false;
}

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* d = static_cast<DialogState*>(data);
  if (d == nullptr || item != kPreviewItem) return;
  d->preview_canvas = canvas;
  if (d->stale) remake_preview(*d);
  draw_preview_pixels(canvas, kPreviewBounds, d->shown);
}

void add_choice(bp::ModalDialog& dialog, int16_t item, const char* const* texts, size_t count) {
  bp::DialogChoice c{item, {}, {}, 0};
  for (size_t i = 0; i < count; ++i) {
    c.texts.emplace_back(texts[i]);
    c.enabled.push_back(true);
  }
  dialog.choices.push_back(c);
}

bool run_dialog(const bw::effectsclassic::EffectTarget& t) {
  GlassDistortionSettings& s = glass_distortion_settings();
  const GlassDistortionSettings before = s;
  // A source the document cannot give is shown, and runs, as the paper.
  s.source = glass_corrected_source(t.document, s.source);
  DialogState d;
  d.target = t;
  bp::ModalDialog dialog;
  dialog.resource_id = 90;
  dialog.title = "Glass Distortion";
  dialog.items = {{1, Kind::kButton, "OK"},         {2, Kind::kButton, "Cancel"},
                  {7, Kind::kStaticText, "Using:"}, {kInverseItem, Kind::kCheckBox, "Inverted"},
                  {11, Kind::kStaticText, "Map:"},  {13, Kind::kStaticText, "Quality:"}};
  add_value_fields(dialog, dialog_fields(d), kFieldCount, 16);
  bp::DialogItem preview = bp::make_dialog_item(kPreviewItem, Kind::kUserItem);
  preview.bounds = kPreviewBounds;
  preview.draw = &draw_item;
  dialog.items.push_back(preview);
  dialog.choices.push_back(surface_using_choice(kUsingItem, kSources, t.document));
  add_choice(dialog, kMapItem, kMaps, std::size(kMaps));
  add_choice(dialog, kQualityItem, kQualities, std::size(kQualities));
  sync_items(dialog, d);
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &d;
  if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
    s = before;
    return false;
  }
  if (read_value_fields(dialog, dialog_fields(d), kFieldCount)) settings_from_fields(d);
  // The run moves the pixels as the preview showed: with the map strength
  // the preview of the settings as they are now measured.
  if (d.stale) remake_preview(d);
  return true;
}

}  // namespace glass_dialog_detail

float glass_scale_from_strength(float strength) {
  return std::exp2(strength);
}

Status glass_distortion_command(bool interactive) {
  bw::effectsclassic::EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (interactive && !glass_dialog_detail::run_dialog(t))
    return Status::from_code(kVXErrUserCancelled);
  return run_glass_distortion();
}

}  // namespace fximage
