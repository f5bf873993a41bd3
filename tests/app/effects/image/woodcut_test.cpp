// Woodcut: the stretch bounds, the palette mapping and its cache, the
// multi-line text and its record (a colour count beyond the tables
// refused), runs on the canvas, both outputs off, and the 'WCPS' presets
// saved from the dialog and chosen back.
#include "app/effects/image/Woodcut.h"

#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/GridPresets.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "stylise_fixture.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace woodcut_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

TEST(WoodcutStretch, HeavinessSetsTheBounds) {
  struct Case {
    float heaviness, lo, hi;
  };
  for (const Case& c : {Case{0.0f, 0.275f, 0.525f}, Case{1.0f, 0.475f, 0.725f}}) {
    float lo = 0, hi = 0;
    fximage::woodcut_stretch_bounds(c.heaviness, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, c.lo);
    EXPECT_FLOAT_EQ(hi, c.hi);
  }
}

TEST(WoodcutPalette, NearestMatchGivesItsFillColourAndTheCacheChangesNothing) {
  const uint32_t match[] = {0x000000, 0x202020, 0xFF0000, 0x0000FF};
  const uint32_t fill[] = {0x111111, 0x222222, 0x333333, 0x444444};
  // 0x101010 lies as far from 0x000000 as from 0x202020: the lower index.
  uint32_t tie = 0x7F101010;
  fximage::PaletteCache cache;
  fximage::map_row_to_palette(&tie, 1, match, fill, 4, &cache);
  EXPECT_EQ(tie, 0x7F111111u);
  // A long row of few colours (cache hits and replacements) maps as each
  // pixel does on its own.
  std::vector<uint32_t> row;
  uint32_t seed = 5;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t colours[] = {0xF01010, 0x1010F0, 0x303030, 0x050505, 0x808080, 0xC00000};
    row.push_back((seed & 0xFF000000u) | colours[(seed >> 8) % 6]);
  }
  std::vector<uint32_t> cached = row;
  fximage::PaletteCache shared;
  fximage::map_row_to_palette(cached.data(), int32_t(cached.size()), match, fill, 4, &shared);
  for (size_t i = 0; i < row.size(); ++i) {
    uint32_t alone = row[i];
    fximage::PaletteCache fresh;
    fximage::map_row_to_palette(&alone, 1, match, fill, 4, &fresh);
    ASSERT_EQ(cached[i], alone) << i;
  }
}

// At 256 colours a miss measures only the candidates of the colour's grid
// cell: the answer must be the full search's, ties to the lower index
// included (the table repeats colours to make ties).
TEST(WoodcutPalette, TheCellSearchAgreesWithTheFullSearch) {
  std::vector<uint32_t> match(256), fill(256);
  uint32_t seed = 21;
  for (size_t i = 0; i < 256; ++i) {
    seed = seed * 1664525u + 1013904223u;
    match[i] = i % 5 == 4 ? match[i - 3] : (seed >> 8) & 0x00FFFFFFu;
    fill[i] = uint32_t(i);
  }
  const auto full = [&](uint32_t c) {
    int32_t best = 0, best_d = INT32_MAX;
    for (int32_t i = 0; i < 256; ++i) {
      int32_t d = 0;
      for (int k = 0; k < 3; ++k) {
        const int32_t e =
            int32_t((c >> (8 * k)) & 0xFF) - int32_t((match[size_t(i)] >> (8 * k)) & 0xFF);
        d += e * e;
      }
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
    return uint32_t(best);
  };
  std::vector<uint32_t> row(4000);
  for (auto& p : row) p = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
  // Colours on the cells' edges and the match colours themselves.
  for (size_t i = 0; i < 256; ++i) row[i] = match[i];
  for (size_t i = 256; i < 512; ++i) row[i] = uint32_t(i % 16) * 0x101010u + 0x0F0F0F;
  std::vector<uint32_t> mapped = row;
  fximage::PaletteCache cache;
  fximage::map_row_to_palette(mapped.data(), int32_t(mapped.size()), match.data(), fill.data(), 256,
                              &cache);
  for (size_t i = 0; i < row.size(); ++i) ASSERT_EQ(mapped[i], full(row[i])) << std::hex << row[i];
}

class Woodcut : public stylise_test::StyliseDocument {
 protected:
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    if (file_ > 0) CloseResFile(file_);
    set_stroke_settings_file(0);
    Quarn::Brushwerk::Tools::reset_grid_presets_for_tests();
    StyliseDocument::TearDown();
  }
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordWoodcut);
  }
  // The first line, then the continuation lines from `more`.
  static bool Parse(const std::vector<std::string>& lines, std::vector<uint8_t>* records,
                    int16_t* error = nullptr) {
    std::deque<std::string> more(lines.begin() + 1, lines.end());
    sc::ScriptLineContext context;
    context.line = lines[0];
    context.cursor = lines[0].find(' ');
    context.next_line = [&more](std::string* line) {
      if (more.empty()) return false;
      *line = more.front();
      more.pop_front();
      return true;
    };
    const bool ok = Decl()->entries.parse(&context, 0, records);
    if (error != nullptr) *error = context.error;
    return ok;
  }
  void OpenSettingsFile() {
    InstallResourceFlippers();
    const std::string path = (bwtest::FreshDir("woodcut_presets") / "settings.rsrc").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(CreateResourceFile(h.get(), bp::FourCC("rsrc"), bp::FourCC("QZPC")), kVXNoErr);
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    set_stroke_settings_file(file_);
  }
  int16_t file_ = 0;
};

