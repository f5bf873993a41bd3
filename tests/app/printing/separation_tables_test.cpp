// The CMYK separations: tables built from a setup and a table, conversions
// both ways, loading from a resource file with its failures, and the shipped
// separations file.
#include "app/printing/SeparationTables.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/extended_number.h"
#include "support/shipped_separations.h"
#include "support/test_env.h"

namespace separation_tables_test {

constexpr uint32_t kSetupType = 0x515A4550;  // 'QZEP'
constexpr uint32_t kTableType = 0x515A4D58;  // 'QZMX'

void put16(std::vector<uint8_t>& b, size_t at, int16_t v) {
  std::memcpy(b.data() + at, &v, 2);
}

void put_real(std::vector<uint8_t>& b, size_t at, double v) {
  uint16_t words[6];
  bw::platform::double_to_extended96(v, words);
  std::memcpy(b.data() + at, words, sizeof words);
}

struct CurvePoints {
  double x0 = 0, dx = 0.25;
  std::vector<double> points{0, 0.25, 0.5, 0.75, 1};  // the identity
};

// A setup and table in the file's layout. The primaries are paper (index 0,
// white) and black for every other combination, so what cmyk_to_rgb gives
// is the paper's share of the area, in grey.
struct Resources {
  int16_t setup_flags = 0x18;  // four inks, a curve per ink
  std::array<int16_t, 8> limits{0, 100, 0, 100, 0, 100, 0, 100};
  std::array<CurvePoints, 4> curves;
  std::array<std::array<int16_t, 256>, 4> dots{};
  int16_t table_flags = 0x04;  // scaled to the monitor, no gamma
  int16_t t = 2;
  std::vector<int16_t> grid = std::vector<int16_t>(2 * 2 * 2 * 4, 0);
  std::string table_name = "Grid";
  // Y, x, y of each ink primary: paper white, every ink combination black.
  std::array<std::array<double, 3>, 16> primaries{};

