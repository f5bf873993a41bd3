#include "platform/display/alert_window.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/display/panel_look.h"
#include "platform/os/text.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "platform/toolbox/window_handler.h"

namespace bw::platform {
namespace {

using namespace panel_look;

constexpr int32_t kBoxWidth = 440;
constexpr int32_t kMargin = 16;
constexpr int32_t kLineGap = 6;
constexpr int32_t kButtonHeight = 24;
constexpr int32_t kButtonGap = 10;
constexpr int32_t kMinButtonWidth = 80;
constexpr uint8_t kReturnChar = 13, kEnterChar = 3, kEscapeChar = 27;

std::vector<ShownAlertButton>& shown_buttons() {
  static std::vector<ShownAlertButton> buttons;
  return buttons;
}

bool is_button(const AlertItem& item) {
  return (item.type & ~kAlertItemDisabled) == kAlertButtonItem &&
         (item.type & kAlertItemDisabled) == 0;
}

// The button Escape presses: the last one other than the default (the
// panels list Cancel last), else the default.
int16_t cancel_item(const Alert& alert) {
  int16_t cancel = 0;
  for (const AlertItem& item : alert.items)
    if (is_button(item) && item.number != alert.default_item) cancel = item.number;
  return cancel != 0 ? cancel : alert.default_item;
}

struct Layout {
  RegionRect bounds;  // global
  std::vector<std::wstring> lines;
  std::vector<ShownAlertButton> buttons;  // local to the window
};

// The texts top down, the buttons in a row at the bottom, the default
// rightmost and the others to its left in the order listed.
Layout lay_out(const Alert& alert) {
  Layout layout;
  const int32_t room = kBoxWidth - 2 * kMargin;
  // Every word of a message shows: its texts wrap, and only a word longer
  // than the box is cut.
  const auto add = [&](const std::string& text) {
    for (const std::wstring& line : WrapThemeText(wide(text), kTextSize, room))
      layout.lines.push_back(TruncateThemeText(line, kTextSize, room));
  };
  // The headline is the window's title; the text repeats it only when the
  // title bar cannot show it whole (a message box's headline is the
  // program's name, which read twice, one under the other).
  if (!alert.headline.empty() && !title_fits_title_bar(alert.headline, kBoxWidth))
    add(alert.headline);
  for (const AlertItem& item : alert.items)
    if ((item.type & ~kAlertItemDisabled) == kAlertStaticTextItem && !item.text.empty())
      add(item.text);
  const int32_t line = line_height();
  const int32_t text_bottom = kMargin + int32_t(layout.lines.size()) * (line + kLineGap);
  const int32_t height = text_bottom + kMargin + kButtonHeight + kMargin;

  std::vector<const AlertItem*> order;
  for (const AlertItem& item : alert.items)
    if (is_button(item) && item.number == alert.default_item) order.push_back(&item);
  for (const AlertItem& item : alert.items)
    if (is_button(item) && item.number != alert.default_item) order.push_back(&item);
  int32_t right = kBoxWidth - kMargin;
  const int32_t top = height - kMargin - kButtonHeight;
  for (const AlertItem* item : order) {
    const int32_t width = std::max(kMinButtonWidth, text_width(wide(item->text)) + 24);
    layout.buttons.push_back({item->number, {right - width, top, right, top + kButtonHeight}});
    right -= width + kButtonGap;
  }

  layout.bounds = opening_bounds(kBoxWidth, height);
  return layout;
}

void draw(const Alert& alert, const Layout& layout, Surface* surface) {
  const int32_t width = layout.bounds.right - layout.bounds.left;
  const int32_t height = layout.bounds.bottom - layout.bounds.top;
  cg::Context c(width, height);
  if (!c.IsValid()) return;
  fill(c, {0, 0, width, height}, kFaceColour);
  const int32_t line = line_height();
  int32_t top = kMargin;
  for (const std::wstring& text : layout.lines) {
    draw_theme_text_line(&c, text, kTextSize, kMargin, top, components(0x000000));
    top += line + kLineGap;
  }
  for (const ShownAlertButton& b : layout.buttons) {
    const bool is_default = b.item == alert.default_item;
    const RegionRect& r = b.bounds;
    fill(c, r, kEdgeColour);
    fill(c, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
         is_default ? kDefaultButtonColour : kButtonColour);
    const AlertItem* item = nullptr;
    for (const AlertItem& i : alert.items)
      if (i.number == b.item) item = &i;
    const std::wstring caption = wide(item != nullptr ? item->text : std::string());
    const int32_t text_left = r.left + (r.right - r.left - text_width(caption)) / 2;
    // The caption on a whole pixel row, the odd pixel below it.
    const int32_t text_top = r.top + (kButtonHeight - line) / 2;
    draw_theme_text_line(&c, caption, kTextSize, text_left, text_top,
                         components(is_default ? 0xFFFFFF : 0x000000));
  }
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      surface->pixels()[size_t(y) * size_t(width) + size_t(x)] = c.PixelAt(x, y) & 0xFFFFFF;
}

// The item a key answers, 0 for none.
int16_t key_answer(Alert& alert, const EventRecord& event) {
  const uint8_t code = uint8_t(event.message & 0xFF);
  int16_t item = 0;
  if (alert.filter != nullptr && alert.filter(alert, AlertKey{code, event.modifiers}, &item))
    return item;
  if (code == kReturnChar || code == kEnterChar) return alert.default_item;
  if (code == kEscapeChar || (code == '.' && (event.modifiers & kModifierCommand) != 0))
    return cancel_item(alert);
  return 0;
}

// Tells where the shown buttons lie on the desktop.
void publish_alert_buttons(const Layout& layout) {
  shown_buttons().clear();
  for (const ShownAlertButton& b : layout.buttons)
    shown_buttons().push_back(
        {b.item,
         {b.bounds.left + layout.bounds.left, b.bounds.top + layout.bounds.top,
          b.bounds.right + layout.bounds.left, b.bounds.bottom + layout.bounds.top}});
}

int16_t click_answer(const Layout& layout, const EventRecord& event) {
  const int32_t h = event.h - layout.bounds.left, v = event.v - layout.bounds.top;
  for (const ShownAlertButton& b : layout.buttons)
    if (h >= b.bounds.left && h < b.bounds.right && v >= b.bounds.top && v < b.bounds.bottom)
      return b.item;
  return 0;
}

}  // namespace

int16_t run_desktop_alert(Alert& alert) {
  Layout layout = lay_out(alert);
  if (layout.buttons.empty()) return 0;
  const int32_t width = layout.bounds.right - layout.bounds.left;
  const int32_t height = layout.bounds.bottom - layout.bounds.top;
  auto surface = std::make_unique<Surface>(width, height);
  draw(alert, layout, surface.get());
  WindowRef window = NewWindow(layout.bounds, alert.headline, true, 0, true, false, uintptr_t(0));
  if (window == nullptr) return 0;
  // In the layer of the modal dialogs, above the one that may have asked
  // (the save dialog's question whether to replace a file).
  SetWindowClass(window, kAlertWindowClass);
  window->surface = surface.get();
  // Other windows' updates wait for the answer; taking them here would
  // lose them, and leaving them in the mask would never let this wait.
  // The releases are taken too, and pass: left queued, they would reach
  // the application after the answer.
  constexpr uint16_t kMask =
      (1u << kMouseDownEvent) | (1u << kMouseUpEvent) | (1u << kKeyDownEvent);
  publish_alert_buttons(layout);
  int16_t answer = 0;
  for (;;) {
    const DisplayDriver* driver = CurrentDisplayDriver();
    if (driver != nullptr && !driver->connected()) break;
    EventRecord event;
    if (!wait_next_event(kMask, 30, nullptr, &event)) {
      if (driver == nullptr) break;
      continue;
    }
    if (event.what == kMouseUpEvent) continue;
    if (event.what == kMouseDownEvent && window_part_at(window, event.h, event.v) == kInDrag) {
      // The title bar moves the alert, and its buttons with it.
      track_window_drag(window, QDPoint{clamp_to_int16(event.v), clamp_to_int16(event.h)});
      layout.bounds = window->bounds;
      publish_alert_buttons(layout);
      continue;
    }
    answer = event.what == kKeyDownEvent ? key_answer(alert, event) : click_answer(layout, event);
    if (answer != 0) break;
  }
  shown_buttons().clear();
  window->surface = nullptr;
  DisposeWindow(window);
  return answer;
}

std::vector<ShownAlertButton> shown_alert_buttons() {
  return shown_buttons();
}

}  // namespace bw::platform
