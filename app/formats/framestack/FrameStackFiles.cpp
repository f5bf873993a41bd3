#include "app/formats/framestack/FrameStackFiles.h"

#include <fcntl.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/fd_io.h"
#include "platform/os/save_file.h"
#include "platform/os/volumes.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace frame_stack_files_detail {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadLE16;
using bw::platform::LoadLE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreLE16;
using bw::platform::StoreLE32;

constexpr uint32_t kCreator = 0x515A5043;  // 'QZPC'
constexpr int16_t kThumbnailBoxWidth = 89, kThumbnailBoxHeight = 67;
// Opening keeps this much tile memory beside a frame, so that a frame can
// always be loaded into the document.
constexpr int64_t kFrameMemoryReserve = 128000;
// A header larger than this is no frame stack's.
constexpr int32_t kLargestHeader = 1 << 20;
constexpr int16_t kAlertNoRoomForMovie = 353;

struct State {
  std::vector<std::unique_ptr<FrameStack>> open;
  bool composite_on_write = true;
};

State& state() {
  static State s;
  return s;
}

// The fill of a slot outside the movie and the dimming code of a
// neighbour, by shown count 2 to 5.
struct OnionSkin {
  uint32_t fill;
  int16_t divisor;
};
constexpr OnionSkin kOnionSkins[] = {
    {0xFFFFFFFFu, 1}, {0x3F3F3F3Fu, 4}, {0x2A2A2A2Au, 6}, {0x1F1F1F1Fu, 8}};

const OnionSkin& onion_skin(int16_t shown) {
  return kOnionSkins[std::clamp<int16_t>(shown, 2, 5) - 2];
}

uint32_t outside_fill(int16_t shown) {
  return onion_skin(shown).fill;
}

int16_t dimming_divisor(int16_t shown) {
  return onion_skin(shown).divisor;
}

bool big_endian(const FrameStackHeader& h) {
  return h.byte_order_mark == 0;
}

void encode_header(const FrameStackHeader& h, uint8_t* b) {
  if (big_endian(h)) {
    StoreBE32(b, uint32_t(h.frame_count));
    StoreBE16(b + 4, uint16_t(h.height));
    StoreBE16(b + 6, uint16_t(h.width));
    StoreBE16(b + 8, uint16_t(h.byte_order_mark));
    StoreBE16(b + 10, uint16_t(h.depth_code));
    StoreBE32(b + 12, uint32_t(h.header_size));
    StoreBE32(b + 16, uint32_t(h.frame_size));
  } else {
    StoreLE32(b, uint32_t(h.frame_count));
    StoreLE16(b + 4, uint16_t(h.height));
    StoreLE16(b + 6, uint16_t(h.width));
    StoreLE16(b + 8, uint16_t(h.byte_order_mark));
    StoreLE16(b + 10, uint16_t(h.depth_code));
    StoreLE32(b + 12, uint32_t(h.header_size));
    StoreLE32(b + 16, uint32_t(h.frame_size));
  }
}

// False for a mark other than -1 and 0.
bool decode_header(const uint8_t* b, FrameStackHeader* h) {
  const uint16_t mark = LoadLE16(b + 8);
  if (mark != 0xFFFF && mark != 0) return false;
  const bool be = mark == 0;
  h->frame_count = int32_t(be ? LoadBE32(b) : LoadLE32(b));
  h->height = int16_t(be ? LoadBE16(b + 4) : LoadLE16(b + 4));
  h->width = int16_t(be ? LoadBE16(b + 6) : LoadLE16(b + 6));
  h->byte_order_mark = int16_t(mark);
  h->depth_code = int16_t(be ? LoadBE16(b + 10) : LoadLE16(b + 10));
  h->header_size = int32_t(be ? LoadBE32(b + 12) : LoadLE32(b + 12));
  h->frame_size = int32_t(be ? LoadBE32(b + 16) : LoadLE32(b + 16));
  return true;
}

// A header a foreign or damaged file could give: every size is checked
// against the others, so that no frame offset is negative or leaves the
// range the frames can reach.
bool header_is_sound(const FrameStackHeader& h) {
  const int32_t bpp = frame_stack_bytes_per_pixel(h.depth_code);
  return bpp > 0 && h.height > 0 && h.width > 0 &&
         int64_t{h.frame_size} == int64_t{h.height} * h.width * bpp &&
         h.header_size >= kFrameStackHeaderBytes && h.header_size <= kLargestHeader &&
         h.frame_count >= 0 && h.frame_count <= kMostFrames;
}