const std::vector<std::string> kText = {
    "woodcut black_edge 40.00000 erosion_time 2 erosion_edge  2.00000 heaviness  0.50000 "
    "color_source 2 n_colors 2 color_edge  3.00000 output_black 1 output_color 1",
    "  match_color red 10 green 20 blue 30",
    "  match_color red 200 green 100 blue 0",
    "  fill_color red 255 green 0 blue 0",
    "  fill_color red 0 green 0 blue 255",
    "end_woodcut"};

TEST_F(Woodcut, TheTextRoundTripsThroughItsRecord) {
  ASSERT_NE(Decl(), nullptr);
  std::vector<uint8_t> record;
  ASSERT_TRUE(Parse(kText, &record));
  ASSERT_EQ(record.size(), 34u + 16u);
  EXPECT_EQ(bp::LoadBE16(&record[0]), 303);
  EXPECT_EQ(bp::LoadBE32(&record[4]), 50u);
  EXPECT_EQ(bp::LoadBE16(&record[26]), 2);
  EXPECT_EQ(bp::LoadBE32(&record[34]), 0x000A141Eu);
  EXPECT_EQ(bp::LoadBE32(&record[46]), 0x000000FFu);
  std::vector<std::string> lines;
  ASSERT_TRUE(Decl()->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines, kText);
  // A missing closing line, or a fill line where a match line belongs,
  // writes nothing.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>(kText.begin(), kText.end() - 1),
        std::vector<std::string>{kText[0], kText[3], kText[2], kText[3], kText[4], kText[5]}}) {
    std::vector<uint8_t> refused;
    EXPECT_FALSE(Parse(bad, &refused));
    EXPECT_TRUE(refused.empty());
  }
}

