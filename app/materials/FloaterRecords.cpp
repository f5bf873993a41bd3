#include "app/materials/FloaterRecords.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/QzktBlock.h"
#include "foundation/TVXStringUTF8.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kTransparent = 0xFF000000;
constexpr size_t kNameAt = 56;
constexpr size_t kNameBytes = 63;

template <class T>
T Field(const std::vector<uint8_t>& body, size_t at) {
  T v{};
  if (at + sizeof v <= body.size()) std::memcpy(&v, &body[at], sizeof v);
  return v;
}
template <class T>
void SetField(std::vector<uint8_t>& body, size_t at, T v) {
  std::memcpy(&body[at], &v, sizeof v);
}

RecordLocation LocationAt(const std::vector<uint8_t>& body, size_t at) {
  return {Field<int32_t>(body, at), Field<int32_t>(body, at + 4)};
}
void SetLocation(std::vector<uint8_t>& body, size_t at, RecordLocation l) {
  SetField(body, at, l.block);
  SetField(body, at + 4, l.offset);
}

int32_t TileCount(int32_t side) {
  return (side + kLibraryTileSide - 1) / kLibraryTileSide;
}

bool IsGroup(const cruiser* c) {
  return c->kind == kFloaterGroup;
}

std::vector<cruiser*> Members(cruiser* group) {
  std::vector<cruiser*> out;
  auto* g = static_cast<cruiser_group*>(group);
  for (ListLinks* l = g->children.next; l != &g->children; l = l->next)
    out.push_back(static_cast<cruiser*>(queue_of(l)));
  return out;
}

Status NotWritten() {
  return Status::alert(kItemNotWrittenMessage, kVXErrGeneral);
}

// The colour of canvas point (v, h) of a pixel layer: white outside its
// plane or where it is transparent.
uint32_t LayerColourAt(cruiser* c, int32_t v, int32_t h, bool* covered) {
  auto* p = static_cast<picture*>(c);
  TilePicture* plane = colour_plane_of(p);
  const int32_t y = v - c->origin_v, x = h - c->origin_h;
  *covered = false;
  if (plane == nullptr || y < 0 || x < 0 || y >= p->height || x >= p->width) return kWhite;
  uint32_t pixel = kWhite;
  if (!GetPictureRow(plane, int16_t(y), int16_t(x), 1, &pixel)) return kWhite;
  *covered = (pixel >> 24) != 0xFF;
  return pixel & kWhite;
}

// A group's point: its topmost member that covers it.
uint32_t ColourAt(cruiser* c, int32_t v, int32_t h, bool* covered) {
  if (!IsGroup(c)) return LayerColourAt(c, v, h, covered);
  std::vector<cruiser*> members = Members(c);
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    const uint32_t colour = ColourAt(*it, v, h, covered);
    if (*covered) return colour;
  }
  *covered = false;
  return kWhite;
}

Result<RecordLocation> AddLayerContent(LibraryRecordFile& f, cruiser* c, int32_t rows,
                                       int32_t columns, std::vector<uint8_t>& record) {
  if (!reserve_free_blocks(f, rows * columns)) return NotWritten();
  auto* p = static_cast<picture*>(c);
  TilePicture* plane = colour_plane_of(p);
  if (plane == nullptr) return NotWritten();
  std::vector<uint32_t> tile(static_cast<size_t>(kLibraryTilePixels));
  bool failed = false;
  for (int32_t tr = 0; tr < rows; ++tr)
    for (int32_t tc = 0; tc < columns; ++tc) {
      const size_t entry =
          size_t(kFloaterRecordBytes) + 4 * (size_t(tr) * size_t(columns) + size_t(tc));
      const int32_t block = failed ? -1 : alloc_library_blocks(f, 1);
      SetField(record, entry, block);
      if (block < 0) {
        failed = true;
        continue;
      }
      std::fill(tile.begin(), tile.end(), kWhite);
      const int32_t y0 = c->bounds.top - c->origin_v + kLibraryTileSide * tr;
      const int32_t x0 = c->bounds.left - c->origin_h + kLibraryTileSide * tc;
      const int32_t n = std::min(kLibraryTileSide, int32_t(p->width) - x0);
      for (int32_t y = 0; y < kLibraryTileSide && y0 + y < p->height && n > 0; ++y)
        if (y0 + y >= 0 && x0 >= 0)
          GetPictureRow(plane, int16_t(y0 + y), int16_t(x0), int16_t(n),
                        &tile[size_t(y) * size_t(kLibraryTileSide)]);
      if (!write_tile_block(f, block, tile.data())) failed = true;
    }
  if (failed) return NotWritten();
  return kNoRecord;
}

