#include "app/document/selection/SoftenKernel.h"

#include <algorithm>
#include <new>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"

namespace soften_kernel_detail {

SoftenKernelFaults g_faults;

// Entry 101 of string table 1: the soften kernel's progress message.
constexpr int16_t kSoftenProgressEntry = 101;
constexpr int32_t kSparePixels = 16;

SoftenRect32 grown(const SoftenRect32& r, int32_t by) {
  return {r.top - by, r.left - by, r.bottom + by, r.right + by};
}

QDRect clipped(const SoftenRect32& r, int32_t height, int32_t width) {
  return QDRect{int16_t(std::clamp(r.top, 0, height)), int16_t(std::clamp(r.left, 0, width)),
                int16_t(std::clamp(r.bottom, 0, height)), int16_t(std::clamp(r.right, 0, width))};
}

// One plane seen as lines: its picture, its size, and the byte lane its
// samples travel in (a mask channel's bytes ride in lane 3).
struct Plane {
  TilePicture* pixels = nullptr;
  int32_t height = 0;
  int32_t width = 0;
  bool bytes = false;  // an 8-bit plane (a mask channel)
};

// The part of [first, first + count) inside 0 .. size - 1.
bool inside(int32_t first, int32_t count, int32_t size, int32_t* from, int32_t* to) {
  *from = std::max(first, 0);
  *to = std::min(first + count, size);
  return *to > *from;
}

// Repeats the first and last pixel read over the parts of the line that lie
// outside the plane.
void extend_edges(uint32_t* line, int32_t first, int32_t count, int32_t from, int32_t to) {
  const int32_t lead = from - first;
  const int32_t end = to - first;
  std::fill(line, line + lead, line[lead]);
  std::fill(line + end, line + count, line[end - 1]);
}

bool read_row(void* data, int32_t row, int32_t first, int32_t count, uint32_t* line) {
  const Plane& p = *static_cast<Plane*>(data);
  const int32_t y = std::clamp(row, 0, p.height - 1);
  int32_t from = 0, to = 0;
  if (!inside(first, count, p.width, &from, &to)) return true;
  uint32_t* at = line + (from - first);
  const bool ok = p.bytes ? ReadByteRowIntoChannel(p.pixels, int16_t(y), int16_t(from),
                                                   int16_t(to - from), at, 3, false)
                          : ReadPictureRow(p.pixels, y, from, to - from, at);
  extend_edges(line, first, count, from, to);
  return ok;
}

bool read_column(void* data, int32_t column, int32_t first, int32_t count, uint32_t* line) {
  const Plane& p = *static_cast<Plane*>(data);
  const int32_t x = std::clamp(column, 0, p.width - 1);
  int32_t from = 0, to = 0;
  if (!inside(first, count, p.height, &from, &to)) return true;
  uint32_t* at = line + (from - first);
  const bool ok =
      p.bytes ? ReadByteColumnIntoChannel(p.pixels, int16_t(from), int16_t(x), int16_t(to - from),
                                          at, 3)
              : ReadPictureColumn(p.pixels, int16_t(from), int16_t(x), int16_t(to - from), at);
  extend_edges(line, first, count, from, to);
  return ok;
}

bool write_row(void* data, int32_t row, int32_t first, int32_t count, const uint32_t* line) {
  const Plane& p = *static_cast<Plane*>(data);
  int32_t from = 0, to = 0;
  if (row < 0 || row >= p.height || !inside(first, count, p.width, &from, &to)) return true;
  const uint32_t* at = line + (from - first);
  return p.bytes ? WriteByteRowFromChannel(p.pixels, int16_t(row), int16_t(from),
                                           int16_t(to - from), at, 3, false)
                 : WritePictureRow(p.pixels, row, from, to - from, at);
}

bool write_column(void* data, int32_t column, int32_t first, int32_t count, const uint32_t* line) {
  const Plane& p = *static_cast<Plane*>(data);
  int32_t from = 0, to = 0;
  if (column < 0 || column >= p.width || !inside(first, count, p.height, &from, &to)) return true;
  const uint32_t* at = line + (from - first);
  return p.bytes
             ? WriteByteColumnFromChannel(p.pixels, int16_t(from), int16_t(column),
                                          int16_t(to - from), at, 3)
             : WritePictureColumn(p.pixels, int16_t(from), int16_t(column), int16_t(to - from), at);
}

SoftenLines lines_of(Plane* plane) {
  SoftenLines lines;
  lines.data = plane;
  lines.read_row = &read_row;
  lines.read_column = &read_column;
  lines.write_row = &write_row;
  lines.write_column = &write_column;
  return lines;
}

Status soften_plane(QDRect* rect, int32_t radius, Plane plane) {
  const SoftenPasses passes = plan_soften_passes(*rect, soften_whole_radius(radius));
  Plane held = plane;
  Status done =
      run_soften_passes(passes, lines_of(&held),
                        localized_string_or(1, kSoftenProgressEntry, "Softening").UTF8CString());
  if (done.ok() || done.cancelled()) *rect = clipped(passes.r3, plane.height, plane.width);
  return done;
}

}  // namespace soften_kernel_detail

namespace skd = soften_kernel_detail;

int32_t SoftenPasses::total_lines() const {
  int32_t n = r1.height() + r2.width();
  if (cycles == 2) n += r2.height() + r3.width();
  return n;
}

int32_t soften_whole_radius(int32_t radius) {
  // Single precision, as the dialogs' radii were always taken.
  const float pixels = float(radius) * (1.0f / 65536.0f);
  auto whole = int16_t(pixels);
  if (float(whole) > pixels) --whole;
  return std::max<int32_t>(whole, 0);
}

