#include "app/materials/PaperLibraryFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/materials/LibrarySelectors.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/services/UpdateFlags.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"
#include "platform/os/text.h"

namespace {

using bw::scriptcore::kScriptRecordHeaderBytes;
using bw::scriptcore::kSwapHeader;
using bw::scriptcore::kSwapInt16;
using bw::scriptcore::kSwapRaw;
using bw::scriptcore::ScriptRecordHeader;

// The numbered messages and the caution of these operations.
constexpr int16_t kCannotOpenLibraryMessage = 14;
constexpr int16_t kOutOfMemoryMessage = 11;
constexpr int16_t kItemTooLargeMessage = 562;
constexpr int16_t kReplacePaperAlert = 97;
constexpr int16_t kCancelAnswer = 2;
// Table 3: the paper library's file name and the pairs of library names.
constexpr int16_t kLibraryNamesTable = 3;
constexpr int16_t kFirstLibraryNamePair = 80;
constexpr int16_t kLastLibraryNamePair = 105;
// Ids below this are the application's; papers a script brings go above.
constexpr int16_t kFirstScriptItemId = 1024;

// Puts the current resource file back on every path out.
class CurrentResourceFile {
 public:
  CurrentResourceFile() : saved_(CurResFile()) {}
  ~CurrentResourceFile() { UseResFile(saved_); }
  CurrentResourceFile(const CurrentResourceFile&) = delete;
  CurrentResourceFile& operator=(const CurrentResourceFile&) = delete;

 private:
  int16_t saved_;
};

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  bw::platform::PlatformString ua, ub;
  if (!bw::platform::UTF8ToUnicode(a.data(), a.size(), ua) ||
      !bw::platform::UTF8ToUnicode(b.data(), b.size(), ub))
    return a == b;
  return bw::platform::CanonicallyEqualIgnoringCase(ua, ub);
}

std::string table_string(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) return {};
  return text.UTF8CString();
}

using bw::platform::FolderPartOfPath;
using bw::platform::NameOfPath;

ResourceFile& paper_item() {
  return GetContentsManager().GetPaperLibrary();
}

TVXResourceMap* map_of(int16_t file) {
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

uint32_t item_type_of(TVXResourceMap* map) {
  return map->CountOf(kPaperItemType) == 0 && map->CountOf(kOlderPaperItemType) > 0
             ? kOlderPaperItemType
             : kPaperItemType;
}

// A resource file some other library of ours holds open: never closed here.
bool held_elsewhere(int16_t file) {
  ContentsManager& m = GetContentsManager();
  if (file == m.GetPrimaryResourceFile().GetRefNum() || file == m.GetSettingsFile().GetRefNum() ||
      file == m.GetGradientLibrary().GetRefNum() || file == m.GetLookLibrary().GetRefNum() ||
      file == m.GetWeaveLibrary().GetRefNum() || file == m.GetSelectionLibrary().GetRefNum() ||
      file == m.GetScriptLibrary().GetRefNum() || file == m.GetSeparationsFile().GetRefNum() ||
      file == m.GetPaperLibrary().GetRefNum() || file == weave_library_file())
    return true;
  return file == m.GetResourceFileNumber();
}

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A complete copy of `bytes` beside `target`, synced; empty on failure.
std::string write_temporary(const std::string& target, const std::vector<uint8_t>& bytes) {
  std::string temp;
  const int fd = bw::platform::CreateSaveTemporary(target, 0644, &temp);
  if (fd < 0) return {};
  const bool written = bw::platform::SaveWriteAt(fd, bytes.data(), bytes.size(), 0);
  if (bw::platform::SaveSyncAndClose(fd) != 0 || !written) {
    ::unlink(temp.c_str());
    return {};
  }
  return temp;
}

// The working copy reopened through its content item and made current,
// under the name of the library it holds a copy of.
bool reopen_working_copy(const std::string& library_path) {
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentPaperLibrary, 0);
  try {
    if (paper_item().Open(name, kContentsOpenUserCopy, kPaperLibraryType) != 0) return false;
  } catch (const char*) {
    return false;
  }
  use_paper_library(paper_item().GetRefNum(), library_path);
  return paper_library_file() > 0;
}

