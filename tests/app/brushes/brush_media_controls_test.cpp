#include "app/brushes/BrushMediaControls.h"

#include "app/brushes/BrushControlSync.h"
#include "app/brushes/BrushWetControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/StrokePathCounts.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushDabTypeControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/ViewState.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "support/data_source_log.h"
#include "support/described_fields.h"
#include "support/script_field_log.h"

using namespace bw::scriptcore;

namespace mediatest {

using Rec = bwtest::ScriptFieldRecord;

// One publication of the numbered data-source bridge.
struct Pub {
  char kind;  // 'v' value, 'c' cell, 's' state or flag, 'e' enable
  int32_t id;
  int32_t value;
  bool flag;
};

struct Seen {
  std::vector<Rec> records;
  std::vector<Pub> pubs;
  std::map<int32_t, int32_t> values, cells;
  std::map<int32_t, bool> states, enabled, enable_flags;
  std::map<int32_t, std::string> texts;
  int rechecks = 0;  // re-checks the data-source layer would run
  int resets = 0, ghost_hides = 0, redraws = 0, caution = 0;
  bool brush_tool = false;
  int32_t stand_in_pressure = -1, stand_in_wheel = -1;
};
Seen& seen() {
  static Seen s;
  return s;
}
void published(char kind, int32_t id, int32_t value, bool flag) {
  seen().pubs.push_back({kind, id, value, flag});
  if (!brush_controls_sync_in_progress()) ++seen().rechecks;
}

class CountingBrush : public CBrush {
 public:
  explicit CountingBrush(engine_context* c) : CBrush(0, c) {}
  void Reset() override { ++seen().resets; }
  void Attach(PaintTarget*, PaintTarget*, stroke_settings*) override {}
  void PaintSegment(const stroke_point*, const stroke_point*, uint8_t, uint8_t, uint8_t) override {}
  void EndStroke(IntRect*) override {}
  EnginePixel GetPaintColor() override { return 0; }
  void ReloadColor() override {}
};

class BrushMediaControls : public ::testing::Test {
 protected:
  enginetest::FakeHost host;
  CountingBrush* model = nullptr;
  CBrush* previous = nullptr;
  canvas document{};
  bwtest::DataSourceLog sources_;

  // The items of a brush control menu and whether each is enabled.
  static bool MenuItemOn(int16_t menu, int item) {
    return bw::platform::IsMenuItemEnabled(bw::platform::GetMenuHandle(menu), uint16_t(item));
  }

