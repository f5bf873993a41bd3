#include "app/effects/dialogs/MosaicScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/Picture.h"
#include "app/document/model/TileRen.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "rip/QDRects.h"

namespace bw::effectsdialogs {

namespace mosaic_scripts_detail {

namespace bp = bw::platform;
using namespace bw::scriptcore;

constexpr size_t kHeader = 8;
constexpr int32_t kMostEntries = 1000000;
// The bytes of a lay_tiles tile before its vertices: colour, eight values, k, m.
constexpr size_t kTileHead = 4 + 4 * kTileStyleValues + 2 + 2;
constexpr int16_t kMostShapeVertices = kMosaicMaxVertices;

// Fields of a record read in order; a read past the end fails and stays failed.
class RecordReader {
 public:
  RecordReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size), at_(kHeader) {
    ok_ = bytes != nullptr && size >= kHeader;
  }
  bool ok() const { return ok_; }
  size_t at() const { return at_; }
  int16_t i16() {
    if (!need(2)) return 0;
    const auto v = int16_t(bp::LoadBE16(bytes_ + at_));
    at_ += 2;
    return v;
  }
  int32_t i32() {
    if (!need(4)) return 0;
    const auto v = int32_t(bp::LoadBE32(bytes_ + at_));
    at_ += 4;
    return v;
  }

