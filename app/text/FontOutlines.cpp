#include "app/text/FontOutlines.h"

#include "platform/os/fonts.h"

namespace {

// Hands the platform's outline (y upwards) to the forwarders the way the
// system's outline walks deliver it (y downwards): a TrueType face through
// the quadratic-path events, other faces through the cubic-path events.
class ForwardingSink final : public bw::platform::GlyphPathSink {
 public:
  ForwardingSink(bool quadratic, void* context) : quadratic_(quadratic), context_(context) {}

  void MoveTo(float x, float y) override {
    current_ = Down(x, y);
    if (quadratic_)
      QuadraticPathNewPath(context_);
    else
      CubicPathMoveTo(current_, context_);
  }
  void LineTo(float x, float y) override {
    const TVXFloatPoint end = Down(x, y);
    if (quadratic_)
      QuadraticPathLine(current_, end, context_);
    else
      CubicPathLineTo(end, context_);
    current_ = end;
  }
  void QuadTo(float cx, float cy, float x, float y) override {
    const TVXFloatPoint control = Down(cx, cy);
    const TVXFloatPoint end = Down(x, y);
    if (quadratic_) {
      QuadraticPathCurve(current_, control, end, context_);
    } else {
      // Raised to the cubic of the same curve.
      const TVXFloatPoint c1{current_.x + 2.0f / 3.0f * (control.x - current_.x),
                             current_.y + 2.0f / 3.0f * (control.y - current_.y)};
      const TVXFloatPoint c2{end.x + 2.0f / 3.0f * (control.x - end.x),
                             end.y + 2.0f / 3.0f * (control.y - end.y)};
      CubicPathCurveTo(c1, c2, end, context_);
    }
    current_ = end;
  }
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    // A quadratic walk has no cubic event: such a segment (which a
    // TrueType face does not hold) goes through the cubic one.
    CubicPathCurveTo(Down(c1x, c1y), Down(c2x, c2y), Down(x, y), context_);
    current_ = Down(x, y);
  }
  void Close() override {
    if (quadratic_)
      QuadraticPathClose(context_);
    else
      CubicPathClose(context_);
  }

 private:
  static TVXFloatPoint Down(float x, float y) { return TVXFloatPoint{x, -y}; }

  bool quadratic_;
  void* context_;
  TVXFloatPoint current_{0, 0};
};

}  // namespace

VXStatus ExtractGlyphOutline(uint16_t code, IVXFont* font, const TVXGlyphCallbacks& callbacks,
                             float* metrics, void* context) {
  auto* entry = dynamic_cast<TVXFont*>(font);
  if (entry == nullptr) return kVXErrNoGlyphOutline;
  const int32_t face = entry->ResolvePlatformFace();
  if (face < 0) return kVXErrNoGlyphOutline;

  SetGlyphPathTargets(&callbacks);
  ForwardingSink sink(bw::platform::GetFontFormat(face) == "TrueType", context);
  bw::platform::GlyphMetrics m;
  const bool walked = bw::platform::DecomposeFontGlyph(face, code, entry->GetSize(), sink, m);
  SetGlyphPathTargets(nullptr);
  if (!walked) return kVXErrNoGlyphOutline;
  if (metrics != nullptr) {
    metrics[0] = m.sideBearingX;
    metrics[1] = m.advanceX;
    metrics[2] = m.advanceY;
  }
  return kVXNoErr;
}

int32_t FindFontByNameInList(IVXFontList* list, const TVXStringUTF8& name, TVXFontHolder& out) {
  if (list == nullptr) return -1;
  return list->FindFont(name, -1, 0, 0, out, 0);
}