  void SetUp() override {
    reset_brushes_for_tests();
    seen() = Seen{};
    current_brush_variant() = brush_variant{};
    bwtest::install_script_field_log(&seen().records, nullptr);
    sources_.set_object_kind(kSourceWindDirectionText, 8);  // a text object
    sources_.on_call = [this](const bwtest::DataSourceLog::Call& c) {
      switch (c.kind) {
        case 'v':
          seen().values[c.id] = c.value;
          published('v', c.id, c.value, c.now);
          break;
        case 'c':
          seen().cells[c.id] = c.value;
          published('c', c.id, c.value, c.now);
          break;
        case 'f':
          // The sync's on/off states come as refreshes, the state as its flag.
          seen().states[c.id] = c.now;
          published('s', c.id, c.now, c.now);
          break;
        case 'e':
          seen().enabled[c.id] = c.value != 0;
          seen().enable_flags[c.id] = c.now;
          published('e', c.id, c.value, c.now);
          break;
        case 't':
          seen().texts[c.id] = WStringToUTF8(SystemStringToWString(sources_.texts[c.id]));
          break;
      }
    };
    brush_ghost_outdated.connect([] { ++seen().ghost_hides; });
    BrushToolServices tools;
    tools.current_tool_is_brush = [] { return seen().brush_tool; };
    bw::seams::install(tools);
    // The brush-source and impasto draw-to menus, every item disabled.
    for (int16_t id : {kBrushMenuBrushSource, kBrushMenuImpastoDrawTo}) {
      bw::platform::MenuRef menu = bw::platform::NewMenu(id, "");
      for (int item = 1; item <= 6; ++item) {
        bw::platform::AppendMenuItemText(menu, "item");
        bw::platform::DisableMenuItem(menu, uint16_t(item));
      }
      bw::platform::InsertMenu(menu, bw::platform::kInsertHierarchicalMenu);
    }
    brush_caution_changed.connect([] { ++seen().caution; });
    mouse_stand_ins_changed.connect([](int32_t pressure, int32_t wheel) {
      seen().stand_in_pressure = pressure;
      seen().stand_in_wheel = wheel;
    });
    picture_rect_invalidated.connect([](canvas*, const QDRect&) { ++seen().redraws; });
    document.bounds = QDRect{0, 0, 100, 200};
    set_current_picture(&document);
    brush_data_sources();

    host.variant_ptr = &current_brush_variant();
    host.Install();
    BuildBrushTable();
    engine_context* context = current_engine_context();
    ASSERT_NE(context, nullptr);
    previous = context->current_brush;
    model = new CountingBrush(context);
    context->current_brush = model;
  }
  void TearDown() override {
    if (engine_context* context = current_engine_context()) context->current_brush = previous;
    delete model;
    set_current_picture(nullptr);
    bw::seams::install(DocumentScriptServices{});
    bw::seams::install(BrushToolServices{});
    bw::platform::reset_menu_manager_for_tests();
    reset_brushes_for_tests();
    enginetest::ResetEngine();
  }

  static std::vector<uint8_t> Parse(const std::string& line) {
    std::vector<uint8_t> record;
    EXPECT_EQ(parse_brush_control_line(line, &record), BrushControlError::kNone) << line;
    return record;
  }
  static void Play(const std::string& line) {
    const std::vector<uint8_t> r = Parse(line);
    ASSERT_TRUE(play_brush_control_record(r.data(), r.size(), {}));
  }
  static void Command(const std::string& name, int32_t value) {
    ASSERT_TRUE(run_brush_size_control_command(name, value, 0)) << name;
  }
  static brush_variant& V() { return current_brush_variant(); }
  static BrushControlState& S() { return brush_control_state(); }
  static Rec R32(int16_t index, int32_t value) { return Rec{5, index, value}; }
  static Rec R16(int16_t index, int32_t value) { return Rec{6, index, value}; }
};

// --- Wet paint and the well ---

TEST_F(BrushMediaControls, DryoutTaper) {
  V().resat_taper_dist = 42.0f;
  Command("Set Brush Dryout", 0xA0000);
  EXPECT_EQ(V().tapering_resat, 0);
  EXPECT_EQ(V().resat_taper_dist, 42.0f);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(44, 0xA0000)});

  const int32_t c = int32_t(9.99 * 65536);
  Command("Set Brush Dryout", c);
  EXPECT_EQ(V().tapering_resat, 1);
  EXPECT_EQ(V().resat_taper_dist, float(std::exp(c / 65536.0)));

  // A taper switch of 2 is put back to 0 and reads as no taper.
  V().tapering_resat = 2;
  load_engine_params_from_variant();
  EXPECT_EQ(V().tapering_resat, 0);
  EXPECT_EQ(S().dryout, kDryoutOff);
  V().tapering_resat = 1;
  V().resat_taper_dist = 20.0f;
  refresh_well_control_values();
  EXPECT_EQ(S().dryout, cell_from_field(std::log(20.0f)));

  unsigned char text[256];
  format_resat_taper_distance(cell_from_field(std::log(2.5f)), text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "2.5");
}

