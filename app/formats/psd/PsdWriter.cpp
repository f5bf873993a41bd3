#include "app/formats/psd/PsdWriter.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewOverlays.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/RasterFileSupport.h"
#include "app/formats/psd/PsdBlendKeys.h"
#include "app/formats/psd/PsdPaths.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/endian.h"
#include "platform/os/packbits.h"
#include "rip/PicDB.h"

namespace psd_writer_detail {

constexpr uint32_t kTypePsd = 0x38425053;  // '8BPS'
constexpr uint32_t kCreator = 0x515A5043;  // 'QZPC'
constexpr uint16_t kResourceResolution = 1005;
constexpr uint16_t kResourceAlphaNames = 1006;
constexpr uint16_t kResourceDisplayInfo = 1007;
constexpr uint16_t kResourceGridGuides = 1032;
constexpr uint16_t kResourceUnicodeAlphaNames = 1045;
constexpr size_t kMaxUnicodeUnits = 32;
constexpr size_t kMaxShortName = 31;
constexpr int16_t kChannelTransparency = -1;
constexpr int16_t kChannelLayerMask = -2;

// Big-endian appends to a byte block.
struct Bytes {
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(uint8_t(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  void Key(const char* k) {
    U32(uint32_t(uint8_t(k[0])) << 24 | uint32_t(uint8_t(k[1])) << 16 |
        uint32_t(uint8_t(k[2])) << 8 | uint8_t(k[3]));
  }
  void Zeros(size_t n) { b.insert(b.end(), n, 0); }
  void Append(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
  size_t size() const { return b.size(); }
};

// The output with its position, which the deferred lengths are placed by.
struct Out {
  OutputTarget* file = nullptr;
  uint64_t pos = 0;
  bool Write(const void* d, size_t n) {
    pos += n;
    return file->Write(d, n);
  }
  bool Write(const Bytes& bytes) { return Write(bytes.b.data(), bytes.size()); }
};

enum class RecordKind : uint8_t { kBackground, kPixel, kDivider, kFolder };

// One layer record and what its channel data is made from.
struct Record {
  RecordKind kind = RecordKind::kPixel;
  picture* pixels = nullptr;          // the rows (the canvas for the background)
  const cruiser* item = nullptr;      // name, visibility, layer mask
  const layer* attributes = nullptr;  // opacity and method; null for groups
  int32_t id = 0;
  QDRect rect{0, 0, 0, 0};
  bool open = false;
  LayerMask* mask = nullptr;
  std::vector<int16_t> channels;
  std::vector<size_t> length_slots;
};

const layer* as_layer(const cruiser* f) {
  return dynamic_cast<const layer*>(f);
}

// Pixel layers, plug-in layers and the wet-media layers: anything whose
// rows are its own pixels.
bool has_own_pixels(const cruiser* f) {
  return f != nullptr && f->kind != kFloaterGroup && f->kind != kFloaterShape &&
         f->kind != kFloaterText && as_layer(f) != nullptr;
}

class RecordList {
 public:
  explicit RecordList(canvas* c) : c_(c) {}
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  ~RecordList() {
    for (layer* l : rasterised_) release_layer(l);
  }
  std::vector<Record> records;

  void Build() {
    Record bg;
    bg.kind = RecordKind::kBackground;
    bg.pixels = c_;
    bg.item = c_;
    bg.id = next_id_++;
    bg.rect = QDRect{0, 0, c_->height, c_->width};
    bg.channels = {0, 1, 2};
    records.push_back(bg);
    for (ListLinks* l = c_->children.next; l != &c_->children; l = l->next) {
      cruiser* f = floater_of(l);
      if (f->kind == kFloaterGroup) {
        // The folder takes the first id, its divider the second; the
        // divider is the bottom record of the section.
        const int32_t folder_id = next_id_++;
        Record divider;
        divider.kind = RecordKind::kDivider;
        divider.item = f;
        divider.id = next_id_++;
        divider.channels = {0, 1, 2, kChannelTransparency};
        records.push_back(divider);
        Members(f);
        Record folder = divider;
        folder.kind = RecordKind::kFolder;
        folder.id = folder_id;
        folder.open = f->expanded != 0;
        records.push_back(folder);
      } else {
        Item(f);
      }
    }
  }

 private:
  // A group's members; groups inside it give only their members.
  void Members(cruiser* f) {
    auto* group = static_cast<cruiser_group*>(f);
    for (ListLinks* l = group->children.next; l != &group->children; l = l->next) {
      cruiser* f = floater_of(l);
      if (f->kind == kFloaterGroup)
        Members(f);
      else
        Item(f);
    }
  }
  void Pixel(layer* pixels, const cruiser* item) {
    Record r;
    r.kind = RecordKind::kPixel;
    r.pixels = pixels;
    r.item = item;
    r.attributes = pixels;
    r.id = next_id_++;
    r.rect = pixels->bounds;
    if (r.rect.right < r.rect.left || r.rect.bottom < r.rect.top) r.rect = QDRect{0, 0, 0, 0};
    r.mask = item->mask_entry;
    r.channels = {0, 1, 2, kChannelTransparency};
    if (r.mask != nullptr) r.channels.push_back(kChannelLayerMask);
    records.push_back(r);
  }
  void Item(cruiser* f) {
    if (f->kind == kFloaterShape) {
      // A shape is its rasters, each carrying the shape's layer mask; a
      // raster is written when it exists and its part is drawn, so that
      // the count is what is written.
      auto* s = static_cast<shape*>(f);
      if (s->fill_raster != nullptr && (s->flags & kFloaterShapeFilled) != 0)
        Pixel(s->fill_raster, s);
      if (s->stroke_raster != nullptr && (s->flags & kFloaterShapeStroked) != 0)
        Pixel(s->stroke_raster, s);
      return;
    }
    if (f->kind == kFloaterText) {
      // Text is written as the pixel layers it rasterises to, the shadow
      // below the text unless it is an inner shadow; a text that gives none
      // (invisible, empty, or without its text code) is written as the
      // pixels its rendering left, when there are any.
      layer* text = nullptr;
      layer* shadow = nullptr;
      bool shadow_first = true;
      const bool made = text_kind().rasterize_into_layers(static_cast<text_cruiser*>(f), &text,
                                                          &shadow, &shadow_first);
      for (layer* l : {text, shadow})
        if (l != nullptr) rasterised_.push_back(l);
      if (made && (text != nullptr || shadow != nullptr)) {
        for (layer* l : {shadow_first ? shadow : text, shadow_first ? text : shadow})
          if (l != nullptr) Pixel(l, f);
        return;
      }
      if (auto* cache = dynamic_cast<layer*>(f->render_cache)) Pixel(cache, f);
      return;
    }
    if (!has_own_pixels(f)) return;
    Pixel(const_cast<layer*>(as_layer(f)), f);
    // Items floating in a layer follow it as layers of their own, so that
    // the save neither drops them nor changes the document.
    auto* holder = static_cast<cruiser_group*>(f);
    for (ListLinks* l = holder->children.next; l != &holder->children; l = l->next)
      Item(floater_of(l));
  }
  canvas* c_;
  int32_t next_id_ = 1;
  // The text layers' rasterised layers, released with the list.
  std::vector<layer*> rasterised_;
};

// The name as the short name of a record: system encoding, at most 31
// bytes, zero-padded so that with its length byte it fills a multiple of 4.
void short_name(const TVXStringUTF8& name, Bytes* out) {
  unsigned char p[256] = {0};
  if (!name.ToPascalString(p)) p[0] = 0;
  const size_t n = std::min<size_t>(p[0], kMaxShortName);
  out->U8(uint32_t(n));
  out->b.insert(out->b.end(), p + 1, p + 1 + n);
  const size_t used = n + 1;
  out->Zeros(((used + 3) & ~size_t{3}) - used);
}

void block(Bytes* out, const char* key, const Bytes& data) {
  out->Key("8BIM");
  out->Key(key);
  out->U32(uint32_t(data.size()));
  out->Append(data.b);
}

void block_u32(Bytes* out, const char* key, uint32_t v) {
  Bytes d;
  d.U32(v);
  block(out, key, d);
}

void block_key(Bytes* out, const char* key, const char* value) {
  Bytes d;
  d.Key(value);
  block(out, key, d);
}

void block_zeros(Bytes* out, const char* key, size_t n) {
  Bytes d;
  d.Zeros(n);
  block(out, key, d);
}

void unicode_block(Bytes* out, const TVXStringUTF8& name) {
  std::vector<uint16_t> units;
  psd_unicode_name(name, &units);
  Bytes d;
  d.U32(uint32_t(units.size()));
  for (uint16_t u : units) d.U16(u);
  d.Zeros(((d.size() + 3) & ~size_t{3}) - d.size());
  block(out, "luni", d);
}

void blending_ranges(Bytes* out) {
  out->U32(40);
  for (int i = 0; i < 5; ++i) {
    out->U16(0);
    out->U16(65535);
    out->U16(0);
    out->U16(65535);
  }
}

QDRect mask_rect(const LayerMask* m) {
  const QDRect o = channel_origin(m);
  return QDRect{o.top, o.left, int16_t(o.top + m->height), int16_t(o.left + m->width)};
}

// One record's bytes; the offsets of its channel length fields within them.
Bytes record_bytes(const Record& r, std::vector<size_t>* length_offsets) {
  Bytes b;
  b.U32(uint32_t(int32_t(r.rect.top)));
  b.U32(uint32_t(int32_t(r.rect.left)));
  b.U32(uint32_t(int32_t(r.rect.bottom)));
  b.U32(uint32_t(int32_t(r.rect.right)));
  b.U16(uint32_t(r.channels.size()));
  for (int16_t id : r.channels) {
    b.U16(uint16_t(id));
    length_offsets->push_back(b.size());
    b.U32(0);
  }
  b.Key("8BIM");
  const bool section = r.kind == RecordKind::kDivider || r.kind == RecordKind::kFolder;
  const bool hidden = r.kind != RecordKind::kBackground && floater_hidden(r.item);
  if (r.kind == RecordKind::kPixel) {
    b.U32(psd_blend_key_for_method(r.attributes->composite_method,
                                   r.attributes->wet_paint_state != nullptr));
    b.U8(psd_opacity_byte(r.attributes->layer_opacity));
  } else {
    b.Key("norm");
    b.U8(255);
  }
  b.U8(0);  // clipping
  b.U8(psd_record_flags(r.kind == RecordKind::kBackground ? PsdRecordKind::kBackground
                        : section                         ? PsdRecordKind::kSection
                                                          : PsdRecordKind::kLayer,
                        hidden));
  b.U8(0);
  Bytes extra;
  if (r.mask != nullptr) {
    const QDRect m = mask_rect(r.mask);
    extra.U32(20);
    extra.U32(uint32_t(int32_t(m.top)));
    extra.U32(uint32_t(int32_t(m.left)));
    extra.U32(uint32_t(int32_t(m.bottom)));
    extra.U32(uint32_t(int32_t(m.right)));
    extra.U8(r.mask->default_byte);
    extra.U8(psd_mask_flags_for(r.mask->state_flag));
    extra.Zeros(2);
  } else {
    extra.U32(0);
  }
  blending_ranges(&extra);
  const TVXStringUTF8 name =
      r.kind == RecordKind::kBackground ? localized_string_or(1, 413, "Background") : r.item->name;
  short_name(name, &extra);
  unicode_block(&extra, name);
  const char* role = r.kind == RecordKind::kBackground ? "bgnd" : section ? "lset" : "layr";
  block_key(&extra, "lnsr", role);
  block_u32(&extra, "lyid", uint32_t(r.id));
  if (section) {
    Bytes d;
    if (r.kind == RecordKind::kDivider) {
      d.U32(3);
    } else {
      d.U32(uint32_t(psd_section_type_for_group(r.open)));
      d.Key("8BIM");
      d.Key("pass");
    }
    block(&extra, "lsct", d);
  } else {
    block_u32(&extra, "clbl", 0x01000000u);
    block_u32(&extra, "infx", 0);
    block_u32(&extra, "knko", 0);
  }
  block_u32(&extra, "lspf", 0);
  block_zeros(&extra, "lclr", 8);
  block_zeros(&extra, "fxrp", 16);
  b.U32(uint32_t(extra.size()));
  b.Append(extra.b);
  return b;
}

void resource(Bytes* out, uint16_t id, const Bytes& data) {
  out->Key("8BIM");
  out->U16(id);
  out->U16(0);  // empty name
  out->U32(uint32_t(data.size()));
  out->Append(data.b);
  if ((data.size() & 1) != 0) out->U8(0);
}

std::vector<mask_channel*> alpha_channels(canvas* c) {
  std::vector<mask_channel*> out;
  for (ListLinks* l = c->channels.next; l != &c->channels; l = l->next) {
    mask_channel* m = mask_channel_of(l);
    if (m->is_layer_mask == 0) out.push_back(m);
  }
  return out;
}

uint32_t resolution_value(const canvas* c) {
  const double r =
      c->resolution_settings[3] == 1 ? double(c->resolution) : double(c->resolution) / 2.54;
  return uint32_t(int64_t(0.5 + 65536.0 * r));
}

// The save goes on without the outlines past the limit: a note for whoever
// began the save to tell once it ends (save_with_format passes it on).
void show_path_limit() {
  report_failure(Status::alert(kAlertTooManyPaths));
}

Bytes resources(canvas* c, const std::vector<mask_channel*>& alphas) {
  Bytes all;
  {
    Bytes d;
    const uint32_t res = resolution_value(c);
    const uint16_t unit = uint16_t(c->resolution_settings[3]);
    d.U32(res);
    d.U16(unit);
    d.U16(unit);
    d.U32(res);
    d.U16(unit);
    d.U16(unit);
    resource(&all, kResourceResolution, d);
  }
  if (!alphas.empty()) {
    Bytes names, unicode, display;
    for (mask_channel* m : alphas) {
      unsigned char p[256] = {0};
      if (!m->name.ToPascalString(p)) p[0] = 0;
      names.b.insert(names.b.end(), p, p + 1 + p[0]);
      std::vector<uint16_t> units;
      psd_unicode_name(m->name, &units);
      unicode.U32(uint32_t(units.size()));
      for (uint16_t u : units) unicode.U16(u);
      display.U16(0);
      display.U16(((m->colour >> 16) & 0xFF) * 257u);
      display.U16(((m->colour >> 8) & 0xFF) * 257u);
      display.U16((m->colour & 0xFF) * 257u);
      display.U16(0);
      const auto percent = int32_t(double(m->opacity) * 100.0);
      display.U16(uint32_t((percent + 32768) >> 16));
      display.U8(m->view_masked == 0 ? 1 : 0);
      display.U8(0);
    }
    resource(&all, kResourceAlphaNames, names);
    resource(&all, kResourceUnicodeAlphaNames, unicode);
    resource(&all, kResourceDisplayInfo, display);
  }
  if (c->guides != nullptr && guide_count(c) > 0) {
    Bytes d;
    d.U32(1);
    d.U32(uint32_t(int32_t(grid_settings().spacing_h * 32.0f)));
    d.U32(uint32_t(int32_t(grid_settings().spacing_v * 32.0f)));
    std::vector<std::pair<int32_t, uint8_t>> guides;
    for (const bool vertical : {true, false}) {
      ListLinks* head = guide_list(c->guides, vertical);
      for (ListLinks* l = head->next; l != head; l = l->next)
        // The nearest 1/32 pixel, either side of the canvas's edge alike.
        guides.emplace_back(int32_t(std::lround(double(guide_of(l)->position) * 0.00048828125)),
                            vertical ? 0 : 1);
    }
    d.U32(uint32_t(guides.size()));
    for (const auto& g : guides) {
      d.U32(uint32_t(g.first));
      d.U8(g.second);
    }
    resource(&all, kResourceGridGuides, d);
  }
  PsdPathWriter paths;
  paths.width = c->width;
  paths.height = c->height;
  paths.show_limit_alert = &show_path_limit;
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
    if (!write_psd_path_resource(frisket_of(l), &paths, &all.b)) break;
  return all;
}

// Writes one channel: its compression field, then its rows (packed with
// their counts deferred, or raw). The bytes written, or -1 on a failure.
template <typename RowFn>
int64_t write_channel(Out* out, psd_byte_count_table* table, bool raw, int32_t width, int32_t rows,
                      std::vector<uint8_t>* bytes, std::vector<uint8_t>* packed, RowFn row) {
  const uint64_t start = out->pos;
  uint8_t comp[2] = {0, uint8_t(raw ? 0 : 1)};
  if (!out->Write(comp, 2)) return -1;
  if (width <= 0 || rows <= 0) return int64_t(out->pos - start);
  // A layer or its mask may reach beyond the canvas the buffers were made
  // for.
  if (bytes->size() < size_t(width)) bytes->resize(size_t(width));
  if (!raw && packed->size() < bw::platform::packed_bits_bound(size_t(width)))
    packed->resize(bw::platform::packed_bits_bound(size_t(width)));
  size_t slots = 0;
  if (!raw) {
    slots = table->DeferRows(out->pos, rows);
    std::vector<uint8_t> zeros(size_t(rows) * 2, 0);
    if (!out->Write(zeros.data(), zeros.size())) return -1;
  }
  for (int32_t y = 0; y < rows; ++y) {
    row(y, bytes->data());
    if (raw) {
      if (!out->Write(bytes->data(), size_t(width))) return -1;
      continue;
    }
    const size_t n = bw::platform::pack_bits(bytes->data(), size_t(width), packed->data());
    if (n > 0xFFFF) return -1;
    table->SetRow(slots, y, uint16_t(n));
    if (!out->Write(packed->data(), n)) return -1;
  }
  return int64_t(out->pos - start);
}

}  // namespace psd_writer_detail

bool psd_unicode_name(const TVXStringUTF8& name, std::vector<uint16_t>* units) {
  units->clear();
  const uint32_t n =
      std::min<uint32_t>(name.Length(), uint32_t(psd_writer_detail::kMaxUnicodeUnits));
  for (uint32_t i = 0; i < n; ++i) units->push_back(uint16_t(name.CharAt(i)));
  return !units->empty();
}

size_t psd_byte_count_table::Defer32(uint64_t position) {
  fields_.push_back(Field32{position, 0});
  return fields_.size() - 1;
}

size_t psd_byte_count_table::DeferRows(uint64_t position, int32_t rows) {
  rows_.push_back(Rows{position, std::vector<uint16_t>(size_t(std::max(rows, 0)), 0)});
  return rows_.size() - 1;
}

void psd_byte_count_table::Set32(size_t slot, uint32_t value) {
  fields_.at(slot).value = value;
}

void psd_byte_count_table::SetRow(size_t table, int32_t row, uint16_t count) {
  rows_.at(table).counts.at(size_t(row)) = count;
}

bool psd_byte_count_table::Patch(OutputTarget* file) const {
  for (const Field32& f : fields_) {
    uint8_t b[4];
    bw::platform::StoreBE32(b, f.value);
    if (!file->WriteAt(f.position, b, 4)) return false;
  }
  std::vector<uint8_t> bytes;
  for (const Rows& r : rows_) {
    bytes.resize(r.counts.size() * 2);
    for (size_t i = 0; i < r.counts.size(); ++i)
      bw::platform::StoreBE16(&bytes[2 * i], r.counts[i]);
    if (!bytes.empty() && !file->WriteAt(r.position, bytes.data(), bytes.size())) return false;
  }
  return true;
}

Status write_photoshop_file(canvas* c, OutputTarget& output, bool with_alpha, bool with_extras,
                            bool raw) {
  (void)with_extras;  // the save transaction prepares the side data
  namespace d = psd_writer_detail;
  assert(!omp_in_parallel());
  if (c == nullptr || c->width < 1 || c->height < 1) return Status::alert(kAlertNoPixels);
  set_document_cursor(kBusyCursor);
  const int32_t w = c->width, h = c->height;
  const std::vector<mask_channel*> alphas =
      with_alpha ? d::alpha_channels(c) : std::vector<mask_channel*>{};
  if (!output.Begin(int64_t{w} * h * (with_alpha ? 4 : 3) + 2048, d::kTypePsd, d::kCreator))
    return write_failed_status();
  d::Out out{&output, 0};
  psd_byte_count_table table;
  bool ok = true;
  bool progress_open = false;
  // The user stopped the save at its progress.
  bool cancelled = false;
  try {
    std::vector<uint32_t> row(static_cast<size_t>(w));
    std::vector<uint8_t> bytes(static_cast<size_t>(w));
    std::vector<uint8_t> packed(bw::platform::packed_bits_bound(size_t(w)));
    d::Bytes head;
    head.Key("8BPS");
    head.U16(1);
    head.Zeros(6);
    head.U16(uint32_t(3 + alphas.size()));
    head.U32(uint32_t(h));
    head.U32(uint32_t(w));
    head.U16(8);
    head.U16(3);
    head.U32(0);  // colour-mode data
    const d::Bytes res = d::resources(c, alphas);
    head.U32(uint32_t(res.size()));
    head.Append(res.b);
    ok = out.Write(head);

    d::RecordList list(c);
    list.Build();
    std::vector<d::Record>& records = list.records;
    if (ok && records.size() < 2) {
      const uint8_t zero[4] = {0, 0, 0, 0};
      ok = out.Write(zero, 4);
    } else if (ok) {
      const size_t section_slot = table.Defer32(out.pos);
      const size_t info_slot = table.Defer32(out.pos + 4);
      d::Bytes lengths;
      lengths.Zeros(8);
      lengths.U16(uint32_t(records.size()));
      ok = out.Write(lengths);
      const uint64_t info_start = out.pos - 2;
      for (d::Record& r : records) {
        if (!ok) break;
        std::vector<size_t> offsets;
        const d::Bytes b = d::record_bytes(r, &offsets);
        for (size_t off : offsets) r.length_slots.push_back(table.Defer32(out.pos + off));
        ok = out.Write(b);
      }
      for (d::Record& r : records) {
        if (!ok) break;
        for (size_t i = 0; i < r.channels.size() && ok; ++i) {
          const int16_t id = r.channels[i];
          int64_t n = -1;
          if (r.kind == d::RecordKind::kDivider || r.kind == d::RecordKind::kFolder) {
            const uint8_t comp[2] = {0, 0};
            n = out.Write(comp, 2) ? 2 : -1;
          } else if (id == d::kChannelLayerMask) {
            LayerMask* m = r.mask;
            n = d::write_channel(&out, &table, raw, m->width, m->height, &bytes, &packed,
                                 [&](int32_t y, uint8_t* o) {
                                   if (!read_channel_bytes(m, int16_t(y), 0, m->width, o))
                                     std::fill(o, o + m->width, m->default_byte);
                                 });
          } else {
            picture* p = r.pixels;
            const int32_t rw = r.rect.right - r.rect.left, rh = r.rect.bottom - r.rect.top;
            const auto* l = dynamic_cast<const layer*>(p);
            const bool background = r.kind == d::RecordKind::kBackground;
            const int32_t ox = background ? 0 : r.rect.left - p->origin_h;
            const int32_t oy = background ? 0 : r.rect.top - p->origin_v;
            const bool through_transparency = l == nullptr || l->masking_options[1] != 0;
            const bool inverted = l != nullptr && l->masking_options[0] != 0;
            if (row.size() < size_t(std::max(rw, 0))) row.resize(size_t(rw));
            n = d::write_channel(
                &out, &table, raw, rw, rh, &bytes, &packed, [&](int32_t y, uint8_t* o) {
                  if (id == d::kChannelTransparency) {
                    if (!through_transparency) {
                      std::fill(o, o + rw, uint8_t(255));
                      return;
                    }
                    get_layer_row_wet(p, int16_t(oy + y), int16_t(ox), int16_t(rw), row.data());
                    for (int32_t x = 0; x < rw; ++x) {
                      const auto t = uint8_t(row[size_t(x)] >> 24);
                      o[x] = inverted ? t : uint8_t(255 - t);
                    }
                    return;
                  }
                  get_layer_row_impasto(c, p, int16_t(oy + y), int16_t(ox), int16_t(rw),
                                        row.data());
                  const int shift = 16 - 8 * id;
                  for (int32_t x = 0; x < rw; ++x) o[x] = uint8_t(row[size_t(x)] >> shift);
                });
          }
          if (n < 0) {
            ok = false;
            break;
          }
          table.Set32(r.length_slots[i], uint32_t(n));
        }
      }
      if (ok && ((out.pos - info_start) & 1) != 0) {
        const uint8_t pad = 0;
        ok = out.Write(&pad, 1);
      }
      const uint64_t info_length = out.pos - info_start;
      const uint8_t zero[4] = {0, 0, 0, 0};
      ok = ok && out.Write(zero, 4);  // global layer-mask information
      table.Set32(info_slot, uint32_t(info_length));
      table.Set32(section_slot, uint32_t(info_length + 8));
    }

    // The composite: each colour plane composites the rows again, so that
    // no more than a row is held.
    if (ok) {
      const uint8_t comp[2] = {0, uint8_t(raw ? 0 : 1)};
      ok = out.Write(comp, 2);
    }
    const int32_t planes = 3 + int32_t(alphas.size());
    std::vector<size_t> tables;
    if (ok && !raw) {
      std::vector<uint8_t> zeros(size_t(h) * 2, 0);
      for (int32_t p = 0; p < planes && ok; ++p) {
        tables.push_back(table.DeferRows(out.pos, h));
        ok = out.Write(zeros.data(), zeros.size());
      }
    }
    begin_progress(localized_string_or(1, 35, "Saving file"));
    progress_open = true;
    const float total = float(planes) * float(h);
    for (int32_t p = 0; p < planes && ok && !cancelled; ++p) {
      if (p < 3) reset_composite_cache();
      CompositeRows rows(c, 0, int16_t(w), false, false, false);
      for (int32_t y = 0; y < h && ok && !cancelled; ++y) {
        if (p < 3) {
          rows.Row(int16_t(y), row.data());
          const int shift = 16 - 8 * p;
          for (int32_t x = 0; x < w; ++x) bytes[size_t(x)] = uint8_t(row[size_t(x)] >> shift);
        } else if (!read_channel_bytes(alphas[size_t(p - 3)], int16_t(y), 0, int16_t(w),
                                       bytes.data())) {
          std::fill(bytes.begin(), bytes.end(), uint8_t(0));
        }
        if (raw) {
          ok = out.Write(bytes.data(), bytes.size());
        } else {
          const size_t n = bw::platform::pack_bits(bytes.data(), bytes.size(), packed.data());
          table.SetRow(tables[size_t(p)], y, uint16_t(n));
          ok = n <= 0xFFFF && out.Write(packed.data(), n);
        }
        cancelled = update_progress((float(p) * float(h) + float(y)) / total);
      }
    }
    end_progress();
    progress_open = false;
    ok = ok && !cancelled && table.Patch(&output);
  } catch (const std::bad_alloc&) {
    if (progress_open) end_progress();
    return Status::alert(kAlertOutOfMemory);
  }
  // A cancelled save has nothing to tell; its output is discarded.
  if (cancelled) return Status::from_code(kVXErrUserCancelled);
  if (!ok || !output.Finish()) return write_failed_status();
  return Status::success();
}
