// Drawing a picture view into its window surface: pending updates, tracing
// paper, overlays.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/document_wiring.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/render/ViewRows.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/document/view_fixture.h"
#include "platform/os/seams.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"

namespace {

struct Fixture {
  canvas* doc = nullptr;
  bw::platform::Surface surface{64, 64};
  EditArea area;
  int layout_grids = 0;
};
Fixture* g_draw_fixture = nullptr;

class ViewDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    begin_view_fixture(200);
    reset_grid_settings_for_tests();
    g_draw_fixture = &f_;
    f_.doc = make_view_fixture_canvas(64, 0x00204060, &f_.area, &f_.surface);
    layout_grid_drawing.connect(
        [](canvas*, void*, PreciseLine) { ++g_draw_fixture->layout_grids; });
  }
  void TearDown() override {
    end_view_fixture(f_.doc);
    reset_grid_settings_for_tests();
    g_draw_fixture = nullptr;
  }
  Fixture f_;
};

TEST_F(ViewDrawTest, DrawsTheCompositeIntoTheWindow) {
  const QDRect r{10, 10, 20, 30};
  EXPECT_FALSE(draw_picture_view(&f_.area, &r, nullptr));
  EXPECT_EQ(f_.surface.pixel(15, 15), 0x00204060u);
  EXPECT_EQ(f_.surface.pixel(50, 50), 0x00FFFFFFu);  // outside the rectangle: untouched
  EXPECT_TRUE(view_band_allocated());
}

// A picture whose window at 100 % reaches far past its surface (the
// surface holds what the desktop can show) is rendered as far as the
// surface reaches, no further.
TEST_F(ViewDrawTest, AWindowLargerThanItsSurfaceIsDrawnAsFarAsTheSurface) {
  static int64_t rendered = 0;
  rendered = 0;
  install_seam_member(&DocumentColourManagementServices::match_display_rows,
                      [](canvas*, uint32_t*, size_t row_bytes, size_t count) {
                        rendered += int64_t(row_bytes / 4 * count);
                      });
  EditArea area;
  bw::platform::Surface surface{64, 48};
  canvas* doc = make_view_fixture_canvas(600, 0x00204060, &area, &surface);
  EXPECT_FALSE(draw_picture_view(&area, nullptr, nullptr));
  EXPECT_EQ(rendered, 64 * 48);
  EXPECT_EQ(surface.pixel(63, 47), 0x00204060u);
  rendered = 0;
  const QDRect beyond{100, 100, 300, 300};
  EXPECT_FALSE(draw_picture_view(&area, &beyond, nullptr));
  EXPECT_EQ(rendered, 0);
  release_picture(doc);
}

