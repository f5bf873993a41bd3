// A canvas with tile planes in a fresh tile store, for the undo tests.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/document_wiring.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoSpaceHandler.h"
#include "app/document/undo/UndoStack.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

namespace undotest {

// A checksum of every pixel of a plane.
inline uint32_t PlaneCrc(const TilePictureRef& plane, int width, int height) {
  std::vector<uint32_t> row(static_cast<size_t>(width));
  uint32_t h = 2166136261u;  // FNV-1a over every word
  for (int y = 0; y < height; ++y) {
    EXPECT_TRUE(GetPictureRow(plane.GetPicture(), int16_t(y), 0, int16_t(width), row.data()));
    for (uint32_t w : row) h = (h ^ w) * 16777619u;
  }
  return h;
}

inline void FillRect(const TilePictureRef& plane, const QDRect& r, uint32_t value) {
  std::vector<uint32_t> row(static_cast<size_t>(r.right - r.left), value);
  for (int y = r.top; y < r.bottom; ++y)
    ASSERT_TRUE(
        PutPictureRow(plane.GetPicture(), int16_t(y), r.left, int16_t(row.size()), row.data()));
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    reset_current_floater_for_tests();
    reset_undo_state_for_tests();
    doc_ = new canvas();
    doc_->height = kSize;
    doc_->width = kSize;
    doc_->bounds = QDRect{0, 0, kSize, kSize};
    doc_->colour_plane.Create(doc_, kSize, kSize, 0x00FFFFFF, kPixelARGB, 0, 0, 0);
    doc_->depth_plane.Create(doc_, kSize, kSize, 0, kPixelInt32, 0, 0, 0);
    set_current_picture(doc_);
  }

  void TearDown() override {
    set_current_picture(nullptr);
    delete doc_;
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    reset_undo_state_for_tests();
    reset_tile_store_for_tests();
  }

  // Opens the scratch file so that saving exchanges positions.
  void OpenScratchFile() {
    Tile* t = FetchTile(doc_->colour_plane.GetPicture(), 0, 0, true, false);
    ASSERT_NE(t, nullptr);
    t->pixels[1] = 0x00FFFFFE;  // not one value: the tile is written
    UnlockTile(t);
    ASSERT_TRUE(FlushTile(GetTileManager(), t, false));
    ASSERT_TRUE(IsTileFileOpen(GetTileManager()));
  }

  // Paints a rectangle of both planes with undo, as an operation would.
  void Paint(const QDRect& r, uint32_t colour, uint32_t depth, int16_t command = 1) {
    ASSERT_TRUE(save_rect_for_undo(doc_, r, command));
    FillRect(doc_->colour_plane, r, colour);
    FillRect(doc_->depth_plane, r, depth);
    finish_undo_entry();
  }

  uint32_t ColourCrc() { return PlaneCrc(doc_->colour_plane, kSize, kSize); }
  uint32_t DepthCrc() { return PlaneCrc(doc_->depth_plane, kSize, kSize); }

  int32_t UndoCount() { return list_count(&doc_->undo_list); }
  int32_t RedoCount() { return list_count(&doc_->redo_list); }
  undo_stack_entry* Top() { return current_undo_entry(doc_); }
  undo_stack_entry* TopRedo() {
    if (list_is_empty(&doc_->redo_list)) return nullptr;
    return dynamic_cast<undo_stack_entry*>(
        static_cast<base_undo_stack_entry*>(queue_of(doc_->redo_list.next)));
  }

  static constexpr int16_t kSize = 500;  // three tiles across and down
  canvas* doc_ = nullptr;
};

}  // namespace undotest