SoftenPasses plan_soften_passes(const QDRect& rect, int32_t whole_radius) {
  SoftenPasses p;
  p.whole_radius = std::max(whole_radius, 0);
  p.cycles = p.whole_radius >= 3 ? 2 : 1;
  p.pass_radius = p.cycles == 2 ? 71 * p.whole_radius / 100 : p.whole_radius;
  p.diameter = 2 * p.pass_radius + 1;
  const SoftenRect32 r{rect.top, rect.left, rect.bottom, rect.right};
  p.r1 = skd::grown(r, p.whole_radius);
  p.r2 = skd::grown(p.r1, p.pass_radius);
  p.r3 = p.cycles == 2 ? skd::grown(p.r2, p.pass_radius) : p.r2;
  return p;
}

void fill_soften_divide_table(uint8_t* table, int32_t diameter) {
  for (int32_t v = 0; v < 256; ++v) std::fill_n(table + size_t(v) * size_t(diameter), diameter, v);
}

void soften_box_line(const uint32_t* source, uint32_t* destination, int32_t count, int32_t diameter,
                     const uint8_t* table) {
  std::copy(source, source + count, destination);
  const int32_t h = diameter / 2;
  if (count <= 2 * h) return;
  uint32_t sum = 0;
  for (int32_t i = 0; i < diameter; ++i) sum += source[i] >> 24;
  for (int32_t p = h;; ++p) {
    destination[p] = (destination[p] & 0x00FFFFFFu) | uint32_t(table[sum]) << 24;
    if (p + h + 1 >= count) break;
    sum += (source[p + h + 1] >> 24) - (source[p - h] >> 24);
  }
}

SoftenKernelFaults& soften_kernel_faults() {
  return skd::g_faults;
}

Status run_soften_passes(const SoftenPasses& passes, const SoftenLines& lines,
                         const char* progress_message) {
  const int32_t longest = std::max({passes.r3.width(), passes.r3.height(), 0});
  std::vector<uint32_t> source, destination;
  std::vector<uint8_t> table;
  try {
    if (skd::g_faults.fail_buffers) throw std::bad_alloc();
    source.resize(size_t(longest) + size_t(skd::kSparePixels));
    destination.resize(size_t(longest) + size_t(skd::kSparePixels));
    table.resize(size_t(256) * size_t(passes.diameter));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  SetCursorById(kWatchCursorId, false, nullptr);
  begin_progress(progress_message);
  fill_soften_divide_table(table.data(), passes.diameter);

  const int32_t total = std::max(passes.total_lines(), 1);
  int32_t done_lines = 0;
  bool served = true;
  bool cancelled = false;
  // One pass: the rows (or columns) of `over`, each read over `span`.
  const auto pass = [&](bool rows, const SoftenRect32& over, const SoftenRect32& span) {
    const int32_t first_line = rows ? over.top : over.left;
    const int32_t last_line = rows ? over.bottom : over.right;
    const int32_t first = rows ? span.left : span.top;
    const int32_t count = rows ? span.width() : span.height();
    for (int32_t at = first_line; at < last_line && served && !cancelled; ++at) {
      if (update_progress_clamped(int32_t(int64_t(done_lines) * 65536 / total), true)) {
        cancelled = true;
        break;
      }
      served = rows ? lines.read_row(lines.data, at, first, count, source.data())
                    : lines.read_column(lines.data, at, first, count, source.data());
      if (!served) break;
      lines.filter(source.data(), destination.data(), count, passes.diameter, table.data());
      served = rows ? lines.write_row(lines.data, at, first, count, destination.data())
                    : lines.write_column(lines.data, at, first, count, destination.data());
      ++done_lines;
    }
  };
  if (longest > 0) {
    pass(true, passes.r1, passes.r2);
    pass(false, passes.r2, passes.r2);
    if (passes.cycles == 2) {
      pass(true, passes.r2, passes.r3);
      pass(false, passes.r3, passes.r3);
    }
  }
  end_progress();
  if (cancelled) return Status::from_code(kVXErrUserCancelled);
  if (!served) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  return Status::success();
}

Status soften_rect(QDRect* rect, int32_t radius, picture* p, bool wet_plane, bool update_bounds) {
  if (p == nullptr) return Status::success();
  TilePictureRef& slot = wet_plane ? p->wet_plane : p->colour_plane;
  if (!slot.IsValid()) return Status::success();
  Status done =
      skd::soften_plane(rect, radius, skd::Plane{slot.GetPicture(), p->height, p->width, false});
  if (update_bounds && (done.ok() || done.cancelled())) update_layer_bounds(p, false);
  return done;
}

Status soften_channel_rect(canvas* document, QDRect* rect, int32_t radius) {
  if (document == nullptr || !is_mask_channel_kind(current_channel_kind(document)))
    return Status::success();
  channel_object* object = current_channel_object(document);
  TilePicture* plane = object != nullptr ? channel_entry_plane(object) : nullptr;
  if (plane == nullptr) return Status::success();
  // The samples are clipped to the picture, and to the channel's own size
  // where it is smaller (a layer's channel).
  int32_t height = document->height, width = document->width;
  if (object->is_entry)
    if (auto* mask = static_cast<mask_channel*>(static_cast<channel_entry*>(object)->mask)) {
      height = std::min<int32_t>(height, mask->height);
      width = std::min<int32_t>(width, mask->width);
    }
  return skd::soften_plane(rect, radius, skd::Plane{plane, height, width, true});
}

void reset_soften_kernel_for_tests() {
  skd::g_faults = {};
}