TEST_F(BrushMediaControls, PostDiffusionRoundsToWholePasses) {
  Play("post_diffuse_slider 2.5");
  EXPECT_EQ(V().post_diffuse, 3);
  EXPECT_EQ(S().post_diffuse, 2 * 65536 + 32768);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(49, 2 * 65536 + 32768)});
  // The live setter publishes the whole count.
  S().post_diffuse = 65536 * 4 + 100;
  ASSERT_TRUE(live_set_brush_control(49));
  EXPECT_EQ(V().post_diffuse, 4);
  EXPECT_EQ(seen().values[344], 4);
}

TEST_F(BrushMediaControls, WetFringeRedrawsTheDocument) {
  Play("wet_fringe_slider 0.5");
  EXPECT_EQ(seen().redraws, 1);
  EXPECT_EQ(V().wet_fringe, 0.5f);
  // The same value through the setter does not redraw; the commit always does.
  Play("wet_fringe_slider 0.5");
  EXPECT_EQ(seen().redraws, 1);
  Command("Set Wet Brush Fringe", 32768);
  EXPECT_EQ(seen().redraws, 2);
  ASSERT_TRUE(live_set_brush_control(16));
  EXPECT_EQ(seen().redraws, 2);

  // Only the digital wet and marker methods refresh the two cells.
  S().wet_fringe = 7;
  S().post_diffuse = 9;
  V().wet_fringe = 0.25f;
  V().post_diffuse = 2;
  V().pen_type = 12;
  load_engine_params_from_variant();
  EXPECT_EQ(S().wet_fringe, 7);
  EXPECT_EQ(S().post_diffuse, 9);
  V().pen_type = 36;
  load_engine_params_from_variant();
  EXPECT_EQ(S().wet_fringe, 16384);
  EXPECT_EQ(S().post_diffuse, 2 * 65536);
}

TEST_F(BrushMediaControls, WellSwitchesAndDiffusionBoxes) {
  Play("two_dimensional_well checked");
  EXPECT_NE(V().behavior_flags & 0x40, 0u);
  EXPECT_TRUE(seen().enabled[kSourceMultiColorLoading]);
  Play("two_dimensional_well unchecked");
  EXPECT_EQ(V().behavior_flags & 0x40, 0u);
  EXPECT_FALSE(seen().enabled[kSourceMultiColorLoading]);
  EXPECT_FALSE(seen().states[kSourceTwoDimensionalWell]);
  Play("multi_color_brush_loading checked");
  EXPECT_NE(V().behavior_flags & 0x200000, 0u);
  EXPECT_EQ(seen().records, (std::vector<Rec>{R16(84, 1), R16(84, 0), R16(166, 1)}));

  seen().records.clear();
  Play("diffuse_accurate unchecked");
  EXPECT_EQ(V().diffuse_accurate, 0);
  Command("Toggle Delayed Diffuse", 0);
  EXPECT_EQ(V().delayed_diffuse, 0);
  EXPECT_FALSE(seen().states[26]);
  EXPECT_EQ(seen().records, (std::vector<Rec>{R16(150, 0), R16(167, 0)}));
}

// --- Wind direction ---

