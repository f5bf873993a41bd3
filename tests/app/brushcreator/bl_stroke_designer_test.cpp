// The stroke designer's two halves: the pixel-block renderer with its
// halving fallback, the switching palette that hosts the brush-controls
// palette, the section list's clicks, drags and settings, and the docking
// of the brush-control panels.
#include "app/brushcreator/BLStrokeDesigner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/brushcreator/BLPixmapViews.h"
#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/framework/PixelHandle.h"
#include "app/palettes/BrushControlSections.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/CursorManager.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bl_stroke_designer_test {
namespace {

namespace pf = bw::platform;
namespace bc = Quarn::Brushwerk::BrushCreator;

// A palette control that paints its bounds in one colour and counts the
// clicks it is given.
class Swatch : public palette_obj_base {
 public:
  Swatch(const QDRect& r, uint32_t rgb, int16_t kind_code, bool takes) : rgb_(rgb), takes_(takes) {
    bounds_ = r;
    frame = r;
    kind = kind_code;
    set_flags(kObjectTakesClicks | kObjectTopFixed | kObjectLeftFixed);
  }
  bool draw(PaletteDrawTarget& t, const QDRect& area, int16_t phase) override {
    if (phase != kPaletteDrawPhase) return false;
    const int32_t x0 = std::max(bounds_.left, area.left), x1 = std::min(bounds_.right, area.right);
    const int32_t y0 = std::max(bounds_.top, area.top), y1 = std::min(bounds_.bottom, area.bottom);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        const int32_t bx = x - t.left, by = y - t.top;
        if (bx >= 0 && by >= 0 && bx < t.buffer->width() && by < t.buffer->height())
          t.buffer->pixels()[size_t(by) * size_t(t.buffer->width()) + size_t(bx)] = rgb_;
      }
    return true;
  }
  bool click(const pf::EventRecord&, int32_t, int32_t) override {
    ++clicks;
    return takes_;
  }
  bool IsDisabled() const override { return disabled; }
  int32_t clicks = 0;
  bool disabled = false;

 private:
  uint32_t rgb_;
  bool takes_;
};

class Recorder : public bc::BLListener {
 public:
  void ListenToMessage(int32_t message, void* parameter) override {
    heard.push_back(message);
    parameters.push_back(parameter);
  }
  std::vector<int32_t> heard;
  std::vector<void*> parameters;
};

// A renderer that fills what it is asked for and notes each rectangle.
class Filler : public bc::BLPixmapRenderer {
 public:
  using bc::BLPixmapRenderer::BLPixmapRenderer;
  void RenderPixels(pf::Handle pixels, const QDRect& r) override {
    asked.push_back(r);
    const PixelBlockRef block = pixel_block_of(pixels, 4);
    std::fill_n(reinterpret_cast<uint32_t*>(block.data),
                size_t(r.bottom - r.top) * size_t(r.right - r.left), 0x123456u);
  }
  std::vector<QDRect> asked;
};