// A whole view large enough to be copied to the surface by the team lands
// as one thread copies it: every pixel inside the clip, none outside, one
// blit for the band. A new surface of one colour keeps that colour outside
// the clip when the team both fills and copies it; one that already holds
// pixels keeps them.
TEST_F(ViewDrawTest, ALargeViewReachesTheSurfaceAsOneThreadCopiesIt) {
  constexpr int16_t kSide = 800;
  constexpr uint32_t kFill = 0x00A0B0C0;
  EditArea area;
  bw::platform::Surface serial{kSide, kSide};
  canvas* doc = make_view_fixture_canvas(kSide, 0x00204060, &area, &serial);
  std::vector<uint32_t> row(kSide);
  for (int16_t y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) row[size_t(x)] = uint32_t(x * 2654435761u ^ y * 40503u) >> 8;
    PutPictureRow(doc->colour_plane.GetPicture(), y, 0, kSide, row.data());
  }
  area.drawing = QDRect{3, 5, 797, 790};
  const int saved = omp_get_max_threads();
  const auto draw = [&](bw::platform::Surface* surface, int threads) {
    area.surface = surface;
    omp_set_num_threads(threads);
    EXPECT_FALSE(draw_picture_view(&area, nullptr, nullptr));
  };
  serial.Fill(kFill);
  draw(&serial, 1);
  EXPECT_EQ(serial.pixel(5, 3), uint32_t(5 * 2654435761u ^ 3 * 40503u) >> 8);
  EXPECT_EQ(serial.pixel(4, 3), kFill) << "outside the clip";
  EXPECT_EQ(serial.pixel(5, 2), kFill) << "outside the clip";
  EXPECT_EQ(serial.pixel(789, 796), uint32_t(789 * 2654435761u ^ 796 * 40503u) >> 8);
  EXPECT_EQ(serial.pixel(790, 796), kFill) << "outside the clip";
  EXPECT_EQ(serial.pixel(789, 797), kFill) << "outside the clip";
  for (const int threads : {2, 3, 8}) {
    bw::platform::Surface fresh{kSide, kSide}, stored{kSide, kSide};
    fresh.Fill(kFill);
    draw(&fresh, threads);
    EXPECT_EQ(fresh.blit_count(), 1) << threads;
    EXPECT_TRUE(std::equal(serial.pixels(), serial.pixels() + kSide * kSide, fresh.pixels()))
        << threads;
    // Pixels outside the clip already on the surface stay as they were.
    stored.Fill(kFill);
    stored.InvertRect(0, 0, kSide, kSide);
    draw(&stored, threads);
    int64_t wrong = 0;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const bool inside = x >= 5 && x < 790 && y >= 3 && y < 797;
        wrong += stored.pixel(x, y) != (inside ? serial.pixel(x, y) : kFill ^ 0x00FFFFFFu);
      }
    EXPECT_EQ(wrong, 0) << threads;
  }
  omp_set_num_threads(saved);
  release_picture(doc);
}

// The impasto shading of a view shared out among the team gives the bytes
// one thread gives, however its rows are split: depth that varies from row
// to row, a shading that reads the normal and the colour.
TEST_F(ViewDrawTest, ImpastoShadingGivesTheSameViewAtAnyThreadCount) {
  constexpr int16_t kSide = 400;
  EditArea area;
  bw::platform::Surface surface{kSide, kSide};
  canvas* doc = make_view_fixture_canvas(kSide, 0x00204060, &area, &surface);
  doc->depth_plane.Create(nullptr, kSide, kSide, 0x00080000, kPixelInt32, 0, 0.0, 1.0);
  std::vector<uint32_t> row(kSide);
  for (int16_t y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x)
      row[size_t(x)] = 0x00080000u + uint32_t((x * 37 + y * y * 11) % 4096) * 16u;
    if (y > 100 && y < 180) PutPictureRow(doc->depth_plane.GetPicture(), y, 0, kSide, row.data());
    for (int x = 0; x < kSide; ++x) row[size_t(x)] = uint32_t(x * 2654435761u ^ y * 40503u) >> 8;
    PutPictureRow(doc->colour_plane.GetPicture(), y, 0, kSide, row.data());
  }
  doc->impasto_shown = 1;
  doc->emap = reinterpret_cast<ImpastoMap*>(0x10);  // only tested for null
  install_seam_member(
      &DocumentWetMediaServices::impasto_shading, [](const canvas*, ImpastoShading* out) {
        out->depth_amount = 200;
        out->depth_scale = 2.0f / 65536.0f;
        out->shade = [](const void*, int32_t nx, int32_t ny, const uint16_t*, const int32_t* c) {
          return uint32_t(nx * 31 + ny * 7 + c[0] * 3 + c[1] + (c[2] >> 2)) & 0x00FFFFFFu;
        };
        return true;
      });
  const int saved = omp_get_max_threads();
  std::vector<uint32_t> first;
  for (const int threads : {1, 2, 3, 8}) {
    omp_set_num_threads(threads);
    surface.Fill(0x00FFFFFF);
    EXPECT_FALSE(draw_picture_view(&area, nullptr, nullptr));
    std::vector<uint32_t> shown(surface.pixels(), surface.pixels() + kSide * kSide);
    if (first.empty())
      first = shown;
    else
      EXPECT_TRUE(shown == first) << threads << " threads";
  }
  omp_set_num_threads(saved);
  EXPECT_NE(first[size_t(140 * kSide + 200)], first[size_t(141 * kSide + 200)]) << "shaded";
  doc->emap = nullptr;
  release_picture(doc);
}