TEST_F(BrushMediaControls, WindDirectionRecord) {
  std::vector<uint8_t> r;
  ASSERT_EQ(parse_wind_direction_line("wind_direction 7.0", &r), ScriptTextError::kNone);
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(bw::platform::LoadBE16(r.data()), 320);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 4), 12u);
  ASSERT_TRUE(play_wind_direction_record(r.data(), r.size()));
  EXPECT_EQ(V().diffuse_direction, 6.2831855f);
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(seen().texts[kSourceWindDirectionText], "359\xC2\xB0");
  std::string line;
  ASSERT_TRUE(print_wind_direction_record(r.data(), r.size(), &line));
  EXPECT_EQ(line, "wind_direction 6.283185");

  std::vector<uint8_t> bad;
  EXPECT_EQ(parse_wind_direction_line("wind_direction", &bad), ScriptTextError::kLineEndedEarly);
  EXPECT_EQ(parse_wind_direction_line("wind_direction x", &bad), ScriptTextError::kNotANumber);
  EXPECT_EQ(parse_wind_direction_line("wind_direction 1 2", &bad), ScriptTextError::kTextLeft);
  EXPECT_TRUE(bad.empty());
  r[7] = 10;  // a length of 10
  EXPECT_FALSE(play_wind_direction_record(r.data(), r.size()));

  // The script editor is shown the angle as a real range of 0 .. 2 pi.
  static std::vector<ScriptFieldDescription> described;
  described.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { described.push_back(f); });
  r[7] = 12;
  ASSERT_TRUE(list_wind_direction_record(r.data(), r.size(), 40));
  ASSERT_EQ(described.size(), 1u);
  EXPECT_EQ(described[0].kind, kFieldFloat);
  EXPECT_EQ(described[0].label, 320);
  EXPECT_EQ(described[0].position, 48);
  EXPECT_EQ(described[0].real_minimum, 0.0);
  EXPECT_EQ(described[0].real_maximum, double(kWindDirectionMax));

  EXPECT_EQ(wind_direction_degrees(float(M_PI / 2)), 90);
  EXPECT_EQ(wind_direction_degrees(6.283f), 359);
  EXPECT_EQ(wind_direction_degrees(std::nanf("")), 359);
}

TEST_F(BrushMediaControls, IndicatorDrag) {
  V().diffuse_direction = 1.0f;
  // A 40 x 40 picture: centre (20, 20).
  EXPECT_FALSE(drag_wind_direction(40, 40, 22, 21));
  EXPECT_EQ(V().diffuse_direction, 1.0f);
  EXPECT_TRUE(drag_wind_direction(40, 40, 20, 5));
  EXPECT_FLOAT_EQ(V().diffuse_direction, float(M_PI / 2));
  EXPECT_EQ(seen().texts[kSourceWindDirectionText], "90\xC2\xB0");

  // Mouse-up appends one record even without a change; masked pixels
  // refuse the click.
  WindIndicatorPicture picture;
  picture.right = 40;
  picture.bottom = 40;
  picture.pixels.assign(40 * 40, 0x00FFFFFFu);
  picture.pixels[0] = 0xFF000000u;
  bw::platform::reset_events_for_tests();
  EXPECT_EQ(track_wind_direction_indicator(picture, 100, 100, 100, 100), 0);
  EXPECT_EQ(track_wind_direction_indicator(picture, 100, 100, 99, 120), 0);
  EXPECT_TRUE(seen().records.empty());
  EXPECT_EQ(track_wind_direction_indicator(picture, 100, 100, 121, 120), 1);
  ASSERT_EQ(seen().records.size(), 1u);
  EXPECT_EQ(seen().records[0].type, 320);
  EXPECT_EQ(std::bit_cast<float>(seen().records[0].value), float(M_PI / 2));
}

TEST_F(BrushMediaControls, IndicatorDrawing) {
  WindIndicatorPicture picture;
  picture.right = 41;
  picture.bottom = 41;
  picture.pixels.assign(41 * 41, 0x7F123456u);
  render_wind_indicator(&picture, 0.0f, 0x0000FF);
  auto at = [&](int x, int y) { return picture.pixels[size_t(y) * 41 + size_t(x)]; };
  // Grey with the mask kept; the arrow points right through the centre.
  EXPECT_EQ(at(2, 2), 0x7F808080u);
  EXPECT_EQ(at(35, 20), 0x7F0000FFu);
  EXPECT_EQ(at(20, 20), 0x7F0000FFu);
  EXPECT_EQ(at(20, 35), 0x7F808080u);
  EXPECT_EQ(at(5, 20), 0x7F0000FFu);
  EXPECT_EQ(at(5, 30), 0x7F808080u);
}