int64_t frame_offset(const FrameStack* fs, int32_t n) {
  return int64_t{fs->header.header_size} + int64_t{n} * fs->header.frame_size;
}

// The terms of the colour-cube index of each channel level, built once.
struct CubeTables {
  std::array<uint8_t, 256> red{}, green{}, blue{};
  CubeTables() {
    for (int v = 0; v < 256; ++v) {
      const int level = (5 * v + 127) / 255;
      red[size_t(v)] = uint8_t(36 * (5 - level));
      green[size_t(v)] = uint8_t(6 * (5 - level));
      blue[size_t(v)] = uint8_t(5 - level);
    }
  }
};

const CubeTables& cube_tables() {
  static const CubeTables t;
  return t;
}

// Row y of the stored frame into 32-bit pixels.
void stored_row_to_pixels(const FrameStack* fs, const uint8_t* stored, uint32_t* row) {
  const int32_t w = fs->header.width;
  const bool be = big_endian(fs->header);
  switch (fs->header.depth_code) {
    case kFrameDepthWord:
      for (int32_t x = 0; x < w; ++x)
        row[x] = be ? LoadBE32(stored + size_t{4} * size_t(x))
                    : LoadLE32(stored + size_t{4} * size_t(x));
      break;
    case kFrameDepthRgb555:
      rgb555_to_pixels(stored, row, w, be);
      break;
    case kFrameDepthCube:
      palette8_to_pixels(stored, row, w);
      break;
    default:
      grey8_to_pixels(stored, row, w);
      break;
  }
}

void pixels_to_stored_row(const FrameStack* fs, const uint32_t* row, uint8_t* stored) {
  const int32_t w = fs->header.width;
  const bool be = big_endian(fs->header);
  switch (fs->header.depth_code) {
    case kFrameDepthWord:
      for (int32_t x = 0; x < w; ++x) {
        if (be) {
          StoreBE32(stored + size_t{4} * size_t(x), row[x]);
        } else {
          StoreLE32(stored + size_t{4} * size_t(x), row[x]);
        }
      }
      break;
    case kFrameDepthRgb555:
      pixels_to_rgb555(row, stored, w, be);
      break;
    case kFrameDepthCube:
      pixels_to_palette8(row, stored, w);
      break;
    default:
      pixels_to_grey8(row, stored, w);
      break;
  }
}

bool is_document(const FrameStack* fs, const picture* p) {
  return fs->document != nullptr && static_cast<const picture*>(fs->document) == p;
}

Status not_created(const std::string& path) {
  return Status::keyed("Error Messages", "File could not be created", kVXErrIO, path);
}

bool write_header(FrameStack* fs) {
  uint8_t b[kFrameStackHeaderBytes];
  encode_header(fs->header, b);
  return bw::platform::WriteFullyAt(fs->fd, b, sizeof b, 0);
}

// The view's onion-skin frames: the neighbours nearest the current frame
// first, as the tracing paper draws them.
void publish_onion_frames(FrameStack* fs) {
  std::fill(std::begin(fs->onion_skin_frames), std::end(fs->onion_skin_frames), nullptr);
  int16_t j = 0;
  for (int16_t d = 1; d < fs->shown_count && j < 4; ++d)
    for (const int16_t k : {int16_t(fs->current_slot - d), int16_t(fs->current_slot + d)})
      if (k >= 0 && k < fs->shown_count && j < 4) fs->onion_skin_frames[j++] = fs->slots[k].shown;
  fs->onion_skin_count = fs->shown_count;
}

void update_title(FrameStack* fs) {
  fs->title.current_frame = fs->current_frame;
  fs->title.frame_count = fs->header.frame_count;
}

}  // namespace frame_stack_files_detail

namespace fsd = frame_stack_files_detail;

int32_t frame_stack_bytes_per_pixel(int16_t depth_code) {
  switch (depth_code) {
    case kFrameDepthWord:
      return 4;
    case kFrameDepthRgb555:
      return 2;
    case kFrameDepthCube:
    case kFrameDepthGrey:
      return 1;
    default:
      return 0;
  }
}