 private:
  bool need(size_t n) {
    if (ok_ && size_ - at_ >= n) return true;
    ok_ = false;
    return false;
  }
  const uint8_t* bytes_;
  size_t size_;
  size_t at_;
  bool ok_;
};

void put16(std::vector<uint8_t>* r, int32_t v) {
  uint8_t b[2];
  bp::StoreBE16(b, uint16_t(v));
  r->insert(r->end(), b, b + 2);
}
void put32(std::vector<uint8_t>* r, int32_t v) {
  uint8_t b[4];
  bp::StoreBE32(b, uint32_t(v));
  r->insert(r->end(), b, b + 4);
}

std::vector<uint8_t> start_record(int16_t type) {
  std::vector<uint8_t> r;
  put16(&r, type);
  put16(&r, 0);
  put32(&r, 0);
  return r;
}
void close_record(std::vector<uint8_t>* r) {
  bp::StoreBE32(r->data() + 4, uint32_t(r->size()));
}

// A 16.16 value as text that reads back to it: "%5.2f" when that does, else
// five decimals (finer than half a 16.16 step).
std::string fixed_text(int32_t v) {
  char text[48];
  std::snprintf(text, sizeof text, "%5.2f", v / 65536.0);
  int32_t back = 0;
  if (real_to_fixed(std::strtod(text, nullptr), &back) && back == v) return text;
  std::snprintf(text, sizeof text, "%.5f", v / 65536.0);
  return text;
}

std::string colour_text(uint32_t c) {
  return "red " + std::to_string((c >> 16) & 0xFF) + " green " + std::to_string((c >> 8) & 0xFF) +
         " blue " + std::to_string(c & 0xFF);
}

bool next_text_line(ScriptLineContext* line, std::string* text) {
  std::string next;
  if (!line->next_line || !line->next_line(&next)) {
    fail_script_line(line, ScriptTextError::kScriptEnded);
    return false;
  }
  *text = next + '\r';
  return true;
}

bool read_colour(const char** p, uint32_t* out) {
  int16_t rgb[3] = {};
  if (!read_short_arg(p, "red", &rgb[0], 0, 255) || !read_short_arg(p, "green", &rgb[1], 0, 255) ||
      !read_short_arg(p, "blue", &rgb[2], 0, 255))
    return false;
  *out = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
  return true;
}

bool read_point(const char** p, int32_t* x, int32_t* y) {
  return read_number_arg(p, "x", x, 1, 0) && read_number_arg(p, "y", y, 1, 0);
}

bool end_block(ScriptLineContext* line, const char* keyword) {
  std::string end;
  if (!next_text_line(line, &end)) return false;
  const char* e = end.c_str();
  skip_blanks(&e);
  return expect_keyword(&e, keyword) && expect_end_of_line(&e);
}

// --- lay_tiles ---------------------------------------------------------------

const char* const kStyleWords[kTileStyleValues] = {"width",         "length",      "pressure",
                                                   "grout",         "random_cut",  "random_width",
                                                   "random_length", "random_grout"};

bool parse_lay_tiles(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string head = line->line + '\r';
  const char* p = head.c_str() + line->cursor;
  int32_t count = 0, length = 0;
  if (!read_int32_arg(&p, "tiles", &count, 0, kMostEntries) ||
      !read_int32_arg(&p, "length", &length, 1, 0) || !expect_end_of_line(&p))
    return false;
  line->cursor = size_t(p - head.c_str());
  std::vector<uint8_t> r = start_record(kRecordLayTiles);
  put32(&r, count);
  for (int32_t t = 0; t < count; ++t) {
    std::string text;
    if (!next_text_line(line, &text)) return false;
    const char* q = text.c_str();
    skip_blanks(&q);
    uint32_t colour = 0;
    int32_t values[kTileStyleValues] = {};
    int16_t k = 0, m = 0;
    if (!expect_keyword(&q, "mosaic_tile") || !expect_keyword(&q, "color") ||
        !read_colour(&q, &colour))
      return false;
    for (int i = 0; i < kTileStyleValues; ++i)
      if (!read_number_arg(&q, kStyleWords[i], &values[i], 1, 0)) return false;
    if (!read_short_arg(&q, "n_pts", &k, 1, 0) || !read_short_arg(&q, "n_out_pts", &m, 1, 0) ||
        !expect_end_of_line(&q))
      return false;
    // Counts no document could hold would make a record no reader takes.
    if (k < 2 || k > kMostShapeVertices || m < 1 || m > kMostShapeVertices)
      return fail_script_line(line, ScriptTextError::kOutOfRange);
    put32(&r, int32_t(colour));
    for (int32_t v : values) put32(&r, v);
    put16(&r, k);
    put16(&r, m);
    for (int32_t i = 0; i < k + m; ++i) {
      if (!next_text_line(line, &text)) return false;
      const char* v = text.c_str();
      skip_blanks(&v);
      int32_t x = 0, y = 0;
      if (!expect_keyword(&v, "mosaic_tile_boundary_point") || !read_point(&v, &x, &y) ||
          !expect_end_of_line(&v))
        return false;
      put32(&r, x);
      put32(&r, y);
    }
  }
  if (!end_block(line, "end_lay_tiles")) return false;
  // The header carries the length of what the record holds, whatever the
  // line claimed.
  close_record(&r);
  if (records != nullptr) records->insert(records->end(), r.begin(), r.end());
  return true;
}

struct LaidTile {
  uint32_t colour = 0;
  int32_t values[kTileStyleValues] = {};
  std::vector<TilePoint> shape, outline;
};

// The tiles of a lay_tiles record, as far as it reads; false when it ends
// inside a tile.
bool read_lay_tiles(const uint8_t* bytes, size_t size, std::vector<LaidTile>* out) {
  RecordReader r(bytes, size);
  const int32_t count = r.i32();
  if (!r.ok() || count < 0) return false;
  for (int32_t t = 0; t < count; ++t) {
    LaidTile tile;
    tile.colour = uint32_t(r.i32()) & 0x00FFFFFFu;
    for (int32_t& v : tile.values) v = r.i32();
    const int16_t k = r.i16(), m = r.i16();
    if (!r.ok() || k < 0 || m < 0 || size_t(k + m) * 8 > size) return false;
    for (int16_t i = 0; i < k; ++i) tile.shape.push_back({r.i32(), r.i32()});
    for (int16_t i = 0; i < m; ++i) tile.outline.push_back({r.i32(), r.i32()});
    if (!r.ok()) return false;
    out->push_back(std::move(tile));
  }
  return true;
}

bool print_lay_tiles(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::vector<LaidTile> tiles;
  if (!read_lay_tiles(bytes, size, &tiles)) return false;
  lines->push_back("lay_tiles tiles " + std::to_string(tiles.size()) + " length " +
                   std::to_string(int32_t(bp::LoadBE32(bytes + 4))));
  for (const LaidTile& t : tiles) {
    std::string l = "  mosaic_tile color " + colour_text(t.colour);
    for (int i = 0; i < kTileStyleValues; ++i)
      l += std::string(" ") + kStyleWords[i] + " " + fixed_text(t.values[i]);
    l += " n_pts " + std::to_string(t.shape.size()) + " n_out_pts " +
         std::to_string(t.outline.size());
    lines->push_back(l);
    for (const auto* ring : {&t.shape, &t.outline})
      for (TilePoint v : *ring)
        lines->push_back("    mosaic_tile_boundary_point x " + fixed_text(v.x) + " y " +
                         fixed_text(v.y));
  }
  lines->push_back("end_lay_tiles");
  return true;
}

TilePolygon* polygon_from(const std::vector<TilePoint>& pts) {
  TilePolygon* p = vlr_new_polygon(int32_t(pts.size()));
  if (p == nullptr) return nullptr;
  std::copy(pts.begin(), pts.end(), tile_vertices(p));
  tile_vertices(p)[p->n] = pts.empty() ? TilePoint{0, 0} : pts.front();
  polygon_compute_bounds(p);
  return p;
}

bool play_lay_tiles(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  std::vector<LaidTile> tiles;
  const bool whole = read_lay_tiles(bytes, size, &tiles);
  std::vector<MosaicTile*> made;
  QDRect united{0, 0, 0, 0};
  for (const LaidTile& t : tiles) {
    if (t.shape.size() < 2 || t.outline.empty()) break;
    MosaicTile* tile = vlr_new_record();
    if (tile == nullptr) break;
    tile->colour = t.colour;
    tile->style_id = find_or_add_tile_style(c, t.values);
    tile->shape = polygon_from(t.shape);
    tile->outline = tile->shape != nullptr ? polygon_from(t.outline) : nullptr;
    if (tile->style_id < 0 || tile->outline == nullptr) {
      vlr_free_record(tile);
      break;
    }
    add_made_tile(c, tile);
    made.push_back(tile);
    const QDRect r = tile_shape_rect(tile);
    united = made.size() == 1 ? r : qd_rect_union(united, r);
  }
  if (!made.empty()) {
    rerender_tiles(c, united, false);
    MarkDocumentChanged(c, true);
    record_laid_tiles(c, made);
  }
  return whole;
}

bool describe_lay_tiles(const uint8_t* bytes, size_t size, int32_t base) {
  RecordReader r(bytes, size);
  describe_integer32(321, base + int32_t(r.at()), 1, 0);
  const int32_t count = r.i32();
  if (!r.ok()) return false;
  for (int32_t t = 0; t < count; ++t) {
    describe_colour(324, base + int32_t(r.at()), 0);
    r.i32();
    const int16_t labels[kTileStyleValues] = {325, 326, 327, 328, 333, 334, 335, 336};
    for (int i = 0; i < kTileStyleValues; ++i) {
      const bool pixels = i == kStyleWidth || i == kStyleLength || i == kStyleGrout;
      describe_fixed_step(labels[i], base + int32_t(r.at()), 0, pixels ? 32 << 16 : 1 << 16,
                          pixels ? 6554 : 655, pixels ? 2 : 0);
      r.i32();
    }
    describe_integer16(329, base + int32_t(r.at()), 3, 100);
    const int16_t k = r.i16();
    describe_integer16(330, base + int32_t(r.at()), 3, 100);
    const int16_t m = r.i16();
    if (!r.ok() || k < 0 || m < 0) return false;
    for (int32_t i = 0; i < k + m; ++i) {
      describe_integer32(331, base + int32_t(r.at()), 1, 0);
      r.i32();
      describe_integer32(332, base + int32_t(r.at()), 1, 0);
      r.i32();
    }
    if (!r.ok()) return false;
  }
  return true;
}

// --- erase_tiles and color_tiles -------------------------------------------

struct Located {
  TilePoint at{0, 0};
  uint32_t colour = 0;
};

bool parse_located(ScriptLineContext* line, std::vector<uint8_t>* records, bool coloured) {
  const std::string head = line->line + '\r';
  const char* p = head.c_str() + line->cursor;
  int32_t count = 0;
  if (!read_int32_arg(&p, "tiles", &count, 0, kMostEntries) || !expect_end_of_line(&p))
    return false;
  line->cursor = size_t(p - head.c_str());
  std::vector<uint8_t> r = start_record(coloured ? kRecordColorTiles : kRecordEraseTiles);
  put32(&r, count);
  for (int32_t i = 0; i < count; ++i) {
    std::string text;
    if (!next_text_line(line, &text)) return false;
    const char* q = text.c_str();
    skip_blanks(&q);
    int32_t x = 0, y = 0;
    uint32_t colour = 0;
    if (!expect_keyword(&q, "tile_location") || !read_point(&q, &x, &y)) return false;
    if (coloured && (!expect_keyword(&q, "color") || !read_colour(&q, &colour))) return false;
    if (!expect_end_of_line(&q)) return false;
    put32(&r, x);
    put32(&r, y);
    if (coloured) put32(&r, int32_t(colour));
  }
  if (!end_block(line, coloured ? "end_color_tiles" : "end_erase_tiles")) return false;
  close_record(&r);
  if (records != nullptr) records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool read_located(const uint8_t* bytes, size_t size, bool coloured, std::vector<Located>* out) {
  RecordReader r(bytes, size);
  const int32_t count = r.i32();
  if (!r.ok() || count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    Located l;
    l.at.x = r.i32();
    l.at.y = r.i32();
    if (coloured) l.colour = uint32_t(r.i32()) & 0x00FFFFFFu;
    if (!r.ok()) return false;
    out->push_back(l);
  }
  return true;
}

bool print_located(const uint8_t* bytes, size_t size, std::vector<std::string>* lines,
                   bool coloured) {
  std::vector<Located> entries;
  if (!read_located(bytes, size, coloured, &entries)) return false;
  const char* name = coloured ? "color_tiles" : "erase_tiles";
  lines->push_back(std::string(name) + " tiles " + std::to_string(entries.size()));
  for (const Located& l : entries) {
    std::string text = "  tile_location x " + fixed_text(l.at.x) + " y " + fixed_text(l.at.y);
    if (coloured) text += " color " + colour_text(l.colour);
    lines->push_back(text);
  }
  lines->push_back(std::string("end_") + name);
  return true;
}

bool describe_located(const uint8_t* bytes, size_t size, int32_t base, bool coloured) {
  RecordReader r(bytes, size);
  describe_integer32(321, base + int32_t(r.at()), 1, 0);
  const int32_t count = r.i32();
  if (!r.ok()) return false;
  for (int32_t i = 0; i < count; ++i) {
    describe_integer32(331, base + int32_t(r.at()), 1, 0);
    r.i32();
    describe_integer32(332, base + int32_t(r.at()), 1, 0);
    r.i32();
    if (coloured) {
      describe_colour(324, base + int32_t(r.at()), 0);
      r.i32();
    }
    if (!r.ok()) return false;
  }
  return true;
}

bool play_erase_tiles(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  std::vector<Located> entries;
  const bool whole = read_located(bytes, size, false, &entries);
  bool pushed = false;
  for (const Located& l : entries) {
    MosaicTile* t = find_tile_at_point(c, l.at);
    if (t == nullptr || is_guard_tile(t)) continue;
    const QDRect r = tile_shape_rect(t);
    if (!erase_tile_into_undo(c, t, &pushed)) break;
    rerender_tiles(c, r, false);
    MarkDocumentChanged(c, true);
  }
  return whole;
}

bool play_color_tiles(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  std::vector<Located> entries;
  const bool whole = read_located(bytes, size, true, &entries);
  bool pushed = false;
  bool any = false;
  QDRect united{0, 0, 0, 0};
  for (const Located& l : entries) {
    MosaicTile* t = find_tile_at_point(c, l.at);
    if (t == nullptr) continue;
    if (!recolour_tile_with_undo(c, t, l.colour, &pushed)) break;
    united = any ? qd_rect_union(united, tile_shape_rect(t)) : tile_shape_rect(t);
    any = true;
  }
  if (any) {
    MarkDocumentChanged(c, true);
    rerender_tiles(c, united, false);
  }
  return whole;
}

// --- The small records ---------------------------------------------------------

uint32_t payload_colour(const uint8_t* bytes, size_t size, bool* ok) {
  RecordReader r(bytes, size);
  const auto v = uint32_t(r.i32());
  *ok = r.ok();
  return v & 0x00FFFFFFu;
}

bool play_init_mosaic(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  bool ok = false;
  const uint32_t grout = payload_colour(bytes, size, &ok);
  if (!ok) return false;
  clear_user_cancelled();
  if (push_undo_entry(c, kUndoMosaicInit, kRecordInitMosaic, false))
    add_rect_to_undo_entry(c, QDRect{0, 0, c->height, c->width}, false);
  c->paper_colour = 0xFF000000u | grout;
  const bool made = init_mosaic(c);
  if (made) alloc_tile_renderer(c);
  finish_undo_entry();
  return played_ok(made ? Status::success() : Status::alert(11, kVXErrNoMemory));
}

bool play_grout_change(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  bool ok = false;
  const uint32_t grout = payload_colour(bytes, size, &ok);
  if (!ok) return false;
  if (push_undo_entry(c, kUndoGroutColour, kRecordGroutColorChange, false)) {
    if (auto* e = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(c)))
      e->saved_word = int32_t(c->paper_colour);
  }
  c->paper_colour = 0xFF000000u | grout;
  rerender_all_tiles(c, true);
  MarkDocumentChanged(c, true);
  write_grout_record(kRecordGroutColorChange, grout);
  return true;
}

bool play_reset_mosaic(const uint8_t*, size_t, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  clear_tiles_into_undo(c);
  mosaic_options().respect_edge = false;
  fill_canvas_with_grout(c, true);
  MarkDocumentChanged(c, true);
  write_plain_mosaic_record(kRecordResetMosaic);
  return true;
}

bool play_rerender_mosaic(const uint8_t*, size_t, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  rerender_all_tiles(c, true);
  MarkDocumentChanged(c, true);
  write_plain_mosaic_record(kRecordRerenderMosaic);
  return true;
}

bool play_tiles_into_mask(const uint8_t*, size_t, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  const Status done = render_tiles_into_mask(c);
  if (!done.ok()) return played_ok(done);
  write_plain_mosaic_record(kRecordRenderTilesIntoMask);
  MarkDocumentChanged(c, true);
  return true;
}

bool play_respect_edge(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  RecordReader r(bytes, size);
  const int16_t flag = r.i16();
  if (!r.ok()) return false;
  mosaic_options().respect_edge = flag != 0;
  if (flag != 0) {
    if (!lay_edge_tiles(c)) Beep(1);
  } else {
    remove_edge_tiles(c);
  }
  MarkDocumentChanged(c, true);
  write_respect_edge_record(flag != 0);
  return true;
}

bool play_alloc_fd(const uint8_t*, size_t, const ScriptPlayback&) {
  canvas* c = get_current_picture();
  if (c == nullptr) return true;
  const bool made = alloc_tile_coverage(c);
  write_plain_mosaic_record(kRecordAllocFd);
  if (made) alloc_tile_renderer(c);
  return played_ok(made ? Status::success() : Status::alert(11, kVXErrNoMemory));
}

constexpr ScriptField kGroutField[] = {
    {.name = "grout_color", .type = ScriptFieldType::kColour, .label = 106}};
constexpr ScriptField kGroutChangeField[] = {
    {.name = nullptr, .type = ScriptFieldType::kColour, .label = 106}};
constexpr ScriptField kRespectEdgeField[] = {{.name = "is",
                                              .type = ScriptFieldType::kInt16,
                                              .minimum = 1,
                                              .maximum = 0,
                                              .label = 106,
                                              .shown = ScriptFieldShown::kUnranged,
                                              .shown_minimum = 0,
                                              .shown_maximum = 1}};

bool parse_erase(ScriptLineContext* l, int16_t, std::vector<uint8_t>* r) {
  return parse_located(l, r, false);
}
bool parse_colour(ScriptLineContext* l, int16_t, std::vector<uint8_t>* r) {
  return parse_located(l, r, true);
}
bool print_erase(const uint8_t* b, size_t s, std::vector<std::string>* l) {
  return print_located(b, s, l, false);
}
bool print_colour(const uint8_t* b, size_t s, std::vector<std::string>* l) {
  return print_located(b, s, l, true);
}
bool describe_erase(const uint8_t* b, size_t s, int32_t base) {
  return describe_located(b, s, base, false);
}
bool describe_colour_tiles(const uint8_t* b, size_t s, int32_t base) {
  return describe_located(b, s, base, true);
}

}  // namespace mosaic_scripts_detail