TEST_F(ViewDrawTest, AutoPaintingBatchesUpdates) {
  set_auto_painting_active(true);
  PendingViewUpdates& list = pending_view_updates();
  const QDRect a{0, 0, 4, 4}, b{0, 10, 4, 14}, c{0, 20, 4, 24};
  for (const QDRect& r : {a, b, c}) EXPECT_FALSE(merge_view_update_rect(f_.doc, &r, nullptr));
  EXPECT_EQ(list.rects.size(), 3u);
  EXPECT_EQ(f_.surface.blit_count(), 0);
  const QDRect all{2, 2, 3, 22};  // meets all three
  merge_view_update_rect(f_.doc, &all, nullptr);
  EXPECT_TRUE(list.rects.empty());
  EXPECT_EQ(list.merges, 0);
  EXPECT_EQ(f_.surface.pixel(0, 0), 0x00204060u);
  EXPECT_EQ(f_.surface.pixel(23, 3), 0x00204060u);
}

TEST_F(ViewDrawTest, TenPendingDrawTheUnionOfEverything) {
  set_auto_painting_active(true);
  PendingViewUpdates& list = pending_view_updates();
  for (int i = 0; i < 10; ++i) {
    const QDRect r{int16_t(i * 6), 0, int16_t(i * 6 + 2), 2};
    merge_view_update_rect(f_.doc, &r, nullptr);
  }
  EXPECT_EQ(list.rects.size(), 10u);
  const QDRect last{62, 62, 64, 64};
  merge_view_update_rect(f_.doc, &last, nullptr);
  EXPECT_TRUE(list.rects.empty());
  EXPECT_EQ(f_.surface.pixel(0, 0), 0x00204060u);
  EXPECT_EQ(f_.surface.pixel(63, 63), 0x00204060u);
}

TEST_F(ViewDrawTest, DeferredUpdatesAreShownByTheFlush) {
  set_auto_painting_active(true);
  const QDRect r{5, 5, 8, 8};
  merge_view_update_rect(f_.doc, &r, nullptr);
  EXPECT_EQ(f_.surface.pixel(6, 6), 0x00FFFFFFu);
  flush_pending_view_updates(f_.doc);
  EXPECT_EQ(f_.surface.pixel(6, 6), 0x00204060u);
  EXPECT_TRUE(pending_view_updates().rects.empty());
}

TEST_F(ViewDrawTest, TracingPaperMixesTheCloneSource) {
  picture* clone = new picture();
  clone->width = 64;
  clone->height = 64;
  clone->colour_plane.Create(nullptr, 64, 64, 0x00FFFFFF, kPixelARGB, 0, 0.0, 1.0);
  picture_globals().clone_source = clone;
  set_tracing_paper_shown(true);
  struct Case {
    float q;
    uint32_t want;
  } cases[] = {
      {0.5f, ((0x00204060u >> 1) & 0x7F7F7F7F) + ((0x00FFFFFFu >> 1) & 0x7F7F7F7F)},
      {0.25f, 0x00587088u},  // red 0.25 x 255 + 0.75 x 0x20 + 0.5 = 88 ...
  };
  for (const Case& k : cases) {
    set_tracing_paper_opacity(k.q);
    draw_picture_view(&f_.area, nullptr, nullptr);
    EXPECT_EQ(f_.surface.pixel(3, 3), k.want) << k.q;
  }
  picture_globals().clone_source = nullptr;
  release_picture(clone);
}