void frame_stack_thumbnail_size(int32_t height, int32_t width, int16_t* thumb_height,
                                int16_t* thumb_width) {
  if (height < 1 || width < 1) {
    *thumb_height = *thumb_width = 1;
    return;
  }
  if (int64_t{width} * fsd::kThumbnailBoxHeight > int64_t{height} * fsd::kThumbnailBoxWidth) {
    *thumb_width = fsd::kThumbnailBoxWidth;
    *thumb_height =
        int16_t(std::max<int64_t>(1, int64_t{height} * fsd::kThumbnailBoxWidth / width));
  } else {
    *thumb_height = fsd::kThumbnailBoxHeight;
    *thumb_width =
        int16_t(std::max<int64_t>(1, int64_t{width} * fsd::kThumbnailBoxHeight / height));
  }
}

// --- Rows ---------------------------------------------------------------------

void grey8_to_pixels(const uint8_t* bytes, uint32_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) pixels[i] = uint32_t(bytes[i]) * 0x010101u;
}

void palette8_to_pixels(const uint8_t* bytes, uint32_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t v = bytes[i];
    // 255 is black; 216 to 254 are never written and would give negative
    // channels: black too.
    if (v >= 216) {
      pixels[i] = 0xFF000000u;
      continue;
    }
    pixels[i] = 0xFF000000u | (255 - 51 * (v / 36)) << 16 | (255 - 51 * ((v / 6) % 6)) << 8 |
                (255 - 51 * (v % 6));
  }
}

void rgb555_to_pixels(const uint8_t* words, uint32_t* pixels, int32_t count, bool big_endian) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t w = big_endian ? bw::platform::LoadBE16(words + size_t{2} * size_t(i))
                                  : bw::platform::LoadLE16(words + size_t{2} * size_t(i));
    const uint32_t r = ((w >> 10) & 31) * 33 >> 2, g = ((w >> 5) & 31) * 33 >> 2,
                   b = (w & 31) * 33 >> 2;
    pixels[i] = ((w & 0x8000u) != 0 ? 0xFF000000u : 0u) | r << 16 | g << 8 | b;
  }
}

void pixels_to_grey8(const uint32_t* pixels, uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    bytes[i] = uint8_t((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) + 1) / 3);
  }
}

void pixels_to_palette8(const uint32_t* pixels, uint8_t* bytes, int32_t count) {
  const fsd::CubeTables& t = fsd::cube_tables();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const int v = t.red[(p >> 16) & 0xFF] + t.green[(p >> 8) & 0xFF] + t.blue[p & 0xFF];
    bytes[i] = v == 215 ? 255 : uint8_t(v);
  }
}

void pixels_to_rgb555(const uint32_t* pixels, uint8_t* words, int32_t count, bool big_endian) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    const auto w = uint16_t((p >> 16 & 0x8000u) | ((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 |
                            ((p >> 3) & 31));
    if (big_endian) {
      bw::platform::StoreBE16(words + size_t{2} * size_t(i), w);
    } else {
      bw::platform::StoreLE16(words + size_t{2} * size_t(i), w);
    }
  }
}

// --- Files --------------------------------------------------------------------

Status create_frame_stack_file(const std::string& path, int32_t height, int32_t width,
                               int16_t depth_code, int32_t frame_count) {
  FrameStackHeader h;
  h.frame_count = frame_count;
  h.height = int16_t(height);
  h.width = int16_t(width);
  h.depth_code = depth_code;
  h.frame_size = height * width * frame_stack_bytes_per_pixel(depth_code);
  if (!fsd::header_is_sound(h) || height > INT16_MAX || width > INT16_MAX)
    return fsd::not_created(path);
  Status why;
  std::unique_ptr<FileOutputTarget> out = FileOutputTarget::Open(path, &why);
  if (out == nullptr) return why;
  uint8_t b[kFrameStackHeaderBytes];
  fsd::encode_header(h, b);
  if (!out->Begin(kFrameStackHeaderBytes, kFrameStackFileType, fsd::kCreator) ||
      !out->Write(b, sizeof b) || out->Commit() != 0)
    return fsd::not_created(path);
  return Status::success();
}

