// Picture rows, columns, bytes, values, rectangles and spans.
#include <omp.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "rip/PictureRowBands.h"
#include "rip/TileLoadWaits.h"
#include "tile_test_support.h"

using namespace tiletest;

TEST_F(TileStoreTest, RowOfNewPictureIsFillWithoutTiles) {
  PicturePtr p(CreateTilePicture(720, 240, 0x55, kPixelARGB, 0, 0));
  std::vector<uint32_t> row(500, 0);
  EXPECT_TRUE(GetPictureRow(p, 10, 100, 500, row.data()));
  for (uint32_t v : row) ASSERT_EQ(v, 0x55u);
  EXPECT_EQ(m_->tile_count.load(), 0u);
}

TEST_F(TileStoreTest, RowSplitsAtTileBorders) {
  PicturePtr p(CreateTilePicture(720, 240, 0, kPixelARGB, 0, 0));
  // Make each cell hold its own column number so the parts show.
  for (int c = 0; c < 3; ++c) {
    std::vector<uint32_t> v(240, uint32_t(c + 1));
    v[0] = 0xFF;  // not uniform
    ASSERT_TRUE(PutPictureRow(p, 7, int16_t(c * 240), 240, v.data()));
  }
  std::vector<uint32_t> row(500, 0);
  ASSERT_TRUE(GetPictureRow(p, 7, 100, 500, row.data()));
  int parts[3] = {0, 0, 0};
  for (int i = 0; i < 500; ++i)
    if (row[size_t(i)] != 0xFF) ++parts[row[size_t(i)] - 1];
  EXPECT_EQ(parts[0], 140);
  EXPECT_EQ(parts[1], 240 - 1);  // one marker word at x = 240
  EXPECT_EQ(parts[2], 120 - 1);
}

// Whole rows read resident cells in place and everything else the general
// way: a row over constant, resident and written-back cells, starting and
// ending inside a cell, reads what was written wherever each cell lives.
TEST_F(TileStoreTest, WholeRowsOverMixedCellsMatchTheirPixels) {
  PicturePtr p(CreateTilePicture(1440, 240, 0x33, kPixelARGB, 0, 0));
  auto value = [](int x, int y) { return uint32_t(x * 7919 + y * 104729) | 1u; };
  std::vector<uint32_t> line(1440);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 1440; ++x) line[size_t(x)] = value(x, y);
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), 0, 240, line.data()));            // cell 0
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), 480, 480, line.data() + 480));    // cells 2, 3
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), 1200, 240, line.data() + 1200));  // cell 5
  }
  // Cells 1 and 4 stay constant; cells 2 and 5 go out to the file.
  for (int c : {2, 5}) ASSERT_TRUE(FlushTile(m_, p->slots[c].tile.load(), true));
  ASSERT_EQ(p->slots[2].tile.load(), nullptr);
  auto expect = [&](int x, int y) {
    const int c = x / 240;
    return c == 1 || c == 4 ? 0x33u : value(x, y);
  };
  // Whole and partial rows, and runs within one or two cells: resident
  // (0, 3), constant (1, 4) and written-back cells (2, 5), each read once
  // with cells 2 and 5 on file and once with them in memory again.
  const std::pair<int, int> runs[] = {{0, 1440}, {100, 1300}, {239, 962}, {500, 241}, {0, 240},
                                      {5, 200},  {250, 100},  {480, 240}, {1205, 3},  {700, 60},
                                      {950, 20}, {719, 2},    {1439, 1}};
  for (int y : {0, 117, 239}) {
    for (auto [x, n] : runs) {
      for (bool on_file : {true, false}) {
        if (on_file) {
          for (int c : {2, 5})
            if (Tile* t = p->slots[c].tile.load()) {
              ASSERT_TRUE(FlushTile(m_, t, true));
            }
        }
        std::vector<uint32_t> row(size_t(n), 0);
        ASSERT_TRUE(GetPictureRow(p, int16_t(y), int16_t(x), int16_t(n), row.data()));
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(row[size_t(i)], expect(x + i, y)) << x + i << "," << y << " " << on_file;
      }
    }
  }
  // Reads leave constant cells without tiles.
  EXPECT_EQ(p->slots[1].tile.load(), nullptr);
  EXPECT_EQ(p->slots[4].tile.load(), nullptr);
}

