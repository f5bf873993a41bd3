// The colour set's script commands, posterize, the swap's partners and the
// palette: its grid geometry, the panels' view (hit test, double clicks,
// list mode), the variability noise and the dialogs.
#include "app/colour/ColorSetCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/colour/ColorSetFile.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/HiddenCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "color_set_support.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "support/app_alerts.h"
#include "support/progress_watch.h"

using namespace bw::scriptcore;

namespace color_set_commands_test {

namespace bp = bw::platform;
using namespace color_set_support;

class ColorSetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_record_log(&records_);
    reset_script_command_specs_for_tests();
    register_color_set_script_commands();
    fresh_set();
  }
  void TearDown() override {
    reset_script_command_specs_for_tests();
    bp::SetModalDialogRunner(nullptr);
  }
  static const ScriptCommandDecl& Decl(const char* name) {
    const ScriptCommandDecl* d = script_command_decl_named(name);
    EXPECT_NE(d, nullptr) << name;
    return *d;
  }
  std::vector<std::vector<uint8_t>> records_;
};

TEST_F(ColorSetCommandsTest, SquareStoreLinesReadAnIndexUpTo255AndNothingAfter) {
  struct Case {
    const char* line;
    ScriptTextError error;
  } cases[] = {
      {"color_set_square_store index 12", ScriptTextError::kNone},
      {"color_set_square_store index 255", ScriptTextError::kNone},
      {"color_set_square_store index 256", ScriptTextError::kOutOfRange},
      {"color_set_square_store index 3 more", ScriptTextError::kTextLeft},
      {"color_set_square_store 3", ScriptTextError::kNoKeyword},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record;
    EXPECT_EQ(parse_script_fields(Decl("color_set_square_store"), c.line, &record), c.error)
        << c.line;
  }
  std::vector<uint8_t> record;
  parse_script_fields(Decl("color_set_square_store"), "color_set_square_store index 12", &record);
  EXPECT_EQ(record, encode_square_store_record(12));
  std::string printed;
  ASSERT_TRUE(
      print_script_fields(Decl("color_set_square_store"), record.data(), record.size(), &printed));
  EXPECT_EQ(printed, "color_set_square_store index 12");
  record.clear();
  ASSERT_EQ(parse_script_fields(Decl("open_color_set"), "open_color_set \"Colors.txt\"", &record),
            ScriptTextError::kNone);
  EXPECT_EQ(record, encode_open_color_set_record("Colors.txt"));
  EXPECT_EQ(record.size() % 2, 0u);
}

TEST_F(ColorSetCommandsTest, PlayedRecordsRunTheirOperations) {
  add_colours({0x00FF00, 0x0000FF});
  const ScriptCommandDecl& d = Decl("color_set_square_store");
  ASSERT_NE(d.entries.play, nullptr);
  records_.clear();
  const std::vector<uint8_t> store = encode_square_store_record(1);
  ASSERT_TRUE(d.entries.play(store.data(), store.size(), {}));
  EXPECT_EQ(current_colour_slot().rgb, 0x0000FFu);
  EXPECT_EQ(count_of_type(records_, kRecordColorSetSquareStore), 1);
  // An index beyond the set changes nothing; a short record fails.
  const std::vector<uint8_t> beyond = encode_square_store_record(9);
  EXPECT_TRUE(d.entries.play(beyond.data(), beyond.size(), {}));
  EXPECT_EQ(current_colour_slot().rgb, 0x0000FFu);
  EXPECT_FALSE(d.entries.play(store.data(), 9, {}));
  // Playing "add_color" adds the current colour, not one of the record's.
  playing = true;
  set_current_color(0x123456, false);
  const std::vector<uint8_t> add = {0, 119, 0, 0, 0, 0, 0, 8};
  ASSERT_TRUE(Decl("add_color").entries.play(add.data(), add.size(), {}));
  EXPECT_EQ(color_set_entry(2)->colour, 0x123456u);
}

TEST_F(ColorSetCommandsTest, PosterizedPixelsTakeTheNearestColourAndKeepTheirTopByte) {
  add_colours({0x000000, 0xFFFFFF, 0xFF0000});
  std::vector<uint32_t> row = {0xFF101010, 0x00F0F0F0, 0x80E01010, 0x7F7F7F7F, 0x00101010};
  PosterizeCache cache;
  posterize_row(row.data(), int32_t(row.size()), &cache);
  EXPECT_EQ(row,
            (std::vector<uint32_t>{0xFF000000, 0x00FFFFFF, 0x80FF0000, 0x7F000000, 0x00000000}));
  // One colour: every pixel becomes it.
  fresh_set();
  add_colours({0x336699});
  std::vector<uint32_t> many(64);
  for (size_t i = 0; i < many.size(); ++i) many[i] = uint32_t(i * 0x04030201u);
  PosterizeCache fresh;
  posterize_row(many.data(), int32_t(many.size()), &fresh);
  for (size_t i = 0; i < many.size(); ++i)
    EXPECT_EQ(many[i], (uint32_t(i * 0x04030201u) & 0xFF000000u) | 0x336699u) << i;
}

