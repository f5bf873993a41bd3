#include "app/materials/FloaterRecords.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/QzktBlock.h"
#include "app/fileio/FileHelpers.h"
#include "app/materials/NozzleState.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "rip/LayerPixels.h"
#include "rip/MipMap.h"
#include "rip/PackedColour.h"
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

// The thumbnail's colour of canvas point (v, h): a group's members
// composited, a layer's mean over `radius` (16.16), and with `blend` the
// layer's transparent parts turned white.
uint32_t ThumbnailColourAt(cruiser* c, int32_t v, int32_t h, int32_t radius, bool blend) {
  if (IsGroup(c)) {
    const uint32_t colour = get_group_composite_pixel(c, int16_t(h), int16_t(v));
    return colour == 0xFFFFFFFFu ? kWhite : colour;
  }
  auto* l = static_cast<layer*>(c);
  const SampleLayer sample = sample_layer_of(l);
  const auto x = int16_t(h - c->origin_h), y = int16_t(v - c->origin_v);
  uint32_t colour = 0;
  canvas* document = get_current_picture();
  if (l->depth_plane.IsValid() && document != nullptr) {
    // A layer with depth shows as the document lights it.
    get_layer_row_impasto(document, l, y, x, 1, &colour);
    colour &= kWhite;
  } else {
    colour = get_layer_color_pixel_avg(&sample, x, y, radius) & kWhite;
  }
  if (!blend || (l->masking_options[1] == 0 && list_is_empty(&l->friskets))) return colour;
  uint32_t a = 257 * (get_layer_color_pixel(&sample, x, y) >> 24);
  if (l->masking_options[0] != 0) a = 0xFFFF - a;
  const uint32_t t = ((0xFFFF - a) * uint32_t(l->layer_opacity)) >> 16;
  return lerp_rgb(colour, kWhite, uint16_t(0xFFFF - t));
}

