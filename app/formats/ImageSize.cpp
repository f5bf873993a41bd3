#include "app/formats/ImageSize.h"

namespace {

constexpr int64_t kDefaultBudget = kMaxImageSide * kMaxImageSide * 4;

int64_t& budget() {
  static int64_t bytes = kDefaultBudget;
  return bytes;
}

}  // namespace

bool check_image_size(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  return width * height * 4 <= budget();
}

int64_t image_byte_budget() {
  return budget();
}

void set_image_byte_budget(int64_t bytes) {
  budget() = bytes;
}

void reset_image_size_for_tests() {
  budget() = kDefaultBudget;
}