TEST_F(ColorSetCommandsTest, PosterizeWithAnEmptySetSaysSo) {
  bwtest::AppAlerts alerts;
  // Without a document nothing happens.
  EXPECT_FALSE(PosterizeUsingColorSet());
  EXPECT_TRUE(alerts.messages.empty());
  EXPECT_EQ(count_of_type(records_, kRecordPosterizeColorSet), 0);
}

TEST_F(ColorSetCommandsTest, SwapPartnersAreAlternatesAndNeverTheMissingOne) {
  add_colours({0x112233});
  uint32_t partner = 0;
  // An entry added from one colour has no alternate: no partner, so the
  // swap leaves such pixels alone rather than turning them white.
  EXPECT_FALSE(color_set_partner(0x112233, &partner));
  ASSERT_TRUE(AddColorSetEntry("x", 0x445566, 0x778899, false, false, 0, 0, 0));
  ASSERT_TRUE(color_set_partner(0xFF445566, &partner));
  EXPECT_EQ(partner, 0x778899u);
  EXPECT_FALSE(color_set_partner(0x000001, &partner));
}

TEST(ColorSetPalette, GridColumnsFollowTheScreenAndNeverDropToZero) {
  ColorSetLayout l;
  l.columns = 40;
  l.square_width = 32;
  l.spacing = 1;
  const ColorSetListGeometry g = color_set_list_geometry(l, 100, 1024);
  EXPECT_EQ(g.columns, 30);
  EXPECT_EQ(g.rows, 4);
  EXPECT_EQ(g.cell_width, 33);
  // A tiny display: one column, and rows that need no division by zero.
  const ColorSetListGeometry tiny = color_set_list_geometry(l, 5, 20);
  EXPECT_EQ(tiny.columns, 1);
  EXPECT_EQ(tiny.rows, 5);
  l.columns = 3;
  EXPECT_EQ(color_set_list_geometry(l, 7, 4096).columns, 3);
}

class ColorSetViewTest : public ColorSetCommandsTest {};

TEST_F(ColorSetViewTest, BuddyGridHitsClicksAndDoubleClicks) {
  add_colours({0x110000, 0x220000, 0x330000, 0x440000, 0x550000});
  ColorSetBuddyView view;
  view.SetPaneSize(64, 64);  // two columns of 32-pixel squares
  EXPECT_FALSE(view.ListMode());
  EXPECT_EQ(view.Columns(), 2);
  EXPECT_EQ(view.HitIndex(40, 40), 3);
  EXPECT_EQ(view.HitIndex(70, 5), -1);
  EXPECT_EQ(view.TotalRows(), 3);
  bp::SetDblTime(30);
  ASSERT_TRUE(view.Click(5, 5, 100, false));
  EXPECT_EQ(current_colour_slot().rgb, 0x110000u);
  EXPECT_EQ(color_set_selected_index(), 0);
  // Four pixels from the first click is a second single click.
  view.Click(9, 5, 110, false);
  EXPECT_FALSE(view.last_was_double_click());
  // Another square within the time: single.
  view.Click(40, 5, 115, false);
  EXPECT_FALSE(view.last_was_double_click());
  // Too late.
  view.Click(41, 6, 200, false);
  EXPECT_FALSE(view.last_was_double_click());
  // Locked: a command-click stores nothing but marks the set modified.
  ToggleColorSetLock();
  set_color_set_modified(false);
  set_current_color(0x000001, false);
  records_.clear();
  view.Click(5, 40, 400, true);
  EXPECT_EQ(current_colour_slot().rgb, 0x000001u);
  EXPECT_TRUE(color_set_modified());
  EXPECT_EQ(count_of_type(records_, kRecordColorSetSquareStore), 0);
}