TEST_F(BrushMediaControls, IndicatorPictureResource) {
  // 2 x 1 pixels, big-endian.
  std::vector<uint8_t> bytes(8 + 8);
  bw::platform::StoreBE16(bytes.data() + 4, 1);  // bottom
  bw::platform::StoreBE16(bytes.data() + 6, 2);  // right
  bw::platform::StoreBE32(bytes.data() + 8, 0xFF000000u);
  bw::platform::StoreBE32(bytes.data() + 12, 0x00ABCDEFu);
  WindIndicatorPicture p;
  ASSERT_TRUE(decode_wind_indicator_picture(bytes.data(), bytes.size(), &p));
  EXPECT_EQ(p.width(), 2);
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF000000u, 0x00ABCDEFu}));
  // Too short for its rows, or of no size: nothing to draw.
  EXPECT_FALSE(decode_wind_indicator_picture(bytes.data(), bytes.size() - 1, &p));
  bw::platform::StoreBE16(bytes.data() + 6, 0);
  EXPECT_FALSE(decode_wind_indicator_picture(bytes.data(), bytes.size(), &p));
}

// --- Impasto ---

TEST_F(BrushMediaControls, ImpastoDrawTo) {
  V().z_drawing_mask = kDrawColor | kDrawInvert;
  V().dab_type = 0;
  Command("Set Impasto Draw To", 1);
  EXPECT_EQ(V().z_drawing_mask, 0x6);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(119, 6)});

  // A flat blend drawing depth: depth on, smoothing and plow off.
  V().dab_type = 25;
  set_impasto_draw_to_index(1);
  EXPECT_TRUE(seen().enabled[214]);
  EXPECT_FALSE(seen().enabled[219]);
  EXPECT_FALSE(seen().enabled[220]);
  EXPECT_FALSE(seen().enabled[218]);

  // Playback stores the whole mask and leaves the enabling alone.
  seen().enabled.clear();
  seen().records.clear();
  Play("impasto_draw_to 3");
  EXPECT_EQ(seen().values[216], 2);
  EXPECT_TRUE(seen().enabled.empty());
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(119, 3)});

  Command("Set Impasto Depth Method", 2);
  EXPECT_EQ(V().z_drawing_type, 3);
}

TEST_F(BrushMediaControls, DepthAndSmoothingSetTheEngineCopies) {
  dab_state state{};
  engine_state().dab = &state;
  Play("impasto_depth_slider 150 percent");
  EXPECT_EQ(state.depth, 0x18000);
  EXPECT_EQ(state.depth_8_8, 0x180);
  EXPECT_EQ(V().depth, 1.5f);
  Command("Set Impasto Smoothing", 0x8000);
  EXPECT_EQ(state.smoothing, 0x8000);
  EXPECT_EQ(state.smoothing_8_8, 0x80);
  engine_state().dab = nullptr;
}

TEST_F(BrushMediaControls, WatercolourDabTypesDrawColourOnly) {
  V().z_drawing_mask = kDrawDepth;
  V().dab_type = 20;
  update_impasto_draw_to_availability();
  EXPECT_EQ(V().z_drawing_mask, kDrawColor);
  EXPECT_FALSE(MenuItemOn(kBrushMenuImpastoDrawTo, 2));
  EXPECT_FALSE(MenuItemOn(kBrushMenuImpastoDrawTo, 3));
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(119, 1)});

  seen().records.clear();
  V().dab_type = 0;
  V().z_drawing_mask = kDrawDepth;
  update_impasto_draw_to_availability();
  EXPECT_TRUE(MenuItemOn(kBrushMenuImpastoDrawTo, 2));
  EXPECT_EQ(V().z_drawing_mask, kDrawDepth);
  // Without the menu nothing happens.
  bw::platform::DeleteMenu(kBrushMenuImpastoDrawTo);
  V().dab_type = 20;
  update_impasto_draw_to_availability();
  EXPECT_EQ(V().z_drawing_mask, kDrawDepth);
  EXPECT_TRUE(seen().records.empty());
}

