#include "app/shell/PaletteTooltips.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/menus/CommandTable.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/PaletteSections.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/InterfaceState.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/shell_wiring.h"
#include "app/views/ScreenGeometry.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace pf = bw::platform;

namespace {

int32_t seven_per_character(const unsigned char*, int32_t length, InterfaceFont) {
  return 7 * length;
}

class Tooltips : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_application();
    set_text_width_function(&seven_per_character);
    pf::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
  }
  void TearDown() override {
    reset_shell_for_tests();
    reset_interface_state_for_tests();
    pf::reset_windows_for_tests();
  }
};

TEST_F(Tooltips, TwoLinesGiveTheWindowItsSizeAndPlace) {
  pf::WindowRef owner =
      pf::NewWindow(pf::RegionRect{100, 200, 300, 400}, "Palette", true, 0, true, false, 0);
  pf::WindowRef tip = show_tooltip_text(TVXStringUTF8("ab\rcdef"), owner, 10, 30);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->bounds.top, 200 + 30 + 20);
  EXPECT_EQ(tip->bounds.left, 100 + 10 + 5);
  EXPECT_EQ(tip->bounds.bottom - tip->bounds.top, 26);
  // As wide as the wider line in the face it is drawn in, whatever the
  // interface font would measure.
  int32_t wide = 0, high = 0;
  ASSERT_EQ(pf::GetThemeTextDimensions(L"cdef", 10, &wide, &high), pf::kNoErr);
  EXPECT_EQ(tip->bounds.right - tip->bounds.left, wide + 4);
  EXPECT_EQ(tip->window_class, kHelpWindowClass);
  const LegacyPort* port = help_window_port(tip);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(port->texts.size(), 2u);
  EXPECT_EQ(port->texts[1].text, "cdef");
  EXPECT_EQ(port->texts[1].y, 24);
  EXPECT_EQ(port->texts[1].x, 2);

  EXPECT_EQ(set_tooltip_window(tip), tip);
  pf::WindowRef second = show_tooltip_text(TVXStringUTF8("x"), owner, 0, 0);
  EXPECT_EQ(set_tooltip_window(second), nullptr);
  dispose_help_window(second);
  dispose_tooltip_window();
  EXPECT_EQ(tooltip_window(), nullptr);
  EXPECT_EQ(help_window_port(tip), nullptr);
}

TEST_F(Tooltips, TheDesktopShowsTheLines) {
  pf::WindowRef tip = show_tooltip_text(TVXStringUTF8("Size\rWide"), nullptr, 10, 30);
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->surface, nullptr);
  EXPECT_EQ(pf::window_title_bar_height(tip), 0);
  const pf::Surface& s = *tip->surface;
  // Dark glyph pixels in each line's band, on an opaque light ground.
  for (int32_t line = 0; line < 2; ++line) {
    int dark = 0;
    for (int32_t y = line * kTooltipLineHeight; y < (line + 1) * kTooltipLineHeight; ++y)
      for (int32_t x = 0; x < s.width(); ++x)
        if ((s.pixel(x, y) & 0xFF) < 0x60) ++dark;
    EXPECT_GT(dark, 3) << "line " << line;
  }
  EXPECT_EQ(s.pixel(s.width() - 2, s.height() - 2), 0xFFFFFFFFu);
  dispose_help_window(tip);
}

// A long line is neither cut by the box's right edge nor left with a wide
// empty margin: its last glyph ends a few pixels inside the frame.
TEST_F(Tooltips, ALongLineFitsItsBox) {
  pf::WindowRef tip =
      show_tooltip_text(TVXStringUTF8("Opacity of the brush, Size and Grain"), nullptr, 10, 30);
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->surface, nullptr);
  const pf::Surface& s = *tip->surface;
  int32_t last_ink = -1;
  for (int32_t y = 1; y + 1 < s.height(); ++y)
    for (int32_t x = 1; x + 1 < s.width(); ++x)
      if ((s.pixel(x, y) & 0xFF) < 0xC0) last_ink = std::max(last_ink, x);
  EXPECT_GT(last_ink, s.width() - 8) << "a wide empty margin after the text";
  EXPECT_LT(last_ink, s.width() - 1) << "the text runs into the edge";
  dispose_help_window(tip);
}

