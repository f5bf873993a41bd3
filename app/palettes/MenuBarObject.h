// Kind 26: a strip of up to five menu titles in a palette, drawn like a
// menu bar into the palette's pixels. A press on a title highlights it and
// pops its menu up under the strip; the choice goes to the menu dispatcher.
// The name of a menu's 'MENU' resource, when it reads as a number, moves
// that title by as many pixels.
//
// The menu count comes from the palette file: a count outside 0..5 is
// taken as 5 or 0, so drawing never reads past the five menu ids.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/palettes/PaletteObject.h"

inline constexpr int16_t kMenuBarKind = 26;

class menu_bar_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 28;
  static constexpr int16_t kMaxMenus = 5;

  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;

  // The menu count drawing and clicks use: the stored one within 0..5.
  int16_t shown_menus() const;
  // Where title i starts (window coordinates, its adjustment included).
  int32_t title_left(int16_t i) const;
  // The menu a press at `h` opens: 0-based, or -1 when none of the five
  // menus exists.
  int16_t menu_at(int32_t h) const;

  int16_t first_offset = 0;
  int16_t title_spacing = 0;
  int16_t menu_count = 0;
  int16_t menu_ids[kMaxMenus] = {};
  uint32_t bar_color = 0xFFFFFF;
  uint32_t text_color = 0x000000;
  int16_t font_word = -1;
  int16_t size_word = 9;

 private:
  // The pressed title, inverted while its menu is open.
  std::optional<QDRect> highlight_;
};

// The pixels a menu's title moves by: its 'MENU' resource's name read as a
// number, 0 when it does not read as one or there is no resource.
int32_t menu_title_adjustment(int16_t menu_id);