TEST_F(ViewDrawTest, GridDotsAndCompositionGrids) {
  GridSettings& grid = grid_settings();
  grid.shown = 1;
  grid.type = kGridDots;
  grid.spacing_h = grid.spacing_v = 16.0f;
  grid.colour = 0x00FF00FF;
  f_.doc->layout_grid_settings.enabled = 1;
  draw_picture_view(&f_.area, nullptr, nullptr);
  EXPECT_EQ(f_.surface.pixel(16, 16), 0x00FF00FFu);
  EXPECT_EQ(f_.surface.pixel(17, 16), 0x00204060u);  // a dot one unit long: the next pixel is clear
  EXPECT_EQ(f_.surface.pixel(8, 16), 0x00204060u);
  EXPECT_EQ(f_.layout_grids, 1);
  // The simplified interface: still the grid, no composition grids.
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Scriblo-UI"; });
  draw_picture_view(&f_.area, nullptr, nullptr);
  EXPECT_EQ(f_.surface.pixel(32, 32), 0x00FF00FFu);
  EXPECT_EQ(f_.layout_grids, 1);
}

TEST_F(ViewDrawTest, PerspectiveGridDivisionZeroUsesTen) {
  GridSettings& grid = grid_settings();
  grid.shown = 1;
  grid.perspective = 1;
  PerspectiveGridSettings& p = perspective_grid_settings();
  p.division = 0;
  draw_picture_view(&f_.area, nullptr, nullptr);
  EXPECT_EQ(p.division, 10);
  EXPECT_EQ(p.reset, 0);
  EXPECT_EQ(p.horizon, 16);
  EXPECT_EQ(p.ground, 48);
  EXPECT_EQ(f_.surface.pixel(5, 16), p.horizon_colour);  // the horizon across the view
}

TEST_F(ViewDrawTest, MemoryInfoFillsTheAlert) {
  bwtest::AppAlerts alerts({kMemoryInfoAlert});
  show_memory_info();
  ASSERT_EQ(alerts.run_ids(), std::vector<int16_t>{kMemoryInfoAlert});
  EXPECT_EQ(alerts.runs[0].texts[3], std::to_string(GetTileMemoryLimit() >> 10));
}

TEST_F(ViewDrawTest, NoImpastoWhileTracingPaperIsShown) {
  static int shades = 0;
  shades = 0;
  f_.doc->depth_plane.Create(nullptr, 64, 64, 0x00080000, kPixelInt32, 0, 0.0, 1.0);
  f_.doc->impasto_shown = 1;
  f_.doc->emap = reinterpret_cast<ImpastoMap*>(0x10);  // only tested for null
  install_seam_member(
      &DocumentWetMediaServices::impasto_shading, [](const canvas*, ImpastoShading* out) {
        out->shade = [](const void*, int32_t, int32_t, const uint16_t*, const int32_t* c) {
          ++shades;
          return uint32_t(c[2] >> 4);
        };
        return true;
      });
  draw_picture_view(&f_.area, nullptr, nullptr);
  EXPECT_GT(shades, 0);
  EXPECT_EQ(f_.surface.pixel(3, 3), 0x60u);  // the shading's colour
  picture* clone = new picture();
  clone->width = clone->height = 64;
  clone->colour_plane.Create(nullptr, 64, 64, 0, kPixelARGB, 0, 0.0, 1.0);
  picture_globals().clone_source = clone;
  set_tracing_paper_shown(true);
  shades = 0;
  draw_picture_view(&f_.area, nullptr, nullptr);
  EXPECT_EQ(shades, 0);
  picture_globals().clone_source = nullptr;
  release_picture(clone);
  f_.doc->emap = nullptr;
}

}  // namespace

