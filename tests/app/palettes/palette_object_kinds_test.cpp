// The pop-up, masked picture and separator kinds of the older palettes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/MaskedPictureObject.h"
#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/PopupObject.h"
#include "app/palettes/SeparatorObjects.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/DialogPopup.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

namespace pf = bw::platform;

class PaletteKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_palettes_for_tests();
    install_palettes_services();
    draws_ = 0;
    palette_object_draw_now.connect(&count_draw);
  }
  void TearDown() override {
    palette_object_draw_now.disconnect(&count_draw);
    reset_palettes_for_tests();
    reset_popup_menu_installers_for_tests();
    Quarn::Brushwerk::Menus::menu_flags() = {};
    pf::reset_menu_manager_for_tests();
    pf::reset_windows_for_tests();
  }
  static void count_draw(legacy_palette*, QDRect) { ++draws_; }

  legacy_palette* Palette() {
    Result<legacy_palette*> made = find_or_add_palette(
        "Kinds", PaletteItem{{40, 40, 240, 340}, "Kinds", 300, 200}, 44, 0, 0, 0);
    EXPECT_TRUE(made.ok());
    if (made.ok()) set_palette_record_visible(made.value(), true, false, false);
    return made.ok() ? made.value() : nullptr;
  }
  template <class Kind>
  Kind* Make(legacy_palette* p, int16_t kind, const QDRect& rect, const char* name = "") {
    Result<palette_obj_base*> made =
        new_palette_object(p, nullptr, kind, 1, PaletteItem{rect, name, 0, 0});
    EXPECT_TRUE(made.ok());
    return made.ok() ? dynamic_cast<Kind*>(made.value()) : nullptr;
  }

  static inline int draws_ = 0;
};

// A pop-up record: button and title rectangles, menu id, handler word,
// show-title byte and the three texts.
std::vector<uint8_t> popup_record(const QDRect& button, int16_t menu_id, int16_t handler,
                                  const char* command = "", const char* source = "") {
  std::vector<uint8_t> b(popup_object::kRecordSize, 0);
  const int16_t words[] = {button.top,    button.left, button.bottom,
                           button.right,  button.top,  int16_t(button.left - 40),
                           button.bottom, button.left};
  for (int i = 0; i < 8; ++i) pf::StoreBE16(b.data() + 4 + 2 * i, uint16_t(words[i]));
  pf::StoreBE16(b.data(), 0xFFFF);
  pf::StoreBE16(b.data() + 2, 0xFFFF);
  pf::StoreBE16(b.data() + 20, uint16_t(menu_id));
  pf::StoreBE16(b.data() + 24, uint16_t(handler));
  b[92] = uint8_t(std::strlen(command));
  std::memcpy(b.data() + 93, command, std::strlen(command));
  b[156] = uint8_t(std::strlen(source));
  std::memcpy(b.data() + 157, source, std::strlen(source));
  return b;
}

// Text is drawn smoothed: a pixel darker than mid grey in every channel.
bool has_dark_pixel(const pf::Surface& s, const QDRect& r) {
  for (int32_t y = std::max<int32_t>(r.top, 0); y < std::min<int32_t>(r.bottom, s.height()); ++y)
    for (int32_t x = std::max<int32_t>(r.left, 0); x < std::min<int32_t>(r.right, s.width()); ++x) {
      const uint32_t p = s.pixel(x, y);
      if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) return true;
    }
  return false;
}

void fill(pf::Surface& s, uint32_t rgb) {
  std::fill(s.pixels(), s.pixels() + size_t(s.width()) * size_t(s.height()), rgb);
}

pf::MenuRef filled_menu(int16_t id) {
  pf::MenuRef menu = pf::NewMenu(id, "Sizes");
  for (const char* item : {"Small", "Medium", "Large", "Huge"}) pf::AppendMenuItemText(menu, item);
  return menu;
}

