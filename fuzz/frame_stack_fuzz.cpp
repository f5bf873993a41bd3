// Frame-stack files: any bytes as a movie's file either open, with every
// stored frame inside the file's header-given layout readable or refused,
// or are refused with a status; nothing reads or writes past the frames.
#include <cstdint>
#include <memory>
#include <string>

#include "app/formats/framestack/FrameStackFiles.h"
#include "fuzz/fuzz_support.h"
#include "rip/Tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartRasterLibrary();
  bwfuzz::Check(started, "the tile store does not start");
  const std::string path = bwfuzz::ScratchFolder() + "/fuzz.movie";
  bwfuzz::Check(bwfuzz::WriteBytes(path, data, size), "the scratch file cannot be written");
  Status why = Status::success();
  std::unique_ptr<FrameStack> fs = open_frame_stack(path, false, 2, 0, &why);
  if (fs == nullptr) {
    bwfuzz::Check(!why.ok(), "a refusal without a status");
    return 0;
  }
  const int32_t count = fs->header.frame_count;
  (void)frame_stack_read_stored_frame(fs.get(), 0);
  if (count > 1) (void)frame_stack_read_stored_frame(fs.get(), count - 1);
  (void)frame_stack_read_stored_frame(fs.get(), count + 1);
  close_frame_stack_file(fs.get());  // not linked: the file closes, `fs` still owns it
  return 0;
}