namespace {

// Lines of the shown grid are whole at every zoom and however the view is
// redrawn in parts, and the cells between them keep the picture.
TEST_F(ViewDrawTest, GridLinesAreWholeAtEveryZoomAndTheCellsUntouched) {
  GridSettings& grid = grid_settings();
  grid.shown = 1;
  grid.type = kGridLines;
  grid.spacing_h = grid.spacing_v = 8.0f;
  grid.colour = grid.horizontal_colour = 0x00FF00FF;
  const auto on_grid = [&](int x, int y) { return f_.surface.pixel(x, y) == 0x00FF00FFu; };
  for (const int32_t scale : {0x10000, 0x18000, 0x20000, 0x30000, 0x8000}) {
    // Each zoom on a document of its own, as a newly opened one.
    end_view_fixture(f_.doc);
    begin_view_fixture(200);
    f_.doc = make_view_fixture_canvas(64, 0x00204060, &f_.area, &f_.surface);
    f_.doc->view_scale = scale;
    set_canvas_view_transform(f_.doc);
    draw_picture_view(&f_.area, nullptr, nullptr);
    // The picture's part of the surface, and the lines expected in it.
    const int shown = std::min(64, int(64LL * scale >> 16));
    const int lines = (std::min(64, int((64LL << 16) / scale)) + 7) / 8;
    std::vector<int> columns, rows;
    for (int x = 0; x < shown; ++x) {
      bool whole = true;
      for (int y = 0; y < shown; ++y) whole = whole && on_grid(x, y);
      if (whole) columns.push_back(x);
    }
    for (int y = 0; y < shown; ++y) {
      bool whole = true;
      for (int x = 0; x < shown; ++x) whole = whole && on_grid(x, y);
      if (whole) rows.push_back(y);
    }
    EXPECT_EQ(int(columns.size()), lines) << std::hex << scale;
    EXPECT_EQ(int(rows.size()), lines) << std::hex << scale;
    for (int y = 0; y < shown; ++y)
      for (int x = 0; x < shown; ++x) {
        const bool line = std::find(columns.begin(), columns.end(), x) != columns.end() ||
                          std::find(rows.begin(), rows.end(), y) != rows.end();
        if (!line) {
          ASSERT_EQ(f_.surface.pixel(x, y), 0x00204060u) << x << "," << y;
        }
      }
    // Redrawn in parts (a band's first and last rows, a row alone), every
    // line stays whole.
    for (const QDRect& part : {QDRect{5, 7, 33, 29}, QDRect{17, 1, 18, 63}, QDRect{30, 2, 45, 60}})
      draw_picture_view(&f_.area, &part, nullptr);
    int broken = 0;
    for (int i = 0; i < shown; ++i)
      for (const int at : columns) broken += !on_grid(at, i);
    for (int i = 0; i < shown; ++i)
      for (const int at : rows) broken += !on_grid(i, at);
    EXPECT_EQ(broken, 0) << std::hex << scale;
  }
}

}  // namespace

namespace {

// A view redrawn in parts shows what it shows when drawn whole, pixel for
// pixel, at zooms off the pixel grid and after a zoom switch: no part leaves
// a column or row of the picture's edges behind.
TEST_F(ViewDrawTest, RedrawingPartsOfTheViewMatchesDrawingItWhole) {
  struct Case {
    int32_t before;  // 0: a newly opened view
    int32_t scale;
  };
  for (const Case& k :
       {Case{0, 0x18000}, Case{0, 0x30000}, Case{0x20000, 0x30000}, Case{0x20000, 0x18000}}) {
    end_view_fixture(f_.doc);
    begin_view_fixture(200);
    f_.doc = make_view_fixture_canvas(64, 0x00204060, &f_.area, &f_.surface);
    // A picture that is not one colour, so a column drawn from the wrong
    // source column shows too.
    for (int y = 0; y < 64; ++y) {
      std::vector<uint32_t> row;
      for (int x = 0; x < 64; ++x) row.push_back(uint32_t(x * 4) << 16 | uint32_t(y * 4));
      PutPictureRow(f_.doc->colour_plane.GetPicture(), int16_t(y), 0, 64, row.data());
    }
    for (const int32_t scale : {k.before, k.scale}) {
      if (scale == 0) continue;
      f_.doc->view_scale = scale;
      set_canvas_view_transform(f_.doc);
      draw_picture_view(&f_.area, nullptr, nullptr);
    }
    std::vector<uint32_t> whole;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) whole.push_back(f_.surface.pixel(x, y));
    for (const QDRect& part : {QDRect{5, 7, 33, 29}, QDRect{17, 1, 18, 63}, QDRect{3, 3, 4, 4},
                               QDRect{14, 14, 20, 20}, QDRect{10, 11, 21, 21}})
      draw_picture_view(&f_.area, &part, nullptr);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (f_.surface.pixel(x, y) != whole[size_t(y) * 64 + size_t(x)]) {
          if (wrong++ < 4)
            ADD_FAILURE() << std::hex << k.before << "->" << k.scale << std::dec << " at " << x
                          << "," << y << ": " << std::hex << f_.surface.pixel(x, y) << " not "
                          << whole[size_t(y) * 64 + size_t(x)];
        }
    EXPECT_EQ(wrong, 0) << std::hex << k.before << "->" << k.scale;
  }
}

}  // namespace

