#include "app/document/palettes/PaletteRectHooks.h"

CPalettedBuddy::~CPalettedBuddy() = default;

bool CPalettedBuddy::GetHelpText(LongPoint, std::string*) {
  return false;
}

void CPalettedBuddy::Refresh() {}

void CPalettedBuddy::ReleaseResources() {}

int32_t palette_rect_draw_hook(const palette_rect_item* item) {
  if (item != nullptr && item->buddy != nullptr && item->window != nullptr) {
    item->buddy->Draw(item->window, item->rect);
  }
  return 0;
}

int32_t palette_rect_click_hook(const palette_rect_item* item, const palette_click_event* event) {
  if (item == nullptr || event == nullptr || item->buddy == nullptr) return 0;
  return item->buddy->Click(item->window, item->rect, event->where, event->when, event->modifiers);
}