// The current paper again when the library has it, else its first paper.
void select_a_paper() {
  const std::vector<std::string> names = paper_item_names();
  if (names.empty()) return;
  const std::string& current = get_current_paper_name();
  const bool has = std::find(names.begin(), names.end(), current) != names.end();
  select_paper(has ? current : names.front());
}

void put_be16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(uint8_t(uint16_t(v) >> 8));
  out.push_back(uint8_t(v));
}

// A length-prefixed name padded with a zero byte to an even length.
std::vector<uint8_t> padded_name(const std::string& name) {
  const std::string cut = name.substr(0, 255);
  // Sized at once: g++ 12's range analysis takes an insert after a
  // push_back for a copy out of bounds and fails the release build.
  const size_t length = 1 + cut.size();
  std::vector<uint8_t> out(length + (length & 1), 0);
  out[0] = uint8_t(cut.size());
  std::copy(cut.begin(), cut.end(), out.begin() + 1);
  return out;
}

void texture_record_into(record_stream* stream, const std::vector<uint8_t>& library,
                         const std::vector<uint8_t>& paper) {
  const ScriptRecordHeader h{kTextureRecordType, 0,
                             int32_t(kScriptRecordHeaderBytes + library.size() + paper.size())};
  auto write = [&](const void* p, int32_t n, int16_t kind) {
    if (stream != nullptr)
      write_session_record(stream, p, n, kind);
    else
      WriteScriptField(p, n, kind);
  };
  write(&h, sizeof h, kSwapHeader);
  write(library.data(), int32_t(library.size()), kSwapRaw);
  write(paper.data(), int32_t(paper.size()), kSwapRaw);
}

}  // namespace

std::string canonical_library_name(const std::string& name) {
  std::string out = name;
  for (int16_t first = kFirstLibraryNamePair; first < kLastLibraryNamePair; first += 2) {
    const std::string shown = table_string(kLibraryNamesTable, int16_t(first + 1));
    if (!shown.empty() && equal_ignoring_case(out, shown))
      out = table_string(kLibraryNamesTable, first);
  }
  return out;
}

std::string localized_library_name(const std::string& name) {
  for (int16_t first = kFirstLibraryNamePair; first < kLastLibraryNamePair; first += 2) {
    const std::string stored = table_string(kLibraryNamesTable, first);
    if (!stored.empty() && equal_ignoring_case(name, stored))
      return table_string(kLibraryNamesTable, int16_t(first + 1));
  }
  return name;
}

bool plain_library_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string user_paper_library_path() {
  TVXStringUTF8 folder;
  if (!paper_item().GetUserFolderPath(folder)) return {};
  return std::string(folder.UTF8CString()) +
         ContentFolders::GetContentPath(kContentPaperLibrary, 0).UTF8CString();
}

int16_t get_paper_library_file() {
  return paper_item().GetRefNum();
}

std::string get_paper_library_full_path() {
  TVXStringUTF8 folder;
  if (!paper_item().GetUserFolderPath(folder)) return {};
  return std::string(folder.UTF8CString()) + get_paper_library_path();
}

void open_startup_paper_library() {
  if (!reopen_working_copy(user_paper_library_path())) return;
  if (const Status started = start_paper_library(); !started.ok()) report_failure(started);
}

Status restore_default_paper_library() {
  TVXStringUTF8 folder;
  if (!GetContentFolders().GetFolderPath(kFolderBundleResources, folder))
    return Status::from_code(kVXErrNotFound, "paper library");
  const std::string path = std::string(folder.UTF8CString()) +
                           ContentFolders::GetContentPath(kContentPaperLibrary, 0).UTF8CString();
  if (Status opened = open_paper_library(path); !opened.ok()) return opened;
  refresh_paper_library();
  return Status::success();
}

void refresh_paper_library() {
  rebuild_paper_icons();
  refresh_paper_selector();
  record_paper_choice(get_paper_library_path(), get_current_paper_name());
  mark_update_flags(kArtMaterialsChanged);
}