void register_mosaic_scripts() {
  namespace d = mosaic_scripts_detail;
  using namespace bw::scriptcore;
  const ScriptCommandDecl decls[] = {
      script_command(kRecordLayTiles, {},
                     {.parse = &d::parse_lay_tiles,
                      .print = &d::print_lay_tiles,
                      .describe = &d::describe_lay_tiles,
                      .play = &d::play_lay_tiles}),
      script_command(kRecordEraseTiles, {},
                     {.parse = &d::parse_erase,
                      .print = &d::print_erase,
                      .describe = &d::describe_erase,
                      .play = &d::play_erase_tiles}),
      script_command(kRecordColorTiles, {},
                     {.parse = &d::parse_colour,
                      .print = &d::print_colour,
                      .describe = &d::describe_colour_tiles,
                      .play = &d::play_color_tiles}),
      script_command(kRecordInitMosaic, d::kGroutField, {.play = &d::play_init_mosaic}),
      script_command(kRecordGroutColorChange, d::kGroutChangeField,
                     {.play = &d::play_grout_change}),
      script_command(kRecordResetMosaic, {}, {.play = &d::play_reset_mosaic}),
      script_command(kRecordRerenderMosaic, {}, {.play = &d::play_rerender_mosaic}),
      script_command(kRecordRenderTilesIntoMask, {}, {.play = &d::play_tiles_into_mask}),
      script_command(kRecordRespectEdge, d::kRespectEdgeField, {.play = &d::play_respect_edge}),
      script_command(kRecordAllocFd, {}, {.play = &d::play_alloc_fd}),
  };
  for (const ScriptCommandDecl& decl : decls) register_script_command_decl(decl);
}

}  // namespace bw::effectsdialogs
