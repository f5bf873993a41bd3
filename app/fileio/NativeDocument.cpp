#include "app/fileio/NativeDocument.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/PathConversion.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selectionops/NativeMaskRecords.h"
#include "app/document/view/Rulers.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/fileio/DocumentPreview.h"
#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/RiffDataStream.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/ReadProfile.h"
#include "app/formats/ReadReport.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXFlippers.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "rip/PicDB.h"
#include "rip/PictureRowBands.h"

namespace bw::fileio {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadLE16;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreLE16;

// 'IPAR' field offsets.
constexpr int kIparValue = 0x000;
constexpr int kIparSelected = 0x008;
constexpr int kIparComposite = 0x00C;
constexpr int kIparLevel = 0x01C;
constexpr int kIparOpacity = 0x01E;
constexpr int kIparName = 0x020;
constexpr int kIparFlags = 0x150;
// Linked (reference) layers: the link flag, then the link's values: the
// retain-mask byte, the interpolation, and the twelve transform words (the
// source point little-endian and relative to the linked layer's corner).
constexpr int kIparLinked = 0x00A;
constexpr int kIparLinkMode = 0x00E;
constexpr int kIparLinkValue = 0x012;
constexpr int kIparLinkOffsetH = 0x120;
constexpr int kIparLinkOffsetV = 0x124;
constexpr int kIparLinkWords = 0x128;
constexpr int kIparCompositeOption = 0x15A;

constexpr int kMaxNesting = 32;
// 'LIPR': the ink's threshold and relief, then its 45-byte light record
// (held in host order), then one zero byte.
constexpr int32_t kLiquidInkRecordSize = 54;
constexpr int32_t kOldLiquidInkRecordSize = 53;
constexpr int kLiprLight = 8;
// The light record's 32- and 16-bit words that the file keeps big-endian;
// its other bytes are stored as they are.
constexpr int kLightWords32[] = {0, 4, 8, 12, 16, 20, 32};
constexpr int kLightWords16[] = {24, 26, 28, 36, 38, 40};
// 'MASK' record: 104 bytes, the name as a length-prefixed string at 40.
constexpr int32_t kMaskRecordSize = 104;
constexpr int kMaskName = 40;
constexpr int kMaskNameRoom = 64;
constexpr int32_t kMaxStoredChannels = 32;
constexpr int32_t kRiffHeaderBytes = 64;
constexpr int kNoteSize = 256;
constexpr int kWrapSize = 12;
// The canvas header's extra field: 1.8 as a float.
constexpr uint32_t kCanvasExtraBits = 0x3FE66666u;

// The message as a status, with the code it stands for.
Status native_status(int16_t number) {
  VXStatus code = kVXErrGeneral;
  if (number == kAlertNativeOutOfMemory) code = kVXErrNoMemory;
  if (number == kAlertNativeUnreadable) code = kVXErrBadPosition;
  if (number == kAlertNativeWriteFailed) code = kVXErrIO;
  return Status::alert(number, code);
}

// Handed to the caller that carries it to the user (open_with_format), or
// shown at once when none does.
void alert(int16_t number) {
  report_failure(native_status(number));
}

// --- Writer ----------------------------------------------------------------

struct LayerVisit {
  cruiser* floater;
  int16_t level;
  // A shape's or text layer's record from its kind's code, made before any
  // section is written so that a layer without one drops out of the section
  // chain; a text layer's text as UTF-8 beside it.
  std::vector<uint8_t> record = {};
  std::string text = {};
};

void collect_layers(ListLinks* head, int16_t level, std::vector<LayerVisit>* out) {
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (auto* s = f->kind == kFloaterShape ? dynamic_cast<shape*>(f) : nullptr) {
      // The shape's record carries its level where a layer's 'IPAR' does.
      s->nesting_depth = level;
      LayerVisit visit{f, level};
      if (shape_kind().write_record(s, &visit.record)) out->push_back(std::move(visit));
      continue;
    }
    if (auto* t = f->kind == kFloaterText ? dynamic_cast<text_cruiser*>(f) : nullptr) {
      LayerVisit visit{f, level};
      if (text_kind().write_record(t, &visit.record, &visit.text)) out->push_back(std::move(visit));
      continue;
    }
    if (!is_pixel_kind(f) && f->kind != kFloaterGroup) continue;
    out->push_back({f, level});
    collect_layers(child_list(f), int16_t(level + 1), out);
  }
}

// 'NOTE' (the note as a length-prefixed string in the system encoding,
// zero-filled to 256 bytes) and 'NTEU' (UTF-8 with its terminating zero);
// nothing for an empty note.
void append_note_chunks(const TVXStringUTF8& note, std::vector<DocumentSideChunk>* out) {
  if (note.Length() == 0) return;
  DocumentSideChunk block{chunk::kNote, 0, "Note Text", std::vector<uint8_t>(kNoteSize, 0)};
  if (!note.ToPascalString(block.data.data())) block.data[0] = 0;
  out->push_back(std::move(block));
  const char* utf8 = note.UTF8CString();
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8);
  out->push_back({chunk::kNoteUnicode, 0, "Note Text",
                  std::vector<uint8_t>(bytes, bytes + std::strlen(utf8) + 1)});
}

// 'ANNO' (the 40-byte records) and 'ANOU' (the full texts), nothing for a
// host without annotations of its own.
void append_annotation_chunks(const picture* host, std::vector<DocumentSideChunk>* out) {
  std::vector<uint8_t> records = pack_annotation_records(host);
  if (records.empty()) return;
  out->push_back({chunk::kAnnotations, 0, "Annotations", std::move(records)});
  out->push_back({chunk::kAnnotationText, 0, "Annotations", pack_annotation_texts(host)});
}

void read_annotation_chunks(RiffReader* r, picture* host) {
  auto records = find_riff_chunk(r, chunk::kAnnotations, 0);
  if (!records) return;
  auto texts = find_riff_chunk(r, chunk::kAnnotationText, 0);
  unpack_annotations(host, records->data.data(), records->data.size(),
                     texts ? texts->data.data() : nullptr, texts ? texts->data.size() : 0);
}

bool write_side_chunks(RiffWriter* w, const std::vector<DocumentSideChunk>& chunks) {
  bool ok = true;
  for (const DocumentSideChunk& c : chunks)
    ok = write_riff_chunk(w, c.type, c.id, c.name, c.data.data(), int32_t(c.data.size())) && ok;
  return ok;
}

bool write_note_chunks(RiffWriter* w, const TVXStringUTF8& note) {
  std::vector<DocumentSideChunk> chunks;
  append_note_chunks(note, &chunks);
  return write_side_chunks(w, chunks);
}

bool write_unicode_name(RiffWriter* w, const TVXStringUTF8& name) {
  const char* utf8 = name.UTF8CString();
  return write_riff_chunk(w, chunk::kUnicodeName, 0, "", utf8, int32_t(std::strlen(utf8) + 1));
}

// The progress display of a write: rows written over the rows of every
// stream. The writer cannot be cancelled, so the answer is ignored.
class WriteProgress {
 public:
  explicit WriteProgress(int64_t total) : total_(total) {
    if (total_ > 0) {
      begin_progress(localized_string_or(1, 35, "Saving file"));
      shown_ = true;
    }
  }
  ~WriteProgress() {
    if (shown_) end_progress();
  }
  WriteProgress(const WriteProgress&) = delete;
  WriteProgress& operator=(const WriteProgress&) = delete;

  void row() {
    ++done_;
    if (shown_) update_progress(float(std::min<double>(1.0, double(done_) / double(total_))));
  }

 private:
  int64_t total_;
  int64_t done_ = 0;
  bool shown_ = false;
};

// Writes every row of `plane` over rows/columns from (y, x) as stream `slot`.
bool write_plane_stream(RiffWriter* w, TilePicture* plane, int16_t kind, int16_t slot, int32_t y,
                        int32_t x, WriteProgress* progress) {
  begin_riff_stream(w, kind, slot);
  const int16_t rows = w->header.rows, columns = w->header.columns;
  // A part the tile store cannot supply is written as 0.
  PictureRowBands bands(plane, x, columns, 0u);
  for (int32_t i = 0; i < rows; ++i) {
    encode_riff_row(w, bands.Row(y + i));
    progress->row();
  }
  return !w->failed;
}

// The wet paint is written when the picture has a wet-paint record whose
// paint is not dry.
TilePicture* wet_plane_to_write(picture* p) {
  if (p->wet_paint_state == nullptr || !p->wet_paint_plane.IsValid()) return nullptr;
  if (wet_paint_is_dry(p->wet_paint_state) != 0) return nullptr;
  return p->wet_paint_plane.GetPicture();
}

void count_plane(RiffWriter* w, TilePicture* plane, int32_t y, int32_t x) {
  uint32_t counts[256] = {};
  PictureRowBands bands(plane, x, w->header.columns, 0u);
  for (int32_t i = 0; i < w->header.rows; ++i) count_riff_row_bytes(w, bands.Row(y + i), counts);
  w->row = 0;
  build_riff_section_code(w, counts);
}

// --- Mask channels and layer masks ----------------------------------------

int32_t mask_channel_count_of(picture* p) {
  return std::clamp<int32_t>(native_channel_count(p), 0, kMaxStoredChannels);
}

// Streams 3 ... 3+m-1: each channel's rows over the section's rectangle from
// (y, x) in the channel's pixels, inverted when the channel is not kept in
// the canvas sense.
void write_channel_streams(RiffWriter* w, picture* p, int32_t m, int32_t y, int32_t x,
                           std::vector<uint8_t>* bytes, WriteProgress* progress) {
  const int16_t rows = w->header.rows, columns = w->header.columns;
  if (bytes->size() < size_t(columns)) bytes->resize(size_t(columns));
  for (int32_t i = 0; i < m; ++i) {
    NativeChannelAttributes a;
    native_channel_attributes(p, i, &a);
    begin_riff_stream(w, kRiffMask8, int16_t(3 + i));
    for (int32_t j = 0; j < rows; ++j) {
      read_native_channel_row(p, i, y + j, x, columns, bytes->data());
      if (a.view_masked == 0)
        for (int32_t k = 0; k < columns; ++k)
          (*bytes)[size_t(k)] = uint8_t(255 - (*bytes)[size_t(k)]);
      encode_riff_row(w, bytes->data());
      progress->row();
    }
  }
}

