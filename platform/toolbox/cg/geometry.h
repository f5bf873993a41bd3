// The drawing layer's point, size and rectangle (origin and size, in user
// space units).
#pragma once

namespace bw::platform::cg {

struct CGPoint {
  double x = 0, y = 0;
};
struct CGSize {
  double width = 0, height = 0;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};

}  // namespace bw::platform::cg