  Resources() {
    for (size_t i = 0; i < 16; ++i) primaries[i] = {i == 0 ? 1.0 : 0.0, 0.3127, 0.3290};
    for (auto& d : dots)
      for (int v = 0; v < 256; ++v) d[size_t(v)] = int16_t((v * 0x7FFF + 127) / 255);
  }
  void set_cell(int r, int g, int b, int ink, int16_t value) {
    grid[size_t(((r * t + g) * t + b) * 4 + ink)] = value;
  }
  std::vector<uint8_t> setup() const {
    std::vector<uint8_t> s(2350 + 4 * 512, 0);
    put16(s, 0, setup_flags);
    for (size_t i = 0; i < 8; ++i) put16(s, 104 + 2 * i, limits[i]);
    std::memcpy(s.data() + 350, table_name.c_str(), table_name.size() + 1);
    for (size_t k = 0; k < 4; ++k) {
      const size_t at = 1174 + 294 * k;
      put16(s, at, int16_t(curves[k].points.size()));
      put_real(s, at + 2, curves[k].x0);
      put_real(s, at + 26, curves[k].dx);
      for (size_t j = 0; j < curves[k].points.size(); ++j)
        put_real(s, at + 42 + 12 * j, curves[k].points[j]);
      for (size_t v = 0; v < 256; ++v) put16(s, 2350 + 512 * k + 2 * v, dots[k][v]);
    }
    return s;
  }
  std::vector<uint8_t> table() const {
    std::vector<uint8_t> b(1436 + grid.size() * 2, 0);
    put16(b, 0, table_flags);
    put16(b, 2, t);
    const double monitor[4][3] = {
        {0.2126, 0.64, 0.33}, {0.7152, 0.30, 0.60}, {0.0722, 0.15, 0.06}, {1, 0.3127, 0.3290}};
    for (size_t i = 0; i < 16; ++i)
      for (size_t c = 0; c < 3; ++c) put_real(b, 204 + 36 * i + 12 * c, primaries[i][c]);
    for (size_t p = 0; p < 4; ++p)
      for (size_t c = 0; c < 3; ++c) put_real(b, 780 + 36 * p + 12 * c, monitor[p][c]);
    put_real(b, 932, 2.2);
    std::memcpy(b.data() + 1436, grid.data(), grid.size() * 2);
    return b;
  }
  bool adopt() const { return adopt_separation_resources(setup(), table()); }
};

uint32_t to_ink(uint32_t rgb) {
  uint32_t ink = 0;
  rgb_to_cmyk_row(&rgb, &ink, 1);
  return ink;
}

uint32_t to_rgb(uint32_t ink) {
  uint32_t rgb = 0;
  cmyk_to_rgb_row(&ink, &rgb, 1);
  return rgb;
}

class SeparationTables : public testing::Test {
 protected:
  void TearDown() override {
    reset_separation_tables_for_tests();
    reset_resource_files_for_tests();
  }
};

TEST_F(SeparationTables, PaperWithoutInkThroughTheLinearOutputTableGives253) {
  Resources r;
  ASSERT_TRUE(r.adopt());
  EXPECT_EQ(separation_ink_count(), 4);
  // 0x7FFF x 4096 >> 15 = 4095; (4095 x 255) >> 10 = 1019; entry 253.
  EXPECT_EQ(to_rgb(0), 0x00FDFDFDu);
  EXPECT_EQ(to_rgb(0xFF000000u), 0u) << "full cyan leaves no paper";
  r.table_flags = 0x14;  // with a gamma the same sum reads (1019/1024)^(1/2.2)
  ASSERT_TRUE(r.adopt());
  EXPECT_EQ(to_rgb(0), 0x00FEFEFEu);
}

// Interpolating between two neighbouring grid values (both multiples of 8
// once the curves are applied) gives the values in between, which show how
// a value becomes an ink byte.
TEST_F(SeparationTables, GridValuesBecomeInkBytesAtTheirEdges) {
  const struct {
    int16_t low, high;  // blue index 0 and 1
    uint32_t blue;      // 1 reads one step (fraction 128) towards `high`
    uint32_t byte;
  } cases[] = {
      {4096, 4096, 0, 255},                // 100 %
      {4096, 4088, 1, 255},                // 4095
      {4080, 4080, 0, 255},                // 4080 >> 4
      {4080, 4072, 1, 254},                // 4079
      {0, 0, 0, 0},         {8, 0, 1, 0},  // 7 >> 4
  };
  for (const auto& c : cases) {
    Resources r;
    for (int red = 0; red < 2; ++red)
      for (int green = 0; green < 2; ++green) {
        r.set_cell(red, green, 0, 0, c.low);
        r.set_cell(red, green, 1, 0, c.high);
      }
    ASSERT_TRUE(r.adopt());
    EXPECT_EQ(to_ink(c.blue) >> 24, c.byte) << c.low << " " << c.high;
  }
}

TEST_F(SeparationTables, InkLimitsHoldEvenForWhiteAndInvalidOnesFallBackToTheFullRange) {
  Resources r;
  r.limits = {0, 100, 0, 100, 0, 100, 10, 100};
  ASSERT_TRUE(r.adopt());
  // 10 % of 4096 = 409; 409 >> 4 = 25.
  EXPECT_EQ(to_ink(0x00FFFFFF) & 0xFF, 25u);
  EXPECT_EQ(to_ink(0x00FFFFFF) >> 8, 0u) << "the other inks have no minimum";
  r.limits = {0, 100, 0, 100, 50, 50, 10, 100};  // Y's pair is empty
  ASSERT_TRUE(r.adopt());
  EXPECT_EQ(to_ink(0x00FFFFFF), 0u);
}

TEST_F(SeparationTables, ACurveBeforeItsOriginContinuesItsFirstSegment) {
  Resources r;
  // The identity, drawn only from 0.5 on: below it the first segment goes on.
  r.curves[0] = {0.5, 0.125, {0.5, 0.625, 0.75, 0.875, 1.0}};
  for (int i = 0; i < 8; ++i) r.grid[size_t(i * 4)] = 1024;
  ASSERT_TRUE(r.adopt());
  EXPECT_EQ(to_ink(0) >> 24, 64u) << "25 % stays 25 %";
}

TEST_F(SeparationTables, ThreeInksTakeCyanThroughDotTableYellowAndYellowThroughCyan) {
  Resources r;
  r.setup_flags = 0x10;  // three inks, a curve per ink
  r.dots[2].fill(0);     // table Y: no coverage at all
  ASSERT_TRUE(r.adopt());
  EXPECT_EQ(separation_ink_count(), 3);
  EXPECT_EQ(to_rgb(0xFF000000u), 0x00FDFDFDu) << "C through table Y covers nothing";
  EXPECT_EQ(to_rgb(0x0000FF00u), 0u) << "Y through table C covers all";
  r.setup_flags = 0;  // one curve for all: table C for every ink
  ASSERT_TRUE(r.adopt());
  EXPECT_EQ(to_rgb(0xFF000000u), 0u);
}

TEST_F(SeparationTables, PlatesAndRowsReadTheirOwnInkAndThePlateMemoFollowsThePlate) {
  Resources r;
  for (int ink = 0; ink < 4; ++ink)
    for (int i = 0; i < 8; ++i) r.grid[size_t(i * 4 + ink)] = int16_t(1024 * (ink + 1));
  ASSERT_TRUE(r.adopt());
  const uint32_t row[3] = {0x00102030, 0x00102030, 0xFF102030};
  uint32_t inks[3] = {};
  rgb_to_cmyk_row(row, inks, 3);
  for (uint32_t ink : inks) EXPECT_EQ(ink, 0x40800000u | (0xC0u << 8) | 0xFFu);
  for (int plate = 0; plate < 4; ++plate) {
    uint8_t bytes[3] = {};
    rgb_to_plate_row(row, bytes, 3, plate);
    const uint8_t want = plate == 3 ? 255 : uint8_t(64 * (plate + 1));
    for (uint8_t b : bytes) EXPECT_EQ(b, want) << "plate " << plate;
  }
  uint8_t none[2] = {7, 7};
  rgb_to_plate_row(row, none, 2, 4);
  EXPECT_EQ(none[0], 0) << "no such plate";
}

// The row converter runs in vector form where the processor has one; each
// of its inks must equal the plate converter's, which is scalar.
TEST_F(SeparationTables, EveryInkOfARowEqualsItsPlate) {
  ASSERT_TRUE(bwtest::LoadShippedSeparations());
  std::vector<uint32_t> row(4099), inks(row.size());
  uint32_t noise = 99;
  for (uint32_t& px : row) {
    noise = noise * 1103515245u + 12345u;
    px = noise;
  }
  rgb_to_cmyk_row(row.data(), inks.data(), int32_t(row.size()));
  for (int plate = 0; plate < 4; ++plate) {
    std::vector<uint8_t> bytes(row.size());
    rgb_to_plate_row(row.data(), bytes.data(), int32_t(row.size()), plate);
    for (size_t i = 0; i < row.size(); ++i)
      ASSERT_EQ((inks[i] >> (24 - 8 * plate)) & 255, bytes[i])
          << "plate " << plate << " pixel " << i;
  }
  Resources three;  // three inks: the fourth value of a cell is never read
  three.setup_flags = 0x10;
  for (size_t i = 3; i < three.grid.size(); i += 4) three.grid[i] = int16_t(-30000 + int(i));
  for (size_t i = 0; i < three.grid.size(); i += 4) three.grid[i] = int16_t(512 * (i % 8));
  ASSERT_TRUE(three.adopt());
  rgb_to_cmyk_row(row.data(), inks.data(), int32_t(row.size()));
  std::vector<uint8_t> cyan(row.size());
  rgb_to_plate_row(row.data(), cyan.data(), int32_t(row.size()), 0);
  for (size_t i = 0; i < row.size(); ++i) {
    ASSERT_EQ(inks[i] & 255, 0u);
    ASSERT_EQ(inks[i] >> 24, cyan[i]) << i;
  }
}

// Ink rows back to RGB must keep every byte they gave when they were first
// measured against the press: the sums below pin a large varied input (every
// byte of each ink swept alone, then noise, over a row that starts unaligned
// and ends off any vector width) for tables that reach each path: the shipped
// four inks, one dot table for all, three inks with their swapped tables,
// coverages beyond both ends, primaries outside the monitor's gamut and a
// gamma output table.
TEST_F(SeparationTables, InkRowsBackToRgbKeepTheirPinnedBytes) {
  std::vector<uint32_t> inks;
  for (int shift : {24, 16, 8, 0})
    for (uint32_t v = 0; v < 256; ++v)
      inks.push_back(v << shift | (0x40302010u & ~(255u << shift)));
  uint32_t noise = 7;
  while (inks.size() < (1u << 18) + 3) {
    noise = noise * 1103515245u + 12345u;
    const uint32_t hi = noise >> 16;
    noise = noise * 1103515245u + 12345u;
    inks.push_back(hi << 16 | noise >> 16);
  }
  // The sum on every processor target this build carries (the scalar form
  // among them) must be the one pinned.
  const auto row_sum = [&inks] {
    uint64_t first = 0;
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
      hwy::SetSupportedTargetsForTest(target);
      std::vector<uint32_t> out(inks.size() + 1, 0xDEADBEEFu);
      cmyk_to_rgb_row(inks.data() + 1, out.data() + 1, int32_t(inks.size() - 1));
      uint64_t h = 1469598103934665603ull;  // FNV-1a over the output bytes
      for (uint32_t w : out)
        for (int b = 0; b < 4; ++b) h = (h ^ ((w >> (8 * b)) & 255)) * 1099511628211ull;
      if (first == 0) first = h;
      EXPECT_EQ(h, first) << hwy::TargetName(target);
    }
    hwy::SetSupportedTargetsForTest(0);
    return first;
  };
  const auto odd_dots = [](Resources& r) {
    for (size_t k = 0; k < 4; ++k)
      for (size_t v = 0; v < 256; ++v)
        r.dots[k][v] = int16_t(int(v * v * (k + 1)) / 2 - 1200 + int(k) * 300);
  };
  const auto odd_primaries = [](Resources& r) {
    for (size_t i = 0; i < 16; ++i)
      r.primaries[i] = {1.0 - 0.06 * double(i), 0.15 + 0.03 * double(i), 0.06 + 0.04 * double(i)};
  };
  struct Case {
    const char* what;
    int16_t setup_flags, table_flags;
    bool dots, primaries;
    uint64_t sum;
  };
  const Case cases[] = {
      {"one dot table for all inks", 0x08, 0x04, true, false, 16147829835176339547ull},
      {"three inks, a table each", 0x10, 0x14, true, true, 3228962479483772445ull},
      {"four inks, a table each, unscaled", 0x18, 0x00, true, true, 17030418488855662443ull},
      {"four inks, gamut-scaled primaries", 0x18, 0x06, false, true, 10070348404970780252ull},
  };
  ASSERT_TRUE(bwtest::LoadShippedSeparations());
  EXPECT_EQ(row_sum(), 11310192966569480867ull) << "the shipped tables";
  for (const Case& c : cases) {
    Resources r;
    r.setup_flags = c.setup_flags;
    r.table_flags = c.table_flags;
    if (c.dots) odd_dots(r);
    if (c.primaries) odd_primaries(r);
    ASSERT_TRUE(r.adopt()) << c.what;
    EXPECT_EQ(row_sum(), c.sum) << c.what;
  }
}

