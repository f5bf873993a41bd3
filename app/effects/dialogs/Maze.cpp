#include "app/effects/dialogs/Maze.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace bw::effectsdialogs {
namespace maze_detail {

namespace bp = bw::platform;
namespace fx = bw::effectsclassic;
using bw::scriptcore::expect_end_of_line;
using bw::scriptcore::kRecordMaze;
using bw::scriptcore::read_int32_arg;
using bw::scriptcore::read_rgb_args;
using bw::scriptcore::read_short_arg;
using bw::scriptcore::ScriptField;
using bw::scriptcore::ScriptFieldType;

constexpr uint8_t kPatterns[3][8] = {{0xFA, 0x8A, 0xBB, 0xA2, 0xBE, 0x88, 0xFF, 0x02},
                                     {0xEB, 0x82, 0xEE, 0xA8, 0xBB, 0x88, 0xAA, 0x2A},
                                     {0xEE, 0xAA, 0xEE, 0xAA, 0xEE, 0xAA, 0xEE, 0xAA}};
constexpr int32_t kRowStep[4] = {-1, 0, 1, 0};
constexpr int32_t kColumnStep[4] = {0, 1, 0, -1};
constexpr uint32_t kSolutionRed = 0xFF0000;
constexpr int16_t kOutOfMemoryAlert = 11;

MazeSettings g_settings;

// Union-find by relabelling the smaller set, its members in a circular
// list per set.
struct Sets {
  std::vector<int32_t> next, representative, size;
  int32_t count = 0;
  bool init(int32_t n) {
    try {
      next.resize(size_t(n));
      representative.resize(size_t(n));
      size.assign(size_t(n), 1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t i = 0; i < n; ++i) next[size_t(i)] = representative[size_t(i)] = i;
    count = n;
    return true;
  }
  bool join(int32_t a, int32_t b) {
    int32_t ra = representative[size_t(a)], rb = representative[size_t(b)];
    if (ra == rb) return false;
    if (size[size_t(ra)] < size[size_t(rb)]) std::swap(ra, rb);
    int32_t m = rb;
    do {
      representative[size_t(m)] = ra;
      m = next[size_t(m)];
    } while (m != rb);
    std::swap(next[size_t(ra)], next[size_t(rb)]);
    size[size_t(ra)] += size[size_t(rb)];
    --count;
    return true;
  }
};

struct Link {
  int32_t a, b;         // the two cells
  int32_t row, column;  // its block
};

Link link_of(int32_t w, int32_t rows, int32_t cols) {
  const int32_t horizontal = rows * (cols - 1);
  if (w < horizontal) {
    const int32_t r = w / (cols - 1), c = w % (cols - 1);
    return Link{r * cols + c, r * cols + c + 1, 2 * r, 2 * c + 1};
  }
  const int32_t v = w - horizontal;
  const int32_t c = v / (rows - 1), r = v % (rows - 1);
  return Link{r * cols + c, (r + 1) * cols + c, 2 * r + 1, 2 * c};
}

int32_t horizontal_link(int32_t r, int32_t c, int32_t cols) {
  return r * (cols - 1) + c;
}
int32_t vertical_link(int32_t r, int32_t c, int32_t rows, int32_t cols) {
  return rows * (cols - 1) + c * (rows - 1) + r;
}

Status solve(Maze& m) {
  const int32_t goal_r = 2 * m.rows - 3, goal_c = 2 * m.cols - 3;
  const size_t capacity = size_t((m.rows + m.cols) * 64 - 10) / 2;
  std::vector<uint8_t> stack{2};
  int32_t r = 1, c = 1, d = 2, first = 0;
  const auto clear_at = [&](int32_t br, int32_t bc) {
    return br >= 0 && bc >= 0 && br < m.block_rows() && bc < m.block_cols() && !m.block(br, bc);
  };
  while (r != goal_r || c != goal_c) {
    bool moved = false;
    for (int32_t k = first; k < 3; ++k) {
      const int32_t e = (d + k + 3) % 4;
      if (!clear_at(r + kRowStep[e], c + kColumnStep[e])) continue;
      if (stack.size() >= capacity) return Status::alert(kAlertMazeStackFull);
      stack.push_back(uint8_t(e));
      r += 2 * kRowStep[e];
      c += 2 * kColumnStep[e];
      d = e;
      first = 0;
      moved = true;
      break;
    }
    if (moved) continue;
    const int32_t e = stack.back();
    stack.pop_back();
    if (stack.empty()) return Status::alert(kAlertMazeNoSolution);
    r -= 2 * kRowStep[e];
    c -= 2 * kColumnStep[e];
    d = stack.back();
    first = (e - d + 1 + 4) % 4 + 1;
  }
  m.path = std::move(stack);
  return Status::success();
}

// --- painting ---

struct PaintArea {
  TilePicture* plane = nullptr;
  QDRect rect{0, 0, 0, 0};
  int32_t thickness = 1;
};

void paint_square(const PaintArea& a, int32_t row, int32_t column, std::vector<uint32_t>& buf) {
  if (row < 0 || column < 0) return;
  const int32_t top = a.rect.top + row * a.thickness, left = a.rect.left + column * a.thickness;
  const int32_t width = std::min<int32_t>(a.thickness, a.rect.right - left);
  if (width <= 0) return;
  for (int32_t k = 0; k < a.thickness && top + k < a.rect.bottom; ++k) {
    ReadPictureRow(a.plane, top + k, left, width, buf.data());
    for (int32_t x = 0; x < width; ++x)
      buf[size_t(x)] = (buf[size_t(x)] & 0xFF000000u) | kSolutionRed;
    WritePictureRow(a.plane, top + k, left, width, buf.data());
  }
}

void draw_solution(const Maze& m, const PaintArea& a, std::vector<uint32_t>& buf) {
  int32_t r = -1, c = 1;
  for (uint8_t e : m.path) {
    if (r != -1) paint_square(a, r, c, buf);
    paint_square(a, r + kRowStep[e], c + kColumnStep[e], buf);
    r += 2 * kRowStep[e];
    c += 2 * kColumnStep[e];
  }
  paint_square(a, 2 * m.rows - 3, 2 * m.cols - 3, buf);
  paint_square(a, 2 * m.rows - 2, 2 * m.cols - 3, buf);
}

// --- the record ---

void record_maze() {
  const MazeSettings& s = g_settings;
  uint8_t p[20];
  bp::StoreBE16(p, s.patterned ? 1 : 0);
  bp::StoreBE16(p + 2, uint16_t(s.pattern));
  bp::StoreBE16(p + 4, s.show_solution ? 1 : 0);
  bp::StoreBE32(p + 6, uint32_t(s.seed));
  bp::StoreBE16(p + 10, uint16_t(s.thickness));
  bp::StoreBE32(p + 12, s.colour1 & 0x00FFFFFFu);
  bp::StoreBE32(p + 16, s.colour2 & 0x00FFFFFFu);
  fx::write_effect_record(kRecordMaze, p, 20);
}

constexpr const char* kColourWords[2][3] = {{"red1", "green1", "blue1"},
                                            {"red2", "green2", "blue2"}};

bool parse_maze(bw::scriptcore::ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t patterned = 0, pattern = 0, solution = 0, thickness = 0;
  int32_t seed = 0;
  // The seed is taken as written (minimum above maximum: no range).
  if (!read_short_arg(&p, "patterned", &patterned, 0, 1) ||
      !read_short_arg(&p, "patnum", &pattern, 0, 2) ||
      !read_short_arg(&p, "show_solution", &solution, 0, 1) ||
      !read_int32_arg(&p, "seed", &seed, 1, 0) ||
      !read_short_arg(&p, "thickness", &thickness, 1, 32))
    return false;
  uint32_t colours[2] = {};
  if (!read_rgb_args(&p, kColourWords, 2, colours)) return false;
  if (!expect_end_of_line(&p)) return false;
  line->cursor = size_t(p - text.c_str());
  if (records == nullptr) return true;
  std::vector<uint8_t> r(28, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordMaze));
  bp::StoreBE32(r.data() + 4, 28);
  bp::StoreBE16(r.data() + 8, uint16_t(patterned));
  bp::StoreBE16(r.data() + 10, uint16_t(pattern));
  bp::StoreBE16(r.data() + 12, uint16_t(solution));
  bp::StoreBE32(r.data() + 14, uint32_t(seed));
  bp::StoreBE16(r.data() + 18, uint16_t(thickness));
  bp::StoreBE32(r.data() + 20, colours[0]);
  bp::StoreBE32(r.data() + 24, colours[1]);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_maze(const uint8_t* b, size_t size, std::vector<std::string>* lines) {
  if (b == nullptr || size < 28) return false;
  const uint32_t c1 = bp::LoadBE32(b + 20), c2 = bp::LoadBE32(b + 24);
  const auto part = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  char text[320];
  std::snprintf(text, sizeof text,
                "maze patterned %d patnum %d show_solution %d seed %" PRId32
                " thickness %d red1 %d green1 %d blue1 %d red2 %d green2 %d blue2 %d",
                int(int16_t(bp::LoadBE16(b + 8))), int(int16_t(bp::LoadBE16(b + 10))),
                int(int16_t(bp::LoadBE16(b + 12))), int32_t(bp::LoadBE32(b + 14)),
                int(int16_t(bp::LoadBE16(b + 18))), part(c1, 16), part(c1, 8), part(c1, 0),
                part(c2, 16), part(c2, 8), part(c2, 0));
  lines->push_back(text);
  return true;
}

// The script editor's view of the stored fields.
constexpr ScriptField kFields[] = {
    {.name = "patterned", .type = ScriptFieldType::kCheck, .label = 387},
    {.name = "patnum", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 2, .label = 388},
    {.name = "show_solution", .type = ScriptFieldType::kCheck, .label = 389},
    {.name = "seed", .type = ScriptFieldType::kInt32, .minimum = 1, .maximum = 0, .label = 390},
    {.name = "thickness",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 32,
     .label = 391},
    {.name = "colour1", .type = ScriptFieldType::kColour, .label = 427},
    {.name = "colour2", .type = ScriptFieldType::kColour, .label = 178},
};

bool play_maze(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (bytes == nullptr || size < 28) return false;
  MazeSettings s;
  s.patterned = bp::LoadBE16(bytes + 8) != 0;
  s.pattern = int16_t(std::clamp<int>(int16_t(bp::LoadBE16(bytes + 10)), 0, 2));
  s.show_solution = bp::LoadBE16(bytes + 12) != 0;
  s.seed = int32_t(bp::LoadBE32(bytes + 14));
  s.thickness = int16_t(std::clamp<int>(int16_t(bp::LoadBE16(bytes + 18)), 1, 32));
  s.colour1 = bp::LoadBE32(bytes + 20) & 0x00FFFFFFu;
  s.colour2 = bp::LoadBE32(bytes + 24) & 0x00FFFFFFu;
  if (s.seed == 0) return played_ok(Status::alert(kAlertMazeSeedZero));
  g_settings = s;
  return played_ok(do_maze(true));
}

constexpr bw::scriptcore::ScriptCommandDecl kCommand = bw::scriptcore::script_command(
    kRecordMaze, kFields, {.parse = &parse_maze, .print = &print_maze, .play = &play_maze});

// --- the dialog ---

enum : int16_t {
  kOkItem = 1,
  kCancelItem = 2,
  kPatternedItem = 3,
  kPatternItem = 4,
  kSolutionItem = 5,
  kSeedItem = 6,
  kThicknessItem = 7,
  kColour1Item = 10,
  kColour2Item = 11,
};
constexpr bp::RegionRect kSwatch1{200, 120, 240, 144};
constexpr bp::RegionRect kSwatch2{250, 120, 290, 144};

struct DialogState {
  uint32_t colour1 = 0, colour2 = 0;
};

void draw_swatch(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  const auto* s = static_cast<const DialogState*>(data);
  const bp::RegionRect r = item == kColour1Item ? kSwatch1 : kSwatch2;
  bp::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                     item == kColour1Item ? s->colour1 : s->colour2);
  bp::FrameDialogRect(canvas, r, 0x000000);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  if (item == kPatternedItem) {
    const bp::DialogItem* box = dialog.Find(kPatternedItem);
    if (bp::DialogItem* field = dialog.Find(kPatternItem))
      field->hidden = box != nullptr && !box->checked;
  }
  if (item == kColour1Item || item == kColour2Item) {
    uint32_t* colour = item == kColour1Item ? &s->colour1 : &s->colour2;
    uint32_t chosen = 0;
    if (run_system_color_picker(*colour, &chosen,
                                item == kColour1Item ? "Wall colour" : "Path colour"))
      *colour = chosen & 0x00FFFFFFu;
  }
}

bool number_of(const bp::ModalDialog& d, int16_t item, long* out) {
  const bp::DialogItem* i = d.Find(item);
  if (i == nullptr || i->text.empty()) return false;
  char* end = nullptr;
  *out = std::strtol(i->text.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

bool run_dialog() {
  namespace menus = Quarn::Brushwerk::Menus;
  using Kind = bp::DialogItemKind;
  DialogState state{g_settings.colour1, g_settings.colour2};
  bp::ModalDialog dialog;
  dialog.resource_id = kMazeDialog;
  dialog.title = "Maze";
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  bp::DialogItem patterned = bp::make_dialog_item(kPatternedItem, Kind::kCheckBox, "Patterned");
  patterned.checked = g_settings.patterned;
  dialog.items.push_back(patterned);
  bp::DialogItem pattern =
      bp::make_dialog_item(kPatternItem, Kind::kEditText, std::to_string(g_settings.pattern + 1));
  pattern.hidden = !g_settings.patterned;
  dialog.items.push_back(pattern);
  bp::DialogItem solution = bp::make_dialog_item(kSolutionItem, Kind::kCheckBox, "Show Solution");
  solution.checked = g_settings.show_solution;
  dialog.items.push_back(solution);
  bp::DialogItem seed =
      bp::make_dialog_item(kSeedItem, Kind::kEditText, std::to_string(g_settings.seed));
  seed.select_text = true;
  dialog.items.push_back(seed);
  dialog.items.push_back(
      bp::make_dialog_item(kThicknessItem, Kind::kEditText, std::to_string(g_settings.thickness)));
  for (int16_t n : {kColour1Item, kColour2Item}) {
    bp::DialogItem swatch = bp::make_dialog_item(n, Kind::kUserItem);
    swatch.bounds = n == kColour1Item ? kSwatch1 : kSwatch2;
    swatch.draw = &draw_swatch;
    dialog.items.push_back(swatch);
  }
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &state;
  set_arrow_cursor();
  menus::disable_menus(true);
  bool ok = false;
  while (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed) {
    const bool is_patterned = dialog.Find(kPatternedItem)->checked;
    long pattern_number = 0, seed_value = 0, thickness = 0;
    if (is_patterned && (!number_of(dialog, kPatternItem, &pattern_number) || pattern_number < 1 ||
                         pattern_number > 3)) {
      show_status(Status::alert(kAlertMazePattern));
      continue;
    }
    if (!number_of(dialog, kSeedItem, &seed_value) || seed_value == 0 ||
        seed_value != long(int32_t(seed_value))) {
      show_status(Status::alert(kAlertMazeSeedZero));
      continue;
    }
    if (!number_of(dialog, kThicknessItem, &thickness) || thickness < 1 || thickness > 32) {
      show_status(Status::alert(kAlertMazeThickness));
      continue;
    }
    g_settings.patterned = is_patterned;
    if (is_patterned) g_settings.pattern = int16_t(pattern_number - 1);
    g_settings.show_solution = dialog.Find(kSolutionItem)->checked;
    g_settings.seed = int32_t(seed_value);
    g_settings.thickness = int16_t(thickness);
    g_settings.colour1 = state.colour1;
    g_settings.colour2 = state.colour2;
    ok = true;
    break;
  }
  menus::disable_menus(false);
  menus::update_menus();
  return ok;
}

}  // namespace maze_detail

namespace md = maze_detail;
namespace fx = bw::effectsclassic;

MazeSettings& maze_settings() {
  return md::g_settings;
}

int32_t MazeRandom::next() {
  const int32_t hi = state_ / 127773, lo = state_ % 127773;
  int32_t t = 16807 * lo - 2836 * hi;
  if (t < 1) t += 2147483647;
  state_ = t;
  return t - 1;
}

bool Maze::block(int32_t r, int32_t c) const {
  return (blocks[size_t(r) * size_t(row_bytes) + size_t(c >> 3)] >> (7 - (c & 7))) & 1;
}

void Maze::set_block(int32_t r, int32_t c, bool on) {
  uint8_t& byte = blocks[size_t(r) * size_t(row_bytes) + size_t(c >> 3)];
  const auto bit = uint8_t(0x80 >> (c & 7));
  byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

int32_t maze_cells(int32_t pixels, int32_t thickness) {
  return thickness > 0 ? (pixels / thickness + 1) / 2 : 0;
}

Status build_maze(const MazeSettings& settings, int32_t rows, int32_t cols, Maze* out,
                  Status* solution) {
  *solution = Status::success();
  if (rows < 2 || cols < 2) return Status::alert(kAlertMazeTooSmall);
  if (settings.seed == 0) return Status::alert(kAlertMazeSeedZero);
  Maze& m = *out;
  m = Maze{};
  m.rows = rows;
  m.cols = cols;
  m.row_bytes = (m.block_cols() + 15) / 16 * 2;
  const int32_t links = 2 * rows * cols - (rows + cols);
  const int64_t need = 12 * int64_t(rows) * cols + int64_t(m.block_rows()) * m.row_bytes + 5000 +
                       (links + 7) / 8 + (settings.show_solution ? 8 * int64_t(rows + cols) : 0);
  std::vector<uint8_t> drawn;
  md::Sets sets;
  if (!EnsureTileMemory(GetTileManager(), need))
    return Status::alert(md::kOutOfMemoryAlert, kVXErrNoMemory);
  try {
    m.blocks.assign(size_t(m.block_rows()) * size_t(m.row_bytes), 0);
    drawn.assign(size_t(links + 7) / 8, 0);
  } catch (const std::bad_alloc&) {
    return Status::alert(md::kOutOfMemoryAlert, kVXErrNoMemory);
  }
  if (!sets.init(rows * cols)) return Status::alert(md::kOutOfMemoryAlert, kVXErrNoMemory);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) m.set_block(2 * r, 2 * c, true);
  const auto take = [&](int32_t w) {
    const md::Link l = md::link_of(w, rows, cols);
    drawn[size_t(w >> 3)] = uint8_t(drawn[size_t(w >> 3)] | (0x80 >> (w & 7)));
    if (sets.join(l.a, l.b)) m.set_block(l.row, l.column, true);
  };
  for (int32_t c = 1; c <= cols - 2; ++c) take(md::horizontal_link(0, c, cols));
  for (int32_t r = 0; r <= rows - 2; ++r) {
    take(md::vertical_link(r, 0, rows, cols));
    take(md::vertical_link(r, cols - 1, rows, cols));
  }
  for (int32_t c = 0; c <= cols - 2; ++c) take(md::horizontal_link(rows - 1, c, cols));
  int32_t b = 0;
  while ((int64_t(1) << b) <= links) ++b;
  b += 1;
  MazeRandom random(settings.seed);
  const uint8_t* pattern = md::kPatterns[std::clamp<int>(settings.pattern, 0, 2)];
  while (sets.count > 1) {
    const int32_t x = random.next();
    const int32_t w = int32_t((x >> (32 - b)) & ((int64_t(1) << b) - 1));
    if (w >= links) continue;
    if ((drawn[size_t(w >> 3)] >> (7 - (w & 7))) & 1) continue;
    drawn[size_t(w >> 3)] = uint8_t(drawn[size_t(w >> 3)] | (0x80 >> (w & 7)));
    const md::Link l = md::link_of(w, rows, cols);
    if (sets.representative[size_t(l.a)] == sets.representative[size_t(l.b)]) continue;
    if (settings.patterned && ((pattern[l.row & 7] >> (7 - (l.column & 7))) & 1) == 0) continue;
    sets.join(l.a, l.b);
    m.set_block(l.row, l.column, true);
  }
  m.set_block(2 * rows - 2, 2 * cols - 3, false);
  if (settings.show_solution) *solution = md::solve(m);
  return Status::success();
}

Status do_maze(bool replaying) {
  fx::EffectTarget t;
  Status status;
  if (!fx::resolve_effect_target(!replaying, &t, &status)) return status;
  // The maze is drawn over a whole target only.
  if (!t.whole) return Status::success();
  if (!replaying && !md::run_dialog()) return Status::from_code(kVXErrUserCancelled);
  const MazeSettings& s = md::g_settings;
  const int32_t width = t.rect.right - t.rect.left, height = t.rect.bottom - t.rect.top;
  Maze maze;
  Status solution;
  Status built = build_maze(s, maze_cells(height, s.thickness), maze_cells(width, s.thickness),
                            &maze, &solution);
  if (!built.ok()) return built;
  const int32_t row_pixels = maze.block_cols() * s.thickness;
  std::vector<uint32_t> pattern_row, target_row;
  try {
    pattern_row.resize(size_t(row_pixels));
    target_row.resize(size_t(std::max(row_pixels, int32_t(s.thickness))));
  } catch (const std::bad_alloc&) {
    return Status::alert(md::kOutOfMemoryAlert, kVXErrNoMemory);
  }
  if (t.as_layer != nullptr)
    save_floater_rect_for_undo(t.document, &t.rect, bw::scriptcore::kRecordMaze);
  else
    save_rect_for_undo(t.document, t.rect, bw::scriptcore::kRecordMaze);
  TilePicture* plane = colour_plane_of(t.target);
  for (int32_t i = 0; i < maze.block_rows(); ++i) {
    for (int32_t j = 0; j < maze.block_cols(); ++j) {
      const uint32_t colour = maze.block(i, j) ? s.colour1 : s.colour2;
      for (int32_t k = 0; k < s.thickness; ++k)
        pattern_row[size_t(j) * size_t(s.thickness) + size_t(k)] = colour;
    }
    for (int32_t k = 0; k < s.thickness; ++k) {
      const int32_t y = t.rect.top + i * s.thickness + k;
      if (y >= t.rect.bottom) break;
      ReadPictureRow(plane, y, t.rect.left, row_pixels, target_row.data());
      for (int32_t x = 0; x < row_pixels; ++x)
        target_row[size_t(x)] = (target_row[size_t(x)] & 0xFF000000u) | pattern_row[size_t(x)];
      WritePictureRow(plane, y, t.rect.left, row_pixels, target_row.data());
    }
  }
  if (s.show_solution && solution.ok())
    md::draw_solution(maze, md::PaintArea{plane, t.rect, s.thickness}, target_row);
  finish_undo_entry();
  inval_picture_rect(t.document, t.canvas_rect);
  set_arrow_cursor();
  md::record_maze();
  MarkDocumentChanged(t.document, true);
  // The maze stands; a solution that could not be drawn is told.
  return solution;
}

void register_maze() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("maze_command", [](const menus::EffectArguments&) {
    const Status done = do_maze(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(md::kCommand);
}

void reset_maze_for_tests() {
  md::g_settings = MazeSettings{};
}

}  // namespace bw::effectsdialogs