std::vector<int> rect_of(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

std::vector<int32_t> plain_cursors_asked;

class BLStrokeDesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_brushcreator_for_tests();
    reset_palettes_for_tests();
    reset_pixel_handles_for_tests();
    reset_cursor_cache_for_tests();
    pf::reset_controls_for_tests();
    plain_cursors_asked.clear();
    GetCursorCache()->SetLoaders(
        CursorLoaders{[](int32_t id) {
                        plain_cursors_asked.push_back(id);
                        return std::unique_ptr<PlainCursor>();
                      },
                      [](int32_t) { return std::unique_ptr<ColorCursor>(); }});
    window = pf::NewWindow(pf::RegionRect{100, 200, 700, 800}, "creator", true, 0, true, false, 0);
    root = std::make_unique<bc::BLWindow>(window);
  }
  void TearDown() override {
    root.reset();
    pf::DisposeWindow(window);
    reset_palettes_for_tests();
    reset_brushcreator_for_tests();
    reset_pixel_handles_for_tests();
    reset_cursor_cache_for_tests();
    pf::reset_controls_for_tests();
  }

  static legacy_palette* palette(int16_t id, int16_t height) {
    auto p = std::make_unique<legacy_palette>();
    p->id = id;
    p->content = std::make_unique<compiled_palette>();
    p->content->header.id = id;
    p->content->header.width = 180;
    p->content->header.height = height;
    p->window = pf::NewWindow(pf::RegionRect{900, 100, 1080, 100 + height}, "panel", false, 0,
                              false, false, 0);
    return add_legacy_palette(std::move(p));
  }
  // The brush-controls palette with a section for each id, titled "S<id>".
  static legacy_palette* brush_controls(const std::vector<int16_t>& ids) {
    legacy_palette* p = palette(kBrushControlsPaletteId, 300);
    for (const int16_t id : ids) {
      auto s = std::make_unique<compiled_palette_state>();
      s->record.id = id;
      const std::string title = "S" + std::to_string(id);
      s->record.block_38[0] = uint8_t(title.size());
      std::memcpy(s->record.block_38 + 1, title.data(), title.size());
      p->content->states.push_back(std::move(s));
    }
    return p;
  }
  // A panel palette holding one swatch at (10, 10).
  static Swatch* panel(int16_t id, int16_t height, uint32_t rgb, bool takes = true) {
    legacy_palette* p = palette(id, height);
    auto swatch = std::make_unique<Swatch>(QDRect{10, 10, 30, 60}, rgb, int16_t(8), takes);
    Swatch* kept = swatch.get();
    kept->attach(p);
    p->content->objects.push_back(std::move(swatch));
    return kept;
  }
  static void post(uint32_t kind, int32_t h, int32_t v) {
    pf::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    pf::PostPointerEvent(e);
  }
  // A press at window point (h, v).
  static pf::EventRecord press(int32_t h, int32_t v) {
    pf::EventRecord e;
    e.what = pf::kMouseDownEvent;
    e.h = h;
    e.v = v;
    return e;
  }
  uint32_t port_pixel(int32_t h, int32_t v) const {
    return root->GetPort()->pixel(h, v) & 0xFFFFFF;
  }

  pf::WindowRef window = nullptr;
  std::unique_ptr<bc::BLWindow> root;
};

TEST_F(BLStrokeDesignerTest, ARenderFallsBackToHalvesAndDrawsNothingWithoutTheBlock) {
  // 460 rows of 200 pixels need more than the scratch block holds: two
  // halves render, upper first, and both reach the port.
  auto* view = new Filler(QDRect{10, 10, 470, 210});
  root->AddSubview(view);
  view->RenderRect(view->Frame());
  ASSERT_EQ(view->asked.size(), 2u);
  EXPECT_EQ(rect_of(view->asked[0]), (std::vector<int>{10, 10, 240, 210}));
  EXPECT_EQ(rect_of(view->asked[1]), (std::vector<int>{240, 10, 470, 210}));
  EXPECT_EQ(port_pixel(10, 10), 0x123456u);
  EXPECT_EQ(port_pixel(209, 469), 0x123456u);
  EXPECT_FALSE(scratch_pixels_lent());

  // Lent elsewhere: the halving ends at single rows and nothing is drawn.
  view->asked.clear();
  const ScratchPixels other = borrow_scratch_pixels(4, 4);
  ASSERT_TRUE(other);
  view->RenderRect(QDRect{500, 10, 564, 20});
  EXPECT_TRUE(view->asked.empty());
  EXPECT_EQ(port_pixel(10, 500), 0xFFFFFFu);
  release_scratch_pixels(other);
}

TEST_F(BLStrokeDesignerTest, DockingCutsTallPanelsAndStopsAtTheFirstUnlistedOne) {
  // Panels 24 and 12 are listed; 13 is not, so 25 after it stays alone.
  brush_controls({24, 12, 25});
  Swatch* tall = panel(24, 260, 0xFF0000);
  Swatch* short_one = panel(12, 150, 0x00FF00);
  Swatch* after = panel(25, 120, 0x0000FF);
  bc::DockBrushControlPanels(true);
  EXPECT_EQ(palette_height(get_palette_record(24)), 200);
  EXPECT_EQ(palette_height(get_palette_record(12)), 150);
  compiled_palette_state* s24 = palette_state_of(get_palette_record(4), 24);
  ASSERT_EQ(s24->objects.size(), 1u);
  EXPECT_EQ(s24->objects[0].get(), tall);
  EXPECT_EQ(tall->frame.top, 10 + kBrushControlsSectionTop);
  EXPECT_EQ(tall->state_id, 24);
  EXPECT_EQ(palette_state_of(get_palette_record(4), 12)->objects[0].get(), short_one);
  EXPECT_EQ(get_palette_record(25)->content->objects.size(), 1u);
  EXPECT_EQ(after->palette(), get_palette_record(25));

  bc::DockBrushControlPanels(false);
  EXPECT_TRUE(s24->objects.empty());
  ASSERT_EQ(get_palette_record(24)->content->objects.size(), 1u);
  EXPECT_EQ(tall->frame.top, 10);
  EXPECT_EQ(tall->state_id, 0);
  EXPECT_EQ(tall->palette(), get_palette_record(24));
}

