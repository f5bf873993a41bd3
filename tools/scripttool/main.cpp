// scripttool: converts scripts between their text form, stored record files
// and session data files, prints records, and dumps a session data file's
// head and directory. It does not play scripts.
//
//   scripttool import TEXT RECORDS            text to stored records
//   scripttool export RECORDS TEXT            stored records to text
//   scripttool import-session TEXT FILE NAME  text into a new session entry
//                                             (the file is made when absent)
//   scripttool export-session FILE NAME TEXT  a session entry to text
//   scripttool import-chain TEXT RSRC         text into a new script chain of a
//                                             resource file (made when absent);
//                                             prints the first chunk's id
//   scripttool export-chain RSRC ID TEXT      the script chain starting at ID
//   scripttool print RECORDS                  one line per record
//   scripttool dump FILE                      a session file's head and entries
//
// Exit status: 0 done, 1 a file could not be read or written, 2 a script
// line could not be read (its line number and error code are printed), 3 a
// record could not be printed, 64 bad arguments.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/brushes/BrushScriptCommands.h"
#include "app/document/DocumentScriptCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/scripts_wiring.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/wetmedia/WetMediaScriptCommands.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"
#include "tools/tool_options.h"

using namespace bw::scriptcore;

namespace {

int usage();

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  return bw::platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

// Imports a text script into `stream`; the exit status.
int import_into(record_stream* stream, const std::string& text_path) {
  std::vector<uint8_t> text;
  if (!read_file(text_path, &text)) {
    std::fprintf(stderr, "scripttool: %s: cannot read it\n", text_path.c_str());
    return 1;
  }
  if (import_text_script_bytes(stream, text)) return 0;
  const ScriptImportError& e = last_script_import_error();
  std::fprintf(stderr, "scripttool: %s:%d: script error %d", text_path.c_str(), e.line, e.code);
  if (!e.parameter2.empty()) std::fprintf(stderr, " (%s", e.parameter2.c_str());
  if (!e.parameter3.empty()) std::fprintf(stderr, ", %s", e.parameter3.c_str());
  if (!e.parameter2.empty()) std::fputc(')', stderr);
  std::fputc('\n', stderr);
  return 2;
}

int export_from(record_stream* stream, const std::string& text_path) {
  std::string text;
  const bool complete = export_script_as_text(stream, &text, false);
  if (!bw::platform::WriteFileAtomically(text_path, text.data(), text.size())) {
    std::fprintf(stderr, "scripttool: %s: cannot write it\n", text_path.c_str());
    return 1;
  }
  if (!complete) {
    std::fprintf(stderr, "scripttool: %s: stopped at a record that cannot be printed (byte %d)\n",
                 text_path.c_str(), record_stream_tell(stream));
    return 3;
  }
  return 0;
}

int run_import(const std::string& text_path, const std::string& records_path) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  const int status = import_into(s, text_path);
  finish_record_stream(s);
  const std::vector<uint8_t> bytes = record_stream_bytes(s);
  delete s;
  if (status != 0) return status;
  if (!write_file(records_path, bytes)) {
    std::fprintf(stderr, "scripttool: %s: cannot write it\n", records_path.c_str());
    return 1;
  }
  return 0;
}

int run_export(const std::string& records_path, const std::string& text_path) {
  std::vector<uint8_t> bytes;
  if (!read_file(records_path, &bytes)) {
    std::fprintf(stderr, "scripttool: %s: cannot read it\n", records_path.c_str());
    return 1;
  }
  record_stream* s = open_memory_record_stream(std::move(bytes));
  const int status = export_from(s, text_path);
  close_record_stream(s);
  delete s;
  return status;
}

// A name as a length-prefixed string of at most 31 characters.
std::vector<uint8_t> entry_name(const std::string& name) {
  std::vector<uint8_t> p(32, 0);
  p[0] = static_cast<uint8_t>(std::min<size_t>(name.size(), 31));
  std::memcpy(p.data() + 1, name.data(), p[0]);
  return p;
}

SessionDataFile* open_file(const std::string& path, SessionAccess access) {
  SessionDataFile* f = open_session_data_file(path, access);
  if (f == nullptr)
    std::fprintf(stderr, "scripttool: %s: not a usable session data file (message %d)\n",
                 path.c_str(), last_session_file_message());
  return f;
}