// --- Mouse, airbrush, ink ---

TEST_F(BrushMediaControls, MouseAngles) {
  Command("Set Mouse Tilt", 0x1921F);
  EXPECT_FLOAT_EQ(V().mouse_tilt, 0.999997f);
  EXPECT_EQ(seen().ghost_hides, 1);  // the commit's

  V().mouse_tilt = 0.5f;
  S().mouse_tilt = 123;
  load_engine_params_from_variant();
  EXPECT_EQ(S().mouse_tilt, 123);
  V().dab_flags |= 0x40;
  load_engine_params_from_variant();
  EXPECT_EQ(S().mouse_tilt, 0xC910);

  Command("Set Mouse Pressure", 0x4000);
  EXPECT_EQ(seen().stand_in_pressure, 0x4000);
  Command("Set Mouse Wheel", 0x2000);
  EXPECT_EQ(seen().stand_in_wheel, 0x2000);
}

TEST_F(BrushMediaControls, LiquidInkTypeRecordsTheIndex) {
  Play("liquid_ink_type 6");
  EXPECT_EQ(V().liquid_ink_type, 7);
  EXPECT_EQ(seen().records, std::vector<Rec>{R16(133, 6)});
  EXPECT_EQ(seen().values[52], 6);
  EXPECT_EQ(liquid_ink_type_index(), 6);
}

TEST_F(BrushMediaControls, BristleRandomnessResetsOnlyBrushModels) {
  V().dab_type = 4;
  Command("Set Brush Bristle Random Volume", 0x8000);
  EXPECT_EQ(seen().resets, 0);
  V().dab_type = 5;
  Command("Set Brush Bristle Random Volume", 0x8000);
  EXPECT_EQ(seen().resets, 2);  // setter and commit
  ASSERT_TRUE(live_set_brush_control(140));
  EXPECT_EQ(seen().resets, 2);
}

TEST_F(BrushMediaControls, MinSpreadIsNoVariantField) {
  const brush_variant before = V();
  Command("Set Min Spread", 0x3000);
  EXPECT_EQ(std::memcmp(&before, &V(), sizeof before), 0);
  V() = brush_variant{};
  load_engine_params_from_variant();
  EXPECT_EQ(S().min_spread, 0x3000);
}

TEST_F(BrushMediaControls, QuietCommitPublishesNothing) {
  seen().cells.clear();
  Command("Set Brush Volume", 0x4000);
  EXPECT_EQ(V().volume, 0.25f);
  EXPECT_EQ(seen().records, std::vector<Rec>{R32(131, 0x4000)});
  size_t cells = 0;
  for (const Pub& p : seen().pubs) cells += p.kind == 'c' && p.id == 89;
  EXPECT_EQ(cells, 1u);  // the setter's
  seen().pubs.clear();
  Play("volume_slider 50 percent");
  cells = 0;
  for (const Pub& p : seen().pubs) cells += p.kind == 'c' && p.id == 89;
  EXPECT_EQ(cells, 2u);
}

// --- The whole-panel sync ---

struct SyncCase {
  const char* what;
  void (*setup)(brush_variant& v);
  std::vector<int32_t> on, off;
};