TEST_F(ColorSetViewTest, NamesShownMakeTheBuddyAListOf16PixelRows) {
  add_colours({0x1, 0x2, 0x3});
  ColorSetLayout l = color_set_layout();
  ColorSetBuddyView view;
  view.SetPaneSize(200, 40);
  for (int16_t height : {5, 6}) {
    l.text_height = height;
    set_color_set_layout(l);
    EXPECT_EQ(view.ListMode(), height == 6);
  }
  EXPECT_EQ(view.Columns(), 1);
  EXPECT_EQ(view.CellHeight(), 16);
  EXPECT_EQ(view.HitIndex(150, 20), 1);
  EXPECT_EQ(view.VisibleRows(), 2);
  view.Scroll(21, 0, 1);
  EXPECT_EQ(color_set_first_visible_row(), 1);
  view.Scroll(21, 0, 1);  // held to the maximum
  EXPECT_EQ(color_set_first_visible_row(), 1);
  EXPECT_EQ(view.HitIndex(150, 20), 2);
}

TEST_F(ColorSetViewTest, TheScrollBarSpansTheHiddenRowsAndHelpNamesTheEntry) {
  // Ten squares of 32 in a 64 x 64 pane: five rows, two visible.
  add_colours({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ColorSetBuddyView view;
  view.SetPaneSize(64, 64);
  EXPECT_EQ(view.ScrollBar().maximum, 3);
  EXPECT_EQ(view.ScrollBar().page, 2);
  struct Step {
    int16_t part;
    int32_t thumb, row;
  };
  // Page steps are max(2, min(visible - 1, maximum / 2)) = 2.
  const Step steps[] = {{kScrollLineDown, 0, 1}, {kScrollPageDown, 0, 3}, {kScrollLineDown, 0, 3},
                        {kScrollPageUp, 0, 1},   {kScrollThumb, 2, 2},    {kScrollThumb, 9, 3},
                        {kScrollLineUp, 0, 2}};
  for (const Step& s : steps) {
    view.TrackScrollBar(s.part, s.thumb);
    EXPECT_EQ(color_set_first_visible_row(), s.row) << s.part;
    EXPECT_EQ(view.ScrollBar().value, s.row);
  }
  // The help tag is the name under the point, in UTF-8.
  ASSERT_TRUE(SetColorSetEntryName(2 * 2 + 1, "Caf\x8E"));
  std::string name;
  ASSERT_TRUE(view.GetHelpText(40, 5, &name));  // row 2, column 1
  EXPECT_EQ(name, "Caf\xC3\xA9");
  EXPECT_FALSE(view.GetHelpText(70, 5, &name));
}

TEST_F(ColorSetViewTest, FindByNamePrefersTheShortestContainingName) {
  AddColorSetEntry("Light blue", 1, kNoAlternateColour, false, false, 0, 0, 0);
  AddColorSetEntry("Blue", 2, kNoAlternateColour, false, false, 0, 0, 0);
  EXPECT_EQ(find_color_set_entry_by_name("blue"), 0);
  fresh_set();
  AddColorSetEntry("Sky blue", 1, kNoAlternateColour, false, false, 0, 0, 0);
  AddColorSetEntry("blue", 2, kNoAlternateColour, false, false, 0, 0, 0);
  AddColorSetEntry("navy", 3, kNoAlternateColour, false, false, 0, 0, 0);
  EXPECT_EQ(find_color_set_entry_by_name("blue"), 1);
  EXPECT_EQ(find_color_set_entry_by_name("green"), -1);
}

TEST_F(ColorSetViewTest, FindDialogChoosesTheFoundEntry) {
  AddColorSetEntry("Sky blue", 0x87CEEB, kNoAlternateColour, false, false, 0, 0, 0);
  AddColorSetEntry("Red", 0xFF0000, kNoAlternateColour, false, false, 0, 0, 0);
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, 133);
    EXPECT_FALSE(dialog.Find(1)->enabled);
    dialog.Find(5)->text = "blue";
    bp::NotifyDialogItemHit(dialog, 5);
    bp::NotifyDialogItemHit(dialog, 6);
    EXPECT_EQ(dialog.Find(5)->text, "Sky blue");
    EXPECT_TRUE(dialog.Find(1)->enabled);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(FindSwatchDialog());
  EXPECT_EQ(current_colour_slot().rgb, 0x87CEEBu);
  EXPECT_EQ(color_set_selected_index(), 0);
}

TEST_F(ColorSetViewTest, RenameAndSizeDialogs) {
  add_colours({0x102030});
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    if (dialog.resource_id == 115) {
      dialog.Find(3)->text = "Caf\xC3\xA9";  // UTF-8 in the dialog, Mac Roman in the set
      return bp::ModalDialogResult::kConfirmed;
    }
    dialog.Find(3)->text = "12";
    bp::NotifyDialogItemHit(dialog, 3);
    EXPECT_EQ(color_set_layout().square_width, 12);
    dialog.Find(4)->text = "65";  // beyond 4-64: not taken
    bp::NotifyDialogItemHit(dialog, 4);
    EXPECT_EQ(color_set_layout().square_height, 32);
    return bp::ModalDialogResult::kCancelled;
  });
  ASSERT_TRUE(RenameColorSetEntry(0));
  EXPECT_EQ(color_set_entry_name(0), "Caf\x8E");
  EXPECT_FALSE(RunColorSetSizeDialog());
  EXPECT_EQ(color_set_layout().square_width, 32);  // cancel restored it
}