Status open_paper_library(const std::string& path) {
  const CurrentResourceFile keep;
  Status cannot_open = Status::alert_with(kCannotOpenLibraryMessage, {}, {}, path, kVXErrNotFound);
  const std::string working = user_paper_library_path();
  const bool own = !working.empty() &&
                   (equal_ignoring_case(path, working) || bw::platform::SameFile(path, working));
  int16_t file = own ? paper_item().GetRefNum() : int16_t(-1);
  bool opened_here = false;
  if (file <= 0) {
    const int16_t before = file;
    file = open_resource_file_at(TVXStringUTF8(path.c_str()), kResourceReadOnly, true, true);
    if (file <= 0) return cannot_open;
    opened_here = file != before && !held_elsewhere(file);
  }
  TVXResourceMap* map = map_of(file);
  const bool has_items =
      map != nullptr && (map->CountOf(kPaperItemType) > 0 || map->CountOf(kOlderPaperItemType) > 0);
  if (!has_items) {
    if (opened_here) CloseResFile(file);
    return Status::keyed("Error Messages", "Paper Library Empty", kVXErrNoSuchData, path);
  }
  if (own) {
    // The working copy itself: nothing is copied or reopened.
    use_paper_library(file, path);
    return Status::success();
  }
  // The copy is complete and synced before the working copy is touched.
  std::vector<uint8_t> bytes;
  const bool read = read_file(path, &bytes);
  if (opened_here) CloseResFile(file);
  std::string target;
  if (!read || working.empty() || bw::platform::ResolveSaveTarget(working, &target) != 0)
    return cannot_open;
  const std::string temp = write_temporary(target, bytes);
  if (temp.empty()) return cannot_open;
  // The outgoing library keeps the adjustments of its papers.
  const std::string previous = get_paper_library_path();
  shutdown_paper_grain();
  paper_item().Close();
  use_paper_library(-1, {});
  // The old working copy stays reachable until the new one has opened.
  std::string backup;
  if (::access(target.c_str(), F_OK) == 0) {
    const int fd = bw::platform::CreateSaveTemporary(target, 0600, &backup);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(backup.c_str());
      if (::link(target.c_str(), backup.c_str()) != 0) backup.clear();
    }
  }
  auto put_back = [&] {
    if (!backup.empty()) ::rename(backup.c_str(), target.c_str());
    reopen_working_copy(FolderPartOfPath(target) + previous);
    select_a_paper();
  };
  if (bw::platform::ReplaceWithTemporary(temp, target) != 0) {
    if (!backup.empty()) ::unlink(backup.c_str());
    reopen_working_copy(FolderPartOfPath(target) + previous);
    select_a_paper();
    return cannot_open;
  }
  if (!reopen_working_copy(path)) {
    put_back();
    return cannot_open;
  }
  if (!backup.empty()) ::unlink(backup.c_str());
  // A paper is made current first: installing one marks the library
  // changed, which only the marker decides for a library just opened.
  select_a_paper();
  TVXResourceMap* reopened = map_of(paper_library_file());
  if (reopened != nullptr && reopened->CountOf(kModifiedMarkerType) > 0)
    mark_paper_library_modified();
  else
    clear_paper_library_modified();
  return Status::success();
}

std::vector<uint8_t> make_paper_icon(const std::string& name, int16_t width, int16_t height) {
  if (width <= 0 || height <= 0 || !install_paper_by_name(name).ok()) return {};
  std::vector<uint8_t> icon;
  icon.reserve(8 + size_t(width) * size_t(height) * 4);
  for (int16_t v : {int16_t(0), int16_t(0), height, width}) put_be16(icon, v);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int16_t y = 0; y < height; ++y) {
    get_grain_row_pixels(y, 0, width, row.data());
    for (uint32_t p : row) {
      uint8_t be[4];
      bw::platform::StoreBE32(be, p);
      icon.insert(icon.end(), be, be + 4);
    }
  }
  return icon;
}