Result<RecordLocation> AddLayerContent(LibraryRecordFile& f, cruiser* c, int32_t rows,
                                       int32_t columns, std::vector<uint8_t>& record) {
  if (!reserve_free_blocks(f, rows * columns)) return NotWritten();
  auto* p = static_cast<picture*>(c);
  if (colour_plane_of(p) == nullptr) return NotWritten();
  // The rows as the document shows them: wet paint in, and lit by the
  // layer's impasto where the document shows it.
  canvas* document = get_current_picture();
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
          get_layer_row_impasto(document, p, int16_t(y0 + y), int16_t(x0), int16_t(n),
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

std::optional<std::vector<uint32_t>> make_item_thumbnail(cruiser* source, bool blend_into_white) {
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
  const auto radius = int32_t(row_step / 3);
  const bool blend = blend_into_white && !IsGroup(source);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const auto v = int32_t(source->bounds.top + ((i * row_step) >> 16));
      const auto hpos = int32_t(source->bounds.left + ((j * column_step) >> 16));
      out[size_t(top + i) * kThumbnailSide + size_t(left + j)] =
          ThumbnailColourAt(source, v, hpos, radius, blend);
    }
  return out;
}

namespace {

// The kind-dependent values K1 to K4 (at 16, 18, 120, 122) and the value at
// 20 of an item written from `source` into a library of `kind`.
void SetKindValues(std::vector<uint8_t>& record, uint32_t kind, const cruiser* source,
                   const layer* as_layer, bool document_layer, int16_t x0, int16_t y0,
                   uint32_t* flags) {
  if (kind == kNozzleLibraryKind) {
    const NozzleState& n = current_nozzle();
    SetField(record, 16, n.rank_items[0]);
    SetField(record, 18, n.rank_items[1]);
    SetField(record, 120, n.rank_items[2]);
    SetField(record, 122, n.ranks);
    SetField(record, 20, uint32_t(uint16_t(n.item_width)) << 16 | uint16_t(n.item_height));
    if (n.use_brush_grid != 0) *flags |= kFurtherItemFlag;
    return;
  }
  if (kind == kImagePortfolioKind) {
    SetField(record, 16, int16_t(source->bounds.left - x0));
    SetField(record, 18, int16_t(source->bounds.top - y0));
    if (as_layer != nullptr) SetField(record, 120, as_layer->composite_method);
  } else if (kind == kPatternLibraryKind && as_layer != nullptr) {
    SetField(record, 16, as_layer->wrap_mode);
    SetField(record, 18, as_layer->wrap_shift);
    SetField(record, 120, as_layer->wrap_values[0]);
    SetField(record, 122, as_layer->wrap_values[1]);
  }
  if (document_layer) SetField(record, 20, uint32_t(as_layer->layer_opacity));
}

int32_t CurrentResolution(const layer* as_layer) {
  const canvas* document = get_current_picture();
  float resolution = document != nullptr ? document->resolution : 0.0f;
  if (resolution <= 0 && as_layer != nullptr) resolution = as_layer->resolution;
  if (resolution <= 0) resolution = kDefaultResolution;
  return int32_t(double(resolution) * 65536.0 + 0.5);
}

// The outlines of the layer packed for its 'QZKT' record, the selected ones
// taken by the save offset (16.16) while they are packed.
std::optional<QzktBlock> PackOutlines(picture* p, LongPoint save_offset) {
  const bool moved = save_offset.x != 0 || save_offset.y != 0;
  if (moved) translate_selected_friskets(&p->friskets, save_offset);
  std::optional<QzktBlock> block = pack_frisket_list(&p->friskets, 0, false);
  if (moved) translate_selected_friskets(&p->friskets, LongPoint{-save_offset.x, -save_offset.y});
  return block;
}

Result<RecordLocation> AddItem(LibraryRecordFile& f, cruiser* source, const std::string& name,
                               bool top_level, int16_t x0, int16_t y0, LongPoint save_offset) {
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
    return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  }
  // A member's outlines move by the offset of the item it belongs to.
  if (top_level)
    save_offset = {(source->origin_h - source->bounds.left) * 65536,
                   (source->origin_v - source->bounds.top) * 65536};
  auto* as_layer = group ? nullptr : static_cast<layer*>(source);
  const bool document_layer = as_layer != nullptr && as_layer->margin_layer != 0;
  uint32_t flags = (group ? kGroupItemFlag : 0) | (top_level ? kTopLevelItemFlag : 0);
  if (document_layer) {
    if (as_layer->masking_options[1] != 0) flags |= kMaskAppliedItemFlag;
    if (as_layer->masking_options[0] != 0) flags |= kMaskInvertedItemFlag;
    if (as_layer->layer_value_set != 0) flags |= kFurtherItemFlag;
  }
  SetKindValues(record, f.header.kind, source, as_layer, document_layer, x0, y0, &flags);
  SetField(record, 0, flags);
  SetField(record, 4, int16_t(height));
  SetField(record, 6, int16_t(width));
  SetField(record, 8, int16_t(rows));
  SetField(record, 10, int16_t(columns));
  if (as_layer != nullptr) SetField(record, 24, as_layer->layer_value);
  SetField(record, 28, int32_t(0x10000));
  SetLocation(record, 32, kNoRecord);
  SetLocation(record, 40, kNoRecord);
  SetLocation(record, 48, kNoRecord);
  const size_t name_length = std::min(name.size(), kNameBytes);
  record[kNameAt] = uint8_t(name_length);
  std::memcpy(&record[kNameAt + 1], name.data(), name_length);
  SetField(record, 12, CurrentResolution(as_layer));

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
      Result<RecordLocation> m = AddItem(f, members[i], mname, false, x0, y0, save_offset);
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
    if (std::optional<std::vector<uint32_t>> pixels =
            make_item_thumbnail(source, f.header.kind == kImagePortfolioKind)) {
      thumbnail =
          add_attr_record(f, pixels->data(), int32_t(pixels->size() * 4), kThumbnailRecordType);
      if (thumbnail.none()) {
        undo_all();
        return fail(NotWritten());
      }
      SetLocation(record, 40, thumbnail);
    }
  }
  if (as_layer != nullptr && !list_is_empty(&as_layer->friskets)) {
    if (std::optional<QzktBlock> block = PackOutlines(as_layer, save_offset)) {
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

}  // namespace

Result<RecordLocation> add_floater_record(LibraryRecordFile& f, cruiser* source,
                                          const std::string& name, bool top_level, int16_t x0,
                                          int16_t y0) {
  return AddItem(f, source, name, top_level, x0, y0, LongPoint{0, 0});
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

namespace {

// The mip-map pyramid a loaded pattern or nozzle keeps: its levels, and
// the view of the picture's planes they were reduced from.
class LayerMipMap : public picture_owned_object {
 public:
  SampleLayer source;
  Mip mip;
};

Status NotLoaded() {
  return Status::from_code(kVXErrNoSuchData, "library item");
}

// A pattern is sampled as one picture, a nozzle as its grid of items.
void BuildMipMap(picture* p, bool nozzle, int32_t columns, int32_t rows) {
  if (p->owned_object == nullptr) p->owned_object = new LayerMipMap;
  auto* owned = dynamic_cast<LayerMipMap*>(p->owned_object);
  if (owned == nullptr) return;
  set_document_cursor(kBusyCursor);
  mip_clear(&owned->mip);
  owned->source = sample_layer_of(p);
  if (mip_build(&owned->mip, &owned->source, nozzle, nozzle ? columns : 1, nozzle ? rows : 1))
    mip_update_all(&owned->mip, nullptr);
  set_document_cursor(kArrowCursor);
}

// A new document for the item, numbered as new untitled documents are;
// its colour shows the paper through the item's transparent parts.
canvas* NewItemDocument(int16_t height, int16_t width) {
  const std::string title = localized_string_or(1, 6, "Untitled").ToStdString() + "-" +
                            std::to_string(take_new_picture_number());
  return NewPicture(height, width, bw::fileio::app_base_string_with(title).c_str(),
                    current_paper_colour(), false);
}

}  // namespace

Mip* layer_mip_map(picture* p) {
  auto* owned = p != nullptr ? dynamic_cast<LayerMipMap*>(p->owned_object) : nullptr;
  return owned != nullptr && owned->mip.level_count > 0 ? &owned->mip : nullptr;
}

Result<cruiser*> load_floater_record(LibraryRecordFile& f, RecordLocation at, bool at_origin,
                                     int16_t nesting_level, bool as_layer, const QDPoint* point) {
  uint32_t type = 0;
  std::vector<uint8_t> record;
  if (!read_library_record(f, at, &type, &record) || type != kFloaterRecordType ||
      record.size() < size_t(kFloaterRecordBytes))
    return NotLoaded();
  const auto flags = Field<uint32_t>(record, 0);
  const auto height = Field<int16_t>(record, 4), width = Field<int16_t>(record, 6);
  const auto rows = Field<int16_t>(record, 8), columns = Field<int16_t>(record, 10);
  const auto k1 = Field<int16_t>(record, 16), k2 = Field<int16_t>(record, 18);
  const auto k3 = Field<int16_t>(record, 120), k4 = Field<int16_t>(record, 122);
  const auto value20 = Field<uint32_t>(record, 20);
  const uint32_t kind = f.header.kind;
  unsigned char pname[256];
  pname[0] = std::min<uint8_t>(record[kNameAt], uint8_t(kNameBytes));
  std::memcpy(pname + 1, &record[kNameAt + 1], pname[0]);
  if ((flags & kGroupItemFlag) != 0) {
    if (rows < 0 || size_t(kFloaterRecordBytes) + 8 * size_t(rows) > record.size())
      return NotLoaded();
    cruiser_group* group = new_layer_group();
    if (group == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
    group->name.AssignPascalString(pname);
    Status failed = Status::success();
    for (int32_t i = 0; i < rows; ++i) {
      Result<cruiser*> member =
          load_floater_record(f, LocationAt(record, size_t(kFloaterRecordBytes) + 8 * size_t(i)),
                              false, int16_t(nesting_level + 1), true, point);
      if (!member.ok()) {
        if (failed.ok()) failed = member.status();
        continue;
      }
      list_insert_after(group->children.previous, &member.value()->link);
    }
    if (!failed.ok()) {
      release_cruiser(group);
      return failed;
    }
    update_group_bounds(group);
    group->origin_h = group->bounds.left;
    group->origin_v = group->bounds.top;
    group->nesting_depth = nesting_level;
    return static_cast<cruiser*>(group);
  }
  if (height <= 0 || width <= 0 || rows != TileCount(height) || columns != TileCount(width) ||
      size_t(kFloaterRecordBytes) + 4 * size_t(rows) * size_t(columns) > record.size())
    return NotLoaded();
  // A nozzle's grid is counted in items of this size: none divides nothing.
  const auto item_width = int16_t(value20 >> 16), item_height = int16_t(value20 & 0xFFFF);
  if (kind == kNozzleLibraryKind && (item_width <= 0 || item_height <= 0)) return NotLoaded();

  // The target: a plain or document layer, or a new document.
  picture* target = nullptr;
  canvas* document = nullptr;
  LongPoint load_offset{0, 0};
  if (as_layer) {
    QDRect r = at_origin ? QDRect{0, 0, height, width}
                         : QDRect{k2, k1, int16_t(k2 + height), int16_t(k1 + width)};
    canvas* current = get_current_picture();
    layer* l = nullptr;
    if (current != nullptr && point != nullptr) {
      r = {int16_t(r.top + point->v), int16_t(r.left + point->h), int16_t(r.bottom + point->v),
           int16_t(r.right + point->h)};
      l = new_layer_for_rect(current, r, kTransparentFill);
    } else {
      l = new_layer(height, width, kTransparentFill);
      if (l != nullptr) {
        l->origin_h = r.left;
        l->origin_v = r.top;
      }
    }
    if (l == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
    l->bounds = r;
    // Only the load in hand says where its outlines go: a load at the
    // origin by its place, any other (a group's members, a kept place) by
    // nothing.
    if (at_origin) load_offset = {r.left * 65536, r.top * 65536};
    l->masking_options[1] = (flags & kMaskAppliedItemFlag) != 0 ? 1 : 0;
    l->masking_options[0] = (flags & kMaskInvertedItemFlag) != 0 ? 1 : 0;
    // Items of other layers than document layers keep no opacity (0).
    const auto opacity = uint16_t(value20 & 0xFFFF);
    l->layer_opacity = kind == kNozzleLibraryKind || opacity == 0 ? 0xFFFF : opacity;
    if (kind == kImagePortfolioKind) l->composite_method = k3;
    l->layer_value_set = (flags & kFurtherItemFlag) != 0 ? 1 : 0;
    l->layer_value = Field<int32_t>(record, 24);
    target = l;
  } else {
    document = NewItemDocument(height, width);
    if (document == nullptr) return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
    target = document;
  }
  if (kind == kPatternLibraryKind) {
    target->wrap_on = 1;
    target->wrap_mode = k1 >= 1 && k1 <= 3 ? k1 : int16_t(1);
    target->wrap_shift = k2;
    target->wrap_values[0] = k3;
    target->wrap_values[1] = k4;
  } else if (kind == kNozzleLibraryKind) {
    NozzleState& n = current_nozzle();
    n.rank_items[0] = k1;
    n.rank_items[1] = k2;
    n.rank_items[2] = k3;
    n.ranks = k4;
    n.item_width = item_width;
    n.item_height = item_height;
    n.use_brush_grid = (flags & kFurtherItemFlag) != 0 ? 1 : 0;
    n.columns = int16_t(width / item_width);
    n.rows = int16_t(height / item_height);
  }
  if (document == nullptr) target->name.AssignPascalString(pname);

  // The pixels, without the white that pads the edge tiles; a document
  // shows its paper where the item is transparent.
  const uint32_t paper = document != nullptr ? document->paper_colour & kWhite : 0;
  TilePicture* plane = colour_plane_of(target);
  std::vector<uint32_t> tile;
  try {
    tile.resize(static_cast<size_t>(kLibraryTilePixels));
  } catch (const std::bad_alloc&) {
    release_cruiser(target);
    return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  }
  for (int32_t tr = 0; tr < rows; ++tr)
    for (int32_t tc = 0; tc < columns; ++tc) {
      const auto block = Field<int32_t>(
          record, size_t(kFloaterRecordBytes) + 4 * (size_t(tr) * size_t(columns) + size_t(tc)));
      if (plane == nullptr || !read_tile_block(f, block, tile.data())) {
        release_cruiser(target);
        return NotLoaded();
      }
      const int32_t n = std::min(kLibraryTileSide, width - kLibraryTileSide * tc);
      for (int32_t y = kLibraryTileSide * tr;
           y < std::min<int32_t>(height, kLibraryTileSide * (tr + 1)); ++y) {
        uint32_t* row = &tile[size_t(y - kLibraryTileSide * tr) * size_t(kLibraryTileSide)];
        if (document != nullptr)
          for (int32_t x = 0; x < n; ++x)
            row[x] = lerp_rgb(row[x] & kWhite, paper, uint16_t(257 * (row[x] >> 24)));
        PutPictureRow(plane, int16_t(y + target->content_v),
                      int16_t(kLibraryTileSide * tc + target->content_h), int16_t(n), row);
      }
    }
  uint32_t outline_type = 0;
  std::vector<uint8_t> words;
  if (read_library_record(f, LocationAt(record, 32), &outline_type, &words) &&
      outline_type == kOutlineRecordType) {
    read_qzkt_paths(&target->friskets, QzktBlock::from_host_words(words), false, nullptr);
    if (load_offset.x != 0 || load_offset.y != 0)
      translate_selected_friskets(&target->friskets, load_offset);
  }
  target->nesting_depth = nesting_level;
  if (kind == kPatternLibraryKind || kind == kNozzleLibraryKind) {
    const NozzleState& n = current_nozzle();
    BuildMipMap(target, kind == kNozzleLibraryKind, n.columns, n.rows);
  }
  return static_cast<cruiser*>(target);
}

uint32_t floater_record_flags(const std::vector<uint8_t>& body) {
  return body.size() < size_t(kFloaterRecordBytes) ? 0 : Field<uint32_t>(body, 0);
}

std::string floater_record_name(const std::vector<uint8_t>& body) {
  if (body.size() < size_t(kFloaterRecordBytes)) return {};
  const size_t n = std::min<size_t>(body[kNameAt], kNameBytes);
  return std::string(reinterpret_cast<const char*>(&body[kNameAt + 1]), n);
}

RecordLocation floater_thumbnail_location(const std::vector<uint8_t>& body) {
  return body.size() < size_t(kFloaterRecordBytes) ? kNoRecord : LocationAt(body, 40);
}

bool floater_record_size(const std::vector<uint8_t>& body, int16_t* height, int16_t* width) {
  if (body.size() < size_t(kFloaterRecordBytes)) return false;
  *height = Field<int16_t>(body, 4);
  *width = Field<int16_t>(body, 6);
  return true;
}

canvas* new_item_document(int16_t height, int16_t width) {
  return NewItemDocument(height, width);
}
