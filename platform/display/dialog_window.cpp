#include "platform/display/dialog_window.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/display/panel_look.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_updates.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_handler.h"

namespace bw::platform {
namespace dialog_window_detail {

using namespace panel_look;

constexpr int32_t kBoxWidth = 420;
constexpr int32_t kMargin = 16;
constexpr int32_t kRowGap = 6;
constexpr int32_t kFieldHeight = 22;
constexpr int32_t kTextHeight = 18;
constexpr int32_t kUserItemHeight = 48;
constexpr int32_t kButtonHeight = 24;
constexpr int32_t kButtonGap = 10;
constexpr int32_t kMinButtonWidth = 80;
constexpr int32_t kCheckSide = 12;
constexpr uint32_t kFocusColour = 0x3D7BD9;
constexpr uint32_t kSelectionColour = 0xB4D5FE;
constexpr uint32_t kDimmedText = 0x9A9A9A;
// A toggle button that is on: held in, a shade no other control has.
constexpr uint32_t kButtonOnColour = 0xB9CCE8;
// The toolbox's movable modal class: the window stacks with the dialogs.
constexpr int16_t kMovableModalWindowClass = 4;
// How long one wait lasts with a window system, in ticks.
constexpr uint32_t kWaitTicks = 30;

struct Shown {
  std::vector<ShownDialogItem> items;
  WindowRef window = nullptr;
};

Shown& shown() {
  static Shown state;
  return state;
}

bool empty(const RegionRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

bool inside(const RegionRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// What the runner shows for one item or choice.
enum class Shape { kButton, kEditText, kStaticText, kCheckBox, kUserItem, kChoice };

struct Placed {
  int16_t number = 0;
  Shape shape = Shape::kStaticText;
  RegionRect bounds;  // local to the content
};

struct Layout {
  RegionRect bounds;  // global
  std::vector<Placed> items;
};

bool is_button(const DialogItem& item) {
  return item.kind == DialogItemKind::kButton ||
         ((item.number == 1 || item.number == 2) && item.kind != DialogItemKind::kUserItem);
}

Shape shape_of(const DialogItem& item) {
  if (is_button(item)) return Shape::kButton;
  switch (item.kind) {
    case DialogItemKind::kEditText:
      return Shape::kEditText;
    case DialogItemKind::kCheckBox:
      return Shape::kCheckBox;
    case DialogItemKind::kUserItem:
      return Shape::kUserItem;
    default:
      return Shape::kStaticText;
  }
}

std::string button_caption(const ModalDialog& dialog, int16_t number) {
  const DialogItem* item = dialog.Find(number);
  if (item != nullptr && !item->text.empty()) return item->text;
  if (number == 1) return "OK";
  if (number == 2) return "Cancel";
  return {};
}

int32_t button_width(const ModalDialog& dialog, int16_t number) {
  return std::max(kMinButtonWidth, text_width(wide(button_caption(dialog, number))) + 24);
}

int32_t auto_height(Shape shape) {
  switch (shape) {
    case Shape::kEditText:
    case Shape::kChoice:
      return kFieldHeight;
    case Shape::kUserItem:
      return kUserItemHeight;
    default:
      return kTextHeight;
  }
}

Layout lay_out(const ModalDialog& dialog) {
  Layout layout;
  // Items and choices in number order; OK and Cancel exist whether listed
  // or not.
  std::vector<Placed> all;
  for (const DialogItem& item : dialog.items)
    if (!item.hidden) all.push_back({item.number, shape_of(item), item.bounds});
  for (const DialogChoice& choice : dialog.choices) {
    RegionRect bounds;
    if (const DialogItem* item = dialog.Find(choice.number)) bounds = item->bounds;
    std::erase_if(all, [&](const Placed& p) { return p.number == choice.number; });
    all.push_back({choice.number, Shape::kChoice, bounds});
  }
  for (int16_t n : {int16_t(1), int16_t(2)})
    if (std::none_of(all.begin(), all.end(), [n](const Placed& p) { return p.number == n; }))
      all.push_back({n, Shape::kButton, {}});
  std::stable_sort(all.begin(), all.end(),
                   [](const Placed& a, const Placed& b) { return a.number < b.number; });

  // Unplaced items go below the placed ones.
  int32_t y = kMargin, right = kBoxWidth, bottom = 0;
  for (const Placed& p : all)
    if (!empty(p.bounds)) y = std::max(y, p.bounds.bottom + kRowGap);
  for (Placed& p : all) {
    if (!empty(p.bounds) || p.shape == Shape::kButton) continue;
    p.bounds = {kMargin, y, kBoxWidth - kMargin, y + auto_height(p.shape)};
    y = p.bounds.bottom + kRowGap;
  }
  for (const Placed& p : all)
    if (!empty(p.bounds)) {
      right = std::max(right, p.bounds.right + kMargin);
      bottom = std::max(bottom, p.bounds.bottom);
    }
  // The other unplaced buttons flow in rows below everything, left to
  // right; OK and Cancel close the dialog in a row of their own, OK
  // rightmost.
  int32_t top = std::max(y, bottom + kMargin);
  int32_t x = kMargin;
  bool flowed = false;
  for (Placed& p : all) {
    if (p.shape != Shape::kButton || !empty(p.bounds) || p.number == 1 || p.number == 2) continue;
    const int32_t width = button_width(dialog, p.number);
    if (flowed && x + width > right - kMargin) {
      x = kMargin;
      top += kButtonHeight + kRowGap;
    }
    p.bounds = {x, top, x + width, top + kButtonHeight};
    x += width + kButtonGap;
    flowed = true;
  }
  if (flowed) top += kButtonHeight + kMargin;
  int32_t edge = right - kMargin;
  bool row = false;
  for (int16_t n : {int16_t(1), int16_t(2)})
    for (Placed& p : all)
      if (p.number == n && p.shape == Shape::kButton && empty(p.bounds)) {
        const int32_t width = button_width(dialog, p.number);
        p.bounds = {edge - width, top, edge, top + kButtonHeight};
        edge -= width + kButtonGap;
        row = true;
      }
  const int32_t height = (row      ? top + kButtonHeight
                          : flowed ? top - kMargin
                                   : std::max(bottom, y)) +
                         kMargin;
  layout.items = std::move(all);

  if (dialog.positioned) {
    layout.bounds = {dialog.left, dialog.top, dialog.left + right, dialog.top + height};
  } else {
    layout.bounds = opening_bounds(right, height);
  }
  return layout;
}

void frame(cg::Context& c, const RegionRect& r, uint32_t rgb) {
  fill(c, {r.left, r.top, r.right, r.top + 1}, rgb);
  fill(c, {r.left, r.bottom - 1, r.right, r.bottom}, rgb);
  fill(c, {r.left, r.top, r.left + 1, r.bottom}, rgb);
  fill(c, {r.right - 1, r.top, r.right, r.bottom}, rgb);
}

void text_at(cg::Context& c, const std::string& text, int32_t left, const RegionRect& r,
             int32_t room, uint32_t rgb) {
  if (text.empty()) return;
  const int32_t top = r.top + (r.bottom - r.top - line_height()) / 2;
  draw_theme_text_line(&c, TruncateThemeText(wide(text), kTextSize, room), kTextSize, left, top,
                       components(rgb));
}

void draw_item(cg::Context& c, const ModalDialog& dialog, const Placed& p) {
  const RegionRect& r = p.bounds;
  const DialogItem* item = dialog.Find(p.number);
  const bool enabled = item == nullptr || item->enabled;
  const uint32_t ink = enabled ? 0x000000 : kDimmedText;
  const int32_t room = std::max(0, r.right - r.left - 8);
  switch (p.shape) {
    case Shape::kButton: {
      const bool is_default = p.number == 1 && enabled;
      const bool on = !is_default && item != nullptr && item->checked;
      fill(c, r, kEdgeColour);
      fill(c, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
           is_default ? kDefaultButtonColour
           : on       ? kButtonOnColour
                      : kButtonColour);
      const std::string caption = button_caption(dialog, p.number);
      const int32_t left = r.left + (r.right - r.left - text_width(wide(caption))) / 2;
      text_at(c, caption, left, r, room, is_default ? 0xFFFFFF : ink);
      break;
    }
    case Shape::kEditText: {
      const bool focused = dialog.focus == p.number;
      fill(c, r, focused ? kFocusColour : kEdgeColour);
      fill(c, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0xFFFFFF);
      const std::string& text = item->text;
      const int32_t width = text_width(wide(text));
      if (focused && item->select_text && !text.empty())
        fill(c, {r.left + 3, r.top + 3, r.left + 5 + width, r.bottom - 3}, kSelectionColour);
      text_at(c, text, r.left + 4, r, room, ink);
      if (focused && !item->select_text)
        fill(c, {r.left + 4 + width, r.top + 4, r.left + 5 + width, r.bottom - 4}, 0x000000);
      break;
    }
    case Shape::kCheckBox: {
      const int32_t top = r.top + (r.bottom - r.top - kCheckSide) / 2;
      const RegionRect box{r.left, top, r.left + kCheckSide, top + kCheckSide};
      if (item->radio) {
        c.AddEllipseInRect(box.left + 0.5, box.top + 0.5, kCheckSide - 1, kCheckSide - 1);
        c.FillPathKeeping(components(0xFFFFFF));
        c.StrokePath(components(kEdgeColour), 1.0);
        if (item->checked) {
          c.AddEllipseInRect(box.left + 3, box.top + 3, kCheckSide - 6, kCheckSide - 6);
          c.FillPath(components(ink));
        }
      } else {
        fill(c, box, 0xFFFFFF);
        frame(c, box, kEdgeColour);
        if (item->checked) {
          c.MoveTo(box.left + 2.5, box.top + kCheckSide / 2.0);
          c.LineTo(box.left + kCheckSide / 2.0 - 0.5, box.bottom - 3);
          c.LineTo(box.right - 2, box.top + 2.5);
          c.StrokePath(components(ink), 2.0);
        }
      }
      text_at(c, item->text, box.right + 6, r, std::max(0, room - kCheckSide - 6), ink);
      break;
    }
    case Shape::kStaticText:
      text_at(c, item != nullptr ? item->text : std::string(), r.left, r, room, ink);
      break;
    case Shape::kChoice: {
      fill(c, r, kEdgeColour);
      fill(c, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kButtonColour);
      for (const DialogChoice& choice : dialog.choices)
        if (choice.number == p.number && choice.chosen >= 0 &&
            size_t(choice.chosen) < choice.texts.size())
          text_at(c, choice.texts[size_t(choice.chosen)], r.left + 6, r, room - 16, ink);
      // The pop-up's downward triangle at its right end.
      const int32_t mid = (r.top + r.bottom) / 2;
      for (int32_t row = 0; row < 4; ++row)
        fill(c, {r.right - 14 + row, mid - 2 + row, r.right - 6 - row, mid - 1 + row}, ink);
      break;
    }
    case Shape::kUserItem:
      break;  // its procedure draws it over the finished picture
  }
}

void draw(ModalDialog& dialog, const Layout& layout, Surface* surface) {
  const int32_t width = layout.bounds.right - layout.bounds.left;
  const int32_t height = layout.bounds.bottom - layout.bounds.top;
  {
    cg::Context c(width, height);
    if (!c.IsValid()) return;
    fill(c, {0, 0, width, height}, kFaceColour);
    for (const Placed& p : layout.items) draw_item(c, dialog, p);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        surface->pixels()[size_t(y) * size_t(width) + size_t(x)] = c.PixelAt(x, y) & 0xFFFFFF;
  }
  for (const Placed& p : layout.items) {
    if (p.shape != Shape::kUserItem) continue;
    const DialogItem* item = dialog.Find(p.number);
    if (item == nullptr || item->draw == nullptr) continue;
    DialogCanvas canvas{surface, p.bounds};
    surface->SetClip(p.bounds.left, p.bounds.top, p.bounds.right, p.bounds.bottom);
    item->draw(dialog.item_hit_data, dialog, p.number, canvas);
    surface->ClearClip();
  }
}

// The items kept but not shown, by number.
std::vector<int16_t> hidden_items(const ModalDialog& dialog) {
  std::vector<int16_t> out;
  for (const DialogItem& item : dialog.items)
    if (item.hidden) out.push_back(item.number);
  return out;
}

// Tells where the shown items lie on the desktop.
void publish(Shown& shown, const Layout& layout) {
  shown.items.clear();
  for (const Placed& p : layout.items)
    shown.items.push_back(
        {p.number,
         {p.bounds.left + layout.bounds.left, p.bounds.top + layout.bounds.top,
          p.bounds.right + layout.bounds.left, p.bounds.bottom + layout.bounds.top}});
}

// The window system's request to quit ('aevt'/'quit').
bool is_quit_request(const EventRecord& event) {
  return event.what == kHighLevelEvent && event.message == 0x61657674u &&
         uint32_t(event.h) == 0x71756974u;
}

// The choice's pop-up: its texts as a menu, the chosen one checked; a new
// choice is stored. True when it changed.
bool pop_up_choice(DialogChoice& choice, const RegionRect& global) {
  MenuRef menu = NewMenu(int16_t(-1000 - choice.number), "");
  if (menu == nullptr) return false;
  for (size_t i = 0; i < choice.texts.size(); ++i) {
    AppendMenuItemText(menu, " ");
    SetMenuItemText(menu, uint16_t(i + 1), choice.texts[i]);
    if (i < choice.enabled.size() && !choice.enabled[i]) DisableMenuItem(menu, uint16_t(i + 1));
  }
  const int32_t picked =
      PopUpMenuSelect(menu, global.top, global.left, int16_t(std::max(choice.chosen, 0) + 1));
  DisposeMenu(menu);
  const int32_t item = picked & 0xFFFF;
  if (picked == 0 || item < 1 || size_t(item) > choice.texts.size()) return false;
  if (size_t(item - 1) < choice.enabled.size() && !choice.enabled[size_t(item - 1)]) return false;
  if (choice.chosen == item - 1) return false;
  choice.chosen = item - 1;
  return true;
}

// The item a click hits, after its own effect (a check box toggles, an edit
// text takes the focus, a pop-up chooses); 0 for none.
int16_t click_item(ModalDialog& dialog, const Layout& layout, const EventRecord& event) {
  const int32_t h = event.h - layout.bounds.left, v = event.v - layout.bounds.top;
  for (const Placed& p : layout.items) {
    if (!inside(p.bounds, h, v)) continue;
    DialogItem* item = dialog.Find(p.number);
    if (item != nullptr && !item->enabled) return 0;
    dialog.click_h = h;
    dialog.click_v = v;
    dialog.click_modifiers = event.modifiers;
    dialog.click_when = event.when;
    switch (p.shape) {
      case Shape::kCheckBox:
        item->checked = !item->checked;
        return p.number;
      case Shape::kEditText:
        // The click that gives a field the keyboard selects its whole
        // text, so typing replaces the number (as the palettes' fields
        // do); a click in the field that has it already leaves the caret.
        item->select_text = dialog.focus != p.number;
        dialog.focus = p.number;
        return p.number;
      case Shape::kChoice: {
        DialogChoice* choice = dialog.FindChoice(p.number);
        const RegionRect global{
            p.bounds.left + layout.bounds.left, p.bounds.top + layout.bounds.top,
            p.bounds.right + layout.bounds.left, p.bounds.bottom + layout.bounds.top};
        return choice != nullptr && pop_up_choice(*choice, global) ? p.number : 0;
      }
      default:
        return p.number;
    }
  }
  return 0;
}

}  // namespace dialog_window_detail

ModalDialogResult run_desktop_modal_dialog(ModalDialog& dialog) {
  namespace d = dialog_window_detail;
  d::Layout layout = d::lay_out(dialog);
  const int32_t width = layout.bounds.right - layout.bounds.left;
  const int32_t height = layout.bounds.bottom - layout.bounds.top;
  auto surface = std::make_unique<Surface>(width, height);
  WindowRef window = NewWindow(layout.bounds, dialog.title, true, 0, true, false, uintptr_t(0));
  if (window == nullptr) return ModalDialogResult::kUnavailable;
  SetWindowClass(window, d::kMovableModalWindowClass);
  SelectWindow(window);
  window->surface = surface.get();
  d::Shown& shown = d::shown();
  const d::Shown outer = shown;  // a dialog opened from an item_hit nests
  shown.window = window;
  d::publish(shown, layout);
  if (dialog.focus != kFocusOutsideText &&
      (dialog.Find(dialog.focus) == nullptr ||
       dialog.Find(dialog.focus)->kind != DialogItemKind::kEditText))
    dialog.focus = 0;
  if (dialog.focus == 0)
    for (const DialogItem& item : dialog.items)
      if (item.kind == DialogItemKind::kEditText && item.enabled && !item.hidden) {
        dialog.focus = item.number;
        break;
      }
  // Where the runner placed an item is the item's from now on (a user
  // item's click is read against it).
  for (const d::Placed& p : layout.items)
    if (DialogItem* item = dialog.Find(p.number); item != nullptr && d::empty(item->bounds))
      item->bounds = p.bounds;
  dialog.end_item = 0;
  std::vector<int16_t> hidden = d::hidden_items(dialog);
  d::draw(dialog, layout, surface.get());

  // Other windows' updates go to the application's routing once a pass
  // (a live preview redraws the document behind the dialog), never through
  // the wait: a window that stays invalid would never let it wait.
  // The releases are taken too, and pass: left queued, they would reach
  // the application after the dialog.
  constexpr uint16_t kMask = (1u << kMouseDownEvent) | (1u << kMouseUpEvent) |
                             (1u << kKeyDownEvent) | (1u << kAutoKeyEvent) | (1u << kKeyUpEvent);
  ModalDialogResult result = ModalDialogResult::kCancelled;
  for (;;) {
    const DisplayDriver* driver = CurrentDisplayDriver();
    if (driver != nullptr && !driver->connected()) break;
    // A request to quit cancels the dialog and stays queued for the loop
    // outside, which asks about the documents and quits.
    if (find_posted_event(&d::is_quit_request)) break;
    RouteModalUpdates(window);
    EventRecord event;
    if (!wait_next_event(kMask, driver != nullptr ? d::kWaitTicks : 0, nullptr, &event)) {
      // Idle: the filter sees a null event where the pointer rests (hover
      // feedback), once per wait with a display and once at the end of the
      // queued input without one; it takes it when what it shows changed.
      EventRecord idle;
      LastMouseLocation(&idle.h, &idle.v);
      idle.when = TickCount();
      idle.modifiers = uint16_t(GetCurrentKeyModifiers());
      int16_t filtered = 0;
      if (dialog.filter != nullptr &&
          dialog.filter(dialog.item_hit_data, dialog, idle, &filtered)) {
        const DialogHitOutcome outcome = ApplyDialogHit(dialog, filtered);
        if (outcome == DialogHitOutcome::kConfirmed) {
          result = ModalDialogResult::kConfirmed;
          break;
        }
        if (outcome == DialogHitOutcome::kCancelled) break;
        d::draw(dialog, layout, surface.get());
      }
      if (driver == nullptr) break;
      continue;
    }
    if (event.what == kMouseUpEvent) continue;
    int16_t item = 0;
    if (event.what == kMouseDownEvent &&
        window_part_at(window, event.h, event.v) == WindowPart::kInDrag) {
      // The frame's, not the dialog's: neither the filter nor an item sees
      // it, and every global place the runner told moves with the window.
      track_window_drag(window, QDPoint{clamp_to_int16(event.v), clamp_to_int16(event.h)});
      if (window->bounds != layout.bounds) {
        layout.bounds = window->bounds;
        d::publish(shown, layout);
      }
      continue;
    }
    if (event.what == kMouseDownEvent) {
      int16_t filtered = 0;
      if (dialog.filter != nullptr && dialog.filter(dialog.item_hit_data, dialog, event, &filtered))
        item = filtered;
      else
        item = d::click_item(dialog, layout, event);
    } else {
      item = HandleDialogKey(dialog, event);
    }
    const DialogHitOutcome outcome = ApplyDialogHit(dialog, item);
    if (outcome == DialogHitOutcome::kConfirmed) {
      result = ModalDialogResult::kConfirmed;
      break;
    }
    if (outcome == DialogHitOutcome::kCancelled) break;
    if (d::hidden_items(dialog) != hidden) {
      // An item_hit showed or hid items (a dialog of several modes): they
      // are placed again where the window lies, on its surface.
      hidden = d::hidden_items(dialog);
      d::Layout next = d::lay_out(dialog);
      next.bounds = layout.bounds;
      layout = next;
      d::publish(shown, layout);
    }
    d::draw(dialog, layout, surface.get());
  }
  dialog.left = int16_t(window->bounds.left);
  dialog.top = int16_t(window->bounds.top);
  shown = outer;
  window->surface = nullptr;
  DisposeWindow(window);
  return result;
}

std::vector<ShownDialogItem> shown_dialog_items() {
  return dialog_window_detail::shown().items;
}

WindowRef shown_dialog_window() {
  return dialog_window_detail::shown().window;
}

// --- Drawing helpers for user items.

namespace dialog_canvas_detail {

// The part of the rectangle inside the canvas and the surface.
RegionRect clipped(const DialogCanvas& canvas, const RegionRect& rect) {
  const Surface& s = *canvas.surface;
  return {std::max({rect.left, canvas.bounds.left, 0}), std::max({rect.top, canvas.bounds.top, 0}),
          std::min({rect.right, canvas.bounds.right, s.width()}),
          std::min({rect.bottom, canvas.bounds.bottom, s.height()})};
}

}  // namespace dialog_canvas_detail

void FillDialogRect(DialogCanvas& canvas, const RegionRect& rect, uint32_t rgb) {
  if (canvas.surface == nullptr) return;
  const RegionRect r = dialog_canvas_detail::clipped(canvas, rect);
  const int32_t width = canvas.surface->width();
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      canvas.surface->pixels()[size_t(y) * size_t(width) + size_t(x)] = rgb & 0xFFFFFF;
}

void FrameDialogRect(DialogCanvas& canvas, const RegionRect& rect, uint32_t rgb) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  FillDialogRect(canvas, {rect.left, rect.top, rect.right, rect.top + 1}, rgb);
  FillDialogRect(canvas, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, rgb);
  FillDialogRect(canvas, {rect.left, rect.top, rect.left + 1, rect.bottom}, rgb);
  FillDialogRect(canvas, {rect.right - 1, rect.top, rect.right, rect.bottom}, rgb);
}

void DrawDialogText(DialogCanvas& canvas, const std::string& text, int32_t left, int32_t top,
                    uint32_t rgb, int16_t size) {
  namespace d = dialog_window_detail;
  if (canvas.surface == nullptr || text.empty()) return;
  if (size <= 0) size = d::kTextSize;
  const std::wstring line = d::wide(text);
  int32_t width = 0, height = 0;
  if (GetThemeTextDimensions(line, size, &width, &height) != kNoErr || width <= 0) return;
  cg::Context c(width + 2, height + 2);
  if (!c.IsValid()) return;
  c.Clear();
  draw_theme_text_line(&c, line, size, 1, 1, d::components(rgb));
  // The glyphs' coverage over what the surface shows (premultiplied words).
  const RegionRect r = dialog_canvas_detail::clipped(
      canvas, {left - 1, top - 1, left - 1 + c.Width(), top - 1 + c.Height()});
  uint32_t* pixels = canvas.surface->pixels();
  const int32_t stride = canvas.surface->width();
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t src = c.PixelAt(x - left + 1, y - top + 1);
      const uint32_t alpha = src >> 24;
      if (alpha == 0) continue;
      uint32_t& dst = pixels[size_t(y) * size_t(stride) + size_t(x)];
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (src >> shift) & 0xFF, t = (dst >> shift) & 0xFF;
        out |= std::min(255u, s + (t * (255 - alpha) + 127) / 255) << shift;
      }
      dst = out;
    }
}