void FreeTiles(LibraryRecordFile& f, const std::vector<uint8_t>& record, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const auto block = Field<int32_t>(record, size_t(kFloaterRecordBytes) + 4 * size_t(i));
    if (block > 0) free_library_block(f, block);
  }
}

void FreeRecord(LibraryRecordFile& f, RecordLocation at) {
  if (!at.none()) free_library_record(f, at);
}

}  // namespace

std::optional<std::vector<uint32_t>> make_item_thumbnail(cruiser* source) {
  if (source == nullptr) return std::nullopt;
  const int32_t h = source->bounds.bottom - source->bounds.top;
  const int32_t w = source->bounds.right - source->bounds.left;
  // Empty bounds would divide by zero below.
  if (h <= 0 || w <= 0) return std::nullopt;
  std::vector<uint32_t> out(size_t(kThumbnailSide) * kThumbnailSide, kWhite);
  int32_t rows = kThumbnailSide, columns = kThumbnailSide, top = 0, left = 0;
  int64_t row_step, column_step;
  if (h < w) {
    rows = std::min<int32_t>(kThumbnailSide, (kThumbnailSide * h + w / 2) / w);
    rows = std::max(rows, 1);
    top = (kThumbnailSide - rows) / 2;
    row_step = (int64_t(h) << 16) / rows;
    column_step = (int64_t(w) << 16) / kThumbnailSide;
  } else {
    columns = std::min<int32_t>(kThumbnailSide, (kThumbnailSide * w + h / 2) / h);
    columns = std::max(columns, 1);
    left = (kThumbnailSide - columns) / 2;
    column_step = (int64_t(w) << 16) / columns;
    row_step = (int64_t(h) << 16) / kThumbnailSide;
  }
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const auto v = int32_t(source->bounds.top + ((i * row_step) >> 16));
      const auto hpos = int32_t(source->bounds.left + ((j * column_step) >> 16));
      bool covered = false;
      out[size_t(top + i) * kThumbnailSide + size_t(left + j)] =
          ColourAt(source, v, hpos, &covered);
    }
  return out;
}