// 'MASK' and 'UniN' ids 1 ... m.
void write_channel_chunks(RiffWriter* w, picture* p, int32_t m) {
  for (int32_t i = 0; i < m; ++i) {
    NativeChannelAttributes a;
    native_channel_attributes(p, i, &a);
    uint8_t record[kMaskRecordSize] = {};
    record[0] = a.view_masked;
    record[1] = a.visible;
    StoreBE16(record + 2, a.opacity);
    StoreBE32(record + 4, a.colour & 0x00FFFFFFu);
    // The record has room for 63 characters; 'UniN' keeps the whole name.
    uint8_t pascal[256] = {};
    if (!a.name.ToPascalString(pascal)) pascal[0] = 0;
    const uint8_t n = std::min<uint8_t>(pascal[0], kMaskNameRoom - 1);
    record[kMaskName] = n;
    std::memcpy(record + kMaskName + 1, pascal + 1, n);
    write_riff_chunk(w, chunk::kMask, int16_t(i + 1), "", record, kMaskRecordSize);
    const char* utf8 = a.name.UTF8CString();
    write_riff_chunk(w, chunk::kUnicodeName, int16_t(i + 1), "", utf8,
                     int32_t(std::strlen(utf8) + 1));
  }
}

// The layer's mask, when it has one that fits a section.
std::optional<NativeLayerMaskInfo> layer_mask_to_write(cruiser* f) {
  auto* l = dynamic_cast<layer*>(f);
  NativeLayerMaskInfo info;
  if (l == nullptr || !native_layer_mask_info(l, &info)) return std::nullopt;
  const int32_t rows = info.rect.bottom - info.rect.top;
  const int32_t columns = info.rect.right - info.rect.left;
  if (rows <= 0 || columns <= 0 || rows > kMaxPictureSide || columns > kMaxPictureSide)
    return std::nullopt;
  return info;
}

// The layer-mask section: every mask byte v widened to the pixel
// v | v << 8 | v << 16 | 0xFF000000.
bool write_layer_mask_section(std::ostream* out, layer* l, const NativeLayerMaskInfo& info,
                              bool raw, bool more, std::vector<uint32_t>* row) {
  const int32_t rows = info.rect.bottom - info.rect.top;
  const int32_t columns = info.rect.right - info.rect.left;
  auto w = open_riff_writer(out, int16_t(rows), int16_t(columns), kRiffPixels32, 0, raw, -1);
  if (!w) {
    alert(kAlertNativeOutOfMemory);
    return false;
  }
  w->header.version = kRiffVersionDirectory;
  w->header.flags =
      uint16_t(w->header.flags | kRiffNoLevelTable | kRiffLayerMask | kRiffLayerSection);
  w->header.top = info.rect.top;
  w->header.left = info.rect.left;
  w->header.extra = float(int32_t(info.default_byte) | (info.state_flag ? 0x100 : 0) |
                          (info.enabled ? 0x200 : 0));
  if (row->size() < size_t(columns)) row->resize(size_t(columns));
  std::vector<uint8_t> bytes(size_t(columns), 0);
  auto widen = [&](int32_t i) {
    std::fill(bytes.begin(), bytes.end(), uint8_t(0));
    read_native_layer_mask_row(l, i, bytes.data());
    for (int32_t j = 0; j < columns; ++j) {
      const uint32_t v = bytes[size_t(j)];
      (*row)[size_t(j)] = v | v << 8 | v << 16 | 0xFF000000u;
    }
  };
  if (!raw) {
    uint32_t counts[256] = {};
    for (int32_t i = 0; i < rows; ++i) {
      widen(i);
      count_riff_row_bytes(w.get(), row->data(), counts);
    }
    w->row = 0;
    build_riff_section_code(w.get(), counts);
  }
  write_riff_section_start(w.get());
  w->header.directory_offset = kRiffHeaderBytes;
  begin_riff_stream(w.get(), kRiffPixels32, 0);
  for (int32_t i = 0; i < rows; ++i) {
    widen(i);
    encode_riff_row(w.get(), row->data());
  }
  return finish_riff_writer(std::move(w), more);
}

// 'QZPG': the document's paper grain record, kept in host order, converted
// by its resource flipper.
void append_paper_texture(const canvas* c, std::vector<DocumentSideChunk>* out) {
  using namespace bw::platform;
  if (c->paper_handle == nullptr || *c->paper_handle == nullptr) return;
  const Size size = GetHandleSize(c->paper_handle);
  if (size <= 0 || size > Size(INT32_MAX)) return;
  std::vector<uint8_t> stored(static_cast<size_t>(size));
  std::memcpy(stored.data(), *c->paper_handle, stored.size());
  FlipProgramResource(0, chunk::kPaperTexture, int32_t(size), stored.data());
  out->push_back({chunk::kPaperTexture, 0, "Paper Texture", std::move(stored)});
}

void read_paper_texture(RiffReader* r, canvas* c) {
  using namespace bw::platform;
  auto paper = find_riff_chunk(r, chunk::kPaperTexture, 0);
  if (!paper || paper->data.empty()) return;
  Handle h = NewHandle(Size(paper->data.size()));
  if (h == nullptr) return;
  std::memcpy(*h, paper->data.data(), paper->data.size());
  FlipProgramResource(1, chunk::kPaperTexture, int32_t(paper->data.size()), *h);
  if (c->paper_handle != nullptr) DisposeHandle(c->paper_handle);
  c->paper_handle = h;
}

// 'RETP': the reduced picture; 'TJPG': the flattened picture as a JPEG file.
// Each is left out when it cannot be made (no memory, no JPEG encoder).
void append_preview_chunks(canvas* c, std::vector<DocumentSideChunk>* out) {
  if (const std::unique_ptr<DocumentPreview> preview = make_document_preview(c))
    out->push_back({chunk::kPreview, 0, "Preview", encode_preview_record(*preview)});
  TVXstrstream jpeg;
  if (write_composite_jpeg(c, jpeg) && !jpeg.fail() && jpeg.Tell() > 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(jpeg.Start());
    out->push_back(
        {chunk::kCompositeJpeg, 0, "Composite", std::vector<uint8_t>(bytes, bytes + jpeg.Tell())});
  }
}

void write_wrap_chunk(RiffWriter* w, const canvas* c) {
  uint8_t wrap[kWrapSize] = {};
  StoreLE16(wrap, c->wrap_on);
  StoreLE16(wrap + 2, uint16_t(c->wrap_mode));
  StoreLE16(wrap + 4, uint16_t(c->wrap_shift));
  write_riff_chunk(w, chunk::kWrap, 0, "", wrap, kWrapSize);
}

// 'LGIO': the stored 74 bytes of the layout grid's record, whose host-order
// fields are kept little-endian in memory; converted field by field.
constexpr int kLayoutGridStored = 74;
void layout_grid_le_to_be(uint8_t* d, bool to_file) {
  auto word32 = [&](int at) {
    const uint32_t v = to_file ? bw::platform::LoadLE32(d + at) : LoadBE32(d + at);
    if (to_file)
      StoreBE32(d + at, v);
    else
      bw::platform::StoreLE32(d + at, v);
  };
  auto word16 = [&](int at) {
    const uint16_t v = to_file ? LoadLE16(d + at) : LoadBE16(d + at);
    if (to_file)
      StoreBE16(d + at, v);
    else
      StoreLE16(d + at, v);
  };
  for (int at : {0, 8, 56, 60, 64, 68}) word32(at);
  for (int at : {4, 6, 72}) word16(at);
}

// 'EIMP': the packed lighting's fields are little-endian in memory and
// big-endian on disk; the same reversal converts either way.
void swap_impasto_lighting(uint8_t* d) {
  auto reverse = [d](int at, int width) { std::reverse(d + at, d + at + width); };
  for (int at : {0, 2, 4}) reverse(at, 2);
  for (int i = 0; i < 20; ++i) {
    const int r = 6 + 32 * i;
    reverse(r, 2);
    reverse(r + 2, 2);
    for (int at = 4; at <= 28; at += 4) reverse(r + at, 4);
  }
  for (int at : {646, 650, 654, 658, 662}) reverse(at, 4);
  for (int at : {666, 668, 670, 676}) reverse(at, 2);
}

void write_grid_records(RiffWriter* w, const canvas* c) {
  // Every document carries the block, an empty mosaic too.
  if (std::vector<uint8_t> mosaic; write_mosaic_chunk(c, &mosaic))
    write_riff_chunk(w, chunk::kMosaic, 0, "", mosaic.data(), int32_t(mosaic.size()));
  if (const std::vector<uint8_t> rulers = ruler_chunk_data(c); !rulers.empty())
    write_riff_chunk(w, chunk::kRulers, 0, "", rulers.data(), int32_t(rulers.size()));
  if (const std::vector<uint8_t> guides = guide_chunk_data(c); !guides.empty())
    write_riff_chunk(w, chunk::kGuides, 0, "", guides.data(), int32_t(guides.size()));
  if (c->emap != nullptr) {
    uint8_t lighting[Renderer::kPackedImpastoBytes];
    pack_emap_impasto(*c->emap, lighting);
    swap_impasto_lighting(lighting);
    write_riff_chunk(w, chunk::kImpastoLighting, 0, "", lighting, Renderer::kPackedImpastoBytes);
  }
  if (GoldenGridChunk grid; get_grid_settings(c, &grid)) {
    uint8_t stored[kGoldenGridChunkBytes];
    encode_golden_grid_chunk(grid, stored);
    write_riff_chunk(w, chunk::kGoldenGrid, 0, "", stored, int32_t(kGoldenGridChunkBytes));
  }
  if (uint8_t record[kLayoutGridRecordBytes] = {}; get_layout_grid_settings(c, record)) {
    layout_grid_le_to_be(record, true);
    write_riff_chunk(w, chunk::kLayoutGrid, 0, "", record, kLayoutGridStored);
  }
  // The auto-painting settings keep their own byte layout.
  if (std::vector<uint8_t> settings;
      document_auto_paint_services().encode_settings_block != nullptr &&
      document_auto_paint_services().encode_settings_block(c, &settings))
    write_riff_chunk(w, chunk::kAutoPaint, 0, "", settings.data(), int32_t(settings.size()));
}

