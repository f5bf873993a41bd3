// Drawing helpers over the drawing context that several interface parts
// share: a part of an image scaled into a rectangle (the splash screen's
// shots, previews), and the two-tone highlight fill of the older lists and
// selectors. Main thread only, as the context is.
#pragma once

#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/geometry.h"

namespace bw::platform::cg {

// Draws the `source` part of `image` scaled into `destination`, clipped to
// the destination, with Context::DrawImage's orientation. A source equal to
// the image's bounds, or one without a positive width or height, draws the
// whole image at its own size at the user-space origin (still clipped). The
// context's state is kept.
void DrawImageInRect(Context& context, const ArgbImage& image, const CGRect& source,
                     const CGRect& destination);

// Hue, saturation and brightness, each 0..1 (hue 0 for a grey).
struct HsbColour {
  double hue = 0, saturation = 0, brightness = 0;
};
HsbColour HsbFromRgb(double red, double green, double blue);
ColorComponents RgbFromHsb(const HsbColour& hsb);

// The two ends of a highlight's gradient for a colour: light is the colour
// 0.12 less saturated and 0.3 brighter; dark 0.12 more saturated (a colour
// of saturation 0.04 or less stays grey) and 0.045 darker; each cut to 0..1.
struct TwoTone {
  HsbColour light, dark;
};
TwoTone TwoToneFor(double red, double green, double blue);

// Fills (x, y, width, height) with a vertical blend from the dark colour at
// y to the light colour at y + height (opaque), clipped to the rectangle;
// the context's state is kept.
void FillTwoToneGradient(Context& context, double red, double green, double blue, double x,
                         double y, double width, double height);

}  // namespace bw::platform::cg