// A picture of 6 x 3 cells for the band reads: in every tile row cells 1
// and 4 constant, cells 2 and 5 on file (OnFile), the others resident.
struct BandPicture {
  static constexpr int kWidth = 1440, kHeight = 720;
  static uint32_t Value(int x, int y) { return Pattern(x, y, 11) | 1u; }
  explicit BandPicture(TileManager* m)
      : m_(m), p(CreateTilePicture(kWidth, kHeight, 0x33, kPixelARGB, 0, 0)) {
    std::vector<uint32_t> line(kWidth);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) line[size_t(x)] = Value(x, y);
      for (int c : {0, 2, 3, 5})
        EXPECT_TRUE(PutPictureRow(p, int16_t(y), int16_t(c * 240), 240, line.data() + c * 240));
    }
  }
  void OnFile() {
    for (int r = 0; r < 3; ++r)
      for (int c : {2, 5})
        if (Tile* t = p->slots[r * 6 + c].tile.load()) {
          EXPECT_TRUE(FlushTile(m_, t, true));
        }
  }
  std::vector<bool> CellsWithTiles() const {
    std::vector<bool> held;
    for (int i = 0; i < 18; ++i) held.push_back(p->slots[i].tile.load() != nullptr);
    return held;
  }
  TileManager* m_;
  PicturePtr p;
};

// A band read leaves the words, the answer and the loaded cells that many
// row reads leave: over resident, constant and written-back cells, partial
// first and last cells, bands crossing a tile row, the last rows, requests
// partly or wholly off the grid, and cells whose file cannot be read.
TEST_F(TileStoreTest, BandReadsMatchRowByRowReads) {
  BandPicture pic(m_);
  struct Band {
    int top, rows, x, n;
  };
  const Band bands[] = {
      {0, 240, 0, 1440}, {230, 20, 0, 1440}, {100, 8, 100, 1300}, {470, 20, 239, 962},
      {712, 8, 0, 1440}, {715, 10, 0, 1440}, {5, 30, 480, 240},   {300, 3, 250, 100},
      {700, 4, 1439, 1}, {-2, 4, 0, 240},    {10, 2, 1400, 100},  {10, 0, 0, 10},
      {239, 2, 700, 60}, {0, 720, 5, 1430},
  };
  enum Mode { kResident, kOnFile, kUnreadable };
  for (const Band& b : bands) {
    for (Mode mode : {kResident, kOnFile, kUnreadable}) {
      const ptrdiff_t stride = b.n + 3;  // the words between rows stay as they were
      auto read = [&](bool band, bool* answer) {
        if (mode != kResident) pic.OnFile();
        if (mode == kUnreadable) {
          bw::platform::ScratchFaults f;
          f.read_errno = 5;
          bw::platform::SetScratchFaults(f);
        }
        std::vector<uint32_t> out(size_t(std::max(b.rows, 1)) * size_t(stride), 0xDEADBEEFu);
        if (band) {
          *answer =
              GetPictureRows(pic.p, b.top, b.rows, int16_t(b.x), int16_t(b.n), out.data(), stride);
        } else {
          *answer = true;
          for (int i = 0; i < b.rows; ++i)
            if (!GetPictureRow(pic.p, int16_t(b.top + i), int16_t(b.x), int16_t(b.n),
                               out.data() + i * stride))
              *answer = false;
        }
        bw::platform::ClearScratchFaults();
        return out;
      };
      bool by_rows = false, by_band = false;
      const std::vector<uint32_t> rows = read(false, &by_rows);
      const std::vector<bool> rows_held = pic.CellsWithTiles();
      const std::vector<uint32_t> band = read(true, &by_band);
      const std::string at = std::to_string(b.top) + "+" + std::to_string(b.rows) + " " +
                             std::to_string(b.x) + "+" + std::to_string(b.n) + " mode " +
                             std::to_string(int(mode));
      EXPECT_EQ(by_band, by_rows) << at;
      EXPECT_EQ(pic.CellsWithTiles(), rows_held) << at;
      for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(band[i], rows[i]) << at << " word " << i;
    }
  }
  // The reads really read: spot checks against the pixels written.
  std::vector<uint32_t> out(size_t(20) * 1440);
  ASSERT_TRUE(GetPictureRows(pic.p, 230, 20, 0, 1440, out.data(), 1440));
  for (int y = 230; y < 250; ++y)
    for (int x : {0, 239, 240, 480, 1000, 1439}) {
      const int c = x / 240;
      ASSERT_EQ(out[size_t(y - 230) * 1440 + size_t(x)],
                c == 1 || c == 4 ? 0x33u : BandPicture::Value(x, y))
          << x << "," << y;
    }
  for (int r = 0; r < 3; ++r)
    for (int c : {1, 4}) EXPECT_EQ(pic.p->slots[r * 6 + c].tile.load(), nullptr);
}