// 'CFLG': the document works untagged in the default RGB profile.
constexpr uint32_t kDocumentFlagUsesDefaultProfile = 0x04000000u;

// The profile the document's saves embed ('PRFL'): its effective one. The
// untagged flag ('CFLG') is read but not written: an open played from a
// script asks nothing and so tags what the user's open left untagged, and
// the flag would make the two saves differ where their profiles agree.
void write_colour_chunks(RiffWriter* w, canvas* c) {
  std::string profile;
  if (const bw::platform::ColourProfile* p = document_source_profile(c);
      p != nullptr && p->Save(&profile) && !profile.empty())
    write_riff_chunk(w, chunk::kProfile, 0, "", profile.data(), int32_t(profile.size()));
}

// What the canvas section says of the document's colour, kept until the
// whole document is read.
struct StoredColour {
  std::vector<uint8_t> profile;
  bool uses_default_profile = false;
};

StoredColour read_colour_chunks(RiffReader* r) {
  StoredColour stored;
  if (auto p = find_riff_chunk(r, chunk::kProfile, 0)) stored.profile = std::move(p->data);
  if (auto f = find_riff_chunk(r, chunk::kDocumentFlags, 0); f && f->data.size() >= 4)
    stored.uses_default_profile = (LoadBE32(f->data.data()) & kDocumentFlagUsesDefaultProfile) != 0;
  return stored;
}

// False, the reason reported, when the impasto lighting cannot be made: the
// document would open without it and a save would drop it.
bool read_grid_records(RiffReader* r, canvas* c) {
  if (auto mosaic = find_riff_chunk(r, chunk::kMosaic, 0)) {
    Status stopped;
    const Status read = read_mosaic_chunk(c, mosaic->data.data(), mosaic->data.size(), &stopped);
    if (!read.ok()) {
      report_failure(read);
      return false;
    }
    // The tiles before the damage open with the document.
    if (!stopped.ok()) report_failure(stopped);
  }
  if (auto rulers = find_riff_chunk(r, chunk::kRulers, 0))
    read_ruler_chunk(c, rulers->data.data(), rulers->data.size());
  if (auto guides = find_riff_chunk(r, chunk::kGuides, 0))
    read_guide_chunk(c, guides->data.data(), guides->data.size());
  // Only a whole record: the conversion writes up to offset 677.
  if (auto lighting = find_riff_chunk(r, chunk::kImpastoLighting, 0);
      lighting && lighting->data.size() == size_t(Renderer::kPackedImpastoBytes)) {
    const bool painted_depth = c->depth_plane.IsValid();
    Status lit = ensure_impasto_map(c);
    if (lit.ok()) {
      swap_impasto_lighting(lighting->data.data());
      c->emap->unpack_emap_impasto(lighting->data.data());
      lit = rebuild_impasto_lighting(c->emap);
    }
    if (!lit.ok()) {
      report_failure(lit);
      return false;
    }
    // The file keeps no shown flag: a document that holds its depth and
    // its lighting opens with the impasto shown, as it was painted and as
    // its flattened saves hold it; left hidden, the picture read back
    // differed from the PNG saved beside it wherever the impasto lit it.
    if (painted_depth) c->impasto_shown = 1;
  }
  if (auto grid = find_riff_chunk(r, chunk::kGoldenGrid, 0)) {
    GoldenGridChunk decoded;
    if (decode_golden_grid_chunk(grid->data.data(), grid->data.size(), &decoded))
      set_grid_settings(c, &decoded);
  }
  // A block of another size is no settings record: ignored.
  if (auto settings = find_riff_chunk(r, chunk::kAutoPaint, 0);
      settings && document_auto_paint_services().decode_settings_block != nullptr)
    (void)document_auto_paint_services().decode_settings_block(c, settings->data.data(),
                                                               settings->data.size());
  if (auto layout = find_riff_chunk(r, chunk::kLayoutGrid, 0);
      layout && layout->data.size() == size_t(kLayoutGridStored)) {
    uint8_t record[kLayoutGridRecordBytes] = {};
    std::memcpy(record, layout->data.data(), size_t(kLayoutGridStored));
    layout_grid_le_to_be(record, false);
    set_layout_grid_settings(c, record);
  }
  return true;
}

// The liquid-ink layer's light record into its 'LIPR' bytes: the listed
// words big-endian, the rest as held.
void light_record_to_file(const uint8_t* light, uint8_t* out) {
  std::memcpy(out, light, size_t(Renderer::kPhotvecentBytes));
  for (int at : kLightWords32) {
    uint32_t v;
    std::memcpy(&v, light + at, 4);
    StoreBE32(out + at, v);
  }
  for (int at : kLightWords16) {
    uint16_t v;
    std::memcpy(&v, light + at, 2);
    StoreBE16(out + at, v);
  }
}

// Back into host order; an older record keeps every word little-endian.
// The last byte (the record's version) reads as 1 when it is not 0.
void light_record_from_file(const uint8_t* in, bool little_endian, uint8_t* light) {
  std::memcpy(light, in, size_t(Renderer::kPhotvecentBytes) - 1);
  for (int at : kLightWords32) {
    const uint32_t v = little_endian ? bw::platform::LoadLE32(in + at) : LoadBE32(in + at);
    std::memcpy(light + at, &v, 4);
  }
  for (int at : kLightWords16) {
    const uint16_t v = little_endian ? LoadLE16(in + at) : LoadBE16(in + at);
    std::memcpy(light + at, &v, 2);
  }
  light[Renderer::kPhotvecentBytes - 1] = in[Renderer::kPhotvecentBytes - 1] != 0 ? 1 : 0;
}

// The layer a reference layer's section is followed by: the source layer it
// holds. Image references (pyramids) are kept as their rendered pixels.
layer* linked_source_of(cruiser* f) {
  auto* l = f != nullptr && f->kind == kFloaterPixel ? dynamic_cast<layer*>(f) : nullptr;
  if (l == nullptr || l->reference_kind != 1) return nullptr;
  auto* source = dynamic_cast<layer*>(l->reference_picture);
  return source != nullptr && source->kind == kFloaterPixel && colour_plane_of(source) != nullptr
             ? source
             : nullptr;
}

// a + b kept to 32 bits as the file's words wrap.
int32_t add_wrapping(int32_t a, int64_t b) {
  return int32_t(uint32_t(int64_t(a) + b));
}

void fill_link_values(const layer* l, const layer* source, uint8_t* record) {
  record[kIparLinked] = 1;
  record[kIparLinkMode] = l->retain_mask ? 1 : 0;
  StoreBE16(record + kIparLinkValue, uint16_t(l->interpolation));
  const int32_t* t = l->transform.words;
  bw::platform::StoreLE32(record + kIparLinkOffsetH,
                          uint32_t(add_wrapping(t[0], -int64_t(source->bounds.left) * 65536)));
  bw::platform::StoreLE32(record + kIparLinkOffsetV,
                          uint32_t(add_wrapping(t[1], -int64_t(source->bounds.top) * 65536)));
  for (int i = 2; i < 12; ++i) StoreBE32(record + kIparLinkWords + 4 * (i - 2), uint32_t(t[i]));
}

// The link values of a layer's record into its transform; the source point
// stays relative until the linked layer has been read.
void read_link_values(const uint8_t* record, layer* l) {
  l->retain_mask = record[kIparLinkMode] != 0 ? 1 : 0;
  l->interpolation = LoadBE16(record + kIparLinkValue) == 1 ? 1 : 0;
  int32_t* t = l->transform.words;
  t[0] = int32_t(bw::platform::LoadLE32(record + kIparLinkOffsetH));
  t[1] = int32_t(bw::platform::LoadLE32(record + kIparLinkOffsetV));
  for (int i = 2; i < 12; ++i) t[i] = int32_t(LoadBE32(record + kIparLinkWords + 4 * (i - 2)));
}

// `linked_source`: the section of a reference layer's source, which carries
// no link of its own.
void fill_layer_record(cruiser* f, int16_t level, bool linked_source, uint8_t* record) {
  std::memset(record, 0, kLayerRecordSize);
  record[kIparSelected] = f->selected ? 1 : 0;
  StoreBE16(record + kIparLevel, uint16_t(level));
  if (!f->name.ToPascalString(record + kIparName)) record[kIparName] = 0;
  StoreBE32(record + kIparFlags, f->flags);
  if (auto* l = dynamic_cast<layer*>(f)) {
    StoreBE16(record + kIparComposite, uint16_t(l->composite_method));
    StoreBE16(record + kIparOpacity, l->layer_opacity);
    StoreBE16(record + kIparCompositeOption, uint16_t(l->depth_method));
    if (l->layer_value_set) StoreBE32(record + kIparValue, uint32_t(l->layer_value));
    if (const layer* source = linked_source ? nullptr : linked_source_of(f))
      fill_link_values(l, source, record);
  }
}

// The layer's masking state in the section header: its two masking options
// (0x2000 the first, 0x0400 the second) and its two stored flag bits.
uint16_t layer_header_flags(const layer* l) {
  uint16_t flags = 0;
  if (l->masking_options[0]) flags |= 0x2000;
  if (l->masking_options[1]) flags |= kRiffFrisketLayer;
  if (l->mask_rows) flags |= 0x0800;
  if (l->mask_inverted) flags |= 0x1000;
  return flags;
}

