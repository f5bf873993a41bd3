// The base of the splash screen and the welcome dialog: four text items with
// default places, sizes and colours that the window's layout replaces item
// by item.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

struct BrandedTextItem {
  QDRect bounds{0, 0, 0, 0};  // window pixels
  float size = 14.0f;         // points
  uint32_t colour = 0;        // alpha, red, green, blue from the top byte down
  std::wstring text;
  std::string face;  // typeface name
};

class CBrandedWindow {
 public:
  enum Item { kMajorMessage = 0, kMinorMessage = 1, kVersion = 2, kCopyright = 3 };
  CBrandedWindow();
  virtual ~CBrandedWindow() = default;
  CBrandedWindow(const CBrandedWindow&) = delete;
  CBrandedWindow& operator=(const CBrandedWindow&) = delete;

  BrandedTextItem items[4];
  bool branding_variant = false;
  bw::platform::WindowRef window = nullptr;
  // The background picture, owned by the derived window; null: none.
  const void* background_image = nullptr;
};