Result<RecordLocation> add_floater_record(LibraryRecordFile& f, cruiser* source,
                                          const std::string& name, bool top_level, int16_t x0,
                                          int16_t y0) {
  if (source == nullptr || library_file_is_read_only(f)) return NotWritten();
  const bool group = IsGroup(source);
  const int32_t height = source->bounds.bottom - source->bounds.top;
  const int32_t width = source->bounds.right - source->bounds.left;
  if (!group && (height <= 0 || width <= 0)) return NotWritten();
  std::vector<cruiser*> members;
  int32_t rows = 0, columns = 0;
  size_t table = 0;
  if (group) {
    members = Members(source);
    rows = int32_t(members.size());
    table = 8 * members.size();
    if (top_level) {
      x0 = source->bounds.left;
      y0 = source->bounds.top;
    }
  } else {
    rows = TileCount(height);
    columns = TileCount(width);
    table = 4 * size_t(rows) * size_t(columns);
  }
  if (kFloaterRecordBytes + table > size_t(kLargestRecordBody)) return NotWritten();
  std::vector<uint8_t> record;
  try {
    record.assign(size_t(kFloaterRecordBytes) + table, 0);
  } catch (const std::bad_alloc&) {
    return Status::alert(11, kVXErrNoMemory);
  }
  uint32_t flags = (group ? kGroupItemFlag : 0) | (top_level ? kTopLevelItemFlag : 0);
  SetField(record, 0, flags);
  SetField(record, 4, int16_t(height));
  SetField(record, 6, int16_t(width));
  SetField(record, 8, int16_t(rows));
  SetField(record, 10, int16_t(columns));
  const auto* as_layer = group ? nullptr : static_cast<const layer*>(source);
  if (f.header.kind == kImagePortfolioKind) {
    SetField(record, 16, int16_t(source->bounds.left - x0));
    SetField(record, 18, int16_t(source->bounds.top - y0));
    if (as_layer != nullptr) SetField(record, 120, as_layer->composite_method);
  }
  if (as_layer != nullptr && f.header.kind != kNozzleLibraryKind)
    SetField(record, 20, uint32_t(as_layer->layer_opacity));
  if (as_layer != nullptr) SetField(record, 24, as_layer->layer_value);
  SetField(record, 28, int32_t(0x10000));
  SetLocation(record, 32, kNoRecord);
  SetLocation(record, 40, kNoRecord);
  SetLocation(record, 48, kNoRecord);
  const size_t name_length = std::min(name.size(), kNameBytes);
  record[kNameAt] = uint8_t(name_length);
  std::memcpy(&record[kNameAt + 1], name.data(), name_length);
  const float resolution =
      as_layer != nullptr && as_layer->resolution > 0 ? as_layer->resolution : kDefaultResolution;
  SetField(record, 12, int32_t(double(resolution) * 65536.0 + 0.5));

  // The same-named item goes only once this one is written.
  unsigned char pname[256];
  pname[0] = uint8_t(name_length);
  std::memcpy(pname + 1, name.data(), name_length);
  RecordLocation replaced = kNoRecord;
  if (top_level) find_item_location(f, pname, &replaced);

  // Content: the members' records, or the tiles.
  auto undo_content = [&] {
    if (group) {
      for (size_t i = 0; i < members.size(); ++i) {
        const RecordLocation m = LocationAt(record, size_t(kFloaterRecordBytes) + 8 * i);
        if (!m.none()) delete_floater_record(f, m, false);
      }
    } else {
      FreeTiles(f, record, rows * columns);
    }
  };
  auto fail = [&](Status status) -> Result<RecordLocation> {
    if (top_level) write_library_file_header(f);
    return status;
  };
  if (group) {
    for (size_t i = 0; i < members.size(); ++i)
      SetLocation(record, size_t(kFloaterRecordBytes) + 8 * i, kNoRecord);
    bool failed = false;
    for (size_t i = 0; i < members.size(); ++i) {
      unsigned char member_name[256];
      if (!members[i]->name.ToPascalString(member_name)) member_name[0] = 0;
      const std::string mname(reinterpret_cast<const char*>(member_name + 1), member_name[0]);
      Result<RecordLocation> m = add_floater_record(f, members[i], mname, false, x0, y0);
      if (!m.ok()) {
        failed = true;
        continue;
      }
      SetLocation(record, size_t(kFloaterRecordBytes) + 8 * i, m.value());
    }
    if (failed) {
      undo_content();
      return fail(NotWritten());
    }
  } else {
    for (int32_t i = 0; i < rows * columns; ++i)
      SetField(record, size_t(kFloaterRecordBytes) + 4 * size_t(i), int32_t(-1));
    reset_composite_cache();
    Result<RecordLocation> content = AddLayerContent(f, source, rows, columns, record);
    if (!content.ok()) {
      undo_content();
      return fail(content.status());
    }
  }

  RecordLocation thumbnail = kNoRecord, outlines = kNoRecord;
  auto undo_all = [&] {
    FreeRecord(f, thumbnail);
    FreeRecord(f, outlines);
    undo_content();
  };
  if (top_level) {
    if (std::optional<std::vector<uint32_t>> pixels = make_item_thumbnail(source)) {
      thumbnail =
          add_attr_record(f, pixels->data(), int32_t(pixels->size() * 4), kThumbnailRecordType);
      if (thumbnail.none()) {
        undo_all();
        return fail(NotWritten());
      }
      SetLocation(record, 40, thumbnail);
    }
  }
  if (as_layer != nullptr && !list_is_empty(&static_cast<picture*>(source)->friskets)) {
    std::optional<QzktBlock> block =
        pack_frisket_list(&static_cast<picture*>(source)->friskets, 0, false);
    if (block.has_value()) {
      const std::vector<uint8_t> words = block->host_words();
      outlines = add_attr_record(f, words.data(), int32_t(words.size()), kOutlineRecordType);
      if (outlines.none()) {
        undo_all();
        return fail(NotWritten());
      }
      SetLocation(record, 32, outlines);
    }
  }
  const RecordLocation at =
      add_attr_record(f, record.data(), int32_t(record.size()), kFloaterRecordType);
  if (at.none()) {
    undo_all();
    return fail(NotWritten());
  }
  if (top_level) {
    ++f.header.item_count;
    write_library_file_header(f);
    if (!replaced.none()) delete_floater_record(f, replaced, true);
    fsync(f.fd);
  }
  return at;
}

bool delete_floater_record(LibraryRecordFile& f, RecordLocation at, bool top_level) {
  uint32_t type = 0;
  std::vector<uint8_t> record;
  if (!read_library_record(f, at, &type, &record) || type != kFloaterRecordType ||
      record.size() < size_t(kFloaterRecordBytes))
    return false;
  const auto flags = Field<uint32_t>(record, 0);
  const auto rows = Field<int16_t>(record, 8), columns = Field<int16_t>(record, 10);
  if ((flags & kGroupItemFlag) != 0) {
    for (int32_t i = 0; i < rows; ++i) {
      const size_t entry = size_t(kFloaterRecordBytes) + 8 * size_t(i);
      if (entry + 8 > record.size()) break;
      const RecordLocation m = LocationAt(record, entry);
      if (!m.none()) delete_floater_record(f, m, false);
    }
  } else if (rows > 0 && columns > 0) {
    const int32_t count = std::min<int32_t>(
        rows * columns, int32_t((record.size() - size_t(kFloaterRecordBytes)) / 4));
    FreeTiles(f, record, count);
  }
  for (const size_t field : {size_t(32), size_t(40), size_t(48)})
    FreeRecord(f, LocationAt(record, field));
  if (!free_library_record(f, at)) return false;
  if (top_level) {
    f.header.item_count = std::max(0, f.header.item_count - 1);
    write_library_file_header(f);
  }
  return true;
}