TEST_F(Woodcut, ARecordOfMoreColoursThanTheTablesIsRefused) {
  std::vector<uint8_t> record(size_t(34 + 8 * 300), 0);
  bp::StoreBE16(record.data(), 303);
  bp::StoreBE32(record.data() + 4, uint32_t(record.size()));
  bp::StoreBE16(record.data() + 26, 300);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  EXPECT_FALSE(Decl()->entries.play(record.data(), record.size(), {}));
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

// A replay with the stored tables (source 2) and the black cut off maps
// the canvas to the two fill colours, keeps the mask byte, is one undo
// step and records itself once.
TEST_F(Woodcut, AReplayMapsTheCanvasToTheFillColours) {
  std::vector<std::string> text = kText;
  text[0].replace(text[0].find("output_black 1"), 14, "output_black 0");
  std::vector<uint8_t> record;
  ASSERT_TRUE(Parse(text, &record));
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (size_t i = 0; i < after.size(); ++i) {
    const uint32_t c = after[i] & 0x00FFFFFFu;
    ASSERT_TRUE(c == 0xFF0000u || c == 0x0000FFu) << std::hex << after[i];
    ASSERT_EQ(after[i] >> 24, before[i] >> 24);
  }
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(Woodcut, BothOutputsOffLeaveTheTargetAsItWas) {
  fximage::WoodcutSettings& s = fximage::woodcut_settings();
  s.output_black = false;
  s.output_color = false;
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(fximage::run_woodcut(false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  // The black cut alone: black, white and grey only.
  s.output_black = true;
  s.erosion_time = 0;
  ASSERT_TRUE(fximage::run_woodcut(false).ok());
  for (uint32_t p : bwtest::PicturePixels(doc_)) {
    ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
    ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
  }
}

// Saving "Heavy" from the dialog adds a 24-byte 'WCPS' resource, stored
// big-endian; after every value is changed, choosing it sets all six
// sliders' settings back.
TEST_F(Woodcut, APresetSavedInTheDialogLoadsBackAllSixSliders) {
  OpenSettingsFile();
  bwtest::AppAlerts alerts({Quarn::Brushwerk::Tools::kAlertReplacePreset}, false);
  fximage::WoodcutSettings& s = fximage::woodcut_settings();
  s.black_edge = 30.0f;
  s.erosion_time = 3;
  s.erosion_edge = 5.0f;
  s.heaviness = 0.75f;
  s.color_count = 8;
  s.color_edge = 6.0f;
  static fximage::WoodcutSettings seen;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    if (d.resource_id == Quarn::Brushwerk::Tools::kPresetNameDialog) {
      d.Find(3)->text = "Heavy";
      return bp::ModalDialogResult::kConfirmed;
    }
    bp::NotifyDialogItemHit(d, 6);
    for (int16_t item : {9, 10, 11, 12, 15, 16}) d.Find(item)->text = "1";
    bp::NotifyDialogItemHit(d, 9);
    EXPECT_EQ(fximage::woodcut_settings().black_edge, 1.0f);
    bp::DialogChoice* popup = d.FindChoice(5);
    EXPECT_EQ(popup->texts, std::vector<std::string>{"Heavy"});
    popup->chosen = 0;
    bp::NotifyDialogItemHit(d, 5);
    seen = fximage::woodcut_settings();
    EXPECT_EQ(d.Find(10)->text, "3.00");
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_woodcut(true).cancelled());
  EXPECT_EQ(seen.black_edge, 30.0f);
  EXPECT_EQ(seen.erosion_time, 3);
  EXPECT_EQ(seen.erosion_edge, 5.0f);
  EXPECT_EQ(seen.heaviness, 0.75f);
  EXPECT_EQ(seen.color_count, 8);
  EXPECT_EQ(seen.color_edge, 6.0f);
  TVXResource* r = nullptr;
  ASSERT_EQ(ResourceMapOf(file_)->GetByIndex(bp::FourCC("WCPS"), 1, &r, true), kVXNoErr);
  ASSERT_EQ(r->Size(), 24u);
  const auto* b = static_cast<const uint8_t*>(r->Data());
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(bp::LoadBE16(b + 4), 8);  // the colour count
  EXPECT_EQ(bp::LoadBE16(b + 6), 3);  // the erosion time
  EXPECT_EQ(bp::LoadBE32(b + 8), std::bit_cast<uint32_t>(30.0f));
  r->Release();
  // Cancel put the settings back as they were before the dialog.
  EXPECT_EQ(fximage::woodcut_settings().black_edge, 30.0f);
}

// In the preview only a Command-click is the eyedropper: it selects the
// cell of the fill colour nearest the pixel clicked and makes that colour
// current. A colour then chosen in a palette while the dialog is up edits
// that cell, and Cancel keeps the edit (only the settings go back).
TEST_F(Woodcut, ACommandClickPicksTheCellAPaletteColourEditsIt) {
  stylise_test::PaletteBehindDialog palette;
  fximage::WoodcutSettings& s = fximage::woodcut_settings();
  s.output_black = false;
  s.output_color = true;
  s.color_source = 2;
  s.color_count = 2;
  fximage::WoodcutTables& t = fximage::woodcut_tables();
  t.match[0] = 0x000000;
  t.match[1] = 0xFFFFFF;
  t.fill[0] = 0xFF0000;
  t.fill[1] = 0x0000FF;
  set_current_color(0x123456, false);
  static int picked = -1;
  picked = -1;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::Surface surface(300, 200);
    bp::DialogCanvas canvas{&surface, d.Find(3)->bounds};
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    const uint32_t shown = surface.pixel(20, 20) & 0x00FFFFFFu;
    d.click_h = d.click_v = 20;
    d.click_modifiers = 0;
    bp::NotifyDialogItemHit(d, 3);
    EXPECT_EQ(current_colour_slot().rgb & 0x00FFFFFFu, 0x123456u);
    d.click_modifiers = bp::kModifierCommand;
    bp::NotifyDialogItemHit(d, 3);
    picked = shown == fximage::woodcut_tables().fill[0] ? 0 : 1;
    EXPECT_EQ(fximage::woodcut_tables().fill[size_t(picked)], shown);
    EXPECT_EQ(current_colour_slot().rgb & 0x00FFFFFFu, shown);
    stylise_test::PaletteBehindDialog::PressBoth(d);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_woodcut(true).cancelled());
  ASSERT_GE(picked, 0);
  EXPECT_EQ(t.fill[size_t(picked)], stylise_test::PaletteBehindDialog::colour);
  EXPECT_EQ(t.fill[size_t(1 - picked)], picked == 0 ? 0x0000FFu : 0xFF0000u);
}

// The eyedropper follows a Command-press to its release: the cell under
// the last point is the one selected and its colour current. Escape during
// the drag gives back the cell and the colour of before the press (a
// palette colour then edits that cell again).
TEST_F(Woodcut, TheEyedropperFollowsTheDragAndEscapeTakesItBack) {
  stylise_test::PaletteBehindDialog palette;
  fximage::WoodcutSettings& s = fximage::woodcut_settings();
  s.output_black = false;
  s.output_color = true;
  s.color_source = 2;
  s.color_count = 2;
  fximage::WoodcutTables& t = fximage::woodcut_tables();
  t.match[0] = 0x000000;
  t.match[1] = 0xFFFFFF;
  t.fill[0] = 0xFF0000;
  t.fill[1] = 0x0000FF;
  set_current_color(0x123456, false);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::Surface surface(300, 200);
    bp::DialogCanvas canvas{&surface, d.Find(3)->bounds};
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    // A point shown in each fill colour.
    std::pair<int32_t, int32_t> at[2] = {{-1, -1}, {-1, -1}};
    for (int32_t y = 17; y < 55; ++y)
      for (int32_t x = 17; x < 65; ++x)
        for (int k = 0; k < 2; ++k)
          if (at[k].first < 0 &&
              (surface.pixel(x, y) & 0xFFFFFFu) == fximage::woodcut_tables().fill[size_t(k)])
            at[k] = {x, y};
    EXPECT_GE(at[0].first, 0);
    EXPECT_GE(at[1].first, 0);
    d.click_modifiers = bp::kModifierCommand;
    d.click_h = at[0].first;
    d.click_v = at[0].second;
    stylise_test::QueueDrag({at[0], at[1], at[1]});
    bp::NotifyDialogItemHit(d, 3);
    EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, 0x0000FFu);
    // Pressed on the red cell, then Escape: blue and its cell again.
    stylise_test::QueueEscape();
    stylise_test::QueueDrag({at[1], at[1]});
    bp::NotifyDialogItemHit(d, 3);
    EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, 0x0000FFu);
    stylise_test::PaletteBehindDialog::PressBoth(d);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_woodcut(true).cancelled());
  EXPECT_EQ(t.fill[1], stylise_test::PaletteBehindDialog::colour);
  EXPECT_EQ(t.fill[0], 0xFF0000u);
  // Cancel gives back the colour of before the dialog too.
  EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, 0x123456u);
}

