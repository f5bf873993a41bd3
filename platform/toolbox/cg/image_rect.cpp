#include "platform/toolbox/cg/image_rect.h"

#include <algorithm>
#include <cmath>

namespace bw::platform::cg {

void DrawImageInRect(Context& context, const ArgbImage& image, const CGRect& source,
                     const CGRect& destination) {
  if (image.IsEmpty()) return;
  const double w = image.width, h = image.height;
  context.SaveState();
  context.ClipToRect(destination.origin.x, destination.origin.y, destination.size.width,
                     destination.size.height);
  const bool whole = source.origin.x == 0 && source.origin.y == 0 && source.size.width == w &&
                     source.size.height == h;
  if (whole || !(source.size.width > 0) || !(source.size.height > 0)) {
    context.DrawImage(image, 0, 0, w, h);
  } else {
    const double sx = destination.size.width / source.size.width;
    const double sy = destination.size.height / source.size.height;
    context.DrawImage(image, destination.origin.x - sx * source.origin.x,
                      destination.origin.y - sy * source.origin.y, sx * w, sy * h);
  }
  context.RestoreState();
}

HsbColour HsbFromRgb(double red, double green, double blue) {
  const double hi = std::max({red, green, blue});
  const double lo = std::min({red, green, blue});
  const double range = hi - lo;
  HsbColour out;
  out.brightness = hi;
  out.saturation = hi > 0 ? range / hi : 0;
  if (range > 0) {
    double hue;
    if (hi == red)
      hue = (green - blue) / range;
    else if (hi == green)
      hue = 2 + (blue - red) / range;
    else
      hue = 4 + (red - green) / range;
    hue /= 6;
    out.hue = hue < 0 ? hue + 1 : hue;
  }
  return out;
}

ColorComponents RgbFromHsb(const HsbColour& hsb) {
  const double v = hsb.brightness, s = hsb.saturation;
  if (s <= 0) return {v, v, v, 1};
  const double sector = std::fmod(hsb.hue * 6, 6.0);
  const int i = int(std::floor(sector));
  const double f = sector - i;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

TwoTone TwoToneFor(double red, double green, double blue) {
  const HsbColour c = HsbFromRgb(red, green, blue);
  TwoTone out;
  out.light = {c.hue, std::max(c.saturation - 0.12, 0.0), std::min(c.brightness + 0.3, 1.0)};
  out.dark = {c.hue, c.saturation > 0.04 ? std::min(c.saturation + 0.12, 1.0) : 0.0,
              std::max(c.brightness - 0.045, 0.0)};
  return out;
}

void FillTwoToneGradient(Context& context, double red, double green, double blue, double x,
                         double y, double width, double height) {
  const TwoTone tones = TwoToneFor(red, green, blue);
  context.SaveState();
  context.ClipToRect(x, y, width, height);
  context.DrawLinearGradient(RgbFromHsb(tones.dark), RgbFromHsb(tones.light), x, y, x, y + height);
  context.RestoreState();
}

}  // namespace bw::platform::cg