// Rows handed out from bands are the rows a read into a row of the
// `missing` value gives (read once more when it fails), in order across
// tile rows, out of order, off the grid and from cells that cannot be had.
TEST_F(TileStoreTest, RowBandsHandOutWhatRowReadsGive) {
  BandPicture pic(m_);
  const uint32_t missing = 0xFFFFFFFFu;
  auto expected = [&](int y, int x, int n) {
    std::vector<uint32_t> row(size_t(n), missing);
    if (!GetPictureRow(pic.p, int16_t(y), int16_t(x), int16_t(n), row.data())) {
      std::fill(row.begin(), row.end(), missing);
      GetPictureRow(pic.p, int16_t(y), int16_t(x), int16_t(n), row.data());
    }
    return row;
  };
  struct Run {
    int x, n, band;
  };
  for (const Run run : {Run{0, 1440, 7}, Run{100, 1300, kPictureRowBand}, Run{250, 100, 1}}) {
    PictureRowBands bands(pic.p, run.x, run.n, missing, run.band);
    std::vector<int> order;
    for (int y = 0; y < BandPicture::kHeight; ++y) order.push_back(y);
    for (int y : {500, 3, 239, 240, -1, 720, 719}) order.push_back(y);
    for (int y = BandPicture::kHeight - 1; y >= -1; --y) order.push_back(y);  // bottom up
    std::vector<uint32_t> copy(size_t(run.n));
    for (int y : order) {
      const std::vector<uint32_t> want = expected(y, run.x, run.n);
      const uint32_t* got = bands.Row(y);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), got)) << y << " band " << run.band;
      bands.Read(y, copy.data());
      ASSERT_EQ(copy, want) << y;
    }
  }
  // Cells whose file cannot be read come out as `missing`.
  pic.OnFile();
  bw::platform::ScratchFaults f;
  f.read_errno = 5;
  bw::platform::SetScratchFaults(f);
  PictureRowBands bands(pic.p, 0, 1440, missing);
  const uint32_t* row = bands.Row(250);
  for (int x = 0; x < 1440; ++x) {
    const int c = x / 240;
    const uint32_t want = c == 2 || c == 5   ? missing
                          : c == 1 || c == 4 ? 0x33u
                                             : BandPicture::Value(x, 250);
    ASSERT_EQ(row[x], want) << x;
  }
  bw::platform::ClearScratchFaults();
}

// Whole-row writes over constant, resident and written-back cells store
// their run and nothing else, and leave every tile they wrote modified.
TEST_F(TileStoreTest, WholeRowWritesOverMixedCellsStoreTheirRun) {
  const std::pair<int, int> runs[] = {{0, 1440}, {100, 1300}, {239, 962}, {1200, 240}, {470, 20}};
  for (auto [x, n] : runs) {
    PicturePtr p(CreateTilePicture(1440, 240, 0x33, kPixelARGB, 0, 0));
    auto old = [](int xx, int yy) { return Pattern(xx, yy, 5) | 1u; };
    std::vector<uint32_t> line(1440);
    for (int y = 0; y < 240; ++y) {
      for (int xx = 0; xx < 1440; ++xx) line[size_t(xx)] = old(xx, y);
      ASSERT_TRUE(PutPictureRow(p, int16_t(y), 240, 720, line.data() + 240));  // cells 1 to 3
    }
    ASSERT_TRUE(FlushTile(m_, p->slots[2].tile.load(), true));  // cell 2 on file
    for (int c = 0; c < 6; ++c)
      if (Tile* t = p->slots[c].tile.load()) t->flags.fetch_and(~kTileModified);
    const int y = 100;
    std::vector<uint32_t> run(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) run[size_t(i)] = Pattern(x + i, y, 9);
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), int16_t(x), int16_t(n), run.data()));
    auto before = [&](int xx, int yy) { return xx >= 240 && xx < 960 ? old(xx, yy) : 0x33u; };
    for (int yy : {y - 1, y, y + 1}) {
      std::vector<uint32_t> back(1440, 0);
      ASSERT_TRUE(GetPictureRow(p, int16_t(yy), 0, 1440, back.data()));
      for (int xx = 0; xx < 1440; ++xx) {
        const bool written = yy == y && xx >= x && xx < x + n;
        ASSERT_EQ(back[size_t(xx)], written ? run[size_t(xx - x)] : before(xx, yy))
            << x << "+" << n << " at " << xx << "," << yy;
      }
    }
    for (int c = 0; c < 6; ++c) {
      const bool touched = c * 240 < x + n && (c + 1) * 240 > x;
      EXPECT_EQ(!TileSlotHasFlags(&p->slots[c], kSlotConstant), touched || (c >= 1 && c <= 3))
          << x << "+" << n << " cell " << c;
      if (touched) {
        Tile* t = p->slots[c].tile.load();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(GetTileFlags(t) & kTileModified) << x << "+" << n << " cell " << c;
      }
    }
  }
}