void apply_layer_header_flags(layer* l, uint16_t flags) {
  l->masking_options[0] = (flags & 0x2000) ? 1 : 0;
  l->masking_options[1] = (flags & kRiffFrisketLayer) ? 1 : 0;
  l->mask_rows = (flags & 0x0800) ? 1 : 0;
  l->mask_inverted = (flags & 0x1000) ? 1 : 0;
}

// The rows a layer's section writes, for the progress total: its bounds'
// rows once per stream (colour, extra, wet, mask channels, depth).
int64_t layer_progress_rows(cruiser* f) {
  auto* l = is_pixel_kind(f) ? dynamic_cast<layer*>(f) : nullptr;
  if (l == nullptr || colour_plane_of(l) == nullptr) return 0;
  const QDRect& b = f->bounds;
  // An empty layer is written as one pixel.
  const int64_t rows = b.bottom <= b.top || b.right <= b.left ? 1 : b.bottom - b.top;
  int64_t streams = 1 + mask_channel_count_of(l) + (l->depth_plane.IsValid() ? 1 : 0);
  const bool wet_media = f->kind == kFloaterWaterColour || f->kind == kFloaterLiquidInk;
  if (wet_media && l->wet_plane.IsValid()) ++streams;
  if (f->kind == kFloaterWaterColour) {
    if (l->wet_paint_plane.IsValid() && !static_cast<const water_color_layer*>(l)->dry) ++streams;
  } else if (wet_plane_to_write(l) != nullptr) {
    ++streams;
  }
  return rows * streams;
}

// One layer or group section; false when the writer failed.
bool write_layer_section(std::ostream* out, canvas* doc, const LayerVisit& visit, bool raw,
                         bool linked_source, bool more, std::vector<uint32_t>* row,
                         WriteProgress* progress) {
  cruiser* f = visit.floater;
  auto* l = is_pixel_kind(f) ? dynamic_cast<layer*>(f) : nullptr;
  const bool pixels = l != nullptr && colour_plane_of(l) != nullptr;
  QDRect r = pixels ? f->bounds : QDRect{0, 0, 0, 0};
  // A pixel layer keeps at least one pixel, so that it is not read back as
  // a group.
  if (pixels && (r.bottom <= r.top || r.right <= r.left))
    r = QDRect{r.top, r.left, int16_t(r.top + 1), int16_t(r.left + 1)};
  const int32_t rows = r.bottom - r.top, columns = r.right - r.left;
  const bool has_rows = pixels && rows > 0 && columns > 0;
  const bool depth = has_rows && l->depth_plane.IsValid();
  const int32_t m = has_rows ? mask_channel_count_of(l) : 0;
  const int16_t slots = has_rows ? int16_t(m + (depth ? 6 : 5)) : 0;
  auto w = open_riff_writer(out, int16_t(has_rows ? rows : 0), int16_t(has_rows ? columns : 0),
                            kRiffPixels32, slots, raw, -1);
  if (!w) {
    alert(kAlertNativeOutOfMemory);
    return false;
  }
  w->header.flags = uint16_t(w->header.flags | kRiffNoLevelTable | kRiffLayerSection);
  if (f->selected && !linked_source) w->header.flags |= kRiffSelectedLayer;
  if (l != nullptr) w->header.flags |= layer_header_flags(l);
  if (f->kind == kFloaterWaterColour) w->header.flags |= kRiffWatercolourOrLegacyWet;
  if (f->kind == kFloaterLiquidInk) w->header.flags |= kRiffLiquidInk;
  if (has_rows) {
    w->header.top = r.top;
    w->header.left = r.left;
    w->header.resolution_high = int16_t(l->layer_opacity);
    // Wet-media layers leave the header's layer fields at 0.
    if (f->kind == kFloaterPixel && l->layer_value_set) w->header.layer_value = l->layer_value;
  }
  if (row->size() < size_t(std::max(columns, 0))) row->resize(size_t(columns));
  const int32_t y = r.top - f->origin_v, x = r.left - f->origin_h;
  if (has_rows && !raw) count_plane(w.get(), colour_plane_of(l), y, x);
  write_riff_section_start(w.get());
  if (has_rows) {
    write_plane_stream(w.get(), colour_plane_of(l), kRiffPixels32, 0, y, x, progress);
    // Watercolour and liquid-ink layers keep their second plane in slot 1;
    // a watercolour layer's water is its wet stream.
    const bool wet_media = f->kind == kFloaterWaterColour || f->kind == kFloaterLiquidInk;
    if (wet_media && l->wet_plane.IsValid())
      write_plane_stream(w.get(), l->wet_plane.GetPicture(), kRiffPixels32, 1, y, x, progress);
    if (f->kind == kFloaterWaterColour) {
      const auto* wc = static_cast<const water_color_layer*>(l);
      if (l->wet_paint_plane.IsValid() && !wc->dry)
        write_plane_stream(w.get(), l->wet_paint_plane.GetPicture(), kRiffPixels32, 2, y, x,
                           progress);
    } else if (TilePicture* wet = wet_plane_to_write(l)) {
      write_plane_stream(w.get(), wet, kRiffPixels32, 2, y, x, progress);
    }
    std::vector<uint8_t> bytes;
    write_channel_streams(w.get(), l, m, y, x, &bytes, progress);
    if (depth)
      write_plane_stream(w.get(), l->depth_plane.GetPicture(), kRiffDepth32, int16_t(4 + m), y, x,
                         progress);
    write_channel_chunks(w.get(), l, m);
  }
  uint8_t record[kLayerRecordSize];
  fill_layer_record(f, visit.level, linked_source, record);
  write_riff_chunk(w.get(), chunk::kLayerRecord, 0, "", record, kLayerRecordSize);
  write_unicode_name(w.get(), f->name);
  if (const liquid_ink_layer_record* ink = as_liquid_ink_layer(f)) {
    uint8_t lipr[kLiquidInkRecordSize] = {};
    StoreBE32(lipr, std::bit_cast<uint32_t>(ink->threshold));
    StoreBE32(lipr + 4, std::bit_cast<uint32_t>(ink->relief));
    light_record_to_file(ink->light, lipr + kLiprLight);
    write_riff_chunk(w.get(), chunk::kLiquidInk, 0, "", lipr, kLiquidInkRecordSize);
  }
  if (l != nullptr) {
    if (const std::vector<uint8_t> block = pack_native_friskets(l); !block.empty())
      write_riff_chunk(w.get(), chunk::kFriskets, 0, "Friskets", block.data(),
                       int32_t(block.size()));
  }
  if (l != nullptr && as_liquid_ink_layer(f) == nullptr) {
    std::vector<DocumentSideChunk> notes;
    append_annotation_chunks(l, &notes);
    write_side_chunks(w.get(), notes);
  }
  write_note_chunks(w.get(), f->note);
  end_riff_chunk_list(w.get());
  (void)doc;
  return finish_riff_writer(std::move(w), more);
}

// The start of a layer section without rows or streams (a shape's or a
// text's): its header at the layer's place with the kind's flag; null (the
// alert shown) when no writer could be made.
auto open_recordless_section(std::ostream* out, const LayerVisit& visit, bool raw,
                             uint16_t kind_flag) {
  auto w = open_riff_writer(out, 0, 0, kRiffPixels32, 0, raw, -1);
  if (!w) {
    alert(kAlertNativeOutOfMemory);
    return w;
  }
  const cruiser* f = visit.floater;
  w->header.flags = uint16_t(w->header.flags | kRiffNoLevelTable | kRiffLayerSection | kind_flag);
  if (f->selected) w->header.flags |= kRiffSelectedLayer;
  w->header.top = f->bounds.top;
  w->header.left = f->bounds.left;
  write_riff_section_start(w.get());
  return w;
}

// A shape layer's section: no rows, streams or chunks; the shape's record
// follows the header.
bool write_shape_section(std::ostream* out, const LayerVisit& visit, bool raw, bool more) {
  auto w = open_recordless_section(out, visit, raw, kRiffShapeLayer);
  if (!w) return false;
  write_riff_bytes(w.get(), visit.record.data(), int64_t(visit.record.size()));
  return finish_riff_writer(std::move(w), more);
}

// A text layer's section: no rows or streams; its record, its text and its
// group level as chunks.
bool write_text_section(std::ostream* out, const LayerVisit& visit, bool raw, bool more) {
  auto w = open_recordless_section(out, visit, raw, kRiffTextLayer);
  if (!w) return false;
  write_riff_chunk(w.get(), chunk::kTextRecord, 0, "", visit.record.data(),
                   int32_t(visit.record.size()));
  // The text with its terminator.
  write_riff_chunk(w.get(), chunk::kTextUnicode, 0, "", visit.text.c_str(),
                   int32_t(visit.text.size() + 1));
  uint8_t level[2];
  StoreBE16(level, uint16_t(visit.level));
  write_riff_chunk(w.get(), chunk::kTextGroupLevel, 0, "", level, 2);
  end_riff_chunk_list(w.get());
  return finish_riff_writer(std::move(w), more);
}

// --- Reader ----------------------------------------------------------------

struct PictureDeleter {
  void operator()(canvas* c) const { release_picture(c); }
};
using CanvasHolder = std::unique_ptr<canvas, PictureDeleter>;

// The progress display of a read: the input position over its size. True
// from step when the user asks to stop.
class ReadProgress {
 public:
  ReadProgress(std::istream* in, int64_t size) : in_(in), size_(size) {
    begin_progress(localized_string_or(1, 1, "Opening"));
  }
  ~ReadProgress() { end_progress(); }
  ReadProgress(const ReadProgress&) = delete;
  ReadProgress& operator=(const ReadProgress&) = delete;
  bool cancelled = false;

  bool step() {
    if (size_ <= 0) return false;
    const int64_t at = std::max<int64_t>(0, int64_t(in_->tellg()));
    return update_progress(float(std::min<double>(1.0, double(at) / double(size_))));
  }

 private:
  std::istream* in_;
  int64_t size_;
};

