#include "app/formats/FormatFiles.h"

#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"

namespace {

// The readers read through a buffer of this size, as the open dispatch gave
// them before they were registered.
constexpr int32_t kReadBufferSize = 65536;

}  // namespace

void probe_format_file(const std::string& path, StreamProbe probe, int16_t* height,
                       int16_t* width) {
  *height = 0;
  *width = 0;
  TVXfstream stream(TVXStringUTF8(path.c_str()), TVXiostream::kRead | TVXiostream::kNoCreate,
                    kReadBufferSize);
  if (stream.fail()) return;
  probe(stream, height, width);
}

FormatOpenResult open_format_file(const std::string& path, const FormatOpenOptions& options,
                                  StreamReader reader) {
  TVXfstream stream(TVXStringUTF8(path.c_str()), TVXiostream::kRead | TVXiostream::kNoCreate,
                    kReadBufferSize);
  if (stream.fail()) return {nullptr, FormatStatus::kCannotOpen};
  return format_open_result(reader(stream, path.c_str(), options.revert, options.strip_selection,
                                   options.cm_option_1, options.interactive));
}

FormatOpenResult format_open_result(const Result<canvas*>& read) {
  if (read.ok()) return {read.value(), FormatStatus::kOk};
  if (read.status().code == kVXErrUserCancelled) return {nullptr, FormatStatus::kDeclined};
  FormatOpenResult failed{nullptr, FormatStatus::kFailed};
  failed.error = read.status();
  return failed;
}