TEST_F(TileStoreTest, OnePixelWriteMaterialisesOneTile) {
  PicturePtr p(CreateTilePicture(480, 480, 0x77, kPixelARGB, 0, 0));
  uint32_t v = 0x01020304;
  ASSERT_TRUE(PutPictureRow(p, 300, 250, 1, &v));
  EXPECT_EQ(m_->tile_count.load(), 1u);
  EXPECT_FALSE(TileSlotHasFlags(&p->slots[3], kSlotConstant));
  EXPECT_EQ(GetPicturePixel(p, 300, 250), v);
  EXPECT_EQ(GetPicturePixel(p, 300, 251), 0x77u);
  EXPECT_TRUE(TileSlotHasFlags(&p->slots[0], kSlotConstant));
}

TEST_F(TileStoreTest, WritesOutsideTheGridDoNothing) {
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  std::vector<uint32_t> row(481, 1);
  EXPECT_FALSE(PutPictureRow(p, 0, 0, 481, row.data()));
  EXPECT_FALSE(PutPictureRow(p, -1, 0, 10, row.data()));
  EXPECT_FALSE(PutPictureRow(p, 240, 0, 10, row.data()));
  EXPECT_FALSE(GetPictureRow(p, 0, -3, 10, row.data()));
  EXPECT_FALSE(WritePictureColumn(p, 200, 5, 41, row.data()));
  EXPECT_EQ(m_->tile_count.load(), 0u);
}

TEST_F(TileStoreTest, ClippedReadsFillOutside) {
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  p->slots[0].value.store(7);
  std::vector<uint32_t> row(10, 99);
  ASSERT_TRUE(ReadPictureRowClipped(p, 5, -5, 10, row.data()));
  EXPECT_EQ(row, (std::vector<uint32_t>{0, 0, 0, 0, 0, 7, 7, 7, 7, 7}));
  std::vector<uint32_t> wide(20, 99);
  ASSERT_TRUE(ReadPictureRowClipped(p, 5, 470, 20, wide.data()));
  EXPECT_EQ(wide[9], 0u);   // the second cell's fill value
  EXPECT_EQ(wide[10], 0u);  // beyond the grid
  ASSERT_TRUE(ReadPictureRowClipped(p, -1, 0, 20, wide.data()));
  ASSERT_TRUE(ReadPictureColumnClipped(p, -3, 5, 6, row.data()));
  EXPECT_EQ(row[2], 0u);
  EXPECT_EQ(row[3], 7u);
}

TEST_F(TileStoreTest, ColumnsRoundTripAcrossTileRows) {
  PicturePtr p(CreateTilePicture(240, 720, 0, kPixelARGB, 0, 0));
  std::vector<uint32_t> col(600), back(600, 0);
  for (int i = 0; i < 600; ++i) col[size_t(i)] = Pattern(i, 1);
  ASSERT_TRUE(WritePictureColumn(p, 50, 17, 600, col.data()));
  ASSERT_TRUE(ReadPictureColumn(p, 50, 17, 600, back.data()));
  EXPECT_EQ(back, col);
  EXPECT_EQ(GetPicturePixel(p, 300, 17), col[250]);
}

TEST_F(TileStoreTest, MaskedRowWritesKeepTheOtherBits) {
  PicturePtr p(CreateTilePicture(240, 240, int32_t(0x11223344), kPixelARGB, 0, 0));
  uint32_t src = 0xAABBCCDD;
  ASSERT_TRUE(PutPictureRowTopByte(p, 0, 0, 1, &src));
  EXPECT_EQ(GetPicturePixel(p, 0, 0), 0xAA223344u);
  ASSERT_TRUE(PutPictureRowColor(p, 0, 1, 1, &src));
  EXPECT_EQ(GetPicturePixel(p, 0, 1), 0x11BBCCDDu);
}