TEST_F(PaletteKindsTest, KindsAreMadeByTheirRegisteredMakers) {
  for (const int16_t kind :
       {int16_t(1), int16_t(4), int16_t(5), int16_t(9), int16_t(13), int16_t(25)}) {
    std::unique_ptr<palette_obj_base> o = new_palette_object_of_kind(kind, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(dynamic_cast<packed_palette_object*>(o.get()), nullptr) << kind;
    EXPECT_EQ(o->record_size(), palette_kind_record_size(kind, 0)) << kind;
  }
  EXPECT_NE(dynamic_cast<popup_object*>(new_palette_object_of_kind(9, 0).get()), nullptr);
}

TEST_F(PaletteKindsTest, APopupsValueDrawsAtOnceOnlyWhenItChanges) {
  legacy_palette* p = Palette();
  ASSERT_NE(p, nullptr);
  auto* popup = Make<popup_object>(p, kPopupKind, {10, 10, 30, 130}, "Size");
  ASSERT_NE(popup, nullptr);
  // Authored from an item, it has its own cell: the value operations work.
  EXPECT_EQ(popup->GetShortValue(), 0);
  unsigned char text[256] = {9};
  popup->GetStringValue(text);
  EXPECT_EQ(text[0], 0) << "no menu yet";
  popup->dialog_popup.menu = filled_menu(300);
  popup->ready = true;

  draws_ = 0;
  popup->SetShortValue(2, 1);
  EXPECT_EQ(popup->GetShortValue(), 2);
  EXPECT_EQ(*popup->value_cell, 3);
  EXPECT_TRUE(pf::IsMenuItemChecked(popup->dialog_popup.menu, 3));
  EXPECT_FALSE(pf::IsMenuItemChecked(popup->dialog_popup.menu, 1));
  EXPECT_EQ(draws_, 1) << "a changed value with redraw draws at once";
  popup->SetShortValue(2, 1);
  EXPECT_EQ(draws_, 1) << "the same value only invalidates";
  popup->GetStringValue(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Large");
}

// A value told again that the pop-up shows as it was last drawn whole asks
// for no drawing; its item's new text, a new value or a drawing in part
// does, and the pixels then drawn are what the pop-up shows.
TEST_F(PaletteKindsTest, APopupsValueToldAgainAsItIsShownAsksForNoDrawing) {
  legacy_palette* p = Palette();
  ASSERT_NE(p, nullptr);
  auto* popup = Make<popup_object>(p, kPopupKind, {10, 10, 30, 130}, "Size");
  ASSERT_NE(popup, nullptr);
  popup->dialog_popup.menu = filled_menu(302);
  popup->ready = true;
  popup->SetShortValue(1, 0);
  const auto drawn = [&](const QDRect& area) {
    pf::Surface pixels(150, 40);
    std::fill_n(pixels.pixels(), 150 * 40, 0xFFE0E0E0u);
    PaletteDrawTarget target{&pixels, 0, 0};
    popup->draw(target, area, kPaletteDrawPhase);
    return std::vector<uint32_t>(pixels.pixels(), pixels.pixels() + 150 * 40);
  };
  const QDRect all{0, 0, 40, 150};
  const std::vector<uint32_t> first = drawn(all);
  const auto asks = [&](int16_t item) {
    p->window->update_region.set_empty();
    popup->SetShortValue(item, 0);
    return !p->window->update_region.empty();
  };
  EXPECT_FALSE(asks(1)) << "the same value, drawn";
  EXPECT_EQ(drawn(all), first);
  pf::SetMenuItemText(popup->dialog_popup.menu, 2, "Medium-large");
  EXPECT_TRUE(asks(1)) << "the item's text changed";
  const std::vector<uint32_t> renamed = drawn(all);
  EXPECT_NE(renamed, first);
  EXPECT_FALSE(asks(1));
  EXPECT_TRUE(asks(2)) << "another value";
  EXPECT_NE(drawn(all), renamed);
  drawn(QDRect{0, 0, 40, 60});
  EXPECT_TRUE(asks(2)) << "drawn in part";
}

// A pop-up drawn again and again draws, after each change, the pixels a
// pop-up made afresh in the same state draws over the same pixels.
TEST_F(PaletteKindsTest, AKeptPopupDrawsWhatAFreshPopupDraws) {
  legacy_palette* p = Palette();
  ASSERT_NE(p, nullptr);
  pf::MenuRef menu = filled_menu(303);
  const auto made = [&] {
    auto* popup = Make<popup_object>(p, kPopupKind, {10, 50, 30, 170}, "Size");
    if (popup != nullptr) {
      popup->dialog_popup.menu = menu;
      popup->ready = true;
    }
    return popup;
  };
  popup_object* kept = made();
  ASSERT_NE(kept, nullptr);
  struct Step {
    const char* what;
    int16_t value;
    bool disabled;
    uint32_t under;    // the pixels under the pop-up
    int32_t offset;    // the target's left
    const char* text;  // item 2's text, when set
  };
  const Step steps[] = {
      {"first", 1, false, 0xE0E0E0u, 0, nullptr},
      {"the same again", 1, false, 0xE0E0E0u, 0, nullptr},
      {"another value", 2, false, 0xE0E0E0u, 0, nullptr},
      {"other pixels under", 2, false, 0xC08040u, 0, nullptr},
      {"disabled", 2, true, 0xC08040u, 0, nullptr},
      {"enabled again", 2, false, 0xC08040u, 0, nullptr},
      {"disabled again", 2, true, 0xC08040u, 0, nullptr},
      {"enabled once more", 2, false, 0xC08040u, 0, nullptr},
      {"the first again", 1, false, 0xE0E0E0u, 0, nullptr},
      {"the target moved", 1, false, 0xE0E0E0u, 20, nullptr},
      {"back", 1, false, 0xE0E0E0u, 0, nullptr},
      {"the item renamed", 1, false, 0xE0E0E0u, 0, "Medium-large"},
      {"the same again", 1, false, 0xE0E0E0u, 0, "Medium-large"},
  };
  const auto drawn = [&](popup_object* popup, const Step& step, const QDRect& area) {
    pf::Surface pixels(200, 40);
    std::fill_n(pixels.pixels(), 200 * 40, step.under);
    // A stripe under the title: the pixels under are not all alike.
    for (int32_t x = 0; x < 200; x += 3) pixels.pixels()[20 * 200 + x] = 0x204060u;
    PaletteDrawTarget target{&pixels, step.offset, 0};
    popup->SetEnabled(!step.disabled, false);
    popup->SetShortValue(step.value, 0);
    EXPECT_TRUE(popup->draw(target, area, kPaletteDrawPhase)) << step.what;
    return std::vector<uint32_t>(pixels.pixels(), pixels.pixels() + 200 * 40);
  };
  const QDRect all{0, 0, 40, 200};
  std::vector<uint32_t> before;
  for (const Step& step : steps) {
    if (step.text != nullptr) pf::SetMenuItemText(menu, 2, step.text);
    const std::vector<uint32_t> got = drawn(kept, step, all);
    EXPECT_EQ(got, drawn(made(), step, all)) << step.what;
    // Drawn in part, the pop-up still draws itself whole.
    EXPECT_EQ(drawn(kept, step, QDRect{0, 0, 40, 80}), got) << step.what;
    if (std::strcmp(step.what, "the same again") != 0) {
      EXPECT_NE(got, before) << step.what << ": the step is seen";
    }
    before = got;
  }
}

TEST_F(PaletteKindsTest, APopupShowsItemTextWhenWideEnoughGreyedWhenDisabled) {
  popup_object popup;
  popup.dialog_popup.menu = filled_menu(301);
  popup.ready = true;
  struct Case {
    QDRect box;
    bool disabled;
    bool text;
  };
  const Case cases[] = {
      {{0, 0, 20, 24}, false, false},  // 20 < 24 - 5 is false
      {{0, 0, 20, 26}, false, true},   // 20 < 21
      {{0, 0, 20, 120}, false, true},
      {{0, 0, 20, 120}, true, true},  // disabled: the text greyed
  };
  for (const Case& c : cases) {
    popup.dialog_popup.box = c.box;
    popup.disabled = c.disabled;
    EXPECT_EQ(popup.shows_item_text(), c.text) << c.box.right << " " << c.disabled;
  }
  // Drawn 120 wide, the chosen item's text is black inside the button; an
  // inactive button draws it grey, and no black at all.
  popup.dialog_popup.box = popup.frame = {0, 0, 20, 120};
  popup.disabled = false;
  pf::Surface buffer(130, 30);
  PaletteDrawTarget target{&buffer, 0, 0};
  EXPECT_FALSE(popup.draw(target, {0, 0, 30, 130}, kPalettePixelPhase));
  ASSERT_TRUE(popup.draw(target, {0, 0, 30, 130}, kPaletteDrawPhase));
  EXPECT_TRUE(has_dark_pixel(buffer, {3, 6, 17, 96}));
  popup.disabled = true;
  pf::Surface dimmed(130, 30);
  PaletteDrawTarget dimmed_target{&dimmed, 0, 0};
  ASSERT_TRUE(popup.draw(dimmed_target, {0, 0, 30, 130}, kPaletteDrawPhase));
  EXPECT_FALSE(has_dark_pixel(dimmed, {3, 6, 17, 96}));
  int grey = 0;
  for (int32_t y = 3; y < 17; ++y)
    for (int32_t x = 6; x < 96; ++x) grey += ((dimmed.pixel(x, y) >> 16) & 0xFF) < 0xC8;
  EXPECT_GT(grey, 10) << "the chosen item is still shown";
}

TEST_F(PaletteKindsTest, APopupReadFromARecordKeepsItAndItsCopyIs100Wide) {
  legacy_palette* p = Palette();
  ASSERT_NE(p, nullptr);
  static int installed = 0;
  installed = 0;
  register_popup_menu_installer("Fill Sizes", [](DialogPopup* d) {
    ++installed;
    d->menu = filled_menu(302);
  });
  popup_object popup;
  popup.attach(p);
  const std::vector<uint8_t> stored =
      popup_record({5, 60, 25, 90}, 0, -1, "Set Size", "Fill Sizes");
  popup.read_record(stored);
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(popup.GetShortValue(), 0);
  EXPECT_TRUE(popup.ready);
  EXPECT_EQ(popup.dialog_popup.box.right, 90) << "the record's rectangles survive the set-up";
  EXPECT_EQ(popup.dialog_popup.label_box.left, 20);
  EXPECT_EQ(popup.CommandName(), "Set Size");
  EXPECT_NE(popup.flags() & kObjectListensToSource, 0u);
  std::vector<uint8_t> written;
  popup.write_record(written);
  ASSERT_EQ(written.size(), stored.size());
  std::vector<uint8_t> expected = stored;
  expected[22] = 1;  // set up
  EXPECT_EQ(written, expected);

  popup.dialog_popup.box = {5, 60, 25, 300};
  std::unique_ptr<popup_object> copy = popup_object::copy_of(popup, p);
  EXPECT_EQ(copy->dialog_popup.box.left, 60);
  EXPECT_EQ(copy->dialog_popup.box.right, 160);
  EXPECT_EQ(copy->GetShortValue(), 0);
  EXPECT_NE(copy->value_cell.get(), popup.value_cell.get());
  EXPECT_EQ(installed, 2) << "the copy's menu is filled by the installer too";
}

// A record's menu id goes through the older palettes' id map to find its
// menu (26 is 16; an id the map does not list is itself), and the record is
// written back with the id it held.
// A palette handed to another window takes its size; its states' objects
// move by the offset (the palette's own stay), and every pop-up, its own
// and its states', pops up over the new window.
TEST_F(PaletteKindsTest, APaletteRehomedInAnotherWindowFollowsIt) {
  legacy_palette* p = Palette();
  ASSERT_NE(p, nullptr);
  auto* own = Make<popup_object>(p, 9, QDRect{10, 10, 30, 110});
  Result<compiled_palette_state*> page =
      find_or_add_state(p, "page", PaletteItem{{0, 0, 100, 300}, "page", 300, 100}, 1, 0);
  ASSERT_TRUE(page.ok());
  Result<palette_obj_base*> made =
      new_palette_object(p, page.value(), 9, 2, PaletteItem{{40, 10, 60, 110}, "", 0, 0});
  ASSERT_TRUE(made.ok());
  auto* paged = dynamic_cast<popup_object*>(made.value());
  ASSERT_TRUE(own != nullptr && paged != nullptr);
  pf::WindowRef old_window = p->window;
  EXPECT_EQ(paged->dialog_popup.host, old_window);

  pf::WindowRef next = pf::NewWindow(pf::RegionRect{0, 0, 250, 120}, "", true, 0, true, false, 0);
  rehome_palette_window(p, next, 5, 7);
  EXPECT_EQ(p->window, next);
  EXPECT_EQ(p->content->header.width, 250);
  EXPECT_EQ(p->content->header.height, 120);
  EXPECT_EQ(paged->bounds_.top, 47);
  EXPECT_EQ(paged->bounds_.left, 15);
  EXPECT_EQ(own->bounds_.top, 10) << "the palette's own objects stay";
  EXPECT_EQ(paged->dialog_popup.host, next);
  EXPECT_EQ(own->dialog_popup.host, next);
  pf::DisposeWindow(old_window);
}

TEST_F(PaletteKindsTest, APopupsMenuIdIsMappedButWrittenBackAsRead) {
  legacy_palette* p = Palette();
  ASSERT_NE(p, nullptr);
  const struct { int16_t stored, shown; } cases[] = {{26, 16}, {304, 304}};
  for (const auto& c : cases) {
    pf::MenuRef menu = filled_menu(c.shown);
    pf::InsertMenu(menu, pf::kInsertHierarchicalMenu);
    std::vector<uint8_t> written;
    {
      popup_object popup;
      popup.attach(p);
      const std::vector<uint8_t> stored = popup_record({5, 60, 25, 90}, c.stored, -1, "Set Size");
      popup.read_record(stored);
      EXPECT_EQ(popup.dialog_popup.menu, menu) << c.stored;
      EXPECT_EQ(popup.dialog_popup.menu_id, c.shown);
      popup.write_record(written);
      EXPECT_EQ(pf::LoadBE16(written.data() + 20), uint16_t(c.stored));
    }
  }
}

TEST_F(PaletteKindsTest, ADisabledPopupOrOneDuringAPickIgnoresClicks) {
  legacy_palette* p = Palette();
  auto* popup = Make<popup_object>(p, kPopupKind, {10, 10, 30, 130});
  ASSERT_NE(popup, nullptr);
  popup->dialog_popup.menu = filled_menu(303);
  popup->ready = true;
  popup->SetEnabled(false, false);
  pf::queue_menu_choice((303 << 16) | 2);
  EXPECT_FALSE(popup->click(pf::EventRecord{}, 20, 20));
  EXPECT_EQ(popup->GetShortValue(), 0);
  popup->SetEnabled(true, false);
  Quarn::Brushwerk::Menus::menu_flags().command_pick_mode = true;
  EXPECT_FALSE(popup->click(pf::EventRecord{}, 20, 20));
  Quarn::Brushwerk::Menus::menu_flags().command_pick_mode = false;
  pf::queue_menu_choice((303 << 16) | 2);
  EXPECT_TRUE(popup->click(pf::EventRecord{}, 20, 20));
  EXPECT_EQ(popup->GetShortValue(), 1);
  EXPECT_TRUE(pf::IsMenuItemChecked(popup->dialog_popup.menu, 2));
}

TEST_F(PaletteKindsTest, APopupFitsItsLabelAndFollowsTheGrowth) {
  popup_object popup;
  std::memcpy(popup.name, "\x04Size", 5);
  popup.bounds_ = {10, 10, 50, 15};
  popup.fit_to_label();
  EXPECT_EQ(popup.bounds_.bottom, 30);
  EXPECT_GT(popup.bounds_.right, 10 + 24);
  EXPECT_EQ(popup.dialog_popup.box.right, popup.bounds_.right);
  popup.set_flags(kObjectRightFollows | kObjectLeftFixed | kObjectTopFixed);
  popup.dialog_popup.box = {10, 10, 30, 60};
  popup.dialog_popup.label_box = {10, 0, 30, 8};
  popup.grow(7, 3);
  EXPECT_EQ(popup.dialog_popup.box.right, 67);
  EXPECT_EQ(popup.dialog_popup.box.left, 10);
  EXPECT_EQ(popup.dialog_popup.label_box.left, 0);
  EXPECT_EQ(popup.dialog_popup.box.top, 10);
}

// ---- separators ----------------------------------------------------------

TEST_F(PaletteKindsTest, SeparatorsDrawTheirLinesInTheControlPhaseOnly) {
  pf::Surface buffer(40, 40);
  fill(buffer, 0);
  PaletteDrawTarget target{&buffer, 0, 0};
  const QDRect all{0, 0, 40, 40};
  vertical_rail_object rail;
  rail.bounds_ = rail.frame = {5, 10, 15, 11};  // one pixel wide
  EXPECT_FALSE(rail.draw(target, all, kPaletteShadowPhase));
  EXPECT_FALSE(rail.draw(target, all, kPalettePixelPhase));
  EXPECT_FALSE(rail.draw(target, {20, 20, 30, 30}, kPaletteDrawPhase)) << "misses the frame";
  EXPECT_EQ(buffer.pixel(10, 5), 0u);
  ASSERT_TRUE(rail.draw(target, all, kPaletteDrawPhase));
  EXPECT_EQ(buffer.pixel(10, 5) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(buffer.pixel(11, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(buffer.pixel(12, 15) & 0xFFFFFF, 0x808080u) << "the bottom end is drawn";
  EXPECT_EQ(buffer.pixel(13, 5) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(buffer.pixel(13, 16), 0u);

  vertical_divider_object divider;
  divider.bounds_ = divider.frame = {0, 0, 100, 100};
  divider.fit_to_label();
  EXPECT_EQ(divider.bounds_.right - divider.bounds_.left, 2);
  EXPECT_EQ(divider.bounds_.bottom - divider.bounds_.top, 28);
  EXPECT_EQ(divider.frame.right, divider.bounds_.right);

  pf::Surface h(40, 10);
  fill(h, 0);
  PaletteDrawTarget ht{&h, 0, 0};
  horizontal_rail_object hrail;
  hrail.bounds_ = hrail.frame = {2, 10, 6, 14};  // 4 wide: top line from 13 back to 11
  EXPECT_FALSE(hrail.draw(ht, all, kPalettePixelPhase));
  ASSERT_TRUE(hrail.draw(ht, {30, 30, 31, 31}, kPaletteDrawPhase)) << "drawn without the area test";
  const uint32_t shadow = separator_shadow_colour();
  EXPECT_EQ(h.pixel(11, 2) & 0xFFFFFF, shadow);
  EXPECT_EQ(h.pixel(13, 2) & 0xFFFFFF, shadow);
  EXPECT_EQ(h.pixel(10, 2), 0u);
  EXPECT_EQ(h.pixel(10, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(h.pixel(14, 5) & 0xFFFFFF, 0u);
  horiz_divider_object hdiv;
  hdiv.bounds_ = {8, 0, 9, 5};
  ASSERT_TRUE(hdiv.draw(ht, all, kPaletteDrawPhase));
  EXPECT_EQ(h.pixel(5, 8) & 0xFFFFFF, shadow);
  EXPECT_EQ(h.pixel(5, 9) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(hdiv.click(pf::EventRecord{}, 1, 8));
}

// ---- masked pictures -----------------------------------------------------

masked_picture one_pixel(uint32_t px) {
  masked_picture p;
  p.height = p.width = 1;
  p.pixels = {px};
  return p;
}

uint32_t blended(uint32_t under, uint32_t px, uint32_t opacity) {
  pf::Surface s(1, 1);
  s.pixels()[0] = under;
  blend_masked_picture(one_pixel(px), {0, 0, 1, 1}, s, 0, 0, opacity);
  return s.pixels()[0] & 0xFFFFFF;
}

TEST(MaskedPicture, BlendsByTransparencyAndOpacity) {
  // t 128: u = 32767 - 16448 = 16319, black over white to 128.
  EXPECT_EQ(blended(0xFFFFFF, 0x80000000u, 0x10000), 0x808080u);
  EXPECT_EQ(blended(0xFFFFFF, 0x00000000u, 0x10000), 0x000000u) << "opaque replaces";
  EXPECT_EQ(blended(0xFFFFFF, 0xFF000000u, 0x10000), 0xFFFFFFu) << "transparent leaves";
  // The overlay's 60 %: opaque black over white gives 102.
  EXPECT_EQ(blended(0xFFFFFF, 0x00000000u, kOverlayOpacity), 0x666666u);
  // A disabled picture at one half.
  EXPECT_EQ(blended(0xFFFFFF, 0x00000000u, 0x8000), 0x808080u);
}

TEST(MaskedPicture, AStoredHandleShorterThanItsHeaderIsRefused) {
  masked_picture p;
  p.height = 2;
  p.width = 3;
  p.pixels = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> stored = stored_masked_picture(p);
  ASSERT_EQ(stored.size(), 8u + 24u);
  masked_picture back = masked_picture_from_stored(stored);
  EXPECT_EQ(back.pixels, p.pixels);
  stored.pop_back();
  EXPECT_TRUE(masked_picture_from_stored(stored).empty());
  pf::StoreBE16(stored.data() + 4, 0x7FFF);  // a header claiming far more
  EXPECT_TRUE(masked_picture_from_stored(stored).empty());
  EXPECT_TRUE(masked_picture_from_stored(std::vector<uint8_t>(5)).empty());
}

TEST_F(PaletteKindsTest, AMaskedPictureDrawsInThePixelPhaseWithItsOverlay) {
  masked_24_bit_object o;
  o.bounds_ = o.frame = {0, 0, 2, 2};
  o.picture.height = o.picture.width = 2;
  o.picture.pixels = {0x00FF0000u, 0xFF000000u, 0x80000000u, 0x000000FFu};
  o.overlay_picture = one_pixel(0x00000000u);
  o.overlay_rect = {1, 1, 2, 2};
  pf::Surface s(2, 2);
  for (int i = 0; i < 4; ++i) s.pixels()[i] = 0xFFFFFF;
  PaletteDrawTarget target{&s, 0, 0};
  EXPECT_FALSE(o.draw(target, {0, 0, 2, 2}, kPaletteDrawPhase));
  ASSERT_TRUE(o.draw(target, {0, 0, 2, 2}, kPalettePixelPhase));
  EXPECT_EQ(s.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(s.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s.pixel(0, 1) & 0xFFFFFF, 0x808080u);
  // Blue, then 60 % black over it.
  EXPECT_EQ(s.pixel(1, 1) & 0xFFFFFF, 0x000066u);

  // Disabled: no click, drawn at one half.
  o.SetEnabled(false, false);
  EXPECT_FALSE(o.click(pf::EventRecord{}, 0, 0));
  o.overlay_picture = {};
  for (int i = 0; i < 4; ++i) s.pixels()[i] = 0xFFFFFF;
  ASSERT_TRUE(o.draw(target, {0, 0, 2, 2}, kPalettePixelPhase));
  EXPECT_EQ(s.pixel(0, 0) & 0xFFFFFF, 0xFF8080u);
}

TEST_F(PaletteKindsTest, AMaskedPictureGrowsByMovingAndRedrawsOnlyOnAShownPalette) {
  masked_24_bit_object o;
  struct Case {
    uint32_t flags;
    int16_t left, top;
  };
  const Case cases[] = {
      {kObjectRightFollows | kObjectLeftFixed, 15, 10},  // centred: half of 10
      {kObjectRightFollows, 20, 10},
      {kObjectLeftFixed | kObjectTopFixed, 10, 10},
      {kObjectBottomFollows, 10, 16},
  };
  for (const Case& c : cases) {
    o.bounds_ = o.frame = o.extra_rect = o.overlay_rect = {10, 10, 20, 20};
    o.set_flags(c.flags);
    o.grow(10, 6);
    EXPECT_EQ(o.bounds_.left, c.left) << c.flags;
    EXPECT_EQ(o.bounds_.right - o.bounds_.left, 10) << "never resized";
    EXPECT_EQ(o.overlay_rect.left, c.left);
    EXPECT_EQ(o.extra_rect.top, c.top) << c.flags;
  }
  // Not on a palette: nothing drawn or invalidated, the frame reset.
  o.bounds_ = {0, 0, 10, 10};
  o.frame = {0, 0, 50, 50};
  o.dynamic = true;
  draws_ = 0;
  EXPECT_FALSE(o.redraw(true));
  EXPECT_EQ(draws_, 0);
  EXPECT_EQ(o.frame.right, 10);

  legacy_palette* p = Palette();
  auto* shown = Make<masked_24_bit_object>(p, kMaskedPictureKind, {0, 0, 10, 10});
  ASSERT_NE(shown, nullptr);
  shown->dynamic = true;
  EXPECT_TRUE(shown->redraw(true));
  EXPECT_EQ(draws_, 1);
  p->collapsed = true;
  EXPECT_FALSE(shown->redraw(true));
  EXPECT_EQ(draws_, 1);
}

TEST_F(PaletteKindsTest, AMaskedPictureReadsItsPicturesAndReportsAMissingOne) {
  std::vector<uint8_t> record(masked_24_bit_object::kRecordSize, 0);
  pf::StoreBE16(record.data(), 4321);  // no such 'Z7PC'
  pf::StoreBE16(record.data() + 2, 0xFFFF);
  pf::StoreBE16(record.data() + 12, 0xFFFF);
  pf::StoreBE16(record.data() + 14, 7);
  record[17] = 1;
  const std::string log = ::testing::TempDir() + "masked_picture_alerts.txt";
  std::remove(log.c_str());
  set_alert_log_path(log);
  masked_24_bit_object o;
  o.read_record(record);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Z7PC loaded failed, id = 4321"), std::string::npos) << text.str();
  EXPECT_TRUE(o.picture.empty());
  EXPECT_TRUE(o.disabled);
  std::vector<uint8_t> written;
  o.write_record(written);
  EXPECT_EQ(written, record) << "an empty picture keeps its id and stores nothing";
}

// Pictures shipped in a palette file are stored big-endian and reach the
// object through the resource layer, which turns them to native order at
// start-up: the object's colours are the stored ones either way.
TEST_F(PaletteKindsTest, AMaskedPictureShowsTheColoursItsFileStores) {
  masked_picture stored_picture;
  stored_picture.height = 1;
  stored_picture.width = 2;
  stored_picture.pixels = {0x00123456u, 0x80FEDCBAu};
  const std::vector<uint8_t> bytes = stored_masked_picture(stored_picture);
  const std::string path = (bwtest::FreshDir("masked_picture_file") / "pictures.rsrc").string();
  bwtest::MakeRawResourceFile(path, {{"Z7PC", 600, std::string(bytes.begin(), bytes.end())}});
  for (const bool flippers : {true, false}) {
    if (flippers) InstallResourceFlippers();
    const ResFileRefNum file =
        OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermReadWrite, true);
    ASSERT_GT(file, 0);
    UseResFile(file);
    std::vector<uint8_t> record(masked_24_bit_object::kRecordSize, 0);
    pf::StoreBE16(record.data(), 600);
    pf::StoreBE16(record.data() + 2, 0xFFFF);
    pf::StoreBE16(record.data() + 12, 0xFFFF);
    masked_24_bit_object o;
    o.read_record(record);
    EXPECT_EQ(o.picture.pixels, stored_picture.pixels) << "flippers installed: " << flippers;
    CloseResFile(file);
    ResetResourceFlippers();
  }
}

}  // namespace
