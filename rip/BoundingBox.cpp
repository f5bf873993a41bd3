#include "rip/BoundingBox.h"

#include <algorithm>
#include <climits>

void bbox_init_empty(IntRect* box) {
  box->left = INT32_MAX;
  box->top = INT32_MAX;
  box->right = INT32_MIN;
  box->bottom = INT32_MIN;
}

void bbox_add_point(IntRect* box, LongPoint p) {
  box->left = std::min(box->left, p.x);
  box->right = std::max(box->right, p.x);
  box->top = std::min(box->top, p.y);
  box->bottom = std::max(box->bottom, p.y);
}

bool bbox_is_empty(const IntRect& box) {
  return box.right < box.left || box.bottom < box.top;
}

bool bbox_is_empty_2(const IntRect& box) {
  return bbox_is_empty(box);
}

int32_t bbox_width(const IntRect& box) {
  if (bbox_is_empty(box)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(uint32_t(box.right) - uint32_t(box.left)));
}

int32_t bbox_height(const IntRect& box) {
  if (bbox_is_empty(box)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(uint32_t(box.bottom) - uint32_t(box.top)));
}

int32_t store_int(int32_t* p, int32_t v) {
  *p = v;
  return v;
}