TEST_F(TileStoreTest, BytePicturesAndLanes) {
  // An 8-bit picture of 1000 samples: 250 words across, 960 samples a tile.
  PicturePtr p(CreateTilePicture(250, 240, int32_t(0x11223344), kPixelARGB, 0, 0));
  EXPECT_EQ(GetPictureByte(p, 0, 1), 0x33000000u);
  std::vector<uint8_t> bytes(100);
  for (int i = 0; i < 100; ++i) bytes[size_t(i)] = uint8_t(i);
  ASSERT_TRUE(PutPictureRowBytes(p, 3, 900, 100, bytes.data()));  // crosses into tile 1
  EXPECT_EQ(GetPictureByte(p, 3, 961), uint32_t(61) << 24);
  std::vector<uint8_t> inv(100);
  ASSERT_TRUE(GetPictureRowBytes(p, 3, 900, 100, inv.data(), true));
  EXPECT_EQ(inv[10], 245);
  std::vector<uint32_t> words(100, 0);
  ASSERT_TRUE(ReadByteRowIntoChannel(p, 3, 900, 100, words.data(), 3, false));
  EXPECT_EQ(words[5], uint32_t(5) << 24);
  ASSERT_TRUE(WriteByteRowFromChannel(p, 4, 0, 100, words.data(), 3, true));
  EXPECT_EQ(GetPictureByte(p, 4, 5), uint32_t(250) << 24);
  std::vector<uint32_t> colw(300, 0);
  for (int i = 0; i < 300; ++i) colw[size_t(i)] = uint32_t(i & 0xFF) << 8;
  ASSERT_TRUE(WriteByteColumnFromChannel(p, 0, 961, 240, colw.data(), 1));
  std::vector<uint32_t> colr(240, 0);
  ASSERT_TRUE(ReadByteColumnIntoChannel(p, 0, 961, 240, colr.data(), 0));
  EXPECT_EQ(colr[200], 200u);
  // A constant cell reads its low byte.
  ASSERT_TRUE(GetPictureRowBytes(p, 0, 0, 4, inv.data(), false));
  EXPECT_EQ(inv[0], 0x44);
}

TEST_F(TileStoreTest, RectanglesRoundTripAndClipToTheGrid) {
  PicturePtr p(CreateTilePicture(480, 480, 0, kPixelARGB, 0, 0));
  TileRect rc{200, 230, 260, 250};  // four tiles
  std::vector<uint32_t> buf(60 * 20), back(60 * 20, 0);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint32_t(i + 1);
  ASSERT_TRUE(WritePictureRect(p, rc, buf.data()));
  ASSERT_TRUE(ReadPictureRect(p, rc, back.data()));
  EXPECT_EQ(back, buf);
  EXPECT_EQ(GetPicturePixel(p, 259, 249), buf.back());
  TileRect outside{-10, -10, 5, 5};
  std::vector<uint32_t> o(15 * 15, 0xEE);
  ASSERT_TRUE(ReadPictureRect(p, outside, o.data()));
  EXPECT_EQ(o[0], 0xEEu);          // outside the grid: untouched
  EXPECT_EQ(o[10 * 15 + 10], 0u);  // pixel (0, 0)
}

TEST_F(TileStoreTest, SpansPointIntoLockedTiles) {
  PicturePtr p(CreateTilePicture(480, 240, 3, kPixelARGB, 0, 0));
  std::vector<uint32_t> buf(30, 0);
  {
    TileLockList list;
    ASSERT_TRUE(GetPictureRowSpans(p, 5, -10, 30, buf.data(), &list));
    ASSERT_EQ(list.SpanCount(), 2);
    EXPECT_EQ(list.SpanEnd(0) - list.SpanStart(0), 10);
    EXPECT_EQ(list.SpanStart(0), buf.data());
    EXPECT_EQ(list.SpanEnd(1) - list.SpanStart(1), 20);
    Tile* t = p->slots[0].tile.load();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(list.LockedTile(0), t);
    EXPECT_TRUE(GetTileFlags(t) & kTileLocked);
    int n = 0;
    uint32_t sum = 0;
    do {
      sum += *list.Current();
      ++n;
    } while (list.Advance());
    EXPECT_EQ(n, 30);
    EXPECT_EQ(sum, 30u * 3);
    list.Reset();
    EXPECT_FALSE(GetTileFlags(t) & kTileLocked);
  }
  // Entirely outside: one span of fill words.
  TileLockList out;
  ASSERT_TRUE(GetPictureRowSpans(p, 500, 0, 30, buf.data(), &out));
  EXPECT_EQ(out.SpanCount(), 1);
  EXPECT_EQ(buf[29], 3u);
  // Past the right edge: tiles, then the right part.
  TileLockList right;
  ASSERT_TRUE(GetPictureRowSpans(p, 5, 470, 30, buf.data(), &right));
  EXPECT_EQ(right.SpanCount(), 2);
  EXPECT_EQ(right.SpanEnd(1) - right.SpanStart(1), 20);
  // Many tiles: the arrays move to the heap.
  PicturePtr wide(CreateTilePicture(7200, 240, 0, kPixelARGB, 0, 0));
  SetBudget(64);
  std::vector<uint32_t> big(7200);
  TileLockList many;
  ASSERT_TRUE(GetPictureRowSpans(wide, 0, 0, 7200, big.data(), &many));
  EXPECT_EQ(many.SpanCount(), 30);
}

