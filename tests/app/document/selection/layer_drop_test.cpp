#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionPixels.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/scratch_file.h"
#include "rip/CompositeKernels.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/recorded_field_bytes.h"

namespace layer_drop_test {

using namespace doctest;

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> shown;
  return shown;
}

// An 8 x 6 canvas of grey 0x808080, nothing selected (mask bytes 255).
class LayerDropTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kGrey = 0xFF808080u;
  void SetUp() override {
    c = d.doc;
    c->width = 8;
    c->height = 6;
    c->bounds = QDRect{0, 0, 6, 8};
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, 0, kPixelARGB, 0, 0.0, 0.0));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) put(c, x, y, kGrey);
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
  }
  void TearDown() override {
    layer_switches() = {};
    set_shown_message_watcher(nullptr);
  }
  static void put(picture* p, int x, int y, uint32_t v) {
    ASSERT_TRUE(PutPictureRow(p->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &v));
  }
  static uint32_t at(picture* p, int x, int y) {
    return GetPicturePixel(p->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  layer* pixel_layer(cruiser_group* holder, const QDRect& r, uint32_t fill, bool selected) {
    layer* l = new_layer_for_rect(c, r, fill);
    l->bounds = r;
    l->selected = selected ? 1 : 0;
    append_child(holder, l);
    return l;
  }
  std::vector<uint32_t> canvas_pixels() {
    std::vector<uint32_t> v;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) v.push_back(at(c, x, y));
    return v;
  }
  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(LayerDropTest, DropMergesTheSelectedLayersAndUndoPutsThemBack) {
  layer* kept = pixel_layer(c, QDRect{0, 0, 1, 1}, 0x00112233u, false);
  layer* dropped = pixel_layer(c, QDRect{1, 2, 3, 5}, 0x00336699u, true);
  const std::vector<uint32_t> before = canvas_pixels();
  drop_selected_layers(c, true);
  EXPECT_EQ(at(c, 2, 1) & 0xFFFFFFu, 0x336699u);
  EXPECT_EQ(at(c, 4, 2) & 0xFFFFFFu, 0x336699u);
  EXPECT_EQ(at(c, 2, 1) >> 24, 255u);  // the selection mask is kept
  EXPECT_EQ(at(c, 5, 2), kGrey);
  EXPECT_EQ(at(c, 0, 0), kGrey);  // not selected: not merged
  EXPECT_EQ(children(c), std::vector<cruiser*>{kept});
  undo_command(false);
  EXPECT_EQ(canvas_pixels(), before);
  ASSERT_EQ(children(c).size(), 2u);
  EXPECT_EQ(children(c)[1], dropped);
  redo_command();
  EXPECT_EQ(at(c, 2, 1) & 0xFFFFFFu, 0x336699u);
  EXPECT_EQ(children(c).size(), 1u);
}

TEST_F(LayerDropTest, DropWithAFloatingPieceMergesOnlyIntoItsHolder) {
  layer* holder = pixel_layer(c, QDRect{0, 0, 6, 8}, kTransparentFill, true);
  layer* piece = pixel_layer(holder, QDRect{1, 1, 2, 2}, 0x00445566u, true);
  c->current_floater = piece;
  const std::vector<uint32_t> before = canvas_pixels();
  drop_selected_layers(c, true);
  EXPECT_EQ(canvas_pixels(), before);
  EXPECT_TRUE(list_is_empty(&holder->children));
  EXPECT_EQ(at(holder, 1 - holder->origin_h, 1 - holder->origin_v), 0x00445566u);
  EXPECT_EQ(floater_of(c->children.next), holder);
}

// A piece that cannot be dropped (no row buffers, no undo entry) is the
// drop's answer, for the command to show: the selected layers are not merged
// into the canvas in its place.
TEST_F(LayerDropTest, APieceThatCannotBeDroppedStopsTheDrop) {
  const struct {
    bool rows_refused;
    int16_t alert;
  } cases[] = {{true, kAlertOutOfMemory}, {false, kAlertUndoFailed}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.alert);
    layer* holder = pixel_layer(c, QDRect{0, 0, 6, 8}, kTransparentFill, true);
    layer* piece = pixel_layer(holder, QDRect{1, 1, 2, 2}, 0x00445566u, true);
    c->current_floater = piece;
    const std::vector<uint32_t> before = canvas_pixels();
    if (k.rows_refused)
      selection_pixel_faults().row_buffers_before_refusal = 0;
    else
      undo_stack_faults().pushes_before_failure = 0;
    const Status dropped = drop_selected_layers(c, true);
    selection_pixel_faults() = SelectionPixelFaults{};
    undo_stack_faults() = UndoStackFaults{};
    EXPECT_EQ(dropped.message, k.alert);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(canvas_pixels(), before);
    EXPECT_EQ(children(c), std::vector<cruiser*>{holder});
    EXPECT_EQ(floater_of(holder->children.next), piece);
    EXPECT_EQ(at(holder, 1 - holder->origin_h, 1 - holder->origin_v), kTransparentFill);
    unlink_floater(holder);
    release_cruiser(holder);
    c->current_floater = nullptr;
  }
}

