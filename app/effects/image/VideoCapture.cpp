#include "app/effects/image/VideoCapture.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/menus/MoviePrefsCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/video_capture.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"

namespace fximage {
namespace video_capture_detail {

namespace bp = bw::platform;

constexpr uint32_t kTransparentFill = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0x00FFFFFFu;
constexpr int16_t kProgressTable = 1, kProgressEntry = 66;

struct State {
  std::unique_ptr<bp::VideoSource> source;
  bp::WindowRef window = nullptr;
  std::unique_ptr<bp::Surface> surface;
  VideoWindowSize size;
  int32_t divisor = 1;
  bp::EventLoopTimerRef refresh = 0;
};
State& state() {
  static State s;
  return s;
}

// The live picture in the capture window: every divisor-th pixel.
void show_frame(const bp::VideoFrame& frame, int32_t divisor) {
  State& s = state();
  if (s.surface == nullptr || divisor <= 0 || frame.width < 1 || frame.height < 1 ||
      frame.pixels.size() < size_t(frame.width) * size_t(frame.height))
    return;
  const int32_t w = s.size.width, h = s.size.height;
  std::vector<uint32_t> rows(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = std::min(frame.width - 1, x * divisor);
      const int32_t sy = std::min(frame.height - 1, y * divisor);
      rows[size_t(y) * size_t(w) + size_t(x)] =
          frame.pixels[size_t(sy) * size_t(frame.width) + size_t(sx)];
    }
  s.surface->Blit(rows.data(), w * 4, 0, 0, w, h);
}

// The preview follows the source while the window is up: the event loop's
// timers run while the grab waits for its click.
void refresh_preview(void*) {
  State& s = state();
  if (s.source == nullptr || s.surface == nullptr) return;
  bp::VideoFrame frame;
  std::string error;
  // A frame that does not come leaves the last one showing.
  if (s.source->grab(&frame, &error)) show_frame(frame, s.divisor);
}

void close_window() {
  State& s = state();
  bp::RemoveEventLoopTimer(s.refresh);
  s.refresh = 0;
  if (s.window != nullptr) {
    s.window->surface = nullptr;
    bp::DisposeWindow(s.window);
  }
  s.window = nullptr;
  s.surface.reset();
  s.size = {};
}

}  // namespace video_capture_detail

namespace vcd = video_capture_detail;

bool video_frame_size_accepted(int32_t height, int32_t width) {
  return height > 1 && width > 1 && height <= kLargestVideoFrameSide &&
         width <= kLargestVideoFrameSide && int64_t(height) * width <= kLargestVideoFramePixels;
}

int32_t video_strip_rows(int32_t width, int32_t height) {
  return std::max<int32_t>(1, std::min<int32_t>(kVideoStripBytes / (width * 4 + 4), height));
}

bool start_video_capture(int16_t divisor) {
  vcd::State& s = vcd::state();
  end_video_capture();
  std::string error;
  s.source = bw::platform::open_video_source(&error);
  const int32_t d = std::max<int16_t>(divisor, 1);
  if (s.source == nullptr || s.source->width() / d < 1 || s.source->height() / d < 1) {
    if (!error.empty()) ::log_alert_text(("Grab Video: " + error).c_str());
    s.source.reset();
    Quarn::Brushwerk::Menus::video_capture_aborted() = true;
    return false;
  }
  s.size = {s.source->width() / d, s.source->height() / d};
  s.window = bw::platform::NewWindow({40, 60, 40 + s.size.width, 60 + s.size.height}, "Video",
                                     false, 0, true, false, 0);
  if (s.window != nullptr) {
    s.surface = std::make_unique<bw::platform::Surface>(s.size.width, s.size.height);
    s.window->surface = s.surface.get();
    bw::platform::VideoFrame frame;
    s.divisor = d;
    if (s.source->grab(&frame, &error)) vcd::show_frame(frame, d);
    bw::platform::ShowWindow(s.window);
    constexpr double kRefreshSeconds = double(kVideoPreviewTicks) / 60.0;
    s.refresh = bw::platform::InstallEventLoopTimer(kRefreshSeconds, kRefreshSeconds,
                                                    &vcd::refresh_preview, nullptr);
  }
  return true;
}

VideoWindowSize video_capture_window_size() {
  return vcd::state().size;
}

Status grab_video_frame() {
  vcd::State& s = vcd::state();
  if (s.source == nullptr) return Status::from_code(kVXErrUserCancelled);
  bw::platform::VideoFrame frame;
  std::string error;
  if (!s.source->grab(&frame, &error)) return Status::from_code(kVXErrGeneral, error);
  if (!bw::platform::ClearClipboard())
    return Status::from_code(kVXErrGeneral, "The clipboard could not be cleared");
  const int32_t h = frame.height, w = frame.width;
  if (!video_frame_size_accepted(h, w)) return Status::from_code(kVXErrUserCancelled);
  EditClipboard& clip = get_clipboard();
  clear_clipboard(clip);
  layer* grabbed = new_layer(h, w, vcd::kTransparentFill);
  if (grabbed == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  grabbed->bounds = QDRect{0, 0, int16_t(h), int16_t(w)};
  const int32_t rows = video_strip_rows(w, h);
  std::vector<uint32_t> strip;
  try {
    strip.resize(size_t(kVideoStripBytes) / 4);
  } catch (const std::bad_alloc&) {
    release_layer(grabbed);
    return Status::alert(64, kVXErrNoMemory);
  }
  begin_progress(localized_string_or(vcd::kProgressTable, vcd::kProgressEntry, "Grabbing video"));
  TilePicture* plane = colour_plane_of(grabbed);
  for (int32_t y0 = 0; y0 < h; y0 += rows) {
    const int32_t y1 = std::min(y0 + rows, h);
    std::fill(strip.begin(), strip.end(), vcd::kOpaqueWhite);
    for (int32_t y = y0; y < y1; ++y)
      std::copy_n(frame.pixels.data() + size_t(y) * size_t(w), size_t(w),
                  strip.data() + size_t(y - y0) * size_t(w));
    for (int32_t y = y0; y < y1; ++y)
      WritePictureRow(plane, y, 0, w, strip.data() + size_t(y - y0) * size_t(w));
    // The grab cannot be cancelled once the frame is taken.
    update_progress_clamped(int32_t(int64_t(y1) * 65536 / h), false);
  }
  end_progress();
  clip.content = grabbed;
  clip.source_document = nullptr;
  if (!paste_into_new_picture()) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  return Status::success();
}

void end_video_capture() {
  vcd::close_window();
  vcd::state().source.reset();
}

void register_video_capture() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("start_video_capture", [](const menus::EntryArguments& a) {
    const int16_t divisor = a.numbers.empty() ? int16_t(1) : int16_t(a.numbers[0]);
    return start_video_capture(divisor) ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("grab_video_frame", [](const menus::EntryArguments&) {
    const Status done = grab_video_frame();
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("end_video_capture", [](const menus::EntryArguments&) {
    end_video_capture();
    return 0;
  });
}

void reset_video_capture_for_tests() {
  end_video_capture();
  bw::platform::set_video_source_opener(nullptr);
}

}  // namespace fximage