namespace {

// Counts the bands live text is asked into; keeps no attributes.
struct LiveTextCounter : TextKind {
  void draw_live(cruiser*, const fixed_xform&, uint32_t*, int16_t, int16_t) override { ++bands; }
  void destroy_attributes(TextAttributes*) override {}
  int bands = 0;
};

int16_t g_text_tool = 15;

// Live text is drawn into every band that shows a pixel of it: off the
// pixel grid a band's first row or column can show the picture's row or
// column just before the one its corner rounds to, and text ending there
// must be drawn into it too.
TEST_F(ViewDrawTest, LiveTextIsDrawnIntoEveryBandShowingIt) {
  auto counter = std::make_unique<LiveTextCounter>();
  LiveTextCounter* live = counter.get();
  register_text_kind(std::move(counter));
  DocumentToolServices tools;
  tools.current_tool = [] { return static_cast<void*>(&g_text_tool); };
  tools.tool_id = [](void* tool) { return *static_cast<int16_t*>(tool); };
  bw::seams::install(tools);
  // Each picture pixel's column and row in its colour, to read which one a
  // view pixel shows.
  for (int y = 0; y < 64; ++y) {
    std::vector<uint32_t> row;
    for (int x = 0; x < 64; ++x) row.push_back(uint32_t(x) << 8 | uint32_t(y));
    PutPictureRow(f_.doc->colour_plane.GetPicture(), int16_t(y), 0, 64, row.data());
  }
  auto* text = new text_cruiser();
  text->selected = 1;
  static int attributes = 0;
  text->text_attributes = reinterpret_cast<TextAttributes*>(&attributes);
  append_child(f_.doc, text);
  int missed = 0;
  for (const int32_t scale : {0x18000, 0x30000}) {
    f_.doc->view_scale = scale;
    set_canvas_view_transform(f_.doc);
    draw_picture_view(&f_.area, nullptr, nullptr);
    const int rows = std::min(64, int((64LL << 16) / scale));
    for (int at = 1; at < rows; ++at) {
      // One picture row redrawn, text ending on the row its band's first
      // view row shows; then one column, text ending on its first column's.
      const QDRect row{int16_t(at), 0, int16_t(at + 1), 64};
      const QDRect column{0, int16_t(at), 64, int16_t(at + 1)};
      const QDRect row_band = picture_rect_to_view(f_.doc->view_transform, row);
      const QDRect column_band = picture_rect_to_view(f_.doc->view_transform, column);
      if (row_band.top >= 64 || column_band.left >= 64) break;
      const int16_t shown_row = int16_t(f_.surface.pixel(10, row_band.top) & 0xFF);
      const int16_t shown_column = int16_t(f_.surface.pixel(column_band.left, 10) >> 8 & 0xFF);
      const std::pair<QDRect, QDRect> cases[] = {
          {row, QDRect{0, 0, int16_t(shown_row + 1), 64}},
          {column, QDRect{0, 0, 64, int16_t(shown_column + 1)}}};
      for (const auto& [redrawn, bounds] : cases) {
        text->bounds = bounds;
        live->bands = 0;
        draw_picture_view(&f_.area, &redrawn, nullptr);
        if (live->bands == 0 && missed++ < 4)
          ADD_FAILURE() << std::hex << scale << std::dec << ": redrawing " << at
                        << " shows the text's last pixel but drew no text";
      }
    }
  }
  EXPECT_EQ(missed, 0);
  unlink_floater(text);
  delete text;
  bw::seams::install(DocumentToolServices{});
  reset_floater_kinds_for_tests();
}

}  // namespace