TEST_F(LayerDropTest, DropWithNothingSelectedPushesAnEntryAndMergesNothing) {
  pixel_layer(c, QDRect{0, 0, 6, 8}, 0x00000000u, false);
  const std::vector<uint32_t> before = canvas_pixels();
  drop_selected_layers(c, true);
  EXPECT_EQ(canvas_pixels(), before);
  EXPECT_EQ(children(c).size(), 1u);
  EXPECT_EQ(undo_entries(c).size(), 1u);
}

TEST_F(LayerDropTest, DropAndSelectSelectsExactlyTheOpaqueLayersArea) {
  c->current_floater = pixel_layer(c, QDRect{2, 3, 4, 5}, 0x00445566u, true);
  drop_and_select_command();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = y >= 2 && y < 4 && x >= 3 && x < 5;
      EXPECT_EQ(at(c, x, y) >> 24, inside ? 0u : 255u) << x << "," << y;
    }
  EXPECT_NE(c->has_marquee, 0);
  EXPECT_EQ(layer_switches().drop_with_mask, 0);
}

// The new selection limits drawing to its inside, and a recording keeps
// that mode (record 28, mode 2) after the drop.
TEST_F(LayerDropTest, DropAndSelectRecordsTheInsideDrawingMode) {
  static std::vector<uint8_t> bytes;
  bytes.clear();
  install_seam_member(&DocumentScriptServices::write_script_field,
                      [](const void* data, int32_t size, int16_t kind) {
                        bwtest::AppendRecordedFieldBytes(&bytes, data, size, kind);
                      });
  c->current_floater = pixel_layer(c, QDRect{2, 3, 4, 5}, 0x00445566u, true);
  drop_and_select_command();
  install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
  const std::vector<uint8_t> mode{0, 28, 0, 0, 0, 0, 0, 10, 0, 2};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), mode.begin(), mode.end()), bytes.end());
  EXPECT_EQ(c->selection_draw_mode != 0 && c->draw_inside != 0, true);
}

// A switched-off mask merges as none; an enabled one hides where it is 0.
TEST_F(LayerDropTest, AnEnabledLayerMaskHidesAndASwitchedOffOneDoesNot) {
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    for (int x = 0; x < 8; ++x) put(c, x, 0, kGrey);
    layer* l = pixel_layer(c, QDRect{0, 0, 1, 8}, 0x00FF0000u, true);
    ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 0));
    l->mask_enabled = enabled ? 1 : 0;
    drop_selected_layers(c, false);
    EXPECT_EQ(at(c, 3, 0), enabled ? kGrey : 0xFFFF0000u);
    EXPECT_TRUE(list_is_empty(&c->children));
  }
}

TEST_F(LayerDropTest, ANonNormalCompositeMethodGivesItsKernelsResult) {
  layer* l = pixel_layer(c, QDRect{0, 0, 1, 1}, 0x00808080u, true);
  l->composite_method = 4;  // multiply
  drop_selected_layers(c, false);
  uint32_t want = kGrey;
  const uint32_t source = 0x00808080u;
  composite_multiply(&want, &source, 1);
  EXPECT_NE(want, 0xFF808080u);
  EXPECT_EQ(at(c, 0, 0), want);
}

TEST_F(LayerDropTest, DropAllRemovesHiddenLayersAndGroupsWithoutMerging) {
  cruiser_group* g = add_group(c, "g", true);
  cruiser_group* inner = add_group(g, "inner", true);
  (void)inner;
  layer* hidden = pixel_layer(g, QDRect{0, 0, 6, 8}, 0x00FF00FFu, false);
  hidden->flags |= kFloaterHidden;
  const std::vector<uint32_t> before = canvas_pixels();
  drop_all_layers(c, true);
  EXPECT_EQ(canvas_pixels(), before);
  EXPECT_TRUE(list_is_empty(&c->children));
  undo_command(false);
  EXPECT_EQ(names(children(c)), "g");
  EXPECT_EQ(children(g).size(), 2u);
  // Groups alone: nothing to count, nothing to divide by.
  drop_all_layers(c, false);
  EXPECT_EQ(canvas_pixels(), before);
}