Status rebuild_paper_icons() {
  const CurrentResourceFile keep;
  const int16_t file = paper_library_file();
  TVXResourceMap* map = map_of(file);
  if (map == nullptr) return Status::from_code(kVXErrNotFound, "paper library");
  const uint32_t type = item_type_of(map);
  // A copy: building icons installs other papers, which renames the current one.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::string current = get_current_paper_name();
  bool installed_other = false;
  Status result = Status::success();
  const int32_t count = map->CountOf(type);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* item = nullptr;
    if (map->GetByIndex(type, i, &item, false) != kVXNoErr || item == nullptr) continue;
    const int16_t id = item->Id();
    const std::string name(item->Name().Buffer(), item->Name().ByteLength());
    item->Release();
    TVXResource* icon = nullptr;
    if (map->Get(kPaperIconType, id, &icon, false) == kVXNoErr && icon != nullptr) {
      const bool same = std::string(icon->Name().Buffer(), icon->Name().ByteLength()) == name;
      if (same) {
        icon->Release();
        continue;
      }
      map->Remove(icon);
      icon->Release();
    }
    const std::vector<uint8_t> pixels = make_paper_icon(name, kPaperIconSide, kPaperIconSide);
    installed_other = true;
    TVXString255 title;
    title = name;
    if (pixels.empty() ||
        !put_resource_bytes(map, kPaperIconType, id, title, pixels.data(), uint32_t(pixels.size())))
      result = Status::alert(kItemTooLargeMessage, kVXErrGeneral, name);
  }
  for (int32_t i = map->CountOf(kPaperIconType); i >= 1; --i) {
    TVXResource* icon = nullptr;
    if (map->GetByIndex(kPaperIconType, i, &icon, false) != kVXNoErr || icon == nullptr) continue;
    TVXResource* item = nullptr;
    if (map->Get(type, icon->Id(), &item, false) == kVXNoErr && item != nullptr) {
      item->Release();
      icon->Release();
      continue;
    }
    map->Remove(icon);
    icon->Release();
  }
  if (current_paper().library_modified != 0 && map->CountOf(kModifiedMarkerType) == 0) {
    const uint8_t zeros[4] = {};
    put_resource_bytes(map, kModifiedMarkerType, 1, TVXString255(), zeros, 4);
  }
  map->Update();
  if (installed_other && !current.empty()) install_paper_by_name(current);
  return result;
}

Status add_paper_to_library(const std::vector<uint8_t>& item, const std::string& name,
                            bool interactive, bool ask) {
  if (item.empty()) return Status::from_code(kVXErrParameter, name);
  const CurrentResourceFile keep;
  const int16_t file = paper_library_file();
  TVXResourceMap* map = map_of(file);
  if (map == nullptr) return Status::from_code(kVXErrNotFound, "paper library");
  const std::vector<std::string> names = paper_item_names();
  const bool exists = std::find(names.begin(), names.end(), name) != names.end();
  if (exists && ask && run_caution_alert(kReplacePaperAlert) == kCancelAnswer)
    return Status::from_code(kVXErrUserCancelled);
  TVXResource* old = nullptr;
  TVXString255 title;
  title = name;
  int16_t old_id = -1;
  if (exists && map->GetByName(kPaperItemType, title, &old, false) == kVXNoErr && old != nullptr) {
    old_id = old->Id();
    old->Release();
  }
  // The new item goes in before the old one goes, so a failure keeps it.
  Status added = add_paper_item(item, name);
  if (!added.ok()) return ask ? added : Status::from_code(added.code, name);
  if (old_id >= 0 && map->Get(kPaperItemType, old_id, &old, false) == kVXNoErr && old != nullptr) {
    map->Remove(old);
    old->Release();
    map->Update();
  }
  mark_paper_library_modified();
  if (interactive) return rebuild_paper_icons();
  return Status::success();
}