TEST_F(BLStrokeDesignerTest, CollectingListsPanelSectionsInPanelOrderAndMakesTheFirstCurrent) {
  legacy_palette* p = brush_controls({12, 99, 24, 13});
  std::vector<compiled_palette_state*> got;
  bc::CollectBrushControlSections(&got);
  std::vector<int> ids;
  for (auto* s : got) ids.push_back(s->record.id);
  EXPECT_EQ(ids, (std::vector<int>{24, 12, 13}));
  EXPECT_EQ(p->content->header.current_section_id, 24);
  EXPECT_EQ(p->content->current_state, got[0]);
}

// A switching palette beside its section list, as the stroke designer
// lays them out, in an active window.
class HostedTest : public BLStrokeDesignerTest {
 protected:
  void SetUp() override {
    BLStrokeDesignerTest::SetUp();
    controls = brush_controls({24, 12, 13, 25, 14});
    slider = panel(24, 100, 0xAA0000);
    dead = panel(12, 100, 0x00AA00, false);
    panel(13, 100, 0x0000AA);
    panel(25, 100, 0x00AAAA);
    panel(14, 100, 0xAAAA00);
    home = controls->window;
    designer = new bc::BLStrokeDesigner(QDRect{10, 10, 474, 369});
    root->AddSubview(designer);
    designer->AddListener(&recorder);
    list = designer->SectionList();
    ASSERT_NE(list, nullptr);
    for (bc::BLView* v : designer->Subviews())
      if (auto* s = dynamic_cast<bc::BLSwitchingPalette*>(v)) switching = s;
    ASSERT_NE(switching, nullptr);
    root->SetActive(true, false);
    palette_record_disposing.connect(&bc::BLSwitchingPalette::PaletteDisposing);
    palette_record_disposing.connect(&forget_docked_panels_of);
  }
  void TearDown() override {
    palette_record_disposing.disconnect(&bc::BLSwitchingPalette::PaletteDisposing);
    palette_record_disposing.disconnect(&forget_docked_panels_of);
    BLStrokeDesignerTest::TearDown();
  }

  legacy_palette* controls = nullptr;
  Swatch* slider = nullptr;
  Swatch* dead = nullptr;
  pf::WindowRef home = nullptr;
  bc::BLStrokeDesigner* designer = nullptr;
  bc::BLVerticalTab* list = nullptr;
  bc::BLSwitchingPalette* switching = nullptr;
  Recorder recorder;
};

TEST_F(HostedTest, ShowingTakesThePaletteIntoTheWindowAndHidingGivesItBack) {
  ASSERT_EQ(switching->HostedPalette(), controls);
  EXPECT_EQ(controls->window, window);
  EXPECT_TRUE(palette_is_hosted(controls));
  // The section's objects lie where the switching palette is.
  const QDRect f = switching->Frame();
  EXPECT_EQ(slider->frame.top, 10 + f.top);
  EXPECT_EQ(slider->frame.left, 10 + f.left);
  root->Draw(nullptr);
  EXPECT_EQ(port_pixel(f.left + 20, f.top + 15), 0xAA0000u);
  EXPECT_EQ(port_pixel(f.left + 5, f.top + 5), 0xFFFFFFu);

  designer->SetVisible(false);
  EXPECT_EQ(switching->HostedPalette(), nullptr);
  EXPECT_EQ(controls->window, home);
  EXPECT_FALSE(palette_is_hosted(controls));
  EXPECT_EQ(slider->frame.top, 10);
  EXPECT_EQ(slider->palette(), get_palette_record(24));
  designer->SetVisible(true);
  EXPECT_EQ(switching->HostedPalette(), controls);
  root->SetActive(false, false);
  EXPECT_EQ(switching->HostedPalette(), nullptr);
  EXPECT_EQ(get_palette_record(24)->content->objects.size(), 1u);
}