// Reads every row of the current stream into `plane` at (y, x); `strip`
// clears the selection byte. False on a decode error.
bool read_plane_rows(RiffReader* r, TilePicture* plane, int32_t y, int32_t x, bool strip,
                     bool* saw_mask, std::vector<uint32_t>* row, ReadProgress* progress) {
  for (int32_t i = 0; i < r->rows; ++i) {
    if (decode_riff_row(r, row->data()) != kRiffRowDone) return false;
    if (progress != nullptr && progress->step()) {
      progress->cancelled = true;
      return false;
    }
    if (saw_mask != nullptr && !*saw_mask) {
      for (int32_t j = 0; j < r->columns; ++j)
        if ((*row)[size_t(j)] & 0xFF000000u) {
          *saw_mask = true;
          break;
        }
    }
    if (strip)
      for (int32_t j = 0; j < r->columns; ++j) (*row)[size_t(j)] &= 0x00FFFFFFu;
    if (plane != nullptr) WritePictureRow(plane, y + i, x, r->columns, row->data());
  }
  return true;
}

// Stream 2: the wet paint, read into a new wet-paint plane whose record is
// then computed from it. False on a decode error or when no plane can be
// made.
bool read_wet_stream(RiffReader* r, picture* p, int32_t y, int32_t x, std::vector<uint32_t>* row,
                     ReadProgress* progress) {
  if (!seek_riff_stream(r, 2)) return true;
  if (!new_wet_paint_record(p))
    return read_plane_rows(r, nullptr, 0, 0, false, nullptr, row, progress);
  if (!read_plane_rows(r, p->wet_paint_plane.GetPicture(), y, x, false, nullptr, row, progress))
    return false;
  return new_wet_paint_record(p);
}

// Older files: a canvas with flag 0x0008 keeps in stream 1 the wet paint of
// the wet rectangle (header offsets 44-50) only. The rectangle must lie in
// the canvas. False on a damaged stream.
bool read_legacy_wet_stream(RiffReader* r, canvas* c, std::vector<uint32_t>* row,
                            ReadProgress* progress) {
  if (!(r->header.flags & kRiffWatercolourOrLegacyWet) || !seek_riff_stream(r, 1)) return true;
  const int16_t* wet = r->header.wet_rect;  // top, left, bottom, right
  if (wet[0] < 0 || wet[1] < 0 || wet[2] <= wet[0] || wet[3] <= wet[1] || wet[2] > r->rows ||
      wet[3] > r->columns)
    return false;
  if (!new_wet_paint_record(c)) return true;
  const int16_t rows = r->rows, columns = r->columns;
  r->rows = int16_t(wet[2] - wet[0]);
  r->columns = int16_t(wet[3] - wet[1]);
  const bool ok = read_plane_rows(r, c->wet_paint_plane.GetPicture(), wet[0], wet[1], false,
                                  nullptr, row, progress);
  r->rows = rows;
  r->columns = columns;
  return ok && new_wet_paint_record(c);
}

// A decode failure is reported unless the user stopped the read.
void unreadable(const ReadProgress& progress) {
  if (!progress.cancelled) alert(kAlertNativeUnreadable);
}

TVXStringUTF8 utf8_text(const std::vector<uint8_t>& data) {
  std::string s(data.begin(), data.end());
  s.resize(std::strlen(s.c_str()));
  TVXStringUTF8 text;
  text.AssignUTF8(s.c_str());
  return text;
}

TVXStringUTF8 pascal_text(const uint8_t* bytes, size_t room) {
  unsigned char p[256] = {};
  const size_t n = std::min<size_t>(bytes[0], room - 1);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, bytes + 1, n);
  return TVXStringUTF8(p);
}

std::optional<TVXStringUTF8> read_note_chunks(RiffReader* r) {
  if (auto u = find_riff_chunk(r, chunk::kNoteUnicode, 0)) return utf8_text(u->data);
  if (auto n = find_riff_chunk(r, chunk::kNote, 0); n && !n->data.empty())
    return pascal_text(n->data.data(), n->data.size());
  return std::nullopt;
}

bool read_canvas_records(RiffReader* r, canvas* c) {
  if (auto p = find_riff_chunk(r, chunk::kPaperColour, 0); p && p->data.size() >= 4)
    c->paper_colour = LoadBE32(p->data.data());
  read_paper_texture(r, c);
  if (auto w = find_riff_chunk(r, chunk::kWrap, 0); w && w->data.size() >= kWrapSize) {
    c->wrap_on = uint8_t(LoadLE16(w->data.data()) != 0);
    c->wrap_mode = int16_t(LoadLE16(w->data.data() + 2));
    c->wrap_shift = int16_t(LoadLE16(w->data.data() + 4));
  }
  read_annotation_chunks(r, c);
  if (auto note = read_note_chunks(r)) c->note = *note;
  return read_grid_records(r, c);
}

// True when the record links a pixel layer to the layer whose section
// follows (its link values are then in the layer's transform).
bool read_layer_record(RiffReader* r, cruiser* f, int16_t* level, bool groups_on) {
  *level = 1;
  bool linked = false;
  if (auto rec = find_riff_chunk(r, chunk::kLayerRecord, 0);
      rec && rec->data.size() >= size_t(kLayerRecordSize)) {
    const uint8_t* d = rec->data.data();
    if (groups_on) *level = std::max<int16_t>(1, int16_t(LoadBE16(d + kIparLevel)));
    f->selected = d[kIparSelected] != 0 ? 1 : 0;
    f->flags = LoadBE32(d + kIparFlags);
    f->name = pascal_text(d + kIparName, 256);
    if (auto* l = dynamic_cast<layer*>(f)) {
      const auto method = int16_t(LoadBE16(d + kIparComposite));
      l->composite_method = method >= 0 && method <= 25 ? method : 0;
      const auto option = int16_t(LoadBE16(d + kIparCompositeOption));
      l->depth_method = option >= 0 && option <= 3 ? option : 0;
      l->layer_opacity = LoadBE16(d + kIparOpacity);
      // Stored only while the layer's flag for it is set.
      if (const auto value = int32_t(LoadBE32(d + kIparValue)); value != 0) {
        l->layer_value = value;
        l->layer_value_set = 1;
      }
      if (d[kIparLinked] != 0 && f->kind == kFloaterPixel) {
        read_link_values(d, l);
        linked = true;
      }
    }
  }
  if (auto name = find_riff_chunk(r, chunk::kUnicodeName, 0)) f->name = utf8_text(name->data);
  if (auto note = read_note_chunks(r)) f->note = *note;
  if (auto* l = dynamic_cast<layer*>(f); l != nullptr && as_liquid_ink_layer(f) == nullptr)
    read_annotation_chunks(r, l);
  // Older files keep a 53-byte record with every value little-endian.
  if (liquid_ink_layer_record* ink = as_liquid_ink_layer(f)) {
    if (auto lipr = find_riff_chunk(r, chunk::kLiquidInk, 0)) {
      const uint8_t* d = lipr->data.data();
      if (lipr->data.size() == size_t(kLiquidInkRecordSize)) {
        ink->threshold = std::bit_cast<float>(LoadBE32(d));
        ink->relief = std::bit_cast<float>(LoadBE32(d + 4));
        light_record_from_file(d + kLiprLight, false, ink->light);
      } else if (lipr->data.size() == size_t(kOldLiquidInkRecordSize)) {
        ink->threshold = std::bit_cast<float>(bw::platform::LoadLE32(d));
        ink->relief = std::bit_cast<float>(bw::platform::LoadLE32(d + 4));
        light_record_from_file(d + kLiprLight, true, ink->light);
      }
    }
  }
  // The friskets are kept whatever the layer's masking state: they take
  // part in compositing only through that state.
  if (auto* l = dynamic_cast<layer*>(f)) {
    if (auto block = find_riff_chunk(r, chunk::kFriskets, 0)) read_native_friskets(l, block->data);
  }
  return linked;
}

// The layer read after a linked layer becomes its source: the layer holds
// it (the source's one reference) and its source point, stored relative to
// the source's corner, is made absolute again.
void attach_linked_source(layer* owner, layer* source) {
  owner->reference_picture = source;
  owner->reference_kind = 1;
  owner->reference = 1;
  owner->reference_built = 1;
  int32_t* t = owner->transform.words;
  t[0] = add_wrapping(t[0], int64_t(source->bounds.left) * 65536);
  t[1] = add_wrapping(t[1], int64_t(source->bounds.top) * 65536);
}

// The canvas's stored paths become the document's outlines. False when the
// remembered answer to the paths question cancels the open.
bool read_canvas_paths(RiffReader* r, canvas* c, const RiffReadOptions& options) {
  auto block = find_riff_chunk(r, chunk::kFriskets, 0);
  if (!block || !load_friskets_from_block(c, block->data)) return true;
  if (list_is_empty(&c->friskets) || !options.ask_about_paths || !options.reuse_answer) return true;
  return apply_paths_answer(c, native_document_state().paths_answer);
}

bool valid_rect(int32_t top, int32_t left, int32_t rows, int32_t columns) {
  return rows > 0 && columns > 0 && rows <= kMaxPictureSide && columns <= kMaxPictureSide &&
         layer_span_fits(top, top + rows) && layer_span_fits(left, left + columns);
}