// A plain press in the preview moves the part of the target it shows: the
// target's own pixels follow the drag, and the woodcut of the part shown is
// worked out again afterwards; Escape leaves the square where it was.
TEST_F(Woodcut, APlainDragInThePreviewMovesThePartShown) {
  UseNoiseDocument(200, 240);
  static std::vector<uint32_t> target;
  target = bwtest::PicturePixels(doc_);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    bp::Surface surface(300, 200);
    bp::DialogCanvas canvas{&surface, d.Find(3)->bounds};
    const auto shown = [&] {
      std::vector<uint32_t> out;
      for (int32_t y = 17; y < 143; ++y)
        for (int32_t x = 17; x < 143; ++x) out.push_back(surface.pixel(x, y) & 0xFFFFFFu);
      return out;
    };
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    const std::vector<uint32_t> middle = shown();
    d.click_modifiers = 0;
    d.click_h = d.click_v = 40;
    stylise_test::QueueDrag({{30, 34}, {30, 34}});
    bp::NotifyDialogItemHit(d, 3);
    // The square (56, 36) of 128 moved by (10, 6): its own pixels shown.
    for (int32_t y = 1; y < 127; y += 25)
      for (int32_t x = 1; x < 127; x += 25)
        EXPECT_EQ(surface.pixel(16 + x, 16 + y) & 0xFFFFFFu,
                  target[size_t(36 + 6 + y) * 240 + size_t(56 + 10 + x)] & 0xFFFFFFu);
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    EXPECT_NE(shown(), middle);
    d.click_h = 30;
    d.click_v = 34;
    stylise_test::QueueDrag({{40, 40}, {40, 40}});
    bp::NotifyDialogItemHit(d, 3);
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    EXPECT_EQ(shown(), middle);
    stylise_test::QueueEscape();
    stylise_test::QueueDrag({{0, 0}, {0, 0}});
    bp::NotifyDialogItemHit(d, 3);
    d.Find(3)->draw(d.item_hit_data, d, 3, canvas);
    EXPECT_EQ(shown(), middle);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_woodcut(true).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), target);
}

}  // namespace
}  // namespace woodcut_test