int run_import_session(const std::string& text_path, const std::string& path,
                       const std::string& name) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 && !create_session_data_file(path)) {
    std::fprintf(stderr, "scripttool: %s: cannot make it\n", path.c_str());
    return 1;
  }
  SessionDataFile* f = open_file(path, SessionAccess::kReadWrite);
  if (f == nullptr) return 1;
  record_stream* s = create_session_record_stream(f, false);
  if (s == nullptr) {
    std::fprintf(stderr, "scripttool: %s: no room for an entry\n", path.c_str());
    close_session_data_file(f);
    return 1;
  }
  const int16_t entry = s->session->entry;
  int status = import_into(s, text_path);
  finish_record_stream(s);
  if (status == 0 && (s->flags & kStreamWriteFailed) != 0) status = 1;
  delete s;
  if (status == 0) {
    const std::vector<uint8_t> p = entry_name(name);
    rename_session_entry(f, entry, p.data());
    clear_session_entry_flags(f, entry, kSessionEntryRecording);
  } else {
    delete_session_entry(f, entry);
  }
  close_session_data_file(f);
  return status;
}

int run_export_session(const std::string& path, const std::string& name,
                       const std::string& text_path) {
  SessionDataFile* f = open_file(path, SessionAccess::kRead);
  if (f == nullptr) return 1;
  const std::vector<uint8_t> p = entry_name(name);
  const int16_t entry = find_session_entry(f, p.data());
  if (entry < 0) {
    std::fprintf(stderr, "scripttool: %s: no entry \"%s\"\n", path.c_str(), name.c_str());
    close_session_data_file(f);
    return 1;
  }
  record_stream* s = open_session_record_stream(f, entry);
  const int status = s != nullptr ? export_from(s, text_path) : 1;
  if (s != nullptr) {
    close_record_stream(s);
    delete s;
  }
  close_session_data_file(f);
  return status;
}

// The resource file at `path` open for reading (and writing), made first
// when asked and absent; 0 when it cannot be had.
int16_t open_resource_file(const std::string& path, bool write) {
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  struct stat st {};
  if (write && stat(path.c_str(), &st) != 0) {
    TVXFileHolder h;
    CreateVXFile(&h);
    h->SetPath(p, false);
    if (CreateResourceFile(h.get(), bw::platform::FourCC("rsrc"), bw::platform::FourCC("QZPC")) !=
        kVXNoErr)
      return 0;
  }
  const int16_t file = OpenResFileAtPath(p, write ? kResPermReadWrite : kResPermRead, true);
  if (file <= 0) std::fprintf(stderr, "scripttool: %s: cannot open it\n", path.c_str());
  return file > 0 ? file : 0;
}

int run_import_chain(const std::string& text_path, const std::string& path) {
  const int16_t file = open_resource_file(path, true);
  if (file == 0) return 1;
  record_stream* s = create_chain_record_stream(ChainKind::kScriptFromText, file);
  if (s == nullptr) {
    CloseResFile(file);
    return 1;
  }
  int status = import_into(s, text_path);
  finish_record_stream(s);
  if (status == 0 && (s->flags & kStreamWriteFailed) != 0) status = 1;
  if (status != 0) discard_record_stream(s);
  if (status == 0) std::printf("%d\n", s->first_id);
  delete s;
  CloseResFile(file);
  return status;
}

int run_export_chain(const std::string& path, const std::string& id, const std::string& text_path) {
  char* end = nullptr;
  const long first = std::strtol(id.c_str(), &end, 10);
  if (end == id.c_str() || *end != '\0' || first < INT16_MIN || first > INT16_MAX) return usage();
  const int16_t file = open_resource_file(path, false);
  if (file == 0) return 1;
  record_stream* s =
      open_chain_record_stream(ChainKind::kScriptFromText, file, static_cast<int16_t>(first));
  int status = 1;
  if (s == nullptr) {
    std::fprintf(stderr, "scripttool: %s: no script chain %ld\n", path.c_str(), first);
  } else {
    status = export_from(s, text_path);
    close_record_stream(s);
    delete s;
  }
  CloseResFile(file);
  return status;
}