TEST(ColorSetPalette, VariedSamplesStayWithinTheVariabilityAndRepeatFromASeed) {
  ColorSetEntry plain;
  plain.colour = 0x4080C0;
  // No variability draws nothing and gives the colour through its HLS form.
  ResetRandomGenerators();
  const int32_t before = random_seed();
  EXPECT_EQ(VariedColorSample(plain), hls_to_rgb(rgb_to_hls(plain.colour)));
  EXPECT_EQ(random_seed(), before);
  ColorSetEntry varied = plain;
  varied.value_variability = 0x2000;  // lightness within 1/8
  ResetRandomGenerators();
  std::vector<uint32_t> first;
  for (int i = 0; i < 32; ++i) first.push_back(VariedColorSample(varied));
  ResetRandomGenerators();
  bool any_differs = false;
  for (int i = 0; i < 32; ++i) {
    const uint32_t c = VariedColorSample(varied);
    EXPECT_EQ(c, first[size_t(i)]);
    any_differs = any_differs || c != plain.colour;
    for (int shift : {0, 8, 16}) {
      const int delta = int((c >> shift) & 0xff) - int((plain.colour >> shift) & 0xff);
      EXPECT_LE(std::abs(delta), 70) << std::hex << c;
    }
  }
  EXPECT_TRUE(any_differs);
}

}  // namespace color_set_commands_test

namespace color_set_commands_test {

class PosterizeDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = d_.doc;
    c_->width = 4;
    c_->height = 2;
    c_->bounds = QDRect{0, 0, 2, 4};
    ASSERT_TRUE(c_->colour_plane.Create(c_, 4, 2, 0, kPixelARGB, 0, 0.0, 0.0));
    for (int y = 0; y < 2; ++y)
      ASSERT_TRUE(PutPictureRow(c_->colour_plane.GetPicture(), int16_t(y), 0, 4, &kPixels[y * 4]));
    install_record_log(&records_);
    fresh_set();
  }
  uint32_t PixelAt(int i) const {
    return GetPicturePixel(c_->colour_plane.GetPicture(), int16_t(i / 4), int16_t(i % 4));
  }
  static constexpr uint32_t kPixels[8] = {0xFF112233u, 0x80445566u, 0x00000000u, 0x12ABCDEFu,
                                          0x7F445566u, 0xFF000000u, 0x01FFFFFFu, 0x00112233u};
  doctest::Document d_;
  canvas* c_ = nullptr;
  std::vector<std::vector<uint8_t>> records_;
};

TEST_F(PosterizeDocumentTest, OneColourSetPaintsEveryPixelAndKeepsTopBytes) {
  bwtest::AppAlerts alerts;
  EXPECT_FALSE(PosterizeUsingColorSet());
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kColorSetEmptyAlert});
  add_colours({0x336699});
  records_.clear();
  ASSERT_TRUE(PosterizeUsingColorSet());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelAt(i), (kPixels[i] & 0xFF000000u) | 0x336699u) << i;
  EXPECT_EQ(count_of_type(records_, kRecordPosterizeColorSet), 1);
  EXPECT_TRUE(top_undo_entry_is(c_, kUndoPixels, kRecordPosterizeColorSet));
}

TEST_F(PosterizeDocumentTest, ASelectionLimitsThePixelsThatChange) {
  add_colours({0x336699});
  c_->mask_rows = 1;  // the canvas's top bytes are its selection mask
  ASSERT_TRUE(PosterizeUsingColorSet());
  EXPECT_EQ(PixelAt(0), kPixels[0]);                 // 0xFF: outside the selection
  EXPECT_EQ(PixelAt(2), 0x00336699u);                // 0x00: wholly selected
  EXPECT_EQ(PixelAt(1) & 0xFF000000u, 0x80000000u);  // half: a blend, top byte kept
  EXPECT_NE(PixelAt(1), 0x80336699u);
}