// A liquid-ink layer spans the canvas and its margins; its drop merges the
// tiles that show something, and ends as merging all of it ends: the same
// against a layer whose every tile is in memory (which nothing skips), and
// undone alike, on one thread and on the team. Paint crosses a tile corner
// of the layer, starts on the first row of a tile below an empty one (rows
// of one canvas tile cross tiles of the layer that show different runs)
// and reaches the canvas's bottom-right edge.
TEST_F(LayerDropTest, AWetMediaLayerDropsAsMergingAllOfItAndUndoes) {
  constexpr int16_t kHeight = 500, kWidth = 700;
  const int saved = omp_get_max_threads();
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    std::vector<uint32_t> dropped[2];
    for (int whole = 0; whole < 2; ++whole) {
      c->colour_plane.Release();
      c->width = kWidth;
      c->height = kHeight;
      c->bounds = QDRect{0, 0, kHeight, kWidth};
      ASSERT_TRUE(c->colour_plane.Create(c, kWidth, kHeight, int32_t(kGrey), kPixelARGB, 0, 0, 0));
      for (int x = 0; x < kWidth; x += 7) put(c, x, 190, 0xFF000000u | uint32_t(x * 4111));
      const QDRect r{-50, -50, kHeight + 50, kWidth + 50};
      layer* l = new_layer_for_rect(c, r, 0xFF000000u);
      ASSERT_NE(l, nullptr);
      l->bounds = r;
      l->kind = kFloaterLiquidInk;
      append_child(c, l);
      for (int y = 230; y < 250; ++y)
        for (int x = 225; x < 255; ++x) put(l, x, y, uint32_t((x * 9) & 0xFF) << 24 | 0x336699u);
      for (int y = 540; y < 550; ++y)
        for (int x = 735; x < 750; ++x) put(l, x, y, 0x00AA5500u);
      for (int y = 240; y < 243; ++y)
        for (int x = 500; x < 520; ++x) put(l, x, y, 0xC0000000u | uint32_t(x * 77 + y));
      const int32_t origin_v = l->origin_v, origin_h = l->origin_h;
      if (whole) {
        std::vector<uint32_t> row(size_t(l->width));
        for (int16_t y = 0; y < l->height; ++y) {
          GetPictureRow(l->colour_plane.GetPicture(), y, 0, l->width, row.data());
          PutPictureRow(l->colour_plane.GetPicture(), y, 0, l->width, row.data());
        }
      }
      std::vector<uint32_t> before, row(kWidth);
      for (int16_t y = 0; y < kHeight; ++y) {
        GetPictureRow(c->colour_plane.GetPicture(), y, 0, kWidth, row.data());
        before.insert(before.end(), row.begin(), row.end());
      }
      ASSERT_TRUE(drop_all_layers(c, true).ok());
      for (int16_t y = 0; y < kHeight; ++y) {
        GetPictureRow(c->colour_plane.GetPicture(), y, 0, kWidth, row.data());
        dropped[whole].insert(dropped[whole].end(), row.begin(), row.end());
      }
      EXPECT_NE(dropped[whole], before);
      // The patch below an empty tile of the layer was merged.
      for (int y = 240; y < 243; ++y)
        for (int x = 500; x < 520; ++x) {
          const size_t i = size_t(y + origin_v) * kWidth + size_t(x + origin_h);
          EXPECT_NE(dropped[whole][i], before[i]) << x << ", " << y;
        }
      if (!whole) {
        // The canvas's bottom-left tiles lie under no layer tile with paint:
        // they stay one constant value, never read into memory.
        TilePicture* plane = c->colour_plane.GetPicture();
        for (int column : {0, 1})
          EXPECT_TRUE(TileSlotHasFlags(GetTileSlot(plane, 2 * GetTilesAcross(plane) + column),
                                       kSlotConstant));
      }
      undo_command(false);
      std::vector<uint32_t> undone;
      for (int16_t y = 0; y < kHeight; ++y) {
        GetPictureRow(c->colour_plane.GetPicture(), y, 0, kWidth, row.data());
        undone.insert(undone.end(), row.begin(), row.end());
      }
      EXPECT_EQ(undone, before);
      drop_all_layers(c, false);
    }
    EXPECT_EQ(dropped[0], dropped[1]);
  }
  omp_set_num_threads(saved);
}