TEST_F(SeparationTables, NestedUsersKeepTheTablesOfAnOuterOne) {
  Resources r;
  ASSERT_TRUE(r.adopt());
  bool loaded_here = true;
  ASSERT_TRUE(ensure_separation_tables("Standard", &loaded_here));
  EXPECT_FALSE(loaded_here);
  release_separation_tables(false);
  EXPECT_TRUE(separation_tables_loaded());
  release_separation_tables(true);
  EXPECT_FALSE(separation_tables_loaded());
  EXPECT_EQ(separation_ink_count(), 0);
  uint32_t ink = 1;
  const uint32_t white = 0x00FFFFFF;
  rgb_to_cmyk_row(&white, &ink, 1);
  EXPECT_EQ(ink, 0u) << "no tables: no ink";
  EXPECT_EQ(printable_separation_colour(0xFF123456u), 0x00123456u) << "nothing to clip through";
}

TEST_F(SeparationTables, DamagedResourcesLoadNothing) {
  Resources r;
  std::vector<uint8_t> table = r.table();
  table.resize(table.size() - 1);  // the grid is cut short
  EXPECT_FALSE(adopt_separation_resources(r.setup(), table));
  EXPECT_EQ(separation_tables_alert(), 157);
  EXPECT_FALSE(separation_tables_loaded());
  r.t = 1;
  EXPECT_FALSE(r.adopt()) << "a grid of one point has no cells to interpolate";
  r.t = 2;
  std::vector<uint8_t> setup = r.setup();
  setup.resize(3000);
  EXPECT_FALSE(adopt_separation_resources(setup, r.table()));
  EXPECT_FALSE(separation_tables_loaded());
  Resources singular;  // every monitor primary on one point: no inverse
  std::vector<uint8_t> flat = singular.table();
  for (size_t p = 1; p < 3; ++p) std::memcpy(flat.data() + 780 + 36 * p, flat.data() + 780, 36);
  put_real(flat, 780 + 24, 0.0);  // and y = 0
  EXPECT_TRUE(adopt_separation_resources(singular.setup(), flat));
  EXPECT_EQ(to_rgb(0), 0x00FDFDFDu) << "paper is forced white whatever the monitor";
}