// Streams 3 ... while present: new mask channels of `owner` (the document's
// channels when it is the document), read as bytes from (y, x) of the
// channel's pixels; then their 'MASK' and 'UniN' records. `*depth_slot` is
// the slot after the first empty one. False on a damaged stream.
bool read_mask_channels(RiffReader* r, canvas* doc, picture* owner, int32_t y, int32_t x,
                        std::vector<uint32_t>* row, ReadProgress* progress, int16_t* depth_slot) {
  // The records of ids 1, 2, ... up to the first missing one.
  std::vector<NativeChannelAttributes> records;
  for (int16_t id = 1; id <= kMaxStoredChannels; ++id) {
    auto mask = find_riff_chunk(r, chunk::kMask, id);
    if (!mask || mask->data.size() < size_t(kMaskRecordSize)) break;
    const uint8_t* d = mask->data.data();
    NativeChannelAttributes a;
    a.view_masked = d[0];
    a.visible = d[1];
    a.opacity = LoadBE16(d + 2);
    a.colour = LoadBE32(d + 4) & 0x00FFFFFFu;
    a.name = pascal_text(d + kMaskName, kMaskNameRoom);
    if (auto name = find_riff_chunk(r, chunk::kUnicodeName, id)) a.name = utf8_text(name->data);
    records.push_back(std::move(a));
  }
  int16_t slot = 3;
  bool adding = true;
  const int32_t first = native_channel_count(owner);
  int32_t added = 0;
  for (; slot < 64 && seek_riff_stream(r, slot); ++slot) {
    const size_t k = size_t(slot - 3);
    const NativeChannelAttributes* a = k < records.size() ? &records[k] : nullptr;
    if (adding) adding = add_native_channel(doc, owner, a != nullptr ? a->name : TVXStringUTF8());
    if (!adding) continue;
    if (r->kind != kRiffMask8) return false;
    auto* bytes = reinterpret_cast<uint8_t*>(row->data());
    const int32_t index = first + added++;
    for (int32_t i = 0; i < r->rows; ++i) {
      if (decode_riff_row(r, bytes) != kRiffRowDone) return false;
      if (progress != nullptr && progress->step()) {
        progress->cancelled = true;
        return false;
      }
      if (a != nullptr && a->view_masked == 0)
        for (int32_t j = 0; j < r->columns; ++j) bytes[j] = uint8_t(255 - bytes[j]);
      write_native_channel_row(owner, index, y + i, x, r->columns, bytes);
    }
    if (a != nullptr) set_native_channel_attributes(owner, index, *a);
  }
  *depth_slot = int16_t(slot + 1);
  return true;
}

// A layer-mask section for `l`: the mask over the section's rectangle united
// with the canvas, its rows taken from the green byte of each pixel. False
// when the section is damaged or the mask cannot be made.
bool read_layer_mask_section(RiffReader* r, layer* l, const QDRect& canvas_rect,
                             std::vector<uint32_t>* row, ReadProgress* progress) {
  if (!valid_rect(r->header.top, r->header.left, r->rows, r->columns)) return false;
  NativeLayerMaskInfo info;
  info.rect = QDRect{r->header.top, r->header.left, int16_t(r->header.top + r->rows),
                     int16_t(r->header.left + r->columns)};
  const float extra = r->header.extra;
  const int32_t value =
      std::isfinite(extra) && extra >= 0.0f && extra < 65536.0f ? int32_t(extra) : 0;
  info.default_byte = uint8_t(value & 0xFF);
  info.state_flag = uint8_t((value >> 8) & 1);
  info.enabled = uint8_t((value >> 9) & 1);
  if (!seek_riff_stream(r, 0) || !riff_kind_is_32bit(r->kind)) return false;
  NativeLayerMaskInfo made;
  if (!create_native_layer_mask(l, info, canvas_rect) || !native_layer_mask_info(l, &made))
    return false;
  if (row->size() < size_t(r->columns) + 16) row->resize(size_t(r->columns) + 16);
  std::vector<uint8_t> bytes(size_t(r->columns));
  const int32_t y = info.rect.top - made.rect.top, x = info.rect.left - made.rect.left;
  for (int32_t i = 0; i < r->rows; ++i) {
    if (decode_riff_row(r, row->data()) != kRiffRowDone) return false;
    if (progress->step()) {
      progress->cancelled = true;
      return false;
    }
    for (int32_t j = 0; j < r->columns; ++j) bytes[size_t(j)] = uint8_t((*row)[size_t(j)] >> 8);
    write_native_layer_mask_row(l, y + i, x, r->columns, bytes.data());
  }
  return true;
}

}  // namespace

NativeDocumentState& native_document_state() {
  static NativeDocumentState state;
  return state;
}

void reset_native_document_for_tests() {
  native_document_state() = NativeDocumentState{};
}

namespace {

Status write_riff_stream(std::ostream* out, canvas* doc, bool write_records, bool write_preview) {
  TilePicture* colour = colour_plane_of(doc);
  if (colour == nullptr) return native_status(kAlertNativeWriteFailed);
  const int32_t rows = doc->bounds.bottom - doc->bounds.top;
  const int32_t columns = doc->bounds.right - doc->bounds.left;
  const bool raw = doc->header_storage_flag != 0;
  // The offsets are 32-bit: refuse a file that would pass them.
  std::vector<LayerVisit> layers;
  collect_layers(&doc->children, 1, &layers);
  int64_t estimate = int64_t(rows) * (4 * int64_t(columns) + 3) + 320;
  if (doc->depth_plane.IsValid()) estimate += int64_t(rows) * 4 * columns;
  estimate += int64_t(mask_channel_count_of(doc)) * rows * (int64_t(columns) + 3);
  for (const LayerVisit& v : layers) {
    if (v.floater->kind == kFloaterShape || v.floater->kind == kFloaterText) {
      estimate += 4096 + int64_t(v.record.size()) + int64_t(v.text.size());
      continue;
    }
    const QDRect& b = v.floater->bounds;
    estimate += 4096 + int64_t(b.bottom - b.top) * (4 * int64_t(b.right - b.left) + 3) * 2;
    estimate +=
        int64_t(mask_channel_count_of(
            v.floater->kind == kFloaterGroup ? nullptr : dynamic_cast<picture*>(v.floater))) *
        (b.bottom - b.top) * (int64_t(b.right - b.left) + 3);
    if (const layer* source = linked_source_of(v.floater)) {
      const QDRect& s = source->bounds;
      estimate += 4096 + int64_t(s.bottom - s.top) * (4 * int64_t(s.right - s.left) + 3) * 2;
    }
    if (const auto mask = layer_mask_to_write(v.floater))
      estimate += 4096 + int64_t(mask->rect.bottom - mask->rect.top) *
                             (4 * int64_t(mask->rect.right - mask->rect.left) + 3);
  }
  if (raw && estimate > int64_t(INT32_MAX)) {
    return native_status(kAlertNativeWriteFailed);
  }
  std::vector<uint32_t> row;
  try {
    row.assign(size_t(std::max(columns, 1)), 0u);
  } catch (const std::bad_alloc&) {
    return native_status(kAlertNativeOutOfMemory);
  }
  const bool depth = doc->depth_plane.IsValid();
  const int32_t m = mask_channel_count_of(doc);
  const int16_t slots = int16_t(m + (depth ? 6 : 5));
  auto w = open_riff_writer(out, int16_t(rows), int16_t(columns), kRiffPixels32, slots, raw, 0);
  if (!w) {
    return native_status(kAlertNativeOutOfMemory);
  }
  w->header.flags |= kRiffCanvas;
  const float resolution = doc->resolution > 0.0f ? doc->resolution : kDefaultResolution;
  // The field is unsigned 16.16: a resolution past its top (a read of
  // 0xFFFFFFEF rounds up to 65536 as a float) is written as the top rather
  // than wrapping to 0, which reads back as the default.
  const auto fixed = uint32_t(std::min(double(resolution) * 65536.0 + 0.5, 4294967295.0));
  w->header.resolution_high = int16_t(fixed >> 16);
  w->header.resolution_low = int16_t(fixed & 0xFFFF);
  w->header.extra = std::bit_cast<float>(kCanvasExtraBits);
  if (!raw) count_plane(w.get(), colour, 0, 0);
  write_riff_section_start(w.get());
  int64_t total = int64_t(rows) * (1 + m + (depth ? 1 : 0) + (wet_plane_to_write(doc) ? 1 : 0));
  for (const LayerVisit& v : layers) {
    total += layer_progress_rows(v.floater);
    if (layer* source = linked_source_of(v.floater)) total += layer_progress_rows(source);
  }
  WriteProgress shown(total);
  WriteProgress* progress = &shown;
  write_plane_stream(w.get(), colour, kRiffPixels32, 0, 0, 0, progress);
  if (TilePicture* wet = wet_plane_to_write(doc))
    write_plane_stream(w.get(), wet, kRiffPixels32, 2, 0, 0, progress);
  std::vector<uint8_t> bytes;
  write_channel_streams(w.get(), doc, m, 0, 0, &bytes, progress);
  if (depth)
    write_plane_stream(w.get(), doc->depth_plane.GetPicture(), kRiffDepth32, int16_t(4 + m), 0, 0,
                       progress);
  write_channel_chunks(w.get(), doc, m);
  if (write_records) {
    write_document_side_data(doc, w.get(), write_preview);
    write_wrap_chunk(w.get(), doc);
    write_grid_records(w.get(), doc);
    write_colour_chunks(w.get(), doc);
  }
  end_riff_chunk_list(w.get());
  bool ok = finish_riff_writer(std::move(w), !layers.empty());
  for (size_t i = 0; ok && i < layers.size(); ++i) {
    const bool last = i + 1 == layers.size();
    if (layers[i].floater->kind == kFloaterShape) {
      ok = write_shape_section(out, layers[i], raw, !last);
      continue;
    }
    if (layers[i].floater->kind == kFloaterText) {
      ok = write_text_section(out, layers[i], raw, !last);
      continue;
    }
    const std::optional<NativeLayerMaskInfo> mask = layer_mask_to_write(layers[i].floater);
    layer* source = linked_source_of(layers[i].floater);
    ok = write_layer_section(out, doc, layers[i], raw, false,
                             !last || mask.has_value() || source != nullptr, &row, progress);
    // A reference layer's source follows it, before its mask.
    if (ok && source != nullptr)
      ok = write_layer_section(out, doc, LayerVisit{source, layers[i].level}, raw, true,
                               !last || mask.has_value(), &row, progress);
    if (ok && mask)
      ok = write_layer_mask_section(out, static_cast<layer*>(layers[i].floater), *mask, raw, !last,
                                    &row);
  }
  out->flush();
  if (!ok || out->fail()) {
    return native_status(kAlertNativeWriteFailed);
  }
  return Status::success();
}

}  // namespace