Result<bool> ensure_paper_in_library(bool check_only, const std::string& library_path,
                                     const std::string& name, const std::vector<uint8_t>* item) {
  const CurrentResourceFile keep;
  const std::string file_name = localized_library_name(NameOfPath(library_path));
  const std::string folder = FolderPartOfPath(library_path);
  if (!plain_library_file_name(file_name) || folder.find("/../") != std::string::npos ||
      folder.rfind("../", 0) == 0)
    return Status::alert(kCannotOpenLibraryMessage, kVXErrParameter, library_path);
  const std::string target = folder + file_name;
  const bool working = equal_ignoring_case(target, user_paper_library_path());
  int16_t file = working ? paper_library_file() : int16_t(-1);
  bool close_after = false;
  if (file <= 0) {
    file = open_or_create_resource_file(TVXStringUTF8(target.c_str()), kPaperLibraryType,
                                        0x515A5043, !check_only);
    if (file == 0) return false;
    if (file < 0) return Status::alert(kCannotOpenLibraryMessage, kVXErrIO, target);
    close_after = !held_elsewhere(file);
  }
  TVXResourceMap* map = map_of(file);
  auto done = [&](Result<bool> r) {
    if (close_after) CloseResFile(file);
    return r;
  };
  if (map == nullptr) return done(Status::alert(kCannotOpenLibraryMessage, kVXErrIO, target));
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(kPaperItemType, title, &found, false) == kVXNoErr && found != nullptr) {
    found->Release();
    return done(true);
  }
  if (check_only) return done(false);
  if (item == nullptr || item->empty()) return done(Status::from_code(kVXErrParameter, name));
  std::vector<uint8_t> stored = *item;
  FlipProgramResource(kFlipToBigEndian, kPaperItemType,
                      int32_t(std::min<size_t>(stored.size(), 22)), stored.data());
  int16_t id = map->UniqueId(kPaperItemType);
  for (int tries = 0; id >= 0 && id < kFirstScriptItemId && tries < 32768; ++tries)
    id = map->UniqueId(kPaperItemType);
  if (id >= 0 && id < kFirstScriptItemId) id = kFirstScriptItemId;
  if (!put_resource_bytes(map, kPaperItemType, id, title, stored.data(), uint32_t(stored.size())))
    return done(Status::alert(kItemTooLargeMessage, kVXErrGeneral, name));
  if (working) {
    mark_paper_library_modified();
    rebuild_paper_icons();
  }
  return done(true);
}

std::vector<int32_t> record_body_pieces(size_t size) {
  std::vector<int32_t> pieces;
  if (size == 0) return pieces;
  const size_t full = (size - 1) / size_t(kRecordBodyPieceBytes);
  pieces.assign(full, kRecordBodyPieceBytes);
  pieces.push_back(int32_t(size - full * size_t(kRecordBodyPieceBytes)));
  return pieces;
}

Status record_paper_choice(const std::string& library_path, const std::string& name) {
  // A record no handler plays would stop the recorded script there: until
  // the paper commands register theirs, a choice is not recorded.
  const RecordTypeEntry* texture = record_type_entry(kTextureRecordType);
  if (texture == nullptr || texture->handler == nullptr) return Status::success();
  const RecordTypeEntry* body = record_type_entry(kPaperBodyRecordType);
  const bool with_body = recording_item_bodies() && body != nullptr && body->handler != nullptr;
  const std::vector<uint8_t> library = padded_name(canonical_library_name(library_path));
  const std::vector<uint8_t> paper = padded_name(name);
  if (with_body) {
    TVXResourceMap* map = map_of(paper_library_file());
    if (map == nullptr) return Status::from_code(kVXErrNotFound, "paper library");
    const uint32_t type = item_type_of(map);
    TVXString255 title;
    title = name;
    TVXResource* found = nullptr;
    if (map->GetByName(type, title, &found, true) != kVXNoErr || found == nullptr)
      return Status::keyed("Error Messages", "Paper Resource Not Found", kVXErrNoSuchData, name);
    // Stored bytes are already in file order.
    std::vector<uint8_t> body;
    if (found->Data() != nullptr) {
      const auto* data = static_cast<const uint8_t*>(found->Data());
      body.assign(data, data + found->Size());
    }
    const bool whole = body.size() == found->Size();
    found->Release();
    if (!whole) return Status::alert(kOutOfMemoryMessage, kVXErrNoMemory);
    const auto n = int16_t(library.size() + paper.size());
    const ScriptRecordHeader h{kPaperBodyRecordType, 0, int32_t(10 + size_t(n) + body.size())};
    WriteScriptField(&h, sizeof h, kSwapHeader);
    WriteScriptField(&n, 2, kSwapInt16);
    WriteScriptField(library.data(), int32_t(library.size()), kSwapRaw);
    WriteScriptField(paper.data(), int32_t(paper.size()), kSwapRaw);
    size_t at = 0;
    for (int32_t piece : record_body_pieces(body.size())) {
      WriteScriptField(body.data() + at, piece, kSwapRaw);
      at += size_t(piece);
    }
  }
  texture_record_into(nullptr, library, paper);
  return Status::success();
}

void write_texture_record(record_stream* stream, const std::string& library_path,
                          const std::string& name) {
  if (stream == nullptr) return;
  texture_record_into(stream, padded_name(canonical_library_name(library_path)), padded_name(name));
}

void reset_paper_library_files_for_tests() {}
