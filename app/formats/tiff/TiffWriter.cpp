#include "app/formats/tiff/TiffWriter.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/SavedTransparency.h"
#include "app/formats/tiff/TiffPixelRows.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/colour_profiles.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kTypeTIFF = 0x54494646;  // 'TIFF'
constexpr uint32_t kCreator = 0x515A5043;   // 'QZPC'
constexpr int32_t kStripBytes = 32000;

struct DirEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

class TargetSink : public TiffByteSink {
 public:
  explicit TargetSink(OutputTarget* f) : f_(f) {}
  bool Write(const void* data, size_t size) override { return f_->Write(data, size); }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    return f_->WriteAt(offset, data, size);
  }

 private:
  OutputTarget* f_;
};

}  // namespace

bool TiffMemorySink::Write(const void* data, size_t size) {
  try {
    const auto* b = static_cast<const uint8_t*>(data);
    out_->insert(out_->end(), b, b + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool TiffMemorySink::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (offset > out_->size() || size > out_->size() - offset) return false;
  std::memcpy(out_->data() + offset, data, size);
  return true;
}

TiffLayout tiff_layout(int32_t width, int32_t height, int samples, size_t profile_size) {
  TiffLayout l;
  // ExtraSamples joins the fourth sample; the profile has its own entry.
  l.entries = 14 + (samples == 4 ? 1 : 0) + (profile_size > 0 ? 1 : 0);
  l.resolution_offset = static_cast<uint32_t>(14 + 12 * l.entries);
  // The word arrays after the profile start on an even offset.
  l.bits_offset =
      static_cast<uint32_t>(l.resolution_offset + 16 + profile_size + (profile_size & 1));
  l.tables_offset = l.bits_offset + 2u * static_cast<uint32_t>(samples);
  const int32_t row = width * samples;
  l.rows_per_strip = std::max(1, kStripBytes / std::max(1, row));
  l.strips = (height + l.rows_per_strip - 1) / l.rows_per_strip;
  l.data_offset = l.tables_offset + 6u * static_cast<uint32_t>(l.strips);
  return l;
}

bool encode_tiff(const TiffEncodeJob& job, TiffByteSink& sink) {
  if (job.width < 1 || job.height < 1 || job.width > kMaxImageSide || job.height > kMaxImageSide ||
      (job.samples != 3 && job.samples != 4))
    return false;
  const int S = job.samples;
  const TiffLayout l = tiff_layout(job.width, job.height, S, job.profile.size());
  const auto N = static_cast<uint32_t>(l.strips);
  const auto L = static_cast<uint32_t>(job.width * S);

  std::vector<DirEntry> entries = {
      {254, 4, 1, 0},
      {256, 3, 1, static_cast<uint32_t>(job.width)},
      {257, 3, 1, static_cast<uint32_t>(job.height)},
      {258, 3, static_cast<uint32_t>(S), l.bits_offset},
      {259, 3, 1, 1},
      {262, 3, 1, 2},
      {273, 4, N, N == 1 ? l.data_offset : l.tables_offset},
      {277, 3, 1, static_cast<uint32_t>(S)},
      {278, 4, 1, static_cast<uint32_t>(l.rows_per_strip)},
      {279, 3, N, l.tables_offset + 4 * N},
      {282, 5, 1, l.resolution_offset},
      {283, 5, 1, l.resolution_offset + 8},
      {284, 3, 1, 1},
      {296, 3, 1, 2},
  };
  if (S == 4) entries.push_back({338, 3, 1, 2});  // unassociated alpha
  if (!job.profile.empty())
    entries.push_back(
        {34675, 7, static_cast<uint32_t>(job.profile.size()), l.resolution_offset + 16});
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.tag < b.tag; });

  std::vector<uint8_t> head(l.data_offset, 0);
  head[0] = 'I';
  head[1] = 'I';
  put16(&head[2], 42);
  put32(&head[4], 8);
  put16(&head[8], static_cast<uint32_t>(entries.size()));
  size_t offsets_field = 0, counts_field = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = &head[10 + 12 * i];
    const DirEntry& d = entries[i];
    put16(e, d.tag);
    put16(e + 2, d.type);
    put32(e + 4, d.count);
    // SHORT values sit in the first two bytes of the field.
    if (d.type == 3 && d.count == 1)
      put16(e + 8, d.value);
    else
      put32(e + 8, d.value);
    if (d.tag == 273) offsets_field = 10 + 12 * i + 8;
    if (d.tag == 279) counts_field = 10 + 12 * i + 8;
  }
  const auto numerator = static_cast<uint32_t>(std::trunc(job.resolution * 10000.0 + 0.5));
  for (uint32_t k = 0; k < 2; ++k) {
    put32(&head[l.resolution_offset + 8 * k], numerator);
    put32(&head[l.resolution_offset + 8 * k + 4], 10000);
  }
  if (!job.profile.empty())
    std::memcpy(&head[l.resolution_offset + 16], job.profile.data(), job.profile.size());
  for (int k = 0; k < S; ++k) put16(&head[l.bits_offset + 2u * static_cast<uint32_t>(k)], 8);
  if (!sink.Write(head.data(), head.size())) return false;

  std::vector<uint32_t> row(static_cast<size_t>(job.width));
  std::vector<uint8_t> out(L);
  std::vector<uint32_t> strip_offsets, strip_counts;
  uint32_t strip_size = L * static_cast<uint32_t>(l.rows_per_strip);
  uint32_t free_bytes = strip_size, strip_start = l.data_offset;
  for (int32_t y = 0; y < job.height; ++y) {
    job.row(y, row.data());
    if (S == 4)
      tiff_pixel_rows::pixels_to_rgba(row.data(), row.size(), out.data());
    else
      tiff_pixel_rows::pixels_to_rgb(row.data(), row.size(), out.data());
    if (!sink.Write(out.data(), L)) return false;
    free_bytes -= L;
    if (free_bytes == 0) {
      strip_offsets.push_back(strip_start);
      strip_counts.push_back(strip_size);
      strip_start += strip_size;
      free_bytes = strip_size;
    }
    if (job.progress) job.progress(y);
  }
  if (free_bytes != strip_size) {
    strip_offsets.push_back(strip_start);
    strip_counts.push_back(strip_size - free_bytes);
  }
  // The strip tables: in the entries' own value fields where they fit.
  std::vector<uint8_t> table(4 * N);
  for (uint32_t i = 0; i < N; ++i) put32(&table[4 * i], strip_offsets[i]);
  if (!sink.WriteAt(N == 1 ? offsets_field : l.tables_offset, table.data(), table.size()))
    return false;
  std::vector<uint8_t> counts(std::max<uint32_t>(4, 2 * N), 0);
  for (uint32_t i = 0; i < N; ++i) put16(&counts[2 * i], strip_counts[i]);
  if (N <= 2) return sink.WriteAt(counts_field, counts.data(), 4);
  return sink.WriteAt(l.tables_offset + 4 * N, counts.data(), 2 * N);
}