std::vector<DocumentSideChunk> write_document_side_data(canvas* doc, RiffWriter* writer,
                                                        bool preview) {
  std::vector<DocumentSideChunk> chunks;
  if (doc == nullptr) return chunks;
  if (preview) append_preview_chunks(doc, &chunks);
  std::vector<uint8_t> paper(4);
  StoreBE32(paper.data(), doc->paper_colour);
  chunks.push_back({chunk::kPaperColour, 0, "Paper Color", std::move(paper)});
  append_paper_texture(doc, &chunks);
  append_annotation_chunks(doc, &chunks);
  append_note_chunks(doc->note, &chunks);
  if (writer != nullptr) write_side_chunks(writer, chunks);
  return chunks;
}

int16_t WriteRiffDocument(std::ostream* out, canvas* doc, bool write_records, bool write_preview) {
  if (doc == nullptr || out == nullptr) return 1;
  const Status written = write_riff_stream(out, doc, write_records, write_preview);
  if (written.ok()) return 0;
  report_failure(written);
  return 1;
}

Status write_riff_document(canvas* doc, OutputTarget& out, bool write_records, bool write_preview) {
  if (doc == nullptr) return native_status(kAlertNativeWriteFailed);
  // The sections are finished in place, so the document is written to memory
  // first and handed to the output whole.
  mystringbuf buffer;
  std::iostream stream(&buffer);
  if (Status written = write_riff_stream(&stream, doc, write_records, write_preview); !written.ok())
    return written;
  if (!out.Begin(int64_t(buffer.written_count()), kNativeFileType, kNativeCreator) ||
      !out.Write(buffer.written_start(), buffer.written_count()) || !out.Finish())
    return native_status(kAlertNativeWriteFailed);
  return Status::success();
}

int16_t write_riff_document_file(canvas* doc, const std::string& path, bool write_records,
                                 bool write_preview) {
  if (doc == nullptr || path.empty()) return 1;
  // A refused name or a missing folder is reported by the opener.
  std::unique_ptr<FileOutputTarget> file = FileOutputTarget::Open(path);
  if (file == nullptr) return 1;
  Status written = write_riff_document(doc, *file, write_records, write_preview);
  if (written.ok() && file->Commit() != 0) written = native_status(kAlertNativeWriteFailed);
  if (written.ok()) return 0;
  report_failure(written);
  return 1;
}

namespace {

// The first section's reader when it opens on a picture this reader takes;
// else the alert is reported and none answers.
std::unique_ptr<RiffReader> open_document_reader(std::istream* in, int64_t size) {
  // An empty file, a header that does not read and a size no document can
  // have are a damaged file, not a want of memory.
  if (size <= 0) {
    alert(kAlertNativeUnreadable);
    return nullptr;
  }
  RiffOpenError error = RiffOpenError::kNone;
  auto r = open_riff_reader(in, kRiffLevels, 0, &error);
  if (!r || r->rows <= 0 || r->columns <= 0 || r->rows > kMaxPictureSide ||
      r->columns > kMaxPictureSide) {
    alert(kAlertNativeUnreadable);
    return nullptr;
  }
  if (r->kind != kRiffGrey && r->kind != kRiffPixels32) {
    alert(kAlertNativeBadKind);
    return nullptr;
  }
  return r;
}

void take_canvas_header(const RiffReader& r, canvas* c) {
  c->header_storage_flag = r.raw ? 1 : 0;
  const uint32_t fixed =
      uint32_t(uint16_t(r.header.resolution_high)) << 16 | uint16_t(r.header.resolution_low);
  c->resolution = fixed == 0 ? kDefaultResolution : float(double(fixed) / 65536.0);
  c->resolution_settings[3] = (r.header.flags & kRiffPerCentimetre) ? 2 : 1;
  c->header_values[0] = r.levels;
  c->header_values[1] = r.kind;
}

// The canvas's own streams: colour, wet paint, mask channels and depth.
// False on a decode error.
bool read_canvas_planes(RiffReader* r, canvas* c, const RiffReadOptions& options, bool directory,
                        bool* saw_mask, std::vector<uint32_t>* row, ReadProgress* progress) {
  if (!seek_riff_stream(r, 0) || !read_plane_rows(r, colour_plane_of(c), 0, 0,
                                                  options.strip_selection, saw_mask, row, progress))
    return false;
  if (!read_legacy_wet_stream(r, c, row, progress) || !read_wet_stream(r, c, 0, 0, row, progress))
    return false;
  if (!directory) return true;
  // The mask run ends at the first empty slot; depth is the slot after it.
  int16_t slot = 4;
  if (!read_mask_channels(r, c, c, 0, 0, row, progress, &slot)) return false;
  if (seek_riff_stream(r, slot) && r->kind == kRiffDepth32) {
    if (!c->depth_plane.IsValid())
      c->depth_plane.CreateLike(c, c->width, c->height, c->colour_plane);
    if (!c->depth_plane.IsValid() ||
        !read_plane_rows(r, c->depth_plane.GetPicture(), 0, 0, false, nullptr, row, progress))
      return false;
  }
  return true;
}

// What one layer section asks of the walk over the sections.
enum class SectionStep {
  kNext,        // read on
  kStop,        // the layers so far stay, the rest is not read
  kUnreadable,  // a decode error: reported as one
  kFailed,      // already reported
};

// The walk over the layer sections after the canvas's own.
struct SectionWalk {
  canvas* c = nullptr;
  bool directory = false;
  bool groups_on = false;
  std::vector<uint32_t>* row = nullptr;
  ReadProgress* progress = nullptr;
  std::vector<cruiser_group*> stack;
  int32_t number = 0;
  layer* mask_target = nullptr;
  bool mask_target_skipped = false;
  layer* pending_link = nullptr;
};

SectionStep read_mask_section(RiffReader* r, SectionWalk* w) {
  // The mask of the layer read last; skipped with that layer.
  if (w->mask_target_skipped) return SectionStep::kNext;
  if (w->mask_target == nullptr) return SectionStep::kUnreadable;
  layer* target = std::exchange(w->mask_target, nullptr);
  const QDRect bounds{0, 0, w->c->height, w->c->width};
  return read_layer_mask_section(r, target, bounds, w->row, w->progress) ? SectionStep::kNext
                                                                         : SectionStep::kUnreadable;
}

// The planes of a pixel layer at (y, x) of its own planes; false on a decode
// error.
bool read_layer_planes(RiffReader* r, const SectionWalk& w, layer* l, int32_t y, int32_t x) {
  std::vector<uint32_t>* row = w.row;
  ReadProgress* progress = w.progress;
  bool ok = seek_riff_stream(r, 0) &&
            read_plane_rows(r, colour_plane_of(l), y, x, false, nullptr, row, progress);
  if (ok && l->kind != kFloaterPixel && seek_riff_stream(r, 1)) {
    if (!l->wet_plane.IsValid()) l->wet_plane.CreateLike(l, l->width, l->height, l->colour_plane);
    ok = l->wet_plane.IsValid() &&
         read_plane_rows(r, l->wet_plane.GetPicture(), y, x, false, nullptr, row, progress);
  }
  if (ok && l->kind == kFloaterWaterColour) {
    if (seek_riff_stream(r, 2) && l->wet_paint_plane.IsValid()) {
      ok = read_plane_rows(r, l->wet_paint_plane.GetPicture(), y, x, false, nullptr, row, progress);
      // The water's extent is found again by the first time step.
      auto* wc = static_cast<water_color_layer*>(l);
      wc->dry = 0;
      wc->wet_rect = QDRect{0, 0, l->height, l->width};
    }
  } else if (ok) {
    ok = read_wet_stream(r, l, y, x, row, progress);
  }
  int16_t depth_slot = 4;
  if (ok && w.directory) ok = read_mask_channels(r, w.c, l, y, x, row, progress, &depth_slot);
  if (ok && w.directory && seek_riff_stream(r, depth_slot) && r->kind == kRiffDepth32) {
    if (!l->depth_plane.IsValid())
      l->depth_plane.CreateLike(l, l->width, l->height, l->colour_plane);
    ok = l->depth_plane.IsValid() &&
         read_plane_rows(r, l->depth_plane.GetPicture(), y, x, false, nullptr, row, progress);
  }
  return ok;
}

SectionStep read_pixel_layer(RiffReader* r, SectionWalk* w, cruiser** out) {
  if (!valid_rect(r->header.top, r->header.left, r->rows, r->columns))
    return SectionStep::kUnreadable;
  const uint16_t flags = r->header.flags;
  const QDRect rect{r->header.top, r->header.left, int16_t(r->header.top + r->rows),
                    int16_t(r->header.left + r->columns)};
  layer* l = nullptr;
  if (flags & kRiffWatercolourOrLegacyWet) {
    l = new_watercolor_layer_object(w->c, &rect);
  } else if (flags & kRiffLiquidInk) {
    l = new_liquid_ink_layer_object(w->c, &rect);
  } else {
    l = new_layer_for_rect(w->c, rect, 0xFF000000u);
  }
  if (l == nullptr) {
    alert(kAlertNativeNoLayer);
    return SectionStep::kFailed;
  }
  l->bounds = rect;
  l->layer_opacity = uint16_t(r->header.resolution_high);
  apply_layer_header_flags(l, flags);
  if (l->kind == kFloaterPixel && r->header.layer_value >= 1) {
    l->layer_value = r->header.layer_value;
    l->layer_value_set = 1;
  }
  if (w->row->size() < size_t(r->columns) + 16) w->row->resize(size_t(r->columns) + 16);
  if (!read_layer_planes(r, *w, l, rect.top - l->origin_v, rect.left - l->origin_h)) {
    release_cruiser(l);
    return SectionStep::kUnreadable;
  }
  *out = l;
  return SectionStep::kNext;
}

// Appends a floater of `level` to the container the levels read so far
// leave open; groups and, in files with a stream directory, pixel layers
// become the container of deeper levels.
void place_in_tree(SectionWalk* w, cruiser* f, int16_t level, uint16_t header_flags) {
  std::vector<cruiser_group*>& stack = w->stack;
  while (int(stack.size()) - 1 >= level && stack.size() > 1) stack.pop_back();
  append_child(stack.back(), f);
  f->nesting_depth = int16_t(stack.size());
  const bool push = f->kind == kFloaterGroup || (w->directory && is_pixel_kind(f));
  if (push && stack.size() < size_t(kMaxNesting) + 1)
    stack.push_back(static_cast<cruiser_group*>(f));
  if (header_flags & kRiffSelectedLayer) {
    f->selected = 1;
    w->c->current_floater = f;
  }
}

// Puts a section's layer or group into the tree, or, for the source of the
// linked layer read before it, beside that layer.
void place_section_floater(RiffReader* r, SectionWalk* w, cruiser* f, layer* link_owner) {
  if (auto* source = dynamic_cast<layer*>(f);
      link_owner != nullptr && source != nullptr && source->kind == kFloaterPixel) {
    // Outside the layer tree; a mask section after it is the owner's.
    int16_t unused_level = 1;
    read_layer_record(r, source, &unused_level, w->groups_on);
    source->selected = 0;
    attach_linked_source(link_owner, source);
    w->mask_target = link_owner;
    w->mask_target_skipped = false;
    return;
  }
  w->mask_target = dynamic_cast<layer*>(f);
  w->mask_target_skipped = false;
  f->name.SetInteger(++w->number);
  int16_t level = 1;
  if (read_layer_record(r, f, &level, w->groups_on)) w->pending_link = static_cast<layer*>(f);
  place_in_tree(w, f, level, r->header.flags);
}

// A shape layer's section: a new shape filled from the record after the
// header by the shape code. A record refused ends the read, keeping the
// layers read before it.
SectionStep read_shape_section(RiffReader* r, SectionWalk* w) {
  int64_t start = r->base + kRiffHeaderBytes;
  if (!(r->header.flags & kRiffNoLevelTable)) start += r->levels;
  int64_t end = r->header.next_section != 0 ? r->base + r->header.next_section : r->file_size;
  end = std::min(end, r->file_size);
  auto* s = new (std::nothrow) shape();
  if (s == nullptr) {
    alert(kAlertNativeNoShape);
    return SectionStep::kFailed;
  }
  std::vector<uint8_t> bytes;
  bool ok = end > start;
  if (ok) {
    bytes.resize(size_t(end - start));
    r->in->clear();
    r->in->seekg(std::streamoff(start));
    r->in->read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    ok = bool(*r->in) && shape_kind().read_record(s, bytes.data(), bytes.size());
  }
  if (!ok) {
    release_cruiser(s);
    alert(kAlertNativeNoShape);
    return SectionStep::kStop;
  }
  const int16_t level = w->groups_on ? std::max<int16_t>(1, s->nesting_depth) : int16_t(1);
  place_in_tree(w, s, level, r->header.flags);
  return SectionStep::kNext;
}

// A text layer's section: the text kind rebuilds the layer from its record,
// its text and its level. A section without a record, or a record refused,
// ends the read, keeping the layers read before it.
SectionStep read_text_section(RiffReader* r, SectionWalk* w) {
  const std::optional<RiffChunk> record = find_riff_chunk(r, chunk::kTextRecord, 0);
  if (!record) return SectionStep::kStop;
  std::optional<std::string> text;
  if (const std::optional<RiffChunk> utxt = find_riff_chunk(r, chunk::kTextUnicode, 0)) {
    const auto* bytes = reinterpret_cast<const char*>(utxt->data.data());
    // Up to the terminator, or the whole chunk when it has none.
    text.emplace(bytes, strnlen(bytes, utxt->data.size()));
  }
  int16_t level = 1;
  if (const std::optional<RiffChunk> txgl = find_riff_chunk(r, chunk::kTextGroupLevel, 0);
      txgl && txgl->data.size() >= 2)
    level = int16_t(LoadBE16(txgl->data.data()));
  if (!w->groups_on || level < 1) level = 1;
  text_cruiser* t = text_kind().read_record(w->c, record->data.data(), record->data.size(),
                                            text ? &*text : nullptr, level,
                                            QDPoint{r->header.top, r->header.left});
  if (t == nullptr) return SectionStep::kStop;
  place_in_tree(w, t, level, r->header.flags);
  return SectionStep::kNext;
}

SectionStep read_section(RiffReader* r, SectionWalk* w) {
  const uint16_t flags = r->header.flags;
  // A linked layer's source is the section right after it, or none.
  layer* const link_owner = std::exchange(w->pending_link, nullptr);
  if (flags & kRiffLayerMask) return read_mask_section(r, w);
  w->mask_target = nullptr;
  w->mask_target_skipped = true;
  cruiser* f = nullptr;
  if (r->rows != 0 || r->columns != 0) {
    if (const SectionStep step = read_pixel_layer(r, w, &f); step != SectionStep::kNext)
      return step;
  } else if ((flags & kRiffTextLayer) && !(flags & (kRiffShapeLayer | kRiffPluginLayer))) {
    return read_text_section(r, w);
  } else if ((flags & kRiffShapeLayer) && !(flags & (kRiffTextLayer | kRiffPluginLayer))) {
    return read_shape_section(r, w);
  } else if (flags & (kRiffShapeLayer | kRiffTextLayer | kRiffPluginLayer | kRiffLayerMask)) {
    return SectionStep::kNext;  // kinds whose owners read their own records
  } else {
    if (!w->groups_on) return SectionStep::kNext;
    f = new_layer_group();
    if (f == nullptr) {
      alert(kAlertNativeNoLayer);
      return SectionStep::kFailed;
    }
  }
  place_section_floater(r, w, f, link_owner);
  return SectionStep::kNext;
}

}  // namespace

