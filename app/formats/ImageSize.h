// The one size guard of the image readers: every reader asks it before it
// allocates anything sized by the file.
#pragma once

#include <cstdint>

// The longest side a document can have.
inline constexpr int64_t kMaxImageSide = 16382;

// True when an image of width x height pixels can be opened: both sides in
// 1..16382 and its 32-bit pixels within the image byte budget.
bool check_image_size(int64_t width, int64_t height);

// The budget (bytes of 32-bit pixels); by default a full 16382 x 16382
// image. Fuzzing and tests lower it.
int64_t image_byte_budget();
void set_image_byte_budget(int64_t bytes);
void reset_image_size_for_tests();