TEST_F(BrushMediaControls, SyncEnablesByVariant) {
  const SyncCase cases[] = {
      {"circular",
       [](brush_variant& v) { v.dab_type = 0; },
       {10, 11, 13, 82, 87, 154, 481, 482, 483, 484, 485, 486, 487},
       {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 162, 214}},
      {"hose",
       [](brush_variant& v) {
         v.dab_type = 0;
         v.stroke_type = 3;
       },
       {236, 237, 238, 239, 240, 241},
       {160, 161, 158, 159, 82}},
      {"line airbrush", [](brush_variant& v) { v.dab_type = 11; }, {84}, {}},
      {"palette knife", [](brush_variant& v) { v.dab_type = 7; }, {}, {81}},
      {"blend",
       [](brush_variant& v) { v.dab_type = 24; },
       {66, 67, 68, 69, 70, 71, 72, 73, 74, 397},
       {24, 230, 113, 14}},
      {"squeezed",
       [](brush_variant& v) {
         v.dab_type = 0;
         v.min_x_squeeze = 0.5f;
       },
       {10, 11, 13},
       {12}},
      {"liquid ink knife",
       [](brush_variant& v) {
         v.dab_type = 16;
         v.volume_animator = 3;
       },
       {83, 89, 59, 52, 41, 154},
       {}},
      {"depth", [](brush_variant& v) { v.z_drawing_mask = kDrawDepth; }, {162, 163, 218, 214}, {}},
  };
  for (const SyncCase& c : cases) {
    seen().enabled.clear();
    const std::map<int, bool> two{{1, true},  {2, true},  {3, false},
                                  {4, false}, {5, false}, {6, false}};
    // Each item the opposite of what the two-colour source shows.
    for (auto [item, on] : two) {
      if (on)
        bw::platform::DisableMenuItem(bw::platform::GetMenuHandle(kBrushMenuBrushSource), item);
      else
        bw::platform::EnableMenuItem(bw::platform::GetMenuHandle(kBrushMenuBrushSource), item);
    }
    V() = brush_variant{};
    c.setup(V());
    sync_brush_controls_from_variant();
    for (int32_t id : c.on) EXPECT_TRUE(seen().enabled.at(id)) << c.what << " " << id;
    for (int32_t id : c.off) EXPECT_FALSE(seen().enabled.at(id)) << c.what << " " << id;
    if (V().dab_type == 11) {
      std::map<int, bool> shown;
      for (int item = 1; item <= 6; ++item) shown[item] = MenuItemOn(kBrushMenuBrushSource, item);
      EXPECT_EQ(shown, two);
    }
  }
}

TEST_F(BrushMediaControls, SyncPublishesWithoutRecordingOrRechecking) {
  V().dab_type = 0;
  V().opacity_animator = 3;
  V().color_variability_type = 1;
  seen().pubs.clear();
  seen().rechecks = 0;
  sync_brush_controls_from_variant();
  EXPECT_TRUE(seen().enabled.at(37));
  EXPECT_TRUE(seen().enable_flags.at(37));
  EXPECT_TRUE(seen().records.empty());  // the colour variability type included
  EXPECT_EQ(seen().values[111], 1);
  // Only steps 19 and 20 run after the flag is back: 2 publications and one
  // enabling for 15 and 432, two per amount, two per squeeze control.
  EXPECT_EQ(seen().rechecks, 4 + 7 * 2 + 7 * 2);
  EXPECT_FALSE(brush_controls_sync_in_progress());

  // Watercolour values are published only for a wet variant.
  EXPECT_EQ(seen().cells.count(90), 0u);
  EXPECT_FALSE(seen().enabled.at(90));
  V().dab_type = 20;  // watercolour
  sync_brush_controls_from_variant();
  EXPECT_EQ(seen().cells.count(90), 1u);
  EXPECT_TRUE(seen().enabled.at(347));
}

TEST_F(BrushMediaControls, SyncInsideSyncLeavesTheFlag) {
  // A publication that syncs again (as a palette may) sees the flag set and
  // leaves it set.
  static bool nested_flag_after = false;
  static int depth = 0;
  sources_.on_call = [](const bwtest::DataSourceLog::Call& c) {
    if (c.kind == 'v' && c.id == 155 && depth == 0) {
      ++depth;
      sync_brush_controls_from_variant();
      nested_flag_after = brush_controls_sync_in_progress();
      --depth;
    }
  };
  sync_brush_controls_from_variant();
  EXPECT_TRUE(nested_flag_after);
  EXPECT_FALSE(brush_controls_sync_in_progress());
}

