// materialgen: writes the pattern and nozzle libraries the application
// ships, computed from fixed recipes through the library writer itself, so
// that they can be rebuilt byte for byte.
//
//   materialgen RESOURCES           writes them into the folder
//   materialgen --check RESOURCES   exit 1 when a shipped one differs
//
// Papers: our drawing paper and eight screens of Make Paper's spot
// functions. Patterns: seamless tiles (a checkerboard, bricks in a running bond,
// diagonal stripes, dots on a lattice, a woven basket). Nozzles: one rank of
// six round leaves in autumn colours, and two ranks (3 sizes by 4 hues) of
// soft dots. Exit status: 0 done (or equal), 1 a write failed or differs,
// 2 on a usage error.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/MakePaper.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "rip/PicDB.h"
#include "tools/tool_options.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: materialgen [--check] RESOURCES\n"
    "Writes (or checks) the shipped pattern and nozzle libraries in RESOURCES.\n";

// The content folders (entries 39 and 41 of table 3) and the files in them.
constexpr const char* kPatternFile = "Brushwerk Floaters/Brushwerk Patterns.ptl";
constexpr const char* kNozzleFile = "Brushwerk Images/Brushwerk Nozzles.nzl";
// Entry 4 of table 3: the paper library, a resource file of 'QZPG' grains
// with their 'QZPI' icons.
constexpr const char* kPaperFile = "Brushwerk Papers";

using PixelRecipe = std::function<uint32_t(int32_t y, int32_t x)>;