Status write_tiff_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras) {
  (void)with_extras;  // the save transaction prepares the side data
  assert(!omp_in_parallel());
  if (c == nullptr || c->width < 1 || c->height < 1) return Status::alert(kAlertNoPixels);
  const SavedTransparency alpha(c, with_alpha);
  set_document_cursor(kBusyCursor);
  TiffEncodeJob job;
  job.width = c->width;
  job.height = c->height;
  job.samples = alpha.present() ? 4 : 3;
  job.resolution = c->resolution;
  // The document's own profile goes into the file.
  if (const bw::platform::ColourProfile* profile = document_source_profile(c)) {
    std::string bytes;
    if (profile->Save(&bytes)) job.profile.assign(bytes.begin(), bytes.end());
  }
  if (!out.Begin(int64_t{c->width} * 306 * c->height / 100 + 512, kTypeTIFF, kCreator))
    return write_failed_status();
  begin_progress(localized_string_or(1, 28, "Saving"));
  reset_composite_cache();
  const int16_t w = c->width;
  job.row = [&](int32_t y, uint32_t* row) { alpha.Row(static_cast<int16_t>(y), w, row); };
  job.progress = [&](int32_t y) {
    update_progress(static_cast<float>(y) / static_cast<float>(job.height));
  };
  TargetSink sink(&out);
  const bool written = encode_tiff(job, sink);
  end_progress();
  if (!written || !out.Finish()) return write_failed_status();
  return Status::success();
}