TEST_F(Tooltips, LinesAndHelpFields) {
  EXPECT_EQ(tooltip_line_count(""), 1);
  EXPECT_EQ(tooltip_line_count("a\r"), 2);
  EXPECT_EQ(tooltip_line("a\rbc\r", 2), "bc");
  EXPECT_EQ(tooltip_line("a\rbc\r", 3), "");
  EXPECT_EQ(tooltip_line("a", 2), "");

  std::string text = "Name";
  EXPECT_FALSE(take_help_text(text, ""));
  EXPECT_EQ(text, "Name");
  EXPECT_TRUE(take_help_text(text, "(none)"));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(take_help_text(text, "Help"));
  EXPECT_EQ(text, "Help");
}

TEST_F(Tooltips, NoneWhileMenusAreDisabled) {
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = true;
  EXPECT_EQ(show_tooltip_text(TVXStringUTF8("tip"), nullptr, 50, 50), nullptr);
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = false;
}

TEST_F(Tooltips, TheSwitchIsStoredAtOnceAndKeepsTheOtherOptions) {
  namespace fs = std::filesystem;
  InstallResourceFlippers();
  const fs::path folder = fs::canonical(bwtest::FreshDir("tooltips"));
  FSRef ref;
  ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder.c_str()), &ref), 0);
  ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Prefs"), 0, 0, true), 0);
  const ResFileRefNum file =
      OpenResourceFileForPath(TVXStringUTF8((folder / "Prefs").c_str()), true, true, false);
  ASSERT_GT(file, 0);
  GeneralPreferences& r = general_preferences();
  build_default_general_preferences(r);
  r.set_u8(gp::kOptions, 0x02 | 0x20 | 0x80 | 0x01);

  // The menu command flips the switch; bits 1 and 5 stay, 7 clears, 2 sets.
  Quarn::Brushwerk::Menus::find_command_record("MenuHelp|Show_Tooltips")->handler({});
  EXPECT_FALSE(tooltips_enabled());
  EXPECT_EQ(r.u8(gp::kOptions), 0x02 | 0x20 | 0x04 | 0x01);
  r.set_u8(gp::kOptions, 0x40 | 0x02);
  set_tooltips_enabled_in(file, false);
  uint8_t stored[kGeneralPreferencesSize];
  TVXResource* res = nullptr;
  ASSERT_EQ(ResourceMapOf(file)->Get(kGeneralPreferencesType, 2, &res, true), kVXNoErr);
  std::memcpy(stored, res->Data(), sizeof stored);
  res->Release();
  EXPECT_EQ(stored[gp::kTooltips], 0);
  EXPECT_EQ(stored[gp::kOptions], 0x46);
  CloseResFile(file);
}

