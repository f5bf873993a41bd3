// Shared set-up for the tile store tests: a fresh tile manager per test, the
// scratch file in a private test folder, and fakes of the application's
// hooks (the undo purge and the scratch-file alert).
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include "platform/os/scratch_file.h"
#include "platform/os/sysinfo.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/test_env.h"

namespace tiletest {

// Fake of the alert the shell shows for a scratch-file error.
inline std::vector<int16_t>& FileErrors() {
  static std::vector<int16_t> errors;
  return errors;
}
inline void RecordFileError(int16_t e) {
  FileErrors().push_back(e);
}

// Fake of the undo purge: frees one entry per call from a budget of
// `PurgesLeft()`, running `PurgeAction()` when set.
inline int& PurgesLeft() {
  static int n = 0;
  return n;
}
inline int& PurgeCalls() {
  static int n = 0;
  return n;
}
inline void (*&PurgeAction())() {
  static void (*action)() = nullptr;
  return action;
}
inline bool FakePurge() {
  ++PurgeCalls();
  if (PurgesLeft() <= 0) return false;
  --PurgesLeft();
  if (PurgeAction()) PurgeAction()();
  return true;
}

// A fresh tile store with its scratch file in a new private folder; false
// when the raster library does not start.
inline bool StartFreshTileStore() {
  reset_tile_store_for_tests();
  SetScratchVolume(bwtest::FreshDir("scratch").c_str());
  return StartRasterLibrary();
}

class TileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::platform::ClearScratchFaults();
    bw::platform::SetPhysicalMemoryOverride(std::nullopt);
    reset_tile_store_for_tests();
    FileErrors().clear();
    PurgesLeft() = 0;
    PurgeCalls() = 0;
    PurgeAction() = nullptr;
    SetTileFileErrorHandler(&RecordFileError);
    SetTileSpaceHandler(&FakePurge);
    SetScratchVolume(bwtest::FreshDir("scratch").c_str());
    ASSERT_TRUE(StartRasterLibrary());
    m_ = GetTileManager();
  }
  void TearDown() override {
    bw::platform::ClearScratchFaults();
    reset_tile_store_for_tests();
  }
  void SetBudget(uint32_t tiles) { m_->max_tiles = tiles; }

  TileManager* m_ = nullptr;
};

// Positions in use in the scratch file's map.
inline int PositionsInUse(TileManager* m) {
  int n = 0;
  for (int64_t i = 1; i < m->slot_count; ++i) n += m->slot_map[size_t(i)];
  return n;
}

// A picture freed at the end of the scope.
struct PicturePtr {
  TilePicture* p;
  explicit PicturePtr(TilePicture* pic) : p(pic) {}
  ~PicturePtr() { FreeTilePicture(p); }
  PicturePtr(const PicturePtr&) = delete;
  PicturePtr& operator=(const PicturePtr&) = delete;
  TilePicture* get() const { return p; }
  TilePicture* operator->() const { return p; }
  operator TilePicture*() const { return p; }
};

// A plane of w x h pixels of one kind, every pixel `fill`.
inline TilePicture* NewPlane(int w, int h, uint32_t fill = 0, int8_t kind = kPixelARGB,
                             double lo = 0, double hi = 0) {
  return CreateTilePicture(int16_t(w), int16_t(h), int32_t(fill), kind, lo, hi);
}

// Writes pixel (x, y) of a picture.
inline void PutPixel(TilePicture* p, int x, int y, uint32_t v) {
  ASSERT_TRUE(PutPictureRow(p, int16_t(y), int16_t(x), 1, &v));
}

// A value that differs for every pixel and salt.
inline uint32_t Pattern(int x, int y, uint32_t salt = 0) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

inline void FillPattern(TilePicture* p, int width, int height, uint32_t salt = 0) {
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[size_t(x)] = Pattern(x, y, salt);
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), 0, int16_t(width), row.data())) << "row " << y;
  }
}

inline bool RowMatches(TilePicture* p, int y, int width, uint32_t salt = 0) {
  std::vector<uint32_t> row(size_t(width), 0xDEADBEEF);
  if (!GetPictureRow(p, int16_t(y), 0, int16_t(width), row.data())) return false;
  for (int x = 0; x < width; ++x)
    if (row[size_t(x)] != Pattern(x, y, salt)) return false;
  return true;
}

}  // namespace tiletest