// A drop large enough for the team merges its rows on every member: the
// canvas ends byte for byte as one thread leaves it, for each composite
// method the team draws (normal at part opacity, multiply, screen), with and
// without drop-and-select, for a layer seen through its mask and for a
// liquid-ink layer merged tile by tile; a dissolve layer (which stays on one
// thread) is among them.
TEST_F(LayerDropTest, ADropGivesTheSameCanvasAtAnyThreadCount) {
  constexpr int16_t kHeight = 530, kWidth = 610;
  const int saved = omp_get_max_threads();
  const auto drop_at = [&](int threads, bool select) {
    omp_set_num_threads(threads);
    layer_switches().drop_with_mask = select ? 1 : 0;
    c->colour_plane.Release();
    c->width = kWidth;
    c->height = kHeight;
    c->bounds = QDRect{0, 0, kHeight, kWidth};
    EXPECT_TRUE(c->colour_plane.Create(c, kWidth, kHeight, int32_t(kGrey), kPixelARGB, 0, 0, 0));
    std::vector<uint32_t> row(kWidth);
    for (int16_t y = 0; y < kHeight; y += 3) {
      for (int x = 0; x < kWidth; ++x) row[size_t(x)] = uint32_t(x * 2654435761u + y * 40503u);
      PutPictureRow(c->colour_plane.GetPicture(), y, 0, kWidth, row.data());
    }
    const struct {
      QDRect r;
      int16_t method;
      uint16_t opacity;
      int16_t kind;
      bool masked;
    } layers[] = {
        {QDRect{-20, -30, 400, 500}, 0, 0xA000, kFloaterPixel, false},
        {QDRect{100, 60, 520, 600}, 4, 0xFFFF, kFloaterPixel, false},
        {QDRect{30, 200, 500, 330}, 12, 0xC000, kFloaterPixel, false},
        {QDRect{300, 10, 420, 300}, 9, 0x8000, kFloaterPixel, false},
        {QDRect{-50, -50, kHeight + 50, kWidth + 50}, 0, 0xFFFF, kFloaterLiquidInk, false},
        {QDRect{50, 100, 510, 560}, 0, 0xE000, kFloaterPixel, true},
    };
    int n = 0;
    for (const auto& spec : layers) {
      layer* l = new_layer_for_rect(c, spec.r, 0xFF000000u);
      EXPECT_NE(l, nullptr);
      if (l == nullptr) continue;
      l->bounds = spec.r;
      l->kind = spec.kind;
      l->composite_method = spec.method;
      l->layer_opacity = spec.opacity;
      l->selected = 1;
      append_child(c, l);
      const int lw = spec.r.right - spec.r.left, lh = spec.r.bottom - spec.r.top;
      std::vector<uint32_t> paint(static_cast<size_t>(lw));
      // The liquid-ink layer is painted in two patches, the rest all over.
      for (int16_t y = 0; y < lh; ++y) {
        if (spec.kind == kFloaterLiquidInk && (y < 240 || y >= 300)) continue;
        for (int x = 0; x < lw; ++x)
          paint[size_t(x)] = (uint32_t((x * 7 + y * 13 + n * 61) & 0xFF) << 24) |
                             (uint32_t(x * 977 + y * 331 + n * 12345) & 0xFFFFFFu);
        const int from = spec.kind == kFloaterLiquidInk ? 250 : 0;
        PutPictureRow(l->colour_plane.GetPicture(), y, int16_t(from), int16_t(lw - from),
                      paint.data() + from);
      }
      // A mask of every byte value.
      if (spec.masked && create_layer_mask(l, spec.r, spec.r, 255)) {
        l->mask_enabled = 1;
        std::vector<uint8_t> bytes(static_cast<size_t>(lw));
        for (int16_t y = 0; y < lh; ++y) {
          for (int x = 0; x < lw; ++x) bytes[size_t(x)] = uint8_t(x * 5 + y * 11);
          EXPECT_TRUE(write_channel_bytes(l->mask_entry, y, 0, int16_t(lw), bytes.data()));
        }
      }
      ++n;
    }
    EXPECT_TRUE(drop_all_layers(c, true).ok());
    std::vector<uint32_t> out;
    for (int16_t y = 0; y < kHeight; ++y) {
      GetPictureRow(c->colour_plane.GetPicture(), y, 0, kWidth, row.data());
      out.insert(out.end(), row.begin(), row.end());
    }
    omp_set_num_threads(saved);
    return out;
  };
  for (const bool select : {false, true}) {
    SCOPED_TRACE(select);
    const std::vector<uint32_t> one = drop_at(1, select);
    for (const int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const std::vector<uint32_t> many = drop_at(threads, select);
      ASSERT_EQ(many.size(), one.size());
      size_t differing = 0;
      for (size_t i = 0; i < one.size(); ++i) differing += one[i] != many[i];
      EXPECT_EQ(differing, 0u);
    }
  }
}

