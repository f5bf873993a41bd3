// Serigraphy as a command: its line and record, the ink layer a replayed
// record makes (name, note, pixels, one record), the dialog's Apply passes
// that Cancel undoes with one step, and the question before a spot colour
// is applied twice.
#include "app/effects/image/Serigraphy.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "app/document/model/FloaterWalk.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/StringTables.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "stylise_fixture.h"
#include "support/app_alerts.h"

namespace serigraphy_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

class Serigraphy : public stylise_test::StyliseDocument {
 protected:
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    StyliseDocument::TearDown();
  }
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordSpotColor);
  }
  std::vector<layer*> Layers() const {
    std::vector<layer*> out;
    for_each_leaf_layer(doc_, [&](cruiser* f) { out.push_back(static_cast<layer*>(f)); });
    return out;
  }
  static std::vector<uint8_t> Parse(const std::string& line) {
    std::vector<uint8_t> records;
    sc::ScriptLineContext context;
    context.line = line;
    context.cursor = line.find(' ');
    EXPECT_TRUE(Decl()->entries.parse(&context, 0, &records)) << line;
    return records;
  }
};

constexpr const char* kLine =
    "spot_color edge  2.00000 threshold  0.28000 dist_weighting  1.00000 hue_weighting  "
    "0.50000 sat_weighting  0.00000 lum_weighting  0.25000 red1 10 green1 20 blue1 30 red2 0 "
    "green2 0 blue2 0";

TEST_F(Serigraphy, TheLineRoundTripsThroughItsRecord) {
  ASSERT_NE(Decl(), nullptr);
  const std::vector<uint8_t> record = Parse(kLine);
  ASSERT_EQ(record.size(), 40u);
  EXPECT_EQ(bp::LoadBE16(&record[0]), 306);
  EXPECT_EQ(bp::LoadBE32(&record[4]), 40u);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[8])), 2.0f);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[20])), 0.5f);
  EXPECT_EQ(bp::LoadBE32(&record[32]), 0x000A141Eu);
  EXPECT_EQ(bp::LoadBE32(&record[36]), 0u);
  std::vector<std::string> lines;
  ASSERT_TRUE(Decl()->entries.print(record.data(), record.size(), &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], kLine);
  // A line that stops short, or a channel that is no number, writes nothing.
  std::string wrong_channel = kLine;
  wrong_channel.replace(wrong_channel.find("blue2 0"), 7, "blue2 x");
  for (const std::string& bad : {std::string("spot_color edge 2 threshold 0.28"), wrong_channel}) {
    std::vector<uint8_t> records;
    sc::ScriptLineContext context;
    context.line = bad;
    context.cursor = bad.find(' ');
    EXPECT_FALSE(Decl()->entries.parse(&context, 0, &records)) << bad;
    EXPECT_TRUE(records.empty());
  }
}

// A replayed record makes exactly one layer: a black ink is named by
// template 620, its note is the record's line, and the record is written
// again once. With all four weights 0 every affinity is 0, nothing lies
// above the cut, and the whole rectangle gets opaque ink.
TEST_F(Serigraphy, AReplayedRecordMakesOneInkLayer) {
  std::string line = kLine;
  for (const char* w :
       {"dist_weighting  1.00000", "hue_weighting  0.50000", "lum_weighting  0.25000"}) {
    const std::string key = std::string(w).substr(0, std::string(w).find(' '));
    line.replace(line.find(w), std::string(w).size(), key + "  0.00000");
  }
  const std::vector<uint8_t> record = Parse(line);
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  const std::vector<layer*> layers = Layers();
  ASSERT_EQ(layers.size(), 1u);
  layer* l = layers[0];
  TVXStringUTF8 want_name;
  const std::string text = localized_string_or(1, 620, "Ink %d").ToStdString();
  std::vector<unsigned char> name_template(1, uint8_t(text.size()));
  name_template.insert(name_template.end(), text.begin(), text.end());
  make_unique_layer_name(nullptr, name_template.data(), want_name);
  EXPECT_EQ(fximage::spot_color_layer_template(0), 620);
  EXPECT_EQ(l->name.ToStdString(), want_name.ToStdString());
  EXPECT_EQ(l->note.ToStdString(), line);
  for (int16_t y = 0; y < 40; ++y)
    for (int16_t x = 0; x < 50; ++x)
      ASSERT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), int16_t(y - l->origin_v),
                                int16_t(x - l->origin_h)),
                0x00000000u)
          << x << "," << y;
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
  undo_command(false);
  EXPECT_TRUE(Layers().empty());
}

TEST_F(Serigraphy, LayerNamesFollowTheInksHueAndLightness) {
  struct Case {
    uint32_t ink;
    int16_t entry;
  };
  for (const Case& c : {Case{0x000000, 620}, Case{0xFFFFFF, 619}, Case{0x808080, 612},
                        Case{0xFF0000, 613}, Case{0x00FF00, 614}, Case{0x0000FF, 615},
                        Case{0xFFFF00, 616}, Case{0x00FFFF, 617}, Case{0xFF00FF, 618}})
    EXPECT_EQ(fximage::spot_color_layer_template(c.ink), c.entry) << std::hex << c.ink;
}

