// Session data files from outside: the bytes are a file that is opened and,
// when its head is accepted, walked whole: every entry is read to its length
// and no further, its preview read, and then, opened for writing, every
// entry is deleted and a new one written across a block boundary. No read
// or write leaves the head or the file's blocks, and no walk runs forever.
#include <string>
#include <vector>

#include "app/scriptcore/SessionDataFile.h"
#include "fuzz/fuzz_support.h"

namespace {

void ReadEverything(SessionDataFile* f) {
  std::vector<uint8_t> buffer(4096);
  for (int16_t n = 0; n < session_entry_count(f); ++n) {
    const int16_t index = session_entry_by_number(f, n);
    SessionEntryStream s;
    if (!open_session_entry_stream(f, &s, index)) continue;
    int32_t left = get_session_entry_length(f, index);
    while (left > 0) {
      const int32_t piece = left < 4096 ? left : 4096;
      bwfuzz::Check(session_read_bytes(&s, buffer.data(), piece),
                    "an accepted entry could not be read to its length");
      left -= piece;
    }
    uint8_t more = 0;
    bwfuzz::Check(!session_read_bytes(&s, &more, 1), "an entry read past its length");
    SessionPreview preview;
    (void)read_session_preview(f, index, &preview);
    close_session_entry_stream(&s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = bwfuzz::ScratchFolder() + "/session.dat";
  if (!bwfuzz::WriteBytes(path, data, size)) return 0;
  if (SessionDataFile* f = open_session_data_file(path, SessionAccess::kRead)) {
    ReadEverything(f);
    if (open_session_data_file(path, SessionAccess::kReadWrite) == f) {
      while (session_entry_count(f) > 0) {
        const int16_t count = session_entry_count(f);
        delete_session_entry(f, session_entry_by_number(f, 0));
        bwfuzz::Check(session_entry_count(f) < count, "an entry could not be deleted");
      }
      SessionEntryStream w;
      if (create_session_entry_stream(f, &w)) {
        const std::vector<uint8_t> bytes(70000, 0x5A);
        (void)session_write(&w, bytes.data(), static_cast<int32_t>(bytes.size()));
        close_session_entry_stream(&w);
      }
    }
  }
  reset_session_files_for_tests();
  return 0;
}