// A wet-media drop with the scratch file open saves each canvas tile under
// its layer by writing it to the file; on the team the calling thread
// writes them while the helpers merge the tiles written already. The canvas,
// the undo copy (which cells it holds, and their pixels) and the canvas
// after undo are byte for byte one thread's at 2, 3 and 8 threads: with
// room for every tile (each saved tile is written out by the save), and in
// a store of 8 tiles (the helpers give tiles up while the save runs, and
// most cells are saved by handing over their positions). With every scratch
// write failing, the failure is still flagged for the user, the undo copy
// is one thread's and undo gives the canvas back (the copies are made in
// memory then).
TEST_F(LayerDropTest, AWetMediaDropSavedBesideItsMergeIsOneThreadsAtAnyThreadCount) {
  constexpr int16_t kHeight = 700, kWidth = 950;  // 3 x 4 canvas tiles
  struct Dropped {
    std::vector<uint32_t> before, after, copy, undone;
    std::vector<int> saved_cells;
    bool io_error = false;
  };
  const auto read_plane = [](TilePicture* p, std::vector<uint32_t>* out) {
    std::vector<uint32_t> row(kWidth);
    for (int16_t y = 0; y < kHeight; ++y) {
      EXPECT_TRUE(GetPictureRow(p, y, 0, kWidth, row.data()));
      out->insert(out->end(), row.begin(), row.end());
    }
  };
  const int saved = omp_get_max_threads();
  TileManager* m = GetTileManager();
  const uint32_t kept_budget = m->max_tiles;
  const auto drop_at = [&](int threads, bool roomy, bool failing_writes) {
    m->max_tiles = roomy ? 4096 : 8;
    Dropped out;
    omp_set_num_threads(threads);
    c->colour_plane.Release();
    c->width = kWidth;
    c->height = kHeight;
    c->bounds = QDRect{0, 0, kHeight, kWidth};
    EXPECT_TRUE(c->colour_plane.Create(c, kWidth, kHeight, int32_t(kGrey), kPixelARGB, 0, 0, 0));
    TilePicture* plane = c->colour_plane.GetPicture();
    std::vector<uint32_t> row(kWidth);
    // One tile written out first, so that the scratch file is open and the
    // undo save exchanges positions.
    row[1] = 0xFF000001u;
    PutPictureRow(plane, 0, 0, kWidth, row.data());
    Tile* t = FetchTile(plane, 0, 0, false, false);
    EXPECT_NE(t, nullptr);
    if (t != nullptr) {
      UnlockTile(t);
      EXPECT_TRUE(FlushTile(GetTileManager(), t, false));
    }
    EXPECT_TRUE(IsTileFileOpen(GetTileManager()));
    for (int16_t y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) row[size_t(x)] = 0xFF000000u | uint32_t(x * 40503u + y * 7u);
      PutPictureRow(plane, y, 0, kWidth, row.data());
    }
    const QDRect r{-50, -50, kHeight + 50, kWidth + 50};
    layer* l = new_layer_for_rect(c, r, 0xFF000000u);
    EXPECT_NE(l, nullptr);
    if (l == nullptr) return out;
    l->bounds = r;
    l->kind = kFloaterLiquidInk;
    append_child(c, l);
    // Paint on every other row, but for most of every third row of tiles,
    // so that the tiles cost unequally and some show nothing.
    std::vector<uint32_t> paint(size_t(l->width));
    for (int16_t y = 0; y < l->height; y += 2) {
      if ((y / kTileSize) % 3 == 2 && y % kTileSize > 60) continue;
      for (int x = 0; x < l->width; ++x)
        paint[size_t(x)] = (uint32_t((x * 5 + y * 3) & 0xFF) << 24) | uint32_t(x * 977 + y * 331);
      PutPictureRow(l->colour_plane.GetPicture(), y, 0, l->width, paint.data());
    }
    read_plane(plane, &out.before);
    if (failing_writes) {
      bw::platform::ScratchFaults faults;
      faults.write_errno = EIO;
      bw::platform::SetScratchFaults(faults);
    }
    SetTileIOError(GetTileManager(), 0);
    EXPECT_TRUE(drop_all_layers(c, true).ok());
    out.io_error = GetTileIOError(GetTileManager()) != 0;
    bw::platform::ClearScratchFaults();
    SetTileIOError(GetTileManager(), 0);
    read_plane(plane, &out.after);
    undo_stack_entry* e = current_undo_entry(c);
    EXPECT_NE(e, nullptr);
    if (e != nullptr && e->saved_planes[kSavedColour].IsValid()) {
      TilePicture* copy = e->saved_planes[kSavedColour].GetPicture();
      for (int16_t i = 0; i < GetTilesAcross(copy) * GetTilesDown(copy); ++i)
        if (TileSlotHasFlags(GetTileSlot(copy, i), kSlotSaved)) out.saved_cells.push_back(i);
      for (const int cell : out.saved_cells) {
        const int16_t y0 = int16_t(cell / GetTilesAcross(copy) * kTileSize);
        const int16_t x0 = int16_t(cell % GetTilesAcross(copy) * kTileSize);
        const int16_t w = int16_t(std::min<int>(kTileSize, kWidth - x0));
        for (int16_t y = y0; y < std::min<int>(y0 + kTileSize, kHeight); ++y) {
          EXPECT_TRUE(GetPictureRow(copy, y, x0, w, row.data()));
          out.copy.insert(out.copy.end(), row.begin(), row.begin() + w);
        }
      }
    }
    undo_command(false);
    read_plane(plane, &out.undone);
    drop_all_layers(c, false);  // (the layer undo put back)
    omp_set_num_threads(saved);
    return out;
  };
  const struct {
    bool roomy, failing_writes;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "roomy " << k.roomy << ", failing " << k.failing_writes);
    const Dropped one = drop_at(1, k.roomy, k.failing_writes);
    EXPECT_EQ(one.io_error, k.failing_writes);
    EXPECT_GE(one.saved_cells.size(), 10u);
    EXPECT_NE(one.after, one.before);
    EXPECT_TRUE(one.undone == one.before);
    for (const int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      const Dropped many = drop_at(threads, k.roomy, k.failing_writes);
      EXPECT_EQ(many.io_error, k.failing_writes);
      EXPECT_EQ(many.saved_cells, one.saved_cells);
      // (with failing writes a tile given up cannot be written out, and
      // which rows then find no tile to merge into depends on the team)
      EXPECT_TRUE(k.failing_writes || many.after == one.after);
      EXPECT_TRUE(many.copy == one.copy);
      EXPECT_TRUE(many.undone == one.before);
    }
  }
  m->max_tiles = kept_budget;
  EnsureTileMemory(m, 0);  // gives back the tiles over the budget
}

// Shapes: one that draws nothing merges nothing and goes; one whose
// rendering fails stays in the document, unmerged.
TEST_F(LayerDropTest, DropAllKeepsAShapeThatCouldNotBeRendered) {
  shape* nothing = add_shape(c, "unstroked");
  nothing->flags |= kFloaterShapeStroked;
  nothing->stroke_width = 0;
  nothing->point_count = 4;
  shape* failing = add_shape(c, "filled");
  failing->flags |= kFloaterShapeFilled;
  failing->point_count = 4;
  shape* also = add_shape(c, "also");
  also->flags |= kFloaterShapeFilled;
  also->point_count = 4;
  pixel_layer(c, QDRect{0, 0, 1, 1}, 0x00010203u, false);
  const Status dropped = drop_all_layers(c, false);
  EXPECT_EQ(names(children(c)), "filled,also");
  // The drop answers the first failure and shows nothing itself; the
  // command shows it once (each shape used to show its own alert).
  EXPECT_TRUE(alerts().empty());
  report_failure(dropped);
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertConversionFailed});
  EXPECT_EQ(at(c, 0, 0) & 0xFFFFFFu, 0x010203u);
  EXPECT_EQ(at(c, 1, 0), kGrey);
}

}  // namespace layer_drop_test