uint32_t rgb(int r, int g, int b) {
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t mix(uint32_t a, uint32_t b, double t) {
  const auto ch = [&](int shift) {
    const double v = double((a >> shift) & 0xFF) * (1 - t) + double((b >> shift) & 0xFF) * t;
    return uint32_t(std::lround(v)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

layer* make_layer(int16_t height, int16_t width, const PixelRecipe& pixel) {
  layer* l = new_layer(height, width, 0);
  if (l == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = pixel(y, x);
    PutPictureRow(colour_plane_of(l), int16_t(y), 0, width, row.data());
  }
  l->bounds = {0, 0, height, width};
  return l;
}

struct Item {
  std::string name;
  int16_t height, width;
  PixelRecipe pixel;
};

std::vector<Item> patterns() {
  return {
      {"Checkerboard", 64, 64,
       [](int32_t y, int32_t x) {
         return ((y / 16 + x / 16) % 2) != 0 ? rgb(40, 40, 48) : rgb(236, 232, 220);
       }},
      {"Running Bricks", 64, 96,
       [](int32_t y, int32_t x) {
         const int32_t course = y / 16;
         const int32_t bx = (x + (course % 2) * 24) % 48;
         const bool mortar = y % 16 < 2 || bx < 2;
         const uint32_t brick =
             mix(rgb(150, 62, 40), rgb(182, 92, 58), ((course * 7 + bx) % 5) / 8.0);
         return mortar ? rgb(206, 200, 188) : brick;
       }},
      {"Diagonal Stripes", 48, 48,
       [](int32_t y, int32_t x) {
         return ((x + y) % 24) < 12 ? rgb(32, 86, 150) : rgb(244, 214, 72);
       }},
      {"Lattice Dots", 40, 40,
       [](int32_t y, int32_t x) {
         const double dy = (y % 20) - 9.5, dx = (x % 20) - 9.5;
         const double d = std::sqrt(dx * dx + dy * dy);
         const double t = std::clamp(6.5 - d, 0.0, 1.0);
         return mix(rgb(250, 246, 238), rgb(196, 40, 70), t);
       }},
      {"Basket Weave", 64, 64,
       [](int32_t y, int32_t x) {
         const bool across = ((y / 32) + (x / 32)) % 2 == 0;
         const int32_t along = across ? y % 32 : x % 32;
         const double shade = 0.55 + 0.45 * std::sin(3.14159265358979 * ((along % 8) + 0.5) / 8);
         const uint32_t reed = across ? rgb(196, 160, 96) : rgb(170, 132, 72);
         return mix(rgb(60, 40, 20), reed, shade);
       }},
  };
}

// A soft round item centred in its cell: `colour` inside, transparent
// outside (top byte 255 minus coverage).
uint32_t round_item(double dy, double dx, double radius, uint32_t colour) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double coverage = std::clamp(radius - d, 0.0, 1.0);
  const auto alpha = uint32_t(std::lround(coverage * 255));
  return (255 - alpha) << 24 | (alpha == 0 ? 0 : colour);
}

struct Nozzle {
  std::string name;
  int16_t ranks;
  int16_t rank_items[3];
  int16_t item_height, item_width;
  // The pixel at (y, x) of item (row, column) of the grid.
  std::function<uint32_t(int32_t row, int32_t column, int32_t y, int32_t x)> pixel;
};

std::vector<Nozzle> nozzles() {
  const uint32_t autumn[6] = {rgb(178, 34, 34), rgb(210, 105, 30), rgb(218, 165, 32),
                              rgb(139, 69, 19), rgb(205, 92, 92),  rgb(128, 128, 0)};
  const uint32_t hues[4] = {rgb(40, 110, 200), rgb(60, 170, 90), rgb(220, 120, 40),
                            rgb(150, 60, 170)};
  return {
      {"Autumn Leaves",
       1,
       {6, 0, 0},
       40,
       40,
       [autumn](int32_t, int32_t column, int32_t y, int32_t x) {
         // A leaf: an ellipse along the diagonal.
         const double u = ((x - 19.5) + (y - 19.5)) / 1.414, v = ((x - 19.5) - (y - 19.5)) / 1.414;
         const double r = std::sqrt(u * u / 1.0 + v * v * 3.2);
         return round_item(0, r, 17, autumn[column % 6]);
       }},
      {"Soft Dots",
       2,
       {3, 4, 0},
       30,
       30,
       [hues](int32_t row, int32_t column, int32_t y, int32_t x) {
         const double radius = 6.0 + 4.0 * row;
         return round_item(y - 14.5, x - 14.5, radius, hues[column % 4]);
       }},
  };
}

bool write_patterns(const fs::path& path) {
  fs::create_directories(path.parent_path());
  if (!create_library_file(path.string(), kPatternLibraryKind)) return false;
  auto f = open_library_file(path.string());
  if (f == nullptr) return false;
  for (const Item& item : patterns()) {
    layer* l = make_layer(item.height, item.width, item.pixel);
    if (l == nullptr) return false;
    l->wrap_on = 1;
    l->wrap_mode = 1;
    const bool ok = add_floater_record(*f, l, item.name, true, 0, 0).ok();
    release_cruiser(l);
    if (!ok) return false;
  }
  return true;
}

bool write_nozzles(const fs::path& path) {
  fs::create_directories(path.parent_path());
  if (!create_library_file(path.string(), kNozzleLibraryKind)) return false;
  auto f = open_library_file(path.string());
  if (f == nullptr) return false;
  for (const Nozzle& n : nozzles()) {
    // Items run along a row for the first rank and down for the second.
    const int32_t columns = n.ranks >= 2 ? n.rank_items[1] : n.rank_items[0];
    const int32_t rows = n.ranks >= 2 ? n.rank_items[0] : 1;
    layer* l = make_layer(
        int16_t(rows * n.item_height), int16_t(columns * n.item_width), [&](int32_t y, int32_t x) {
          return n.pixel(y / n.item_height, x / n.item_width, y % n.item_height, x % n.item_width);
        });
    if (l == nullptr) return false;
    NozzleState& grid = current_nozzle();
    grid = {};
    for (int i = 0; i < 3; ++i) grid.rank_items[i] = n.rank_items[i];
    grid.ranks = n.ranks;
    grid.item_width = n.item_width;
    grid.item_height = n.item_height;
    grid.columns = int16_t(columns);
    grid.rows = int16_t(rows);
    const bool ok = add_floater_record(*f, l, n.name, true, 0, 0).ok();
    release_cruiser(l);
    if (!ok) return false;
  }
  return true;
}

// Our drawing paper first (start-up chooses the first paper), then screens
// Make Paper synthesises: {name, spot function, spacing, angle}.
struct Screen {
  const char* name;
  int16_t function;
  float spacing, angle;
};
constexpr Screen kScreens[] = {
    {"Fine Dots", 6, 4.0f, 0.7853982f},   {"Coarse Sine Screen", 1, 10.0f, 0.5235988f},
    {"Laid Lines", 3, 6.0f, 0.7853982f},  {"Diamond Tooth", 4, 8.0f, 0.4f},
    {"Cross Weave", 5, 7.0f, 0.7853982f}, {"Oval Grain", 7, 9.0f, 0.0f},
    {"Soft Ramp", 8, 5.0f, 0.0f},         {"Rounded Squares", 2, 12.0f, 0.0f},
};
constexpr int16_t kFirstPaperId = 128;

bool write_papers(const fs::path& path) {
  fs::create_directories(path.parent_path());
  fs::remove(path);
  fs::remove(path.parent_path() / ("._" + path.filename().string()));
  const TVXStringUTF8 name(path.c_str());
  if (!create_resource_file(name, kPaperLibraryType, 0x515A5043)) return false;
  const int16_t file = open_resource_file_at(name, 3, true, false);
  TVXResourceMap* map = file > 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return false;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> papers = {
      {kDefaultPaperName, default_paper_grain_item()}};
  for (const Screen& s : kScreens) {
    float angle = s.angle;
    Result<std::vector<uint8_t>> grain = make_paper_grain(s.function, s.spacing, &angle);
    if (!grain.ok()) return false;
    papers.emplace_back(s.name, std::move(grain.value()));
  }
  int16_t id = kFirstPaperId;
  for (auto& [title, item] : papers) {
    FlipProgramResource(kFlipToBigEndian, kPaperItemType, int32_t(kPaperGrainHeaderBytes),
                        item.data());
    TVXString255 t;
    t = title;
    if (!put_resource_bytes(map, kPaperItemType, id++, t, item.data(), uint32_t(item.size())))
      return false;
  }
  map->Update();
  // The icons as the library itself builds them; the library is ours, not
  // changed by a user, so it goes without the changes marker.
  use_paper_library(file, path.string());
  const bool icons = rebuild_paper_icons().ok();
  for (int32_t i = map->CountOf(kModifiedMarkerType); i >= 1; --i) {
    TVXResource* marker = nullptr;
    if (map->GetByIndex(kModifiedMarkerType, i, &marker, false) != kVXNoErr || marker == nullptr)
      continue;
    map->Remove(marker);
    marker->Release();
  }
  map->Update();
  use_paper_library(-1, {});
  CloseResFile(file);
  return icons;
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const int answered = bw_tools::answer_help_or_version(argc, argv, "materialgen", kUsage);
  if (answered >= 0) return answered;
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const fs::path resources = argv[check ? 2 : 1];
  const fs::path out =
      check ? fs::temp_directory_path() / ("materialgen-" + std::to_string(::getpid())) : resources;
  int status = 0;
  for (const auto& [file, write] :
       {std::pair{kPatternFile, &write_patterns}, std::pair{kNozzleFile, &write_nozzles},
        std::pair{kPaperFile, &write_papers}}) {
    if (!write(out / file)) {
      std::fprintf(stderr, "materialgen: %s: the library could not be written\n",
                   (out / file).c_str());
      status = 1;
      continue;
    }
    if (check && bytes_of(out / file) != bytes_of(resources / file)) {
      std::fprintf(stderr, "materialgen: %s: differs from what the recipes make\n",
                   (resources / file).c_str());
      status = 1;
    }
  }
  if (check) fs::remove_all(out);
  return status;
}