TEST_F(TileStoreTest, LockedTileSurvivesEviction) {
  SetBudget(2);
  PicturePtr p(CreateTilePicture(720, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 720, 240);
  Tile* t = FetchTile(p, 0, 0, false, false);
  ASSERT_NE(t, nullptr);
  // The other two cells take turns in the one remaining tile.
  for (int y = 0; y < 240; y += 60) {
    ASSERT_TRUE(RowMatches(p, y, 720));
  }
  EXPECT_EQ(p->slots[0].tile.load(), t);
  EXPECT_EQ(t->pixels[0], Pattern(0, 0));
  UnlockTile(t);
}

// Eight painting threads read random rows of a 2,400 x 2,400 picture
// (100 tiles) through an 8-tile budget: every row must be right.
TEST_F(TileStoreTest, ConcurrentRowReadsUnderATinyBudget) {
  SetBudget(100);
  const int size = 2400;
  PicturePtr p(CreateTilePicture(size, size, 0, kPixelARGB, 0, 0));
  FillPattern(p, size, size, 3);
  // Push every tile out to the file, then shrink the budget.
  for (int i = 0; i < 100; ++i) {
    Tile* t = p->slots[i].tile.load();
    if (t) {
      ASSERT_TRUE(FlushTile(m_, t, true));
    }
  }
  SetBudget(8);
  free_mem(m_, 92 * kTileRecordBytes);
  ASSERT_EQ(m_->tile_count.load(), 8u);
  std::atomic<int> bad{0};
  const int threads = 8, reads = 10000;
  auto start = std::chrono::steady_clock::now();
#pragma omp parallel num_threads(threads)
  {
    std::vector<uint32_t> row(size);
    uint32_t seed = 12345u + uint32_t(omp_get_thread_num()) * 7919u;
    for (int i = 0; i < reads; ++i) {
      seed = seed * 1664525u + 1013904223u;
      int y = int(seed >> 8) % size;
      // Short parts keep the run quick while still crossing tiles.
      int x = int((seed >> 3) % uint32_t(size - 300));
      std::fill(row.begin(), row.end(), 0);
      bool ok = GetPictureRow(p, int16_t(y), int16_t(x), 300, row.data());
      for (int k = 0; ok && k < 300; ++k)
        if (row[size_t(k)] != Pattern(x + k, y, 3)) ok = false;
      if (!ok) bad.fetch_add(1);
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(m_->tile_count.load(), 8u);
  // Speed under contention is measured by the fault-in benchmark; the time
  // is kept here for the record only.
  RecordProperty("seconds", std::to_string(secs));
}

// A full budget whose every tile another thread holds pinned for a moment:
// a thread painting alone outside any parallel region gives the row up at
// once (nothing would unpin a tile for it), while one that paints beside
// helpers (a worker team's calling thread, also outside any region) waits
// for a tile and reads the row, as a member of a region does.
TEST_F(TileStoreTest, ALoadBesideHelpersWaitsForTheTilesTheyHold) {
  SetBudget(8);
  const int width = 10 * kTileSize;
  PicturePtr p(CreateTilePicture(int16_t(width), kTileSize, 0, kPixelARGB, 0, 0));
  FillPattern(p, width, kTileSize, 5);
  for (int c = 0; c < 10; ++c) {
    if (Tile* t = p->slots[c].tile.load()) {
      ASSERT_TRUE(FlushTile(m_, t, true));
    }
  }
  ASSERT_EQ(m_->tile_count.load(), 8u);
  std::atomic<int> stage{0};  // 1: the holder holds every tile; 2: let go soon
  std::thread holder([&] {
    std::vector<Tile*> held;
    for (int c = 0; c < 8; ++c) held.push_back(FetchTile(p, int16_t(c), 0, false, false));
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (Tile* t : held) UnlockTile(t);
  });
  while (stage.load() != 1) std::this_thread::yield();
  std::vector<uint32_t> row(kTileSize, 0);
  const int x = 9 * kTileSize, y = 17;
  EXPECT_FALSE(GetPictureRow(p, int16_t(y), int16_t(x), kTileSize, row.data()));
  EXPECT_FALSE(bw::rip::painting_beside_helpers());
  bool read = false;
  {
    const bw::rip::PaintingBesideHelpers beside;
    EXPECT_TRUE(bw::rip::painting_beside_helpers());
    stage.store(2);
    read = GetPictureRow(p, int16_t(y), int16_t(x), kTileSize, row.data());
  }
  EXPECT_FALSE(bw::rip::painting_beside_helpers());
  holder.join();
  ASSERT_TRUE(read);
  for (int i = 0; i < kTileSize; ++i) ASSERT_EQ(row[size_t(i)], Pattern(x + i, y, 5)) << i;
}

// Painting threads write their own rows and read back earlier ones, through a budget
// far smaller than the picture: evictions write tiles back concurrently, and
// no write may be lost.
TEST_F(TileStoreTest, ConcurrentRowWritesSurviveEviction) {
  SetBudget(8);
  const int size = 1200;  // 25 tiles
  PicturePtr p(CreateTilePicture(size, size, 0, kPixelARGB, 0, 0));
  std::atomic<int> failed{0};
#pragma omp parallel num_threads(8)
  {
    int me = omp_get_thread_num(), n = omp_get_num_threads();
    std::vector<uint32_t> row(size), back(size);
    for (int y = me; y < size; y += n) {
      for (int x = 0; x < size; ++x) row[size_t(x)] = Pattern(x, y, 11);
      if (!PutPictureRow(p, int16_t(y), 0, int16_t(size), row.data())) failed.fetch_add(1);
      // Read back one of this thread's earlier rows, which lies in tiles the
      // other threads are writing and evicting: it must still hold its pattern.
      const int done = y / n + 1;
      const int other = me + n * ((y / n * 7 + 3) % done);
      if (!GetPictureRow(p, int16_t(other), 0, int16_t(size), back.data())) failed.fetch_add(1);
      for (int x = 0; x < size; ++x)
        if (back[size_t(x)] != Pattern(x, other, 11)) {
          failed.fetch_add(1);
          break;
        }
    }
  }
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(GetTilesLost(m_), 0);
  EXPECT_EQ(GetTileIOError(m_), 0);
  for (int y = 0; y < size; ++y) ASSERT_TRUE(RowMatches(p, y, size, 11)) << "row " << y;
}

// Many threads fault in the same tiles at once: each cell is loaded by one
// of them while the others wait, every read is right, and the one-thread
// answer is the same.
TEST_F(TileStoreTest, ParallelFaultInOfSharedTilesMatchesOneThread) {
  SetBudget(100);
  const int size = 2400;
  PicturePtr p(CreateTilePicture(size, size, 0, kPixelARGB, 0, 0));
  FillPattern(p, size, size, 5);
  for (int i = 0; i < 100; ++i)
    if (Tile* t = p->slots[i].tile.load()) {
      ASSERT_TRUE(FlushTile(m_, t, true));
    }
  SetBudget(8);
  free_mem(m_, 92 * kTileRecordBytes);
  auto sweep = [&](int threads) {
    std::vector<uint32_t> out(100 * 8, 0);
#pragma omp parallel for num_threads(threads) schedule(static, 1)
    for (int k = 0; k < 100 * 8; ++k) {
      // Eight threads at a time want the same tile (k / 8).
      const int i = k / 8, c = i % 10, r = (i * 3) % 10;
      const int x = c * 240 + (k % 8) * 29, y = r * 240 + (k % 8) * 31;
      bool ok = false;
      out[size_t(k)] = GetPicturePixel(p, int16_t(y), int16_t(x), &ok) ^ (ok ? 0u : 1u);
    }
    return out;
  };
  const std::vector<uint32_t> one = sweep(1), many = sweep(8);
  EXPECT_EQ(one, many);
  for (int k = 0; k < 100 * 8; ++k) {
    const int i = k / 8, c = i % 10, r = (i * 3) % 10;
    ASSERT_EQ(one[size_t(k)], Pattern(c * 240 + (k % 8) * 29, r * 240 + (k % 8) * 31, 5)) << k;
  }
  EXPECT_LE(m_->tile_count.load(), 8u);
  EXPECT_EQ(GetTileIOError(m_), 0);
}

// The band writer stores what row writes store, with its mask, across tile
// borders and rows out of order, and under a budget smaller than a band; in
// a picture small enough to stay in the caches and in one whose rows are
// stored past them (spans starting and ending off a 16-byte boundary).
TEST_F(TileStoreTest, RowWriterStoresWhatRowWritesStore) {
  auto value = [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u); };
  struct Size {
    int w, h;
  };
  // 18 x 5 cells: past the streaming size.
  static_assert(int64_t{18} * 5 * kTileBytes >= kStreamedRowWriterBytes);
  const uint32_t full_budget = m_->max_tiles;
  for (const Size size : {Size{2500, 500}, Size{4200, 1000}})
    for (uint32_t budget : {0u, 8u}) {
      const int w = size.w, h = size.h;
      SetBudget(budget != 0 ? budget : full_budget);
      // 11 cells across: wider than the small budget.
      PicturePtr want(NewPlane(w, h, 0x11));
      PicturePtr got(NewPlane(w, h, 0x11));
      std::vector<uint32_t> line(static_cast<size_t>(w));
      const uint32_t keep = 0x00FFFFFFu, set = 0x5A000000u;
      TileRowWriter writer(got);
      for (int y : {0, 1, 239, 240, 3, 480, h - 1}) {
        for (int x = 0; x < w; ++x) line[size_t(x)] = value(x, y);
        for (auto [x, n] : {std::pair{0, w}, {230, 20}, {5, 1001}}) {
          const bool masked = x != 0;
          std::vector<uint32_t> stored(line.begin() + x, line.begin() + x + n);
          if (masked)
            for (uint32_t& v : stored) v = (v & keep) | set;
          ASSERT_TRUE(WritePictureRow(want, y, x, n, stored.data()));
          ASSERT_TRUE(masked ? writer.Write(y, x, n, line.data() + x, keep, set)
                             : writer.Write(y, x, n, line.data() + x))
              << budget << " " << y;
        }
      }
      EXPECT_FALSE(writer.Write(h + 240, 0, 1, line.data()));  // below the grid
      EXPECT_FALSE(writer.Write(0, w - 100, 300, line.data()));
      writer.Finish();
      std::vector<uint32_t> a(static_cast<size_t>(w)), b(static_cast<size_t>(w));
      for (int y = 0; y < h; ++y) {
        ASSERT_TRUE(ReadPictureRow(want, y, 0, w, a.data()));
        ASSERT_TRUE(ReadPictureRow(got, y, 0, w, b.data()));
        ASSERT_EQ(a, b) << w << " " << budget << " " << y;
      }
    }
}

// A writer told that whole rows come from the top takes new tiles unfilled.
// Whatever the rows leave (a stop part way, a row out of order or narrower,
// a budget smaller than a band) must hold the plane's value, not what the
// reused tile memory held before.
TEST_F(TileStoreTest, WholeRowWriterLeavesWhatRowWritesLeave) {
  constexpr int kW = 2500, kH = 500;
  struct Case {
    const char* name;
    uint32_t budget;
    int rows;     // rows written from the top
    int swapped;  // row written after the next one; -1 for none
    int narrow;   // row written over its first 1000 columns only; -1 for none
  };
  const Case cases[] = {
      {"every row", 0, kH, -1, -1},     {"stops in a band", 0, 100, -1, -1},
      {"out of order", 0, kH, 130, -1}, {"narrow row", 0, kH, -1, 50},
      {"small budget", 8, kH, -1, -1},
  };
  auto value = [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) | 1u; };
  for (const Case& k : cases) {
    if (k.budget != 0) SetBudget(k.budget);
    {
      // Freed tiles whose memory still holds other pixels.
      PicturePtr old(NewPlane(kW, kH, 0));
      FillPattern(old, kW, kH, 9);
    }
    PicturePtr want(NewPlane(kW, kH, 0x11));
    PicturePtr got(NewPlane(kW, kH, 0x11));
    std::vector<uint32_t> line(kW);
    {
      TileRowWriter writer(got, 0, kW);
      std::vector<int> order;
      for (int y = 0; y < k.rows; ++y) order.push_back(y);
      if (k.swapped >= 0) std::swap(order[size_t(k.swapped)], order[size_t(k.swapped + 1)]);
      for (int y : order) {
        const int n = y == k.narrow ? 1000 : kW;
        for (int x = 0; x < kW; ++x) line[size_t(x)] = value(x, y);
        ASSERT_TRUE(WritePictureRow(want, y, 0, n, line.data()));
        ASSERT_TRUE(writer.Write(y, 0, n, line.data())) << k.name << " " << y;
      }
    }
    std::vector<uint32_t> a(kW), b(kW);
    for (int y = 0; y < kH; ++y) {
      ASSERT_TRUE(ReadPictureRow(want, y, 0, kW, a.data()));
      ASSERT_TRUE(ReadPictureRow(got, y, 0, kW, b.data()));
      ASSERT_EQ(a, b) << k.name << " row " << y;
    }
  }
}