std::unique_ptr<FrameStack> open_frame_stack(const std::string& path, bool for_display,
                                             int16_t shown, int16_t current_slot, Status* why) {
  Status ignored;
  Status& failure = why != nullptr ? *why : ignored;
  auto fs = std::make_unique<FrameStack>();
  fs->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fs->fd < 0) {
    failure = Status::from_code(kVXErrNotFound, path);
    return nullptr;
  }
  auto fail = [&fs, &failure](Status s) {
    ::close(fs->fd);
    fs->fd = -1;
    failure = std::move(s);
    return nullptr;
  };
  uint8_t b[kFrameStackHeaderBytes];
  size_t got = 0;
  if (!bw::platform::ReadFullyAt(fs->fd, b, sizeof b, 0, &got) || got != sizeof b ||
      !fsd::decode_header(b, &fs->header) || !fsd::header_is_sound(fs->header))
    return fail(Status::alert(kAlertFileDamaged, kVXErrGeneral, path));
  if (!EnsureTileMemory(GetTileManager(), fs->header.frame_size + fsd::kFrameMemoryReserve))
    return fail(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
  try {
    fs->frame_buffer.resize(size_t(fs->header.frame_size));
    if (for_display) {
      frame_stack_thumbnail_size(fs->header.height, fs->header.width, &fs->thumbnail_height,
                                 &fs->thumbnail_width);
      fs->shown_count = std::clamp<int16_t>(shown, 2, 5);
      fs->current_slot = std::clamp<int16_t>(current_slot, 0, int16_t(fs->shown_count - 1));
      for (int16_t k = 0; k < fs->shown_count; ++k)
        fs->slots[k].thumbnail.assign(size_t(fs->thumbnail_height) * size_t(fs->thumbnail_width),
                                      0xFFFFFFFFu);
    }
  } catch (const std::bad_alloc&) {
    return fail(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
  }
  fs->path = path;
  const size_t slash = path.find_last_of('/');
  fs->title.name.AssignUTF8(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  fsd::update_title(fs.get());
  return fs;
}

FrameStack* link_frame_stack(std::unique_ptr<FrameStack> fs) {
  fsd::state().open.push_back(std::move(fs));
  return fsd::state().open.back().get();
}

void close_frame_stack_file(FrameStack* fs) {
  if (fs == nullptr) return;
  release_onion_layers(fs);
  if (fs->fd >= 0) ::close(fs->fd);
  fs->fd = -1;
  if (fs->document != nullptr && fs->document->frame_stack == fs)
    fs->document->frame_stack = nullptr;
  auto& open = fsd::state().open;
  auto at = std::find_if(open.begin(), open.end(),
                         [fs](const std::unique_ptr<FrameStack>& p) { return p.get() == fs; });
  if (at != open.end()) {
    open.erase(at);
  }
}

int32_t open_frame_stack_count() {
  return int32_t(fsd::state().open.size());
}

FrameStack* current_frame_stack() {
  canvas* document = get_current_picture();
  return document != nullptr ? document->frame_stack : nullptr;
}

bool frame_stack_read_frame(FrameStack* fs, int32_t n, picture* p) {
  assert(!omp_in_parallel());
  if (fs == nullptr || p == nullptr || fs->fd < 0 || n < 0 || n >= fs->header.frame_count)
    return false;
  const FrameStackHeader& h = fs->header;
  size_t got = 0;
  if (!bw::platform::ReadFullyAt(fs->fd, fs->frame_buffer.data(), fs->frame_buffer.size(),
                                 fsd::frame_offset(fs, n), &got) ||
      got != fs->frame_buffer.size())
    return false;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(h.width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t row_bytes = size_t(h.width) * size_t(frame_stack_bytes_per_pixel(h.depth_code));
  const int32_t rows = std::min<int32_t>(h.height, p->height);
  const int32_t columns = std::min<int32_t>(h.width, p->width);
  for (int32_t y = 0; y < rows; ++y) {
    fsd::stored_row_to_pixels(fs, fs->frame_buffer.data() + size_t(y) * row_bytes, row.data());
    WritePictureRow(colour_plane_of(p), y, 0, columns, row.data());
  }
  if (fsd::is_document(fs, p)) MarkDocumentChanged(fs->document, false);
  return true;
}

Status frame_stack_write_frame(FrameStack* fs, int32_t n, picture* p) {
  assert(!omp_in_parallel());
  if (fs == nullptr || p == nullptr || fs->fd < 0 || n < 0 || n > fs->header.frame_count)
    return write_failed_status();
  const FrameStackHeader& h = fs->header;
  std::vector<uint32_t> row;
  try {
    row.assign(size_t(h.width), 0);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  reset_composite_cache();
  const size_t row_bytes = size_t(h.width) * size_t(frame_stack_bytes_per_pixel(h.depth_code));
  const int32_t columns = std::min<int32_t>(h.width, p->width);
  for (int32_t y = 0; y < h.height; ++y) {
    if (y < p->height) {
      if (fsd::state().composite_on_write) {
        composite_layer_row(p, int16_t(y), 0, int16_t(columns), row.data(), false, false, false);
      } else {
        ReadPictureRow(colour_plane_of(p), y, 0, columns, row.data());
      }
    }
    fsd::pixels_to_stored_row(fs, row.data(), fs->frame_buffer.data() + size_t(y) * row_bytes);
  }
  if (!bw::platform::WriteFullyAt(fs->fd, fs->frame_buffer.data(), fs->frame_buffer.size(),
                                  fsd::frame_offset(fs, n)))
    return write_failed_status();
  if (fsd::is_document(fs, p)) MarkDocumentChanged(fs->document, false);
  return Status::success();
}

Status commit_frame_stack_frame(FrameStack* fs) {
  if (fs == nullptr || fs->current_frame < 0 || fs->current_frame > fs->header.frame_count)
    return Status::from_code(kVXErrGeneral);
  const bool past_end = fs->current_frame == fs->header.frame_count;
  if (canvas* c = fs->document; c != nullptr) {
    // Stepping through a movie writes nothing.
    if (DocumentIsChanged(c) || past_end || count_list_floaters(c) > 0) {
      if (Status written = frame_stack_write_frame(fs, fs->current_frame, c); !written.ok())
        return written;
      MarkDocumentChanged(c, false);
    }
  }
  if (past_end) return frame_stack_append_frame(fs);
  return Status::success();
}

Status frame_stack_append_frame(FrameStack* fs) {
  if (fs == nullptr || fs->fd < 0) return write_failed_status();
  // The frame number is a 16-bit value wherever it is shown or recorded.
  if (fs->header.frame_count >= kMostFrames)
    return Status::alert(kAlertWriteFailed, kVXErrParameter, "32767 frames");
  struct stat st {};
  if (::fstat(fs->fd, &st) != 0 || st.st_size < fsd::frame_offset(fs, fs->header.frame_count + 1))
    return write_failed_status();
  ++fs->header.frame_count;
  if (!fsd::write_header(fs)) {
    --fs->header.frame_count;
    return write_failed_status();
  }
  fsd::update_title(fs);
  return Status::success();
}

bool frame_stack_resize_file(FrameStack* fs, int64_t length) {
  return fs != nullptr && fs->fd >= 0 && length >= 0 && ::ftruncate(fs->fd, length) == 0;
}

int64_t frame_stack_file_length(const FrameStack* fs, int32_t frame_count) {
  return fs != nullptr ? fsd::frame_offset(fs, frame_count) : 0;
}

bool frame_stack_read_stored_frame(FrameStack* fs, int32_t n) {
  if (fs == nullptr || fs->fd < 0 || n < 0) return false;
  size_t got = 0;
  return bw::platform::ReadFullyAt(fs->fd, fs->frame_buffer.data(), fs->frame_buffer.size(),
                                   fsd::frame_offset(fs, n), &got) &&
         got == fs->frame_buffer.size();
}

bool frame_stack_write_stored_frame(FrameStack* fs, int32_t n) {
  if (fs == nullptr || fs->fd < 0 || n < 0) return false;
  return bw::platform::WriteFullyAt(fs->fd, fs->frame_buffer.data(), fs->frame_buffer.size(),
                                    fsd::frame_offset(fs, n));
}

void frame_stack_fill_empty_frame(FrameStack* fs) {
  if (fs == nullptr) return;
  std::vector<uint8_t>& b = fs->frame_buffer;
  if (fs->header.depth_code != kFrameDepthWord) {
    std::fill(b.begin(), b.end(), uint8_t(0xFF));
    return;
  }
  const uint32_t word =
      (fs->document != nullptr ? fs->document->paper_colour : 0x00FFFFFFu) | 0xFF000000u;
  for (size_t at = 0; at + 4 <= b.size(); at += 4) {
    if (fsd::big_endian(fs->header))
      fsd::StoreBE32(b.data() + at, word);
    else
      fsd::StoreLE32(b.data() + at, word);
  }
}

bool frame_stack_write_header(FrameStack* fs) {
  if (fs == nullptr || fs->fd < 0 || !fsd::write_header(fs)) return false;
  fsd::update_title(fs);
  return true;
}

void frame_stack_go_to_frame(FrameStack* fs, int32_t n, bool clear) {
  if (fs == nullptr) return;
  fs->current_frame = n;
  const bool tracing = tracing_paper_shown();
  for (int16_t k = 0; k < fs->shown_count; ++k) {
    picture* p = fs->slots[k].shown;
    const int32_t f = n - fs->current_slot + k;
    if (p == nullptr) continue;
    if (k == fs->current_slot) {
      if (n == fs->header.frame_count) {
        // Unless cleared, the new frame starts as a copy of the one shown.
        if (clear && fs->clear_new_frames && fs->document != nullptr)
          fill_picture_with_color(p, fs->document->paper_colour | 0xFF000000u);
      } else {
        frame_stack_read_frame(fs, n, p);
      }
      frame_stack_make_thumbnail(fs, k);
    } else if (f < 0 || f >= fs->header.frame_count) {
      fill_picture_with_color(p, fsd::outside_fill(fs->shown_count));
      blank_thumbnail(fs, k);
    } else {
      frame_stack_read_frame(fs, f, p);
      frame_stack_make_thumbnail(fs, k);
      if (tracing) dim_onion_layer(p, fsd::dimming_divisor(fs->shown_count));
    }
  }
  fsd::update_title(fs);
}

Status frame_stack_switch_frame(FrameStack* fs, int32_t n, bool clear) {
  if (fs == nullptr) return Status::from_code(kVXErrGeneral);
  if (n < 0 || n > fs->header.frame_count + 1) return Status::from_code(kVXErrParameter);
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  // Past the new frame after the last only when that one was just counted.
  if (n > fs->header.frame_count) return Status::from_code(kVXErrParameter);
  canvas* c = fs->document;
  if (c == nullptr) return Status::success();
  frame_stack_go_to_frame(fs, n, clear);
  // Undo never crosses a frame change.
  delete_queue_entries(&c->undo_list);
  delete_queue_entries(&c->redo_list);
  if (c == get_current_picture()) publish_undo_state();
  MarkDocumentChanged(c, false);
  inval_picture_view(c);
  update_picture_window_title(c);
  return Status::success();
}

// --- Slots --------------------------------------------------------------------

bool create_onion_layers(FrameStack* fs) {
  if (fs == nullptr) return false;
  release_onion_layers(fs);
  for (int16_t i = 0; i + 1 < fs->shown_count; ++i) {
    fs->onion_layers[i] =
        new_layer(fs->header.height, fs->header.width, fsd::outside_fill(fs->shown_count));
    if (fs->onion_layers[i] == nullptr) {
      release_onion_layers(fs);
      return false;
    }
  }
  return true;
}

void release_onion_layers(FrameStack* fs) {
  if (fs == nullptr) return;
  for (int16_t k = 0; k < 5; ++k)
    if (k != fs->current_slot) fs->slots[k].shown = nullptr;
  for (picture*& l : fs->onion_layers) {
    if (l != nullptr) release_picture(l);
    l = nullptr;
  }
  std::fill(std::begin(fs->onion_skin_frames), std::end(fs->onion_skin_frames), nullptr);
  fs->onion_skin_count = 0;
}

void frame_stack_link_document(FrameStack* fs, canvas* document) {
  if (fs == nullptr) return;
  fs->document = document;
  int16_t next = 0;
  for (int16_t k = 0; k < fs->shown_count; ++k) {
    if (k == fs->current_slot) {
      fs->slots[k].shown = document;
      frame_stack_make_thumbnail(fs, k);
    } else {
      picture* l = next < 4 ? fs->onion_layers[next++] : nullptr;
      fs->slots[k].shown = l;
      if (l != nullptr) fill_picture_with_color(l, fsd::outside_fill(fs->shown_count));
      blank_thumbnail(fs, k);
    }
  }
  fsd::publish_onion_frames(fs);
}

void frame_stack_make_thumbnail(FrameStack* fs, int16_t slot) {
  if (fs == nullptr || slot < 0 || slot >= fs->shown_count) return;
  FrameStackSlot& s = fs->slots[slot];
  const int32_t th = fs->thumbnail_height, tw = fs->thumbnail_width;
  if (s.shown == nullptr || s.thumbnail.size() != size_t(th) * size_t(tw) || th < 1) return;
  const int32_t h = fs->header.height, w = fs->header.width;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return;
  }
  // Nearest neighbours in 16.16, the first at half a pixel.
  const int64_t row_step = (int64_t{h} << 16) / th, column_step = (int64_t{w} << 16) / tw;
  for (int32_t ty = 0; ty < th; ++ty) {
    const auto y = int32_t(std::min<int64_t>((0x8000 + ty * row_step) >> 16, h - 1));
    ReadPictureRow(colour_plane_of(s.shown), y, 0, w, row.data());
    for (int32_t tx = 0; tx < tw; ++tx) {
      const auto x = size_t(std::min<int64_t>((0x8000 + tx * column_step) >> 16, w - 1));
      s.thumbnail[size_t(ty) * size_t(tw) + size_t(tx)] = row[x];
    }
  }
}

void blank_thumbnail(FrameStack* fs, int16_t slot) {
  if (fs == nullptr || slot < 0 || slot >= 5) return;
  std::fill(fs->slots[slot].thumbnail.begin(), fs->slots[slot].thumbnail.end(), 0xFFFFFFFFu);
}

void fill_picture_with_color(picture* p, uint32_t value) {
  if (p == nullptr || p->width < 1) return;
  std::vector<uint32_t> row;
  try {
    row.assign(size_t(p->width), value);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t y = 0; y < p->height; ++y)
    WritePictureRow(colour_plane_of(p), y, 0, p->width, row.data());
}

void dim_onion_layer(picture* p, int16_t divisor) {
  if (p == nullptr || p->width < 1 || (divisor != 4 && divisor != 6 && divisor != 8)) return;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(p->width));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t y = 0; y < p->height; ++y) {
    ReadPictureRow(colour_plane_of(p), y, 0, p->width, row.data());
    for (uint32_t& v : row) {
      if (divisor == 4) {
        v = (v & 0xFCFCFCFCu) >> 2;
      } else if (divisor == 8) {
        v = (v & 0xF8F8F8F8u) >> 3;
      } else {
        v = (((v >> 16) & 0xFF) / 6) << 16 | (((v >> 8) & 0xFF) / 6) << 8 | ((v & 0xFF) / 6);
      }
    }
    WritePictureRow(colour_plane_of(p), y, 0, p->width, row.data());
  }
}

std::string frame_stack_path(const FrameStack* fs) {
  return fs != nullptr ? fs->path : std::string();
}

std::string frame_stack_file_name(const FrameStack* fs) {
  const std::string path = frame_stack_path(fs);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool probe_frame_stack_header(TVXiostream& stream, int16_t* height, int16_t* width,
                              int32_t* count) {
  uint8_t b[kFrameStackHeaderBytes];
  stream.Read(b, sizeof b);
  FrameStackHeader h;
  if (stream.LastCount() != int32_t(sizeof b) || !fsd::decode_header(b, &h)) return false;
  *height = h.height;
  *width = h.width;
  *count = h.frame_count;
  return true;
}

// --- Documents ----------------------------------------------------------------

Result<canvas*> open_frame_stack_document(const std::string& path, int16_t shown) {
  Status why;
  shown = std::clamp<int16_t>(shown, 2, 5);
  std::unique_ptr<FrameStack> opened =
      open_frame_stack(path, true, shown, int16_t(shown - 1), &why);
  if (opened == nullptr) return why;
  canvas* c =
      NewPicture(opened->header.height, opened->header.width, path.c_str(), 0xFFFFFFFFu, false);
  if (c == nullptr) {
    ::close(opened->fd);
    opened->fd = -1;
    return Status::alert(kAlertCannotCreatePicture);
  }
  FrameStack* fs = link_frame_stack(std::move(opened));
  c->paper_colour = 0xFFFFFFFFu;
  c->resolution = 72.0f;
  c->frame_stack = fs;
  fs->document = c;
  fs->current_frame = 0;
  fs->clear_new_frames = false;
  frame_stack_read_frame(fs, 0, c);
  if (!create_onion_layers(fs)) {
    close_frame_stack_file(fs);
    release_picture(c);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  frame_stack_link_document(fs, c);
  frame_stack_go_to_frame(fs, 0, false);
  MarkDocumentChanged(c, false);
  return c;
}

Status close_frame_stack_document(canvas* document) {
  if (document == nullptr || document->frame_stack == nullptr) return Status::success();
  FrameStack* fs = document->frame_stack;
  // The frame's changes are kept unless they are in the file.
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  close_frame_stack_file(fs);
  document->frame_stack = nullptr;
  return Status::success();
}

void frame_stack_document_released(canvas* document) {
  if (document != nullptr && document->frame_stack != nullptr)
    close_frame_stack_file(document->frame_stack);
}

Status make_movie_of_document(canvas* document, const std::string& path, int32_t frame_count,
                              int16_t shown, int16_t depth_code) {
  if (document == nullptr || frame_count < 1 || frame_count > kMostFrames)
    return Status::from_code(kVXErrParameter);
  const int32_t bpp = frame_stack_bytes_per_pixel(depth_code);
  if (bpp == 0) return Status::from_code(kVXErrParameter);
  const int64_t frame_size = int64_t{document->height} * document->width * bpp;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  uint64_t free_bytes = 0;
  const FreeSpaceQuery query = file_output_state().free_space;
  bw::platform::VolumeSpace space;
  const bool known =
      query != nullptr ? query(folder, &free_bytes) : bw::platform::GetVolumeSpace(folder, &space);
  if (query == nullptr && known) free_bytes = space.freeBytes;
  if (known && uint64_t(frame_size) * uint64_t(frame_count) > free_bytes)
    return Status::alert(
        fsd::kAlertNoRoomForMovie, kVXErrGeneral,
        std::to_string(frame_size > 0 ? free_bytes / uint64_t(frame_size) : 0) + " frames fit");
  if (Status made = create_frame_stack_file(path, document->height, document->width, depth_code, 0);
      !made.ok())
    return made;
  Status why;
  std::unique_ptr<FrameStack> opened =
      open_frame_stack(path, true, shown, int16_t(std::clamp<int16_t>(shown, 2, 5) - 1), &why);
  if (opened == nullptr) return why;
  FrameStack* fs = link_frame_stack(std::move(opened));
  document->frame_stack = fs;
  fs->document = document;
  fs->clear_new_frames = true;
  fs->current_frame = 0;
  if (!create_onion_layers(fs)) {
    close_frame_stack_file(fs);
    ::unlink(path.c_str());
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  frame_stack_link_document(fs, document);
  // Each switch away from the frame after the last appends the one shown,
  // and a switch to it shows a new one in the paper colour: frames 0 to
  // count - 1 in turn, then back to 0, leave exactly `frame_count` frames.
  // A movie that could not be made leaves no file and the document as it was.
  auto undo = [fs, &path](Status why) {
    close_frame_stack_file(fs);
    ::unlink(path.c_str());
    return why;
  };
  for (int32_t n = 0; n < frame_count; ++n)
    if (Status moved = frame_stack_switch_frame(fs, n, true); !moved.ok()) return undo(moved);
  if (Status back = frame_stack_switch_frame(fs, 0, true); !back.ok()) return undo(back);
  return Status::success();
}

Status frame_stack_save_copy_as(FrameStack* fs, const std::string& path) {
  if (fs == nullptr || fs->fd < 0 || path.empty()) return Status::from_code(kVXErrParameter);
  if (bw::platform::SameFile(path, fs->path)) return Status::success();
  const int64_t length = frame_stack_file_length(fs, fs->header.frame_count);
  Status why;
  std::unique_ptr<FileOutputTarget> out = FileOutputTarget::Open(path, &why);
  if (out == nullptr) return why;
  if (!out->Begin(length, kFrameStackFileType, fsd::kCreator)) return write_failed_status();
  // One frame's worth at a time: a movie may be far larger than memory.
  std::vector<uint8_t> chunk;
  try {
    chunk.resize(size_t(std::clamp<int64_t>(fs->header.frame_size, 4096, int64_t{1} << 22)));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  for (int64_t at = 0; at < length;) {
    const size_t n = size_t(std::min<int64_t>(length - at, int64_t(chunk.size())));
    size_t got = 0;
    if (!bw::platform::ReadFullyAt(fs->fd, chunk.data(), n, uint64_t(at), &got) || got != n)
      return Status::alert(kAlertFileDamaged, kVXErrIO, fs->path);
    if (!out->Write(chunk.data(), n)) return write_failed_status();
    at += int64_t(n);
  }
  const std::string target = out->target();
  if (out->Commit() != 0) return write_failed_status();
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    return Status::keyed(kErrorMessagesSection, "File could not be opened",
                         status_code_from_errno(errno), path);
  ::close(fs->fd);
  fs->fd = fd;
  fs->path = path;
  const size_t slash = path.find_last_of('/');
  fs->title.name.AssignUTF8(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  return Status::success();
}

bool& frame_stack_composite_on_write() {
  return fsd::state().composite_on_write;
}

void reset_frame_stacks_for_tests() {
  fsd::State& s = fsd::state();
  while (!s.open.empty()) close_frame_stack_file(s.open.back().get());
  s = fsd::State{};
}