void DrawDialogGroupBox(DialogCanvas& canvas, const RegionRect& rect, const std::string& title) {
  namespace d = dialog_window_detail;
  const int32_t line = d::line_height();
  const int32_t top = rect.top + (title.empty() ? 0 : line / 2);
  FrameDialogRect(canvas, {rect.left, top, rect.right, rect.bottom}, d::kEdgeColour);
  if (title.empty()) return;
  const int32_t width = d::text_width(d::wide(title));
  FillDialogRect(canvas, {rect.left + 6, rect.top, rect.left + 10 + width, rect.top + line},
                 d::kFaceColour);
  DrawDialogText(canvas, title, rect.left + 8, rect.top, 0x000000);
}

}  // namespace bw::platform

namespace bw::platform {

bool drag_cancel_pending() {
  EventRecord event;
  return take_posted_event(
      uint16_t(1u << kKeyDownEvent),
      [](const EventRecord& e) {
        const uint16_t c = key_character(e);
        return c == 27 || (c == '.' && (e.modifiers & kModifierCommand) != 0);
      },
      &event);
}

bool track_dialog_press(const ModalDialog& dialog,
                        const std::function<void(int32_t h, int32_t v)>& at) {
  at(dialog.click_h, dialog.click_v);
  const WindowRef window = shown_dialog_window();
  MouseTrack track;
  while (track_mouse_location(&track)) {
    if (drag_cancel_pending()) {
      // The rest of the drag is the cancelled press's.
      while (!track.released && track_mouse_location(&track)) {
      }
      return false;
    }
    int32_t h = track.h, v = track.v;
    if (window != nullptr) GlobalToLocal(window, &h, &v);
    at(h, v);
    if (track.released) break;
  }
  return true;
}

bool track_dialog_pan(const ModalDialog& dialog, int32_t* h, int32_t* v,
                      const std::function<void()>& moved) {
  const int32_t start_h = *h, start_v = *v;
  int32_t last_h = dialog.click_h, last_v = dialog.click_v;
  const bool kept = track_dialog_press(dialog, [&](int32_t at_h, int32_t at_v) {
    if (at_h == last_h && at_v == last_v) return;
    *h -= at_h - last_h;
    *v -= at_v - last_v;
    last_h = at_h;
    last_v = at_v;
    moved();
  });
  if (!kept) {
    *h = start_h;
    *v = start_v;
  }
  return kept;
}

void redraw_dialog_item(ModalDialog& dialog, int16_t item, DialogCanvas canvas) {
  const DialogItem* it = dialog.Find(item);
  if (canvas.surface == nullptr || it == nullptr || it->draw == nullptr) return;
  canvas.surface->SetClip(canvas.bounds.left, canvas.bounds.top, canvas.bounds.right,
                          canvas.bounds.bottom);
  it->draw(dialog.item_hit_data, dialog, item, canvas);
  canvas.surface->ClearClip();
}

}  // namespace bw::platform