// Three Apply passes with three spot colours, then Cancel: one Undo step
// takes all three layers away, and nothing is recorded (a script must not
// replay layers the user took back).
TEST_F(Serigraphy, CancelAfterThreeAppliesRemovesTheirLayers) {
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    for (uint32_t spot : {0x102030u, 0x405060u, 0x708090u}) {
      fximage::spot_color_settings().spot = spot;
      bp::NotifyDialogItemHit(dialog, 12);
    }
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_spot_color(true).cancelled());
  EXPECT_TRUE(Layers().empty());
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(GetCurrentUndoRecord(doc_), nullptr);
}

TEST_F(Serigraphy, ApplyingTheSameSpotTwiceAsksFirst) {
  bwtest::AppAlerts alerts({531});
  alerts.answers = {1};  // applies nothing
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    fximage::spot_color_settings().spot = 0x336699;
    fximage::spot_color_settings().ink = 0x336699;
    bp::NotifyDialogItemHit(dialog, 12);
    bp::NotifyDialogItemHit(dialog, 12);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::run_spot_color(true).ok());
  ASSERT_EQ(alerts.runs.size(), 1u);
  EXPECT_EQ(alerts.runs[0].id, 531);
  EXPECT_EQ(Layers().size(), 1u);
  EXPECT_EQ(Records().size(), 1u);
  // OK kept the pass: one Undo takes it away.
  undo_command(false);
  EXPECT_TRUE(Layers().empty());
}

// A colour chosen in a palette while the dialog is up becomes the ink (the
// spot stays): the next Apply fills with it.
TEST_F(Serigraphy, APaletteColourChosenDuringTheDialogIsTheNewInk) {
  stylise_test::PaletteBehindDialog palette;
  set_current_color(0x336699, false);
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    stylise_test::PaletteBehindDialog::PressBoth(d);
    EXPECT_EQ(fximage::spot_color_settings().ink, stylise_test::PaletteBehindDialog::colour);
    EXPECT_EQ(fximage::spot_color_settings().spot, 0x336699u);
    bp::NotifyDialogItemHit(d, 12);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::run_spot_color(true).ok());
  ASSERT_EQ(Layers().size(), 1u);
  for (uint32_t p : stylise_test::plane_pixels(Layers()[0]))
    ASSERT_EQ(p & 0x00FFFFFFu, stylise_test::PaletteBehindDialog::colour);
}

// A press on the document follows the pointer to the release: the colour
// under the last point is the spot, the ink and the current colour. Escape
// during the drag gives back the colours of before the press; Cancel gives
// back the current colour of before the dialog.
TEST_F(Serigraphy, ADocumentPressFollowsTheDragAndEscapeTakesItBack) {
  set_current_color(0x336699, false);
  bp::WindowRef window = bp::NewWindow({100, 80, 300, 280}, "", true, 0, true, true, 0);
  static BwrkEditArea* area = nullptr;
  area = new BwrkEditArea(LongRect{0, 0, 200, 200}, doc_, window, false);
  static std::vector<uint32_t> pixels;
  pixels = bwtest::PicturePixels(doc_);
  bp::SetModalDialogRunner([](bp::ModalDialog&) {
    // Two global points over the document and the colours there.
    DocEventContext press;
    DocEventInitFromWindow(&press, area->platform_window(), DocEventPosition{0, 0}, true, 0);
    std::pair<int32_t, int32_t> at[2];
    uint32_t colour[2];
    for (int k = 0; k < 2; ++k) {
      DocEventContext c = press;
      for (int32_t g = 0; g < 400; ++g) {
        DocEventSetPoints(&c, DocEventPosition{80 + g / 2, 100 + g / 2 + 7 * k}, false);
        if (c.picture_where.h > 3 + 10 * k && c.picture_where.v > 3 + 10 * k) break;
      }
      at[k] = {c.global_where.h, c.global_where.v};
      colour[k] = pixels[size_t(c.picture_where.v) * 50 + size_t(c.picture_where.h)] & 0xFFFFFFu;
      if (k == 0) press = c;
    }
    EXPECT_NE(colour[0], colour[1]);
    fximage::ColorAffinityEventDelegate pick;
    stylise_test::QueueDrag({at[1], at[1]});
    pick.HandleEvent(press);
    EXPECT_EQ(fximage::spot_color_settings().spot, colour[1]);
    EXPECT_EQ(fximage::spot_color_settings().ink, colour[1]);
    EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, colour[1]);
    stylise_test::QueueEscape();
    stylise_test::QueueDrag({at[1], at[1]});
    pick.HandleEvent(press);
    EXPECT_EQ(fximage::spot_color_settings().spot, colour[1]);
    EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, colour[1]);
    return bp::ModalDialogResult::kCancelled;
  });
  EXPECT_TRUE(fximage::run_spot_color(true).cancelled());
  EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFFu, 0x336699u);
  delete area;
  area = nullptr;
  bp::DisposeWindow(window);
}

}  // namespace
}  // namespace serigraphy_test