TEST_F(SeparationTables, LoadingFromAFileFindsTheSetupByNameAndTheTableItNames) {
  const std::string path = (bwtest::FreshDir("separations") / "Separations").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x72737263, 0x515A5043));
  const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), true);
  ASSERT_GT(file, 0);
  Resources r;
  const std::vector<uint8_t> setup = r.setup(), table = r.table();
  int16_t id = 128;
  ASSERT_TRUE(write_resource_bytes(file, uint32_t(setup.size()), setup.data(), kSetupType, &id,
                                   "Standard", false));
  EXPECT_FALSE(load_separation_tables_from(file, "Other"));
  EXPECT_EQ(separation_tables_alert(), 158);
  EXPECT_FALSE(load_separation_tables_from(file, "Standard"));
  EXPECT_EQ(separation_tables_alert(), 157) << "the table it names is missing";
  EXPECT_FALSE(separation_tables_loaded());
  ASSERT_TRUE(write_resource_bytes(file, uint32_t(table.size()), table.data(), kTableType, &id,
                                   "Grid", false));
  ASSERT_TRUE(load_separation_tables_from(file, "Standard"));
  EXPECT_TRUE(separation_tables_loaded());
  EXPECT_EQ(to_rgb(0), 0x00FDFDFDu);
  CloseResFile(file);
}