TEST_F(BrushMediaControls, CloneColourFollowsTheBrushTool) {
  V().clone_sample = 1;
  seen().brush_tool = true;
  sync_brush_controls_from_variant();
  EXPECT_FALSE(seen().enabled.at(136));
  EXPECT_FALSE(seen().enabled.at(4));
  EXPECT_TRUE(seen().states.at(391));
  seen().brush_tool = false;
  sync_brush_controls_from_variant();
  EXPECT_TRUE(seen().enabled.at(136));
  EXPECT_FALSE(seen().states.at(391));
}

// --- Substitution ---

TEST_F(BrushMediaControls, SubstitutionOpacityReachesOnlyTheSubstitutedVariant) {
  V().opacity = 1.0f;
  brush_data_sources().substitution_opacity.SetValue(32768);
  EXPECT_EQ(V().opacity, 1.0f);
  brush_variant eraser{};
  eraser.radius = 5.0f;
  set_substituted_variant(&eraser);
  brush_data_sources().substitution_opacity.SetValue(32768 + 1);
  brush_data_sources().substitution_opacity.SetValue(32768);
  EXPECT_EQ(eraser.opacity, 0.5f);
  EXPECT_EQ(V().opacity, 1.0f);
  set_substituted_variant(nullptr);
}

}  // namespace mediatest

namespace mediatest {

// --- What issue-51 left: engine count, 394, menu stepping, layer changes ---

TEST_F(BrushMediaControls, CubicIntermediatesReachTheEngine) {
  V().ncubicintermediates = 7;
  load_engine_params_from_variant();
  EXPECT_EQ(engine_stroke_path().cubic_intermediates, 7);
  const BrushControlCommand* c = find_brush_control_command(int16_t(111));
  ASSERT_NE(c, nullptr);
  c->play(294912, {});
  EXPECT_EQ(engine_stroke_path().cubic_intermediates, 5);
  S().cubic_intermediates = 4 * 65536;
  ASSERT_TRUE(live_set_brush_control(111));
  EXPECT_EQ(engine_stroke_path().cubic_intermediates, 4);
}

TEST_F(BrushMediaControls, StrokeTypeEnablesMultiColourLoading) {
  V().dab_type = 0;
  V().behavior_flags = 0x40;
  set_stroke_type(0);
  EXPECT_TRUE(seen().enabled.at(kSourceMultiColorLoading));
  V().resat = 1.0f;  // full resaturation loads one colour
  set_stroke_type(0);
  EXPECT_FALSE(seen().enabled.at(kSourceMultiColorLoading));
  V().resat = 0.5f;
  set_stroke_type(3);
  EXPECT_FALSE(seen().enabled.at(kSourceMultiColorLoading));
}

TEST_F(BrushMediaControls, MenuStepsOpacityAndGrain) {
  set_brush_opacity_percent(50);
  EXPECT_EQ(S().opacity, 32768);
  step_brush_opacity_or_grain(false, 6554 * 10);
  EXPECT_EQ(S().opacity, 65536);  // clamped
  EXPECT_EQ(seen().records.back(), R32(2, 65536));
  // With a substituted tool the step starts from its value and goes to it.
  brush_variant eraser{};
  eraser.radius = 3.0f;
  eraser.opacity = 0.25f;
  set_substituted_variant(&eraser);
  step_brush_opacity_or_grain(false, 16384);
  EXPECT_EQ(eraser.opacity, 0.5f);
  EXPECT_EQ(S().opacity, 65536);
  set_substituted_variant(nullptr);
}

TEST_F(BrushMediaControls, LayerChangesSwitchAlignToPathOff) {
  toggle_align_to_path();
  ASSERT_TRUE(is_align_to_path_on());
  align_to_path_after_layer_change(true);
  EXPECT_TRUE(is_align_to_path_on());
  align_to_path_after_layer_change(false);
  EXPECT_FALSE(is_align_to_path_on());
}

}  // namespace mediatest