bool delete_item_by_name(LibraryRecordFile& f, const unsigned char* name) {
  RecordLocation at;
  return find_item_location(f, name, &at) && delete_floater_record(f, at, true);
}

cruiser* load_floater_record(LibraryRecordFile& f, RecordLocation at, bool at_origin,
                             int16_t nesting_level) {
  uint32_t type = 0;
  std::vector<uint8_t> record;
  if (!read_library_record(f, at, &type, &record) || type != kFloaterRecordType ||
      record.size() < size_t(kFloaterRecordBytes))
    return nullptr;
  const auto flags = Field<uint32_t>(record, 0);
  const auto height = Field<int16_t>(record, 4), width = Field<int16_t>(record, 6);
  const auto rows = Field<int16_t>(record, 8), columns = Field<int16_t>(record, 10);
  unsigned char pname[256];
  pname[0] = std::min<uint8_t>(record[kNameAt], uint8_t(kNameBytes));
  std::memcpy(pname + 1, &record[kNameAt + 1], pname[0]);
  if ((flags & kGroupItemFlag) != 0) {
    if (rows < 0 || size_t(kFloaterRecordBytes) + 8 * size_t(rows) > record.size()) return nullptr;
    cruiser_group* group = new_layer_group();
    if (group == nullptr) return nullptr;
    group->name.AssignPascalString(pname);
    bool failed = false;
    for (int32_t i = 0; i < rows; ++i) {
      cruiser* member =
          load_floater_record(f, LocationAt(record, size_t(kFloaterRecordBytes) + 8 * size_t(i)),
                              false, int16_t(nesting_level + 1));
      if (member == nullptr) {
        failed = true;
        continue;
      }
      list_insert_after(group->children.previous, &member->link);
    }
    if (failed) {
      release_cruiser(group);
      return nullptr;
    }
    update_group_bounds(group);
    group->nesting_depth = nesting_level;
    return group;
  }
  if (height <= 0 || width <= 0 || rows != TileCount(height) || columns != TileCount(width) ||
      size_t(kFloaterRecordBytes) + 4 * size_t(rows) * size_t(columns) > record.size())
    return nullptr;
  layer* l = new_layer(height, width, kTransparent);
  if (l == nullptr) return nullptr;
  const int16_t top = at_origin ? 0 : Field<int16_t>(record, 18);
  const int16_t left = at_origin ? 0 : Field<int16_t>(record, 16);
  l->bounds = {top, left, int16_t(top + height), int16_t(left + width)};
  l->origin_v = top;
  l->origin_h = left;
  l->name.AssignPascalString(pname);
  l->layer_opacity = uint16_t(Field<uint32_t>(record, 20) & 0xFFFF);
  if (f.header.kind != kImagePortfolioKind || l->layer_opacity == 0) l->layer_opacity = 0xFFFF;
  if (f.header.kind == kImagePortfolioKind) l->composite_method = Field<int16_t>(record, 120);
  l->layer_value = Field<int32_t>(record, 24);
  TilePicture* plane = colour_plane_of(l);
  std::vector<uint32_t> tile(static_cast<size_t>(kLibraryTilePixels));
  for (int32_t tr = 0; tr < rows; ++tr)
    for (int32_t tc = 0; tc < columns; ++tc) {
      const auto block = Field<int32_t>(
          record, size_t(kFloaterRecordBytes) + 4 * (size_t(tr) * size_t(columns) + size_t(tc)));
      if (!read_tile_block(f, block, tile.data())) {
        release_cruiser(l);
        return nullptr;
      }
      const int32_t n = std::min(kLibraryTileSide, width - kLibraryTileSide * tc);
      for (int32_t y = kLibraryTileSide * tr;
           y < std::min<int32_t>(height, kLibraryTileSide * (tr + 1)); ++y)
        PutPictureRow(plane, int16_t(y), int16_t(kLibraryTileSide * tc), int16_t(n),
                      &tile[size_t(y - kLibraryTileSide * tr) * size_t(kLibraryTileSide)]);
    }
  uint32_t outline_type = 0;
  std::vector<uint8_t> words;
  if (read_library_record(f, LocationAt(record, 32), &outline_type, &words) &&
      outline_type == kOutlineRecordType)
    read_qzkt_paths(&l->friskets, QzktBlock::from_host_words(words), false, nullptr);
  l->nesting_depth = nesting_level;
  return l;
}