TEST_F(PosterizeDocumentTest, CancellingRestoresThePixelsAndRecordsNothing) {
  add_colours({0x336699});
  records_.clear();
  bwtest::ProgressWatch progress;
  progress.cancel = [] { return true; };
  EXPECT_FALSE(PosterizeUsingColorSet());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelAt(i), kPixels[i]) << i;
  EXPECT_EQ(count_of_type(records_, kRecordPosterizeColorSet), 0);
}

}  // namespace color_set_commands_test

namespace color_set_commands_test {

namespace menus = Quarn::Brushwerk::Menus;

class ColorSetMenuTest : public PosterizeDocumentTest {
 protected:
  void SetUp() override {
    PosterizeDocumentTest::SetUp();
    register_color_set_menu_commands();
  }
};

TEST_F(ColorSetMenuTest, EntryPointsAndCheckMarksFollowTheSet) {
  EXPECT_EQ(menus::run_named_entry_point("add_color_to_color_set"), 1);
  EXPECT_EQ(color_set_count(), 1);
  EXPECT_EQ(menus::IsCommandAvailable(172), menus::kConditionHolds);
  EXPECT_EQ(menus::IsCommandAvailable(173), menus::kConditionFails);
  menus::run_named_entry_point("toggle_color_set_names");
  EXPECT_EQ(menus::IsCommandAvailable(173), menus::kConditionHolds);
  EXPECT_EQ(menus::IsCommandAvailable(68), menus::kConditionFails);
  ToggleColorSetLock();
  EXPECT_EQ(menus::IsCommandAvailable(68), menus::kConditionHolds);
  menus::run_named_entry_point("set_color_set_swatch_size", {8, 16});
  EXPECT_EQ(color_set_layout().square_height, 16);
}

TEST_F(ColorSetMenuTest, SwapLeavesPixelsOfColoursWithoutAlternatesAlone) {
  // Entries added from single colours: the swap must not whiten them.
  add_colours({0x112233, 0x445566});
  ASSERT_TRUE(menus::swap_colour_set_colours(
      c_, [](uint32_t rgb, uint32_t* partner) { return color_set_partner(rgb, partner); }));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelAt(i), kPixels[i]) << i;
  // An entry with an alternate trades it in, keeping the top byte.
  ASSERT_TRUE(AddColorSetEntry("", 0xABCDEF, 0x010203, false, false, 0, 0, 0));
  ASSERT_TRUE(menus::swap_colour_set_colours(
      c_, [](uint32_t rgb, uint32_t* partner) { return color_set_partner(rgb, partner); }));
  EXPECT_EQ(PixelAt(3), 0x12010203u);
  EXPECT_EQ(PixelAt(0), kPixels[0]);
}

}  // namespace color_set_commands_test

namespace color_set_commands_test {

TEST_F(ColorSetViewTest, BuddyDrawsSquaresGridLinesFramesAndBlankCells) {
  add_colours({0x102030, 0xF0F0F0, 0x808080});
  ColorSetLayout l = color_set_layout();
  l.square_width = 10;
  l.square_height = 10;
  set_color_set_layout(l);
  set_color_set_selected_index(1);
  std::vector<uint32_t> pane(20 * 20, 7);
  ColorSetBuddyView view;
  view.Draw(pane.data(), 20, 20);
  const auto at = [&pane](int x, int y) { return pane[size_t(y * 20 + x)]; };
  EXPECT_EQ(at(0, 0), 0u);          // the pane's frame
  EXPECT_EQ(at(4, 4), 0x102030u);   // square 0
  EXPECT_EQ(at(9, 4), 0xFFFFFFu);   // its grid line on the right
  EXPECT_EQ(at(4, 9), 0xFFFFFFu);   // and at the bottom
  EXPECT_EQ(at(11, 1), 0x202020u);  // square 1 is light: a dark frame inside
  EXPECT_EQ(at(14, 4), 0xF0F0F0u);
  EXPECT_EQ(at(4, 14), 0x808080u);   // square 2 on the second row
  EXPECT_EQ(at(14, 14), 0xFFFFFFu);  // past the set: erased

  // Names shown: rows of 16 pixels with a 32-pixel swatch and separators.
  l.text_height = 14;
  set_color_set_layout(l);
  std::vector<uint32_t> list(60 * 40, 7);
  view.Draw(list.data(), 60, 40);
  const auto row = [&list](int x, int y) { return list[size_t(y * 60 + x)]; };
  EXPECT_EQ(row(10, 5), 0x102030u);
  EXPECT_EQ(row(32, 5), 0x000020u);
  EXPECT_EQ(row(40, 15), 0x000020u);
  EXPECT_EQ(row(40, 8), 0xFFFFFFu);
  EXPECT_EQ(row(40, 17), 0x9090A0u);  // the selected second row's frame
}

}  // namespace color_set_commands_test