canvas* ReadRiffDocument(std::istream* in, const char* path, const RiffReadOptions& options) {
  if (in == nullptr) return nullptr;
  in->clear();
  in->seekg(0, std::ios::end);
  const int64_t size = int64_t(in->tellg());
  auto r = open_document_reader(in, size);
  if (!r) return nullptr;
  const bool directory = r->header.version >= kRiffVersionDirectory;
  std::vector<uint32_t> row;
  try {
    row.assign(size_t(r->columns) + 16, 0u);
  } catch (const std::bad_alloc&) {
    alert(kAlertNativeOutOfMemory);
    return nullptr;
  }
  CanvasHolder doc(NewPicture(r->rows, r->columns, path != nullptr ? path : "", 0, false));
  if (!doc) {
    alert(kAlertNativeNoDocument);
    return nullptr;
  }
  canvas* c = doc.get();
  take_canvas_header(*r, c);
  ReadProgress progress(in, size);
  bool saw_mask = native_document_state().selection_mask_seen;
  if (!read_canvas_planes(r.get(), c, options, directory, &saw_mask, &row, &progress)) {
    unreadable(progress);
    return nullptr;
  }
  const StoredColour colour = read_colour_chunks(r.get());
  if (options.read_records) {
    if (!read_canvas_records(r.get(), c)) return nullptr;
    if (!read_canvas_paths(r.get(), c, options)) {
      // The answer gave up the open: nothing to tell.
      if (options.declined != nullptr) *options.declined = true;
      return nullptr;
    }
  }
  c->marquee_rect = QDRect{0, 0, r->rows, r->columns};
  c->marquee_shown = 0;

  SectionWalk walk;
  walk.c = c;
  walk.directory = directory;
  walk.groups_on = feature_switch_on("LayerGroups");
  walk.row = &row;
  walk.progress = &progress;
  walk.stack.push_back(c);
  int64_t base = 0;
  int32_t next = r->header.next_section;
  RiffOpenError error = RiffOpenError::kNone;
  while (next != 0) {
    // A section link must move forward and leave room for a header.
    if (next < 64 || base + next + 64 > size) {
      unreadable(progress);
      return nullptr;
    }
    base += next;
    r.reset();
    r = open_riff_reader(in, kRiffLevels, base, &error);
    if (!r) {
      alert(kAlertNativeOutOfMemory);
      return nullptr;
    }
    next = r->header.next_section;
    const SectionStep step = read_section(r.get(), &walk);
    if (step == SectionStep::kStop) {
      // The document keeps the layers read so far; the file says more.
      note_read_damage(damaged_file_status("(a layer could not be read, nor the layers above it)"));
      break;
    }
    if (step == SectionStep::kUnreadable) unreadable(progress);
    if (step != SectionStep::kNext) return nullptr;
  }
  if (saw_mask) native_document_state().selection_mask_seen = true;
  // The stored state first: the profile is decided for the document as it
  // was saved.
  if (const auto set_uses = document_colour_management_services().set_uses_default_profile;
      set_uses != nullptr && colour.uses_default_profile)
    set_uses(c, true);
  // A revert reads the file the document came from: nothing to ask.
  if (!resolve_read_profile(c, colour.profile.data(), colour.profile.size(), path,
                            options.cm_current_picture, options.cm_interactive && !options.revert)
           .ok()) {
    if (options.declined != nullptr) *options.declined = true;
    return nullptr;
  }
  return doc.release();
}

bool write_native_document_bytes(canvas* document, std::vector<uint8_t>* out) {
  if (out == nullptr) return false;
  mystringbuf buffer;
  std::iostream stream(&buffer);
  if (WriteRiffDocument(&stream, document, true, false) != 0) return false;
  out->assign(buffer.written_start(), buffer.written_start() + buffer.written_count());
  return true;
}

canvas* read_native_document_bytes(const std::vector<uint8_t>& bytes) {
  std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  RiffReadOptions options;
  options.revert = false;
  options.read_records = true;
  return ReadRiffDocument(&stream, "", options);
}

}  // namespace bw::fileio