int run_print(const std::string& records_path) {
  std::vector<uint8_t> bytes;
  if (!read_file(records_path, &bytes)) {
    std::fprintf(stderr, "scripttool: %s: cannot read it\n", records_path.c_str());
    return 1;
  }
  record_stream* s = open_memory_record_stream(std::move(bytes));
  int status = 0;
  for (;;) {
    const int32_t at = record_stream_tell(s);
    ScriptRecordHeader h;
    const int16_t r = session_get_bytes(s, &h, kScriptRecordHeaderBytes, kSwapHeader);
    if (r == 1) break;
    if (r != 0) {
      std::fprintf(stderr, "scripttool: %s: byte %d: %s\n", records_path.c_str(), at,
                   last_record_stream_error().c_str());
      status = 3;
      break;
    }
    std::printf("%8d  type %3d  flags 0x%04x  length %d\n", at, h.type, h.flags, h.length);
    skip_record_payload(s, h);
  }
  close_record_stream(s);
  delete s;
  return status;
}

int run_dump(const std::string& path) {
  SessionDataFile* f = open_file(path, SessionAccess::kRead);
  if (f == nullptr) return 1;
  std::printf("entries %d of %d, links %d at %d, bitmap at %d, blocks %u, free preview %d\n",
              session_entry_count(f), session_entry_capacity(f), session_link_capacity(f),
              session_link_table_offset(f), session_bitmap_offset(f), session_block_count(f),
              session_free_preview(f));
  for (int16_t n = 0; n < session_entry_count(f); ++n) {
    const int16_t i = session_entry_by_number(f, n);
    uint8_t name[32] = {};
    get_session_entry_name(f, i, name);
    std::printf("%4d  \"%.*s\"  length %d  flags 0x%04x  created %u%s\n", i, name[0],
                reinterpret_cast<const char*>(name + 1), get_session_entry_length(f, i),
                get_session_entry_flags(f, i), get_session_entry_created(f, i),
                session_entry_has_preview(f, i) ? "  preview" : "");
  }
  close_session_data_file(f);
  return 0;
}

constexpr const char* kUsage =
    "usage: scripttool import TEXT RECORDS | export RECORDS TEXT |\n"
    "       import-session TEXT FILE NAME | export-session FILE NAME TEXT |\n"
    "       import-chain TEXT RSRC | export-chain RSRC ID TEXT |\n"
    "       print RECORDS | dump FILE\n"
    "       scripttool --help | --version\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int done = bw_tools::answer_help_or_version(argc, argv, "scripttool", kUsage);
      done >= 0)
    return done;
  if (argc < 3) return usage();
  const std::string command = argv[1];
  // Every command the tool links, registered as the areas' install
  // functions register them, then the engine's tables.
  register_document_script_commands();
  register_wetmedia_script_commands();
  register_brush_script_commands();
  register_tool_script_commands();
  install_scripts_services();
  InitScriptEngine();
  // A conversion never writes over the file it reads: the output would
  // replace the only copy of the input.
  if (argc >= 4 && command != "print" && command != "dump") {
    const std::string in = argv[2], out = argv[argc - 1];
    const bool session_in = command == "import-session";
    if (bw::platform::SameFile(in, session_in ? argv[3] : out)) {
      std::fprintf(stderr, "scripttool: %s: is also the file read\n",
                   session_in ? argv[3] : out.c_str());
      return 1;
    }
  }
  if (command == "import" && argc == 4) return run_import(argv[2], argv[3]);
  if (command == "export" && argc == 4) return run_export(argv[2], argv[3]);
  if (command == "import-session" && argc == 5)
    return run_import_session(argv[2], argv[3], argv[4]);
  if (command == "export-session" && argc == 5)
    return run_export_session(argv[2], argv[3], argv[4]);
  if (command == "import-chain" && argc == 4) return run_import_chain(argv[2], argv[3]);
  if (command == "export-chain" && argc == 5) return run_export_chain(argv[2], argv[3], argv[4]);
  if (command == "print" && argc == 3) return run_print(argv[2]);
  if (command == "dump" && argc == 3) return run_dump(argv[2]);
  return usage();
}