void put_counted(uint8_t* field, size_t capacity, const std::string& text) {
  std::memset(field, 0, capacity);
  field[0] = uint8_t(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

std::unique_ptr<palette_obj_base> object_of(int16_t kind, const std::string& name,
                                            const std::string& help, QDRect frame) {
  std::unique_ptr<palette_obj_base> o;
  if (kind == kPushButtonKind) {
    auto button = std::make_unique<push_btn_object>();
    put_counted(button->help_text, sizeof button->help_text, help);
    o = std::move(button);
  } else {
    o = std::make_unique<packed_palette_object>(0);
  }
  o->kind = kind;
  put_counted(o->name, sizeof o->name, name);
  o->frame = o->bounds_ = frame;
  return o;
}

TEST(TooltipTexts, ByObjectKind) {
  struct Case {
    int16_t kind;
    const char* help;
    const char* tooltip;
  };
  for (const Case c : {Case{12, "Press it", "Press it"}, Case{12, "(none)", ""},
                       Case{12, "", "Name"}, Case{2, "", "Name"}, Case{30, "", "Name"},
                       Case{8, "", "Name"}, Case{23, "", ""}, Case{5, "", ""}, Case{28, "", ""}}) {
    const auto o = object_of(c.kind, "Name", c.help, QDRect{});
    EXPECT_EQ(palette_object_tooltip_text(*o), c.tooltip) << c.kind << " " << c.help;
  }
}

// A picture button says its command's label, or its own field without one.
TEST(TooltipTexts, APictureButtonSaysItsCommandsLabel) {
  rect_picture_object button;
  put_counted(button.name, sizeof button.name, "Name");
  button.help_label = "Own";
  EXPECT_EQ(palette_object_tooltip_text(button), "Own");
  button.attached_command =
      std::make_unique<Quarn::Brushwerk::Commands::CCmdMenuCmd>("Oils", "Thick oils", "");
  EXPECT_EQ(palette_object_tooltip_text(button), "Thick oils");
  button.attached_command->label.clear();
  EXPECT_EQ(palette_object_tooltip_text(button), "Own");
}

class PaletteTooltip : public Tooltips {
 protected:
  void SetUp() override {
    Tooltips::SetUp();
    auto p = std::make_unique<legacy_palette>();
    p->id = 60;
    p->content = std::make_unique<compiled_palette>();
    p->window = pf::NewWindow(pf::RegionRect{100, 200, 300, 400}, "", true, 0, true, false, 0);
    palette = add_legacy_palette(std::move(p));
  }
  void TearDown() override {
    pf::ClearVirtualTickCount();
    dispose_legacy_palettes();
    Tooltips::TearDown();
  }
  const std::string shown_text() {
    const LegacyPort* port =
        tooltip_window() != nullptr ? help_window_port(tooltip_window()) : nullptr;
    return port != nullptr && !port->texts.empty() ? port->texts[0].text : std::string();
  }
  legacy_palette* palette = nullptr;
};

TEST_F(PaletteTooltip, PanelledPaletteAsksTheSectionUnderThePoint) {
  palette->flags |= kPaletteHasPanels;
  auto card = std::make_unique<score_card_object>();
  score_card_object* section = card.get();
  section->frame = section->bounds_ = QDRect{0, 0, 80, 200};
  section->children.push_back(object_of(12, "Low", "Low help", QDRect{20, 0, 40, 100}));
  section->children.push_back(object_of(12, "Top", "(none)", QDRect{20, 0, 40, 100}));
  section->children.push_back(object_of(12, "High", "", QDRect{40, 0, 60, 100}));
  palette->content->objects.push_back(std::move(card));

  // The last object under the point answers first; an empty text passes on.
  pf::WindowRef tip = show_palette_tooltip(palette, 10, 30);
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(set_tooltip_window(tip), tip);
  EXPECT_EQ(shown_text(), "Low help");
  dispose_tooltip_window();
  EXPECT_EQ(show_palette_tooltip(palette, 150, 30), nullptr);
  section->collapsed = true;
  EXPECT_EQ(show_palette_tooltip(palette, 10, 30), nullptr);
}

TEST_F(PaletteTooltip, ARestingMouseShowsItOnceAndAPressHidesIt) {
  palette->content->objects.push_back(object_of(12, "Go", "Runs it", QDRect{0, 0, 50, 50}));
  general_preferences().set_u8(gp::kTooltips, 1);
  pf::SetVirtualTickCount(100);
  feed_palette_tooltip_tracker(palette, 10, 10, false);
  pf::SetVirtualTickCount(110);
  feed_palette_tooltip_tracker(palette, 13, 12, false);
  EXPECT_EQ(tooltip_window(), nullptr);
  pf::SetVirtualTickCount(111);
  feed_palette_tooltip_tracker(palette, 14, 14, false);
  EXPECT_EQ(shown_text(), "Runs it");
  feed_palette_tooltip_tracker(palette, 14, 14, true);
  EXPECT_EQ(tooltip_window(), nullptr);
  // Moving on restarts the wait.
  pf::SetVirtualTickCount(200);
  feed_palette_tooltip_tracker(palette, 30, 30, false);
  pf::SetVirtualTickCount(205);
  feed_palette_tooltip_tracker(palette, 30, 30, false);
  EXPECT_EQ(tooltip_window(), nullptr);

  general_preferences().set_u8(gp::kTooltips, 0);
  pf::SetVirtualTickCount(400);
  feed_palette_tooltip_tracker(palette, 30, 30, false);
  EXPECT_EQ(tooltip_window(), nullptr);
}

}  // namespace