TEST_F(HostedTest, APaletteDisposedOfWhileHostedLeavesTheWindowAlone) {
  remove_legacy_palette(kBrushControlsPaletteId);
  EXPECT_EQ(switching->HostedPalette(), nullptr);
  EXPECT_FALSE(panel_is_docked(get_palette_record(12)));
  root->Draw(nullptr);
  EXPECT_NE(window->surface, nullptr);
  designer->SetVisible(false);
  designer->SetVisible(true);
  EXPECT_EQ(switching->HostedPalette(), nullptr);
}

TEST_F(HostedTest, AHandledClickIsPassedOnOnceAndAnUnhandledOneNotAtAll) {
  const QDRect f = switching->Frame();
  root->Click(press(f.left + 20, f.top + 15));
  EXPECT_EQ(slider->clicks, 1);
  EXPECT_EQ(recorder.heard, (std::vector<int32_t>{bc::kBLMsgVariantChanged}));
  EXPECT_EQ(recorder.parameters, (std::vector<void*>{nullptr}));

  recorder.heard.clear();
  root->Click(press(f.left + 100, f.top + 150));
  EXPECT_TRUE(recorder.heard.empty());
  // Section 12's control refuses the click: nothing is broadcast either.
  set_current_palette_state(controls, palette_state_of(controls, 12));
  root->Click(press(f.left + 20, f.top + 15));
  EXPECT_EQ(dead->clicks, 1);
  EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(HostedTest, DrawingTheHostedPaletteAsksForNoFurtherUpdate) {
  root->DrawUpdate();
  ASSERT_TRUE(window->update_region.empty());
  pf::BeginUpdate(window);
  root->Draw(nullptr);
  EXPECT_TRUE(window->update_region.empty());
  pf::EndUpdate(window);
  // Nor outside one, as a document window draws after its update ended.
  root->Draw(nullptr);
  EXPECT_TRUE(window->update_region.empty());
}

TEST_F(HostedTest, AClickedRowBecomesCurrentAndTheListShowsIt) {
  const QDRect f = list->Frame();
  post(pf::kMouseUp, 100 + f.left + 20, 200 + f.top + 3 * 16 + 5);
  root->Click(press(f.left + 20, f.top + 3 * 16 + 5));
  EXPECT_EQ(controls->content->header.current_section_id, 25);
  EXPECT_EQ(controls->content->current_state, palette_state_of(controls, 25));
  // Row 3 highlighted, row 0 not any more; the list's grey between rows.
  EXPECT_EQ(port_pixel(f.left + 5, f.top + 3 * 16 + 2), bc::kBLSectionSelected);
  EXPECT_EQ(port_pixel(f.left + 5, f.top + 2), bc::kBLSectionListBack);
  EXPECT_EQ(port_pixel(f.left + 5, f.top + 16 - 1), bc::kBLSectionLine);
  EXPECT_TRUE(plain_cursors_asked.empty());
  // A click below the last row changes nothing.
  post(pf::kMouseUp, 100 + f.left + 20, 200 + f.top + 7 * 16);
  root->Click(press(f.left + 20, f.top + 7 * 16));
  EXPECT_EQ(controls->content->header.current_section_id, 25);
}

TEST_F(HostedTest, ADragStartsPastTwoPixelsAndMovesTheRowStepByStep) {
  const QDRect f = list->Frame();
  const int32_t h = f.left + 20, v = f.top + 16 + 8;  // row 1, section 12
  auto ids = [&] {
    std::vector<int> out;
    for (auto* s : list->Sections()) out.push_back(s->record.id);
    return out;
  };
  const uint32_t changes = pf::CursorChangeCount();
  post(pf::kMouseDragged, 100 + h + 2, 200 + v + 2);
  post(pf::kMouseUp, 100 + h + 2, 200 + v + 2);
  root->Click(press(h, v));
  EXPECT_EQ(ids(), (std::vector<int>{24, 12, 13, 25, 14}));
  EXPECT_EQ(pf::CursorChangeCount(), changes);

  // Each step is a drag of its own: the queue would merge them.
  pf::SetMouseCoalescingEnabled(false);
  post(pf::kMouseDragged, 100 + h, 200 + v + 3);
  post(pf::kMouseDragged, 100 + h, 200 + v + 16);
  post(pf::kMouseDragged, 100 + h, 200 + v + 32);
  post(pf::kMouseDragged, 100 + h, 200 + f.top - 30);  // above the list
  post(pf::kMouseUp, 100 + h, 200 + v + 200);          // below its last row
  root->Click(press(h, v));
  pf::SetMouseCoalescingEnabled(true);
  EXPECT_EQ(ids(), (std::vector<int>{24, 13, 25, 12, 14}));
  EXPECT_EQ(controls->content->header.current_section_id, 12);
  EXPECT_EQ(plain_cursors_asked, (std::vector<int32_t>{bc::kBLSectionDragCursor}));
  EXPECT_EQ(pf::CurrentCursorId(), kArrowCursorId);
}

TEST_F(HostedTest, SettingsKeepTwentyIdsAndApplyingRestoresOrderAndCurrentSection) {
  bc::BrushCreatorSettings s;
  list->SaveSettings(&s);
  EXPECT_EQ(s.panel_count, 5);
  EXPECT_EQ(std::vector<int32_t>(s.panels.begin(), s.panels.begin() + 5),
            (std::vector<int32_t>{24, 12, 13, 25, 14}));
  EXPECT_EQ(s.shown_panel, 24);

  // Reversed, with an id that no longer exists; 13 becomes current.
  s.panel_count = 5;
  s.panels[0] = 14;
  s.panels[1] = 25;
  s.panels[2] = 77;
  s.panels[3] = 13;
  s.panels[4] = 12;
  s.shown_panel = 13;
  list->ApplySettings(s);
  std::vector<int> ids;
  for (auto* x : list->Sections()) ids.push_back(x->record.id);
  EXPECT_EQ(ids, (std::vector<int>{14, 25, 13, 12, 24}));
  EXPECT_EQ(controls->content->header.current_section_id, 13);

  // A 21st section is not saved.
  reset_palettes_for_tests();
  std::vector<int16_t> all(bc::kBrushControlPanelIds.begin(), bc::kBrushControlPanelIds.end());
  brush_controls(all);
  bc::BLVerticalTab full(QDRect{0, 0, 400, 100}, nullptr);
  bc::BrushCreatorSettings t;
  full.SaveSettings(&t);
  EXPECT_EQ(t.panel_count, 20);
  EXPECT_EQ(t.panels[19], bc::kBrushControlPanelIds[19]);
}

TEST_F(HostedTest, AChangeThroughAHostedControlReachesThePageListenersOnce) {
  switching->BroadcastMessage(bc::kBLMsgVariantChanged, this);
  EXPECT_EQ(recorder.heard, (std::vector<int32_t>{bc::kBLMsgVariantChanged}));
  EXPECT_EQ(recorder.parameters, (std::vector<void*>{nullptr}));
  switching->BroadcastMessage(bc::kBLMsgVariantChosen, nullptr);
  EXPECT_EQ(recorder.heard.size(), 1u);
}

TEST(BLSectionGreyed, FollowsTheDisablingOfTheKindsThatCanBeDisabled) {
  struct Case {
    std::vector<std::pair<int16_t, bool>> controls;  // kind, disabled
    bool greyed;
  };
  const std::vector<Case> cases = {
      {{}, true},
      {{{8, true}, {12, true}}, true},
      {{{8, true}, {12, false}}, false},
      {{{2, false}, {9, true}}, true},  // kind 2 never counts
  };
  for (const Case& c : cases) {
    compiled_palette_state s;
    for (const auto& [k, off] : c.controls) {
      auto o = std::make_unique<Swatch>(QDRect{0, 0, 1, 1}, 0, k, true);
      o->disabled = off;
      s.objects.push_back(std::move(o));
    }
    EXPECT_EQ(bc::BLVerticalTab::SectionGreyed(s), c.greyed) << c.controls.size();
  }
}

}  // namespace
}  // namespace bl_stroke_designer_test