TEST_F(SeparationTables, TheSeparationsItemOfTheContentsIsWhereTheTablesComeFrom) {
  EXPECT_FALSE(load_separation_tables("Standard")) << "no contents yet";
  EXPECT_EQ(separation_tables_alert(), 0);
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  reset_string_tables_for_tests();
  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
  ASSERT_TRUE(load_separation_tables(standard_separation_set_name()));
  EXPECT_EQ(separation_ink_count(), 4);
  EXPECT_EQ(GetContentsManager().GetSeparationsFile().GetRefNum(), -1) << "closed again";
  EXPECT_FALSE(load_separation_tables("Nothing"));
  EXPECT_EQ(separation_tables_alert(), 158);
  reset_contents_manager_for_tests();
  unsetenv("BRUSHWERK_RESOURCES");
}

TEST_F(SeparationTables, TheShippedSetupSeparatesAndComesBackClose) {
  ASSERT_TRUE(bwtest::LoadShippedSeparations());
  EXPECT_EQ(separation_ink_count(), 4);
  EXPECT_EQ(to_ink(0x00FFFFFF), 0u) << "white: no ink";
  EXPECT_EQ(to_ink(0x00000000), 0x000000FFu) << "black: black ink only";
  EXPECT_EQ(to_ink(0x00FF0000), 0x00FFFF00u) << "red: magenta and yellow";
  // Near black one step of an ink byte is a large step of the display's
  // encoded value, so the darkest colours come back coarser.
  int worst = 0, worst_dark = 0;
  for (uint32_t r = 0; r < 256; r += 17)
    for (uint32_t g = 0; g < 256; g += 17)
      for (uint32_t b = 0; b < 256; b += 17) {
        const uint32_t rgb = r << 16 | g << 8 | b;
        const uint32_t back = printable_separation_colour(rgb);
        int& w = std::min({r, g, b}) >= 34 ? worst : worst_dark;
        for (int shift : {0, 8, 16})
          w = std::max(w, std::abs(int((rgb >> shift) & 255) - int((back >> shift) & 255)));
      }
  EXPECT_LE(worst, 4) << "ideal inks print what the monitor shows";
  EXPECT_LE(worst_dark, 20);
}

}  // namespace separation_tables_test
