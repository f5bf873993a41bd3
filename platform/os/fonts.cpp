#include "platform/os/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/os/endian.h"
#include "platform/os/file_block.h"
#include "platform/os/file_stamp.h"
#include "platform/os/paths.h"
#include "platform/os/record_bytes.h"
#include "platform/os/text.h"

namespace bw::platform {

namespace {

struct OpenFace {
  std::string file;
  int32_t index = 0;
  FT_Face face = nullptr;
  uint64_t lastUse = 0;
};

// A font file and a face index inside it; tables of faces are ordered by
// file, then index, and searched with a FaceKey without copying the path.
struct FaceKey {
  std::string_view file;
  int32_t index;
};
bool FaceKeyBefore(FaceKey a, FaceKey b) {
  const int order = a.file.compare(b.file);
  return order < 0 || (order == 0 && a.index < b.index);
}

// FreeType faces kept open at once; the least recently used is closed when
// another must open (it reopens on its next use).
constexpr size_t kMaxOpenFaces = 32;
size_t gMaxOpenFaces = kMaxOpenFaces;

struct FontState {
  FT_Library library = nullptr;
  bool libraryFailed = false;
  std::vector<OpenFace> faces;  // by face id
  size_t openCount = 0;
  uint64_t useClock = 0;
  uint64_t opensMade = 0;  // FreeType opens this run, for tests
  // The face ids ordered by their faces' (file, index): a list of ids, not
  // a map holding each path once more in a node of its own.
  std::vector<int32_t> idsByFile;
  bool listed = false;
  std::vector<InstalledFontFace> installed;
  std::set<std::string> families;
  std::map<std::string, int16_t> numbers;
  std::map<int16_t, std::string> names;
  int16_t nextNumber = 2;
  bool systemResolved = false;
  std::string systemFamily;
  bool fontconfigStarted = false;
  // The application font folders made available, in order, each with
  // Fontconfig's answer (given by Fontconfig, or by the setup file when
  // Fontconfig is not started yet: the folders are handed to it as it
  // starts).
  std::vector<std::pair<std::string, bool>> appFolders;

  // What Fontconfig answered under one configuration (its files, its font
  // folders, the application font folders and the environment it reads),
  // kept in the user's cache folder between runs: a start whose
  // configuration is unchanged needs no Fontconfig, whose start reads every
  // configuration file. Anything not known is asked of Fontconfig and added.
  struct Watched {
    std::string path;
    uint32_t exists = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changeNs = 0;
    uint64_t inode = 0;
    // The same state of the file, whatever the path.
    bool SameState(const Watched& other) const {
      return std::tie(exists, size, modifiedNs, changeNs, inode) ==
             std::tie(other.exists, other.size, other.modifiedNs, other.changeNs, other.inode);
    }
  };
  struct Match {
    bool found = false;
    std::string file;
    int32_t index = 0;
  };
  struct Setup {
    std::string environment;
    std::vector<std::pair<std::string, bool>> folders;
    std::vector<Watched> watched;
    bool hasFaces = false;
    std::vector<InstalledFontFace> faces;  // ordered as listed, without face ids
    // The faces were handed to the run's list (FontState::installed), which
    // holds them from then on: the list is not a second copy of them.
    bool facesListed = false;
    bool hasSystem = false;
    std::string system;
    std::map<std::tuple<std::string, bool, bool>, Match> matches;
  };
  Setup setup;
  bool setupRead = false;     // looked for this run (in `setupWhere`)
  bool setupValid = false;    // `setup` describes the configuration of this run
  bool setupChanged = false;  // learnt since it was read
  std::string setupWhere;

  // What opening the faces taught, by (file, index), kept in the user's
  // cache folder between runs: a file whose size or change time differs is
  // learnt anew. The texts are views into `learntText` (the cache file's
  // bytes as read, in pages of their own, kept whole: copying what they
  // name out of them would touch as many pages again) or into
  // `learntOwned` (what is learnt after): a start reads some hundred faces'
  // facts without a map node and a string of each.
  struct Learnt {
    std::string_view file;
    int32_t index = 0;
    uint64_t size = 0;
    int64_t changeNs = 0;
    bool checked = false;  // its file's signature was compared this run
    std::vector<std::pair<std::string_view, std::string_view>> facts;  // ordered by kind
  };
  std::vector<Learnt> learnt;  // ordered by (file, index), each once
  FileBlock learntText;
  std::deque<std::string> learntOwned;
  std::string learntFile;   // the cache file `learnt` was read from
  std::string learntWhere;  // the environment that named it
  bool learntRead = false;
  // Inside a FontFaceFactsBatch: its look-ups take the cache folder as the
  // first of them found it.
  int batches = 0;
  bool batchFolderKnown = false;
  bool learntChanged = false;

  ~FontState() {
    for (OpenFace& f : faces)
      if (f.face != nullptr) FT_Done_Face(f.face);
    if (library != nullptr) FT_Done_FreeType(library);
    if (fontconfigStarted) FcFini();
  }
};

FontState& FontGlobals() {
  static FontState state;
  return state;
}

// Starts Fontconfig once; its configuration is released at exit. The
// application font folders made available before are handed to it now, in
// their order.
bool StartFontconfig() {
  FontState& s = FontGlobals();
  if (s.fontconfigStarted) return true;
  s.fontconfigStarted = FcInit() == FcTrue;
  if (s.fontconfigStarted)
    for (const auto& folder : s.appFolders)
      FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(folder.first.c_str()));
  return s.fontconfigStarted;
}

FT_Library Library() {
  FontState& s = FontGlobals();
  if (s.library == nullptr && !s.libraryFailed) {
    if (FT_Init_FreeType(&s.library) != 0) {
      s.library = nullptr;
      s.libraryFailed = true;
    }
  }
  return s.library;
}

FT_Face Face(int32_t faceId) {
  FontState& s = FontGlobals();
  if (faceId < 0 || static_cast<size_t>(faceId) >= s.faces.size()) return nullptr;
  OpenFace& f = s.faces[static_cast<size_t>(faceId)];
  f.lastUse = ++s.useClock;
  if (f.face == nullptr) {
    FT_Library lib = Library();
    if (lib == nullptr) return nullptr;
    if (s.openCount >= gMaxOpenFaces) {
      OpenFace* oldest = nullptr;
      for (OpenFace& other : s.faces)
        if (other.face != nullptr && (oldest == nullptr || other.lastUse < oldest->lastUse))
          oldest = &other;
      if (oldest != nullptr) {
        FT_Done_Face(oldest->face);
        oldest->face = nullptr;
        --s.openCount;
      }
    }
    ++s.opensMade;
    if (FT_New_Face(lib, f.file.c_str(), f.index, &f.face) != 0) {
      f.face = nullptr;
      return nullptr;
    }
    ++s.openCount;
  }
  return f.face;
}

// A face id for (file, index) without opening it.
int32_t FaceIdFor(const std::string& file, int32_t index) {
  FontState& s = FontGlobals();
  const FaceKey key{file, index};
  auto keyOf = [&s](int32_t id) {
    const OpenFace& f = s.faces[size_t(id)];
    return FaceKey{f.file, f.index};
  };
  auto it = std::lower_bound(s.idsByFile.begin(), s.idsByFile.end(), key,
                             [&](int32_t id, FaceKey k) { return FaceKeyBefore(keyOf(id), k); });
  if (it != s.idsByFile.end() && !FaceKeyBefore(key, keyOf(*it))) return *it;
  const int32_t id = static_cast<int32_t>(s.faces.size());
  s.faces.push_back(OpenFace{file, index, nullptr});
  s.idsByFile.insert(it, id);
  return id;
}

std::string PatternString(FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

int32_t PatternInt(FcPattern* p, const char* object, int32_t fallback) {
  int value = 0;
  return FcPatternGetInteger(p, object, 0, &value) == FcResultMatch ? value : fallback;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Below the setup file, which they answer from when it is valid.
void ListFaces();
const std::string& SystemFamilyName();

}  // namespace

namespace font_facts_detail {

// The cache file: "BWFF", the layout's version, FreeType's version, then
// per face its file, index, size, change time and (kind, facts) pairs; all
// numbers big-endian, strings as a 32-bit length and their bytes.
constexpr uint32_t kMagic = 0x42574646;  // 'BWFF'
constexpr uint32_t kLayout = 1;

std::string CacheFilePath() {
  return UserCacheDir() + "/font-faces";
}

// The FreeType release: what it reports of a face may differ between
// releases, so a cache written by another one is not used.
uint32_t FreeTypeVersion() {
  FT_Library lib = Library();
  if (lib == nullptr) return 0;
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(lib, &major, &minor, &patch);
  return uint32_t(major) << 16 | uint32_t(minor) << 8 | uint32_t(patch);
}

// The file's size and status change time: a write, a replacement (even one
// that keeps the modification time, as copies and packages may) and a
// change of its permissions all move the change time.
bool FileSignature(const std::string& file, uint64_t* size, int64_t* changeNs) {
  FileStamp stamp;
  if (!ReadFileStamp(file, &stamp)) return false;
  *size = stamp.size;
  *changeNs = stamp.changed_ns;
  return true;
}

// Where the cache folder is, as the environment names it. It follows the
// environment only; asking the folder itself (made on demand) at every
// look-up would cost a call each.
std::string CacheFolderKey() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  return std::string(cache != nullptr ? cache : "") + '\n' + (home != nullptr ? home : "");
}

// Whether `key` is CacheFolderKey() as the environment stands; asked at
// every look-up, so the key is compared in its pieces, not built.
bool IsCacheFolderKey(const std::string& key) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string_view c = cache != nullptr ? cache : "", h = home != nullptr ? home : "";
  return key.size() == c.size() + 1 + h.size() && key.compare(0, c.size(), c) == 0 &&
         key[c.size()] == '\n' && key.compare(c.size() + 1, h.size(), h) == 0;
}

bool LearntBefore(const FontState::Learnt& entry, FaceKey key) {
  return FaceKeyBefore({entry.file, entry.index}, key);
}

// The entry of (file, index), or where it would go.
std::vector<FontState::Learnt>::iterator LearntAt(std::vector<FontState::Learnt>& learnt,
                                                  FaceKey key) {
  return std::lower_bound(learnt.begin(), learnt.end(), key, LearntBefore);
}

bool Holds(const std::vector<FontState::Learnt>& learnt,
           std::vector<FontState::Learnt>::iterator it, FaceKey key) {
  return it != learnt.end() && it->file == key.file && it->index == key.index;
}

// Sets the facts of `kind`, keeping the kinds ordered.
void SetFacts(FontState::Learnt& entry, std::string_view kind, std::string_view facts) {
  auto& all = entry.facts;
  if (all.empty() || all.back().first < kind) {
    all.emplace_back(kind, facts);
    return;
  }
  auto it = std::lower_bound(all.begin(), all.end(), kind,
                             [](const auto& fact, std::string_view k) { return fact.first < k; });
  if (it != all.end() && it->first == kind)
    it->second = facts;
  else
    all.emplace(it, kind, facts);
}

// A text that lives as long as the facts: kept in the state's own store.
std::string_view Owned(std::string_view text) {
  return FontGlobals().learntOwned.emplace_back(text);
}

// The faces of the cache file's bytes, their texts views into `bytes`;
// false when the bytes are damaged or foreign.
bool ParseLearnt(std::string_view bytes, std::vector<FontState::Learnt>* read) {
  RecordReader r(bytes);
  uint32_t magic = 0, layout = 0, version = 0, count = 0;
  if (!r.u32(&magic) || magic != kMagic || !r.u32(&layout) || layout != kLayout ||
      !r.u32(&version) || version != FreeTypeVersion() || !r.u32(&count))
    return false;
  // A face takes at least 28 bytes: a damaged count reserves no more.
  read->reserve(std::min<size_t>(count, bytes.size() / 28));
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view file;
    uint32_t index = 0, facts = 0;
    uint64_t size = 0, change = 0;
    if (!r.text(&file) || !r.u32(&index) || !r.u64(&size) || !r.u64(&change) || !r.u32(&facts))
      return false;
    // The file holds its faces in order, each once: each goes in at the end
    // (one out of order or repeated goes where the order puts it).
    const FaceKey key{file, int32_t(index)};
    auto it = read->end();
    if (!read->empty() && !LearntBefore(read->back(), key)) it = LearntAt(*read, key);
    if (!Holds(*read, it, key)) {
      it = read->emplace(it);
      it->file = file;
      it->index = int32_t(index);
    }
    FontState::Learnt& entry = *it;
    entry.size = size;
    entry.changeNs = int64_t(change);
    entry.facts.reserve(entry.facts.size() + std::min<size_t>(facts, 8));
    for (uint32_t k = 0; k < facts; ++k) {
      std::string_view kind, value;
      if (!r.text(&kind) || !r.text(&value)) return false;
      SetFacts(entry, kind, value);
    }
  }
  return r.done();
}

// Reads the cache file once per cache folder (a damaged or foreign file is
// ignored whole: its facts are learnt again).
void ReadLearnt() {
  FontState& s = FontGlobals();
  if (s.learntRead && (s.batchFolderKnown || IsCacheFolderKey(s.learntWhere))) {
    s.batchFolderKnown = s.batches > 0;
    return;
  }
  s.batchFolderKnown = s.batches > 0;
  s.learntRead = true;
  s.learntWhere = CacheFolderKey();
  s.learntFile = CacheFilePath();
  s.learnt.clear();
  s.learntOwned.clear();
  s.learntChanged = false;
  std::vector<FontState::Learnt> read;
  if (ReadFileBlock(s.learntFile, &s.learntText) && ParseLearnt(s.learntText.bytes, &read)) {
    s.learnt = std::move(read);
    return;
  }
  s.learntText = {};
}

// The facts entry of a face whose file is unchanged since they were learnt;
// null otherwise (a stale entry is dropped).
FontState::Learnt* LearntFor(int32_t faceId) {
  FontState& s = FontGlobals();
  if (faceId < 0 || size_t(faceId) >= s.faces.size()) return nullptr;
  ReadLearnt();
  const OpenFace& face = s.faces[size_t(faceId)];
  const FaceKey key{face.file, face.index};
  auto it = LearntAt(s.learnt, key);
  if (!Holds(s.learnt, it, key)) return nullptr;
  FontState::Learnt& entry = *it;
  if (!entry.checked) {
    // Faces of one file (a collection) lie side by side: one checked this
    // run already tells the file's signature.
    const FontState::Learnt* known = nullptr;
    for (auto other = it; !known && other != s.learnt.begin() && (other - 1)->file == face.file;)
      if ((--other)->checked) known = &*other;
    for (auto other = it + 1; !known && other != s.learnt.end() && other->file == face.file;
         ++other)
      if (other->checked) known = &*other;
    uint64_t size = 0;
    int64_t change = 0;
    bool looked = true;
    if (known != nullptr) {
      size = known->size;
      change = known->changeNs;
    } else {
      looked = FileSignature(face.file, &size, &change);
    }
    if (!looked || size != entry.size || change != entry.changeNs) {
      s.learnt.erase(it);
      s.learntChanged = true;
      return nullptr;
    }
    entry.checked = true;
  }
  return &entry;
}

}  // namespace font_facts_detail

namespace font_setup_detail {

// The setup file: "BWFL", the layout's version, Fontconfig's version, the
// environment, the application font folders, the watched paths, then what
// was learnt: the face list, the system family and the matches. Numbers
// big-endian, strings as a 32-bit length and their bytes.
constexpr uint32_t kMagic = 0x4257464C;  // 'BWFL'
constexpr uint32_t kLayout = 1;

// One file per program: Fontconfig's rules may match the program's name,
// and two programs sharing a file would each find it made for the other.
std::string SetupFilePath() {
  return UserCacheDir() + "/font-list-" + program_invocation_short_name;
}

// What Fontconfig reads of the environment (where its files are, the
// language it prefers, the program name its rules may match), and the
// folders that decide the cache folder.
std::string Environment() {
  static constexpr const char* kNames[] = {"FONTCONFIG_FILE",
                                           "FONTCONFIG_PATH",
                                           "FONTCONFIG_SYSROOT",
                                           "FC_LANG",
                                           "LC_ALL",
                                           "LC_CTYPE",
                                           "LANG",
                                           "LANGUAGE",
                                           "HOME",
                                           "XDG_CONFIG_HOME",
                                           "XDG_DATA_HOME",
                                           "XDG_DATA_DIRS",
                                           "XDG_CACHE_HOME"};
  std::string out = program_invocation_short_name;
  for (const char* name : kNames) {
    const char* value = std::getenv(name);
    out += '\n';
    if (value != nullptr) out.append(name).append("=").append(value);
  }
  return out;
}

// The state of `path` as it stands, without the path: checking a start's
// watched paths copies none of them.
FontState::Watched StateOf(const std::string& path) {
  FontState::Watched w;
  FileStamp stamp;
  if (!ReadFileStamp(path, &stamp)) return w;
  w.exists = 1;
  w.size = stamp.size;
  w.modifiedNs = stamp.modified_ns;
  w.changeNs = stamp.changed_ns;
  w.inode = stamp.inode;
  return w;
}

FontState::Watched Look(const std::string& path) {
  FontState::Watched w = StateOf(path);
  w.path = path;
  return w;
}

void AddAll(FcStrList* list, std::set<std::string>* paths, bool withParents) {
  if (list == nullptr) return;
  while (FcChar8* entry = FcStrListNext(list)) {
    const std::string path = reinterpret_cast<const char*>(entry);
    paths->insert(path);
    const size_t slash = path.find_last_of('/');
    if (withParents && slash != std::string::npos && slash > 0)
      paths->insert(path.substr(0, slash));
  }
  FcStrListDone(list);
}

// Everything whose change could change Fontconfig's answers: its
// configuration files and the folders holding them (a file added there),
// the user's configuration places read when present, and every font folder
// with its subfolders (a font added or removed changes its folder, as
// Fontconfig's own cache assumes). Fontconfig must be started.
std::vector<FontState::Watched> WatchedNow() {
  FontState& s = FontGlobals();
  std::set<std::string> paths;
  AddAll(FcConfigGetConfigFiles(nullptr), &paths, true);
  AddAll(FcConfigGetConfigDirs(nullptr), &paths, false);
  AddAll(FcConfigGetFontDirs(nullptr), &paths, false);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string home = HomeDir();
  const std::string configHome =
      config != nullptr && *config == '/' ? std::string(config) : home + "/.config";
  for (const std::string& path :
       {configHome + "/fontconfig", configHome + "/fontconfig/conf.d",
        configHome + "/fontconfig/fonts.conf", home + "/.fonts.conf", home + "/.fonts.conf.d"})
    paths.insert(path);
  for (const auto& folder : s.appFolders) {
    paths.insert(folder.first);
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator
             it(folder.first, std::filesystem::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec))
      if (it->is_directory(ec)) paths.insert(it->path().string());
  }
  std::vector<FontState::Watched> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) out.push_back(Look(path));
  return out;
}

bool Unchanged(const std::vector<FontState::Watched>& watched) {
  return std::all_of(watched.begin(), watched.end(),
                     [](const FontState::Watched& w) { return StateOf(w.path).SameState(w); });
}

bool ReadFile(const std::string& path, FontState::Setup* setup) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  RecordReader r(bytes);
  uint32_t magic = 0, layout = 0, version = 0, count = 0;
  if (!r.u32(&magic) || magic != kMagic || !r.u32(&layout) || layout != kLayout ||
      !r.u32(&version) || version != uint32_t(FcGetVersion()) || !r.text(&setup->environment) ||
      !r.u32(&count))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string folder;
    uint32_t answer = 0;
    if (!r.text(&folder) || !r.u32(&answer)) return false;
    setup->folders.emplace_back(std::move(folder), answer != 0);
  }
  if (!r.u32(&count)) return false;
  // A watched path takes at least 40 bytes, a face 28: a damaged count
  // reserves no more than the file could hold.
  setup->watched.reserve(std::min<size_t>(count, bytes.size() / 40));
  for (uint32_t i = 0; i < count; ++i) {
    FontState::Watched w;
    uint64_t modified = 0, change = 0;
    if (!r.text(&w.path) || !r.u32(&w.exists) || !r.u64(&w.size) || !r.u64(&modified) ||
        !r.u64(&change) || !r.u64(&w.inode))
      return false;
    w.modifiedNs = int64_t(modified);
    w.changeNs = int64_t(change);
    setup->watched.push_back(std::move(w));
  }
  uint32_t has = 0;
  if (!r.u32(&has)) return false;
  setup->hasFaces = has != 0;
  if (!r.u32(&count)) return false;
  setup->faces.reserve(std::min<size_t>(count, bytes.size() / 28));
  for (uint32_t i = 0; i < count; ++i) {
    InstalledFontFace f;
    uint32_t index = 0, weight = 0, slant = 0;
    if (!r.text(&f.file) || !r.u32(&index) || !r.text(&f.family) || !r.text(&f.style) ||
        !r.text(&f.format) || !r.u32(&weight) || !r.u32(&slant))
      return false;
    f.index = int32_t(index);
    f.weight = int32_t(weight);
    f.slant = int32_t(slant);
    setup->faces.push_back(std::move(f));
  }
  if (!r.u32(&has) || !r.text(&setup->system)) return false;
  setup->hasSystem = has != 0;
  if (!r.u32(&count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string family;
    uint32_t style = 0, found = 0, index = 0;
    FontState::Match m;
    if (!r.text(&family) || !r.u32(&style) || !r.u32(&found) || !r.text(&m.file) || !r.u32(&index))
      return false;
    m.found = found != 0;
    m.index = int32_t(index);
    setup->matches[{family, (style & 1) != 0, (style & 2) != 0}] = std::move(m);
  }
  return r.done();
}

// `faces` stands for the setup's faces (they may be in the run's list).
std::string Bytes(const FontState::Setup& setup, const std::vector<InstalledFontFace>& faces) {
  std::string out;
  PutU32(&out, kMagic);
  PutU32(&out, kLayout);
  PutU32(&out, uint32_t(FcGetVersion()));
  PutText(&out, setup.environment);
  PutU32(&out, uint32_t(setup.folders.size()));
  for (const auto& [folder, answer] : setup.folders) {
    PutText(&out, folder);
    PutU32(&out, answer ? 1 : 0);
  }
  PutU32(&out, uint32_t(setup.watched.size()));
  for (const FontState::Watched& w : setup.watched) {
    PutText(&out, w.path);
    PutU32(&out, w.exists);
    PutU64(&out, w.size);
    PutU64(&out, uint64_t(w.modifiedNs));
    PutU64(&out, uint64_t(w.changeNs));
    PutU64(&out, w.inode);
  }
  PutU32(&out, setup.hasFaces ? 1 : 0);
  PutU32(&out, uint32_t(faces.size()));
  for (const InstalledFontFace& f : faces) {
    PutText(&out, f.file);
    PutU32(&out, uint32_t(f.index));
    PutText(&out, f.family);
    PutText(&out, f.style);
    PutText(&out, f.format);
    PutU32(&out, uint32_t(f.weight));
    PutU32(&out, uint32_t(f.slant));
  }
  PutU32(&out, setup.hasSystem ? 1 : 0);
  PutText(&out, setup.system);
  PutU32(&out, uint32_t(setup.matches.size()));
  for (const auto& [key, m] : setup.matches) {
    PutText(&out, std::get<0>(key));
    PutU32(&out, (std::get<1>(key) ? 1u : 0u) | (std::get<2>(key) ? 2u : 0u));
    PutU32(&out, m.found ? 1 : 0);
    PutText(&out, m.file);
    PutU32(&out, uint32_t(m.index));
  }
  return out;
}

// Reads the setup file once per cache folder and checks it against the
// configuration as it stands; a damaged, foreign or outdated file is not
// used (what it held is asked of Fontconfig again).
void ReadSetup() {
  FontState& s = FontGlobals();
  if (s.setupRead && font_facts_detail::IsCacheFolderKey(s.setupWhere)) return;
  s.setupRead = true;
  s.setupWhere = font_facts_detail::CacheFolderKey();
  s.setup = FontState::Setup{};
  s.setupChanged = false;
  FontState::Setup read;
  s.setupValid = ReadFile(SetupFilePath(), &read) && read.environment == Environment() &&
                 Unchanged(read.watched);
  if (s.setupValid) s.setup = std::move(read);
}

// The setup, when it holds for the application font folders as they stand
// now; null otherwise.
FontState::Setup* UsableSetup() {
  FontState& s = FontGlobals();
  ReadSetup();
  return s.setupValid && s.setup.folders == s.appFolders ? &s.setup : nullptr;
}

// The setup to record what Fontconfig (started) just answered in: the one
// read, when it holds, else a new one for the configuration as it stands.
FontState::Setup& SetupToLearnIn() {
  FontState& s = FontGlobals();
  s.setupChanged = true;
  if (FontState::Setup* setup = UsableSetup()) return *setup;
  s.setup = FontState::Setup{};
  s.setup.environment = Environment();
  s.setup.folders = s.appFolders;
  s.setup.watched = WatchedNow();
  s.setupValid = true;
  return s.setup;
}

}  // namespace font_setup_detail

namespace {

std::vector<InstalledFontFace> FacesFromFontconfig() {
  std::vector<InstalledFontFace> faces;
  if (!StartFontconfig()) return faces;
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return faces;
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_FONTFORMAT,
                                          FC_WEIGHT, FC_SLANT, nullptr);
  if (objects == nullptr) return faces;
  FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  if (set == nullptr) return faces;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    InstalledFontFace face;
    face.file = PatternString(p, FC_FILE);
    if (face.file.empty()) continue;
    face.index = PatternInt(p, FC_INDEX, 0);
    face.family = PatternString(p, FC_FAMILY);
    face.style = PatternString(p, FC_STYLE);
    face.format = PatternString(p, FC_FONTFORMAT);
    face.weight = PatternInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    face.slant = PatternInt(p, FC_SLANT, FC_SLANT_ROMAN);
    faces.push_back(std::move(face));
  }
  FcFontSetDestroy(set);
  // Variable fonts list named instances with index bits above 16: keep the
  // default instance only.
  faces.erase(std::remove_if(faces.begin(), faces.end(),
                             [](const InstalledFontFace& f) { return (f.index >> 16) != 0; }),
              faces.end());
  std::sort(faces.begin(), faces.end(), [](const InstalledFontFace& a, const InstalledFontFace& b) {
    return std::tie(a.family, a.weight, a.slant, a.file, a.index) <
           std::tie(b.family, b.weight, b.slant, b.file, b.index);
  });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const InstalledFontFace& a, const InstalledFontFace& b) {
                            return a.file == b.file && a.index == b.index;
                          }),
              faces.end());
  FontState::Setup& setup = font_setup_detail::SetupToLearnIn();
  setup.hasFaces = true;
  setup.facesListed = true;
  return faces;
}

void ListFaces() {
  FontState& s = FontGlobals();
  if (s.listed) return;
  s.listed = true;
  FontState::Setup* setup = font_setup_detail::UsableSetup();
  std::vector<InstalledFontFace> faces;
  if (setup != nullptr && setup->hasFaces) {
    faces = std::move(setup->faces);
    setup->faces.clear();
    setup->facesListed = true;
  } else {
    faces = FacesFromFontconfig();
  }
  s.faces.reserve(s.faces.size() + faces.size());
  s.idsByFile.reserve(s.idsByFile.size() + faces.size());
  for (InstalledFontFace& f : faces) {
    f.faceId = FaceIdFor(f.file, f.index);
    // In family order: a family's faces follow one another.
    if (s.families.empty() || *s.families.rbegin() != f.family) s.families.insert(f.family);
  }
  s.installed = std::move(faces);
}

const std::string& SystemFamilyName() {
  FontState& s = FontGlobals();
  if (s.systemResolved) return s.systemFamily;
  s.systemResolved = true;
  if (const FontState::Setup* setup = font_setup_detail::UsableSetup();
      setup != nullptr && setup->hasSystem) {
    s.systemFamily = setup->system;
    return s.systemFamily;
  }
  if (!StartFontconfig()) return s.systemFamily;
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  if (!pattern) return s.systemFamily;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (match) s.systemFamily = PatternString(match.get(), FC_FAMILY);
  FontState::Setup& setup = font_setup_detail::SetupToLearnIn();
  setup.system = s.systemFamily;
  setup.hasSystem = true;
  return s.systemFamily;
}

}  // namespace

bool LookUpFontFaceFacts(int32_t faceId, std::string_view kind, std::string* facts) {
  FontState::Learnt* entry = font_facts_detail::LearntFor(faceId);
  if (entry == nullptr) return false;
  for (const auto& [known, value] : entry->facts)
    if (known == kind) {
      facts->assign(value);
      return true;
    }
  return false;
}

void StoreFontFaceFacts(int32_t faceId, std::string_view kind, const std::string& facts) {
  using namespace font_facts_detail;
  FontState& s = FontGlobals();
  if (faceId < 0 || size_t(faceId) >= s.faces.size()) return;
  FontState::Learnt* entry = LearntFor(faceId);
  if (entry == nullptr) {
    const OpenFace& face = s.faces[size_t(faceId)];
    FontState::Learnt fresh;
    // A file that cannot be looked at has nothing to be checked against.
    if (!FileSignature(face.file, &fresh.size, &fresh.changeNs)) return;
    fresh.checked = true;
    fresh.file = Owned(face.file);
    fresh.index = face.index;
    const FaceKey key{face.file, face.index};
    entry = &*s.learnt.insert(LearntAt(s.learnt, key), std::move(fresh));
  }
  for (const auto& [known, value] : entry->facts)
    if (known == kind && value == facts) return;
  SetFacts(*entry, Owned(kind), Owned(facts));
  s.learntChanged = true;
}

namespace font_setup_detail {

bool SaveSetup() {
  FontState& s = FontGlobals();
  if (!s.setupChanged || !s.setupValid) return true;
  const std::string bytes = Bytes(s.setup, s.setup.facesListed ? s.installed : s.setup.faces);
  if (!WriteFileUnlessHolding(SetupFilePath(), bytes.data(), bytes.size())) return false;
  s.setupChanged = false;
  return true;
}

}  // namespace font_setup_detail

FontFaceFactsBatch::FontFaceFactsBatch() {
  ++FontGlobals().batches;
}

FontFaceFactsBatch::~FontFaceFactsBatch() {
  FontState& s = FontGlobals();
  if (--s.batches == 0) s.batchFolderKnown = false;
}

bool SaveFontFaceFacts() {
  using namespace font_facts_detail;
  FontState& s = FontGlobals();
  const bool setupSaved = font_setup_detail::SaveSetup();
  if (!s.learntRead || !s.learntChanged) return setupSaved;
  std::string out;
  PutU32(&out, kMagic);
  PutU32(&out, kLayout);
  PutU32(&out, FreeTypeVersion());
  PutU32(&out, uint32_t(s.learnt.size()));
  for (const FontState::Learnt& entry : s.learnt) {
    PutText(&out, entry.file);
    PutU32(&out, uint32_t(entry.index));
    PutU64(&out, entry.size);
    PutU64(&out, uint64_t(entry.changeNs));
    PutU32(&out, uint32_t(entry.facts.size()));
    for (const auto& [kind, facts] : entry.facts) {
      PutText(&out, kind);
      PutText(&out, facts);
    }
  }
  if (!WriteFileAtomically(s.learntFile, out.data(), out.size())) return false;
  s.learntChanged = false;
  return setupSaved;
}

const std::vector<InstalledFontFace>& ListInstalledFontFaces() {
  ListFaces();
  return FontGlobals().installed;
}

int32_t OpenFontFace(const std::string& file, int32_t index) {
  const int32_t id = FaceIdFor(file, index);
  return Face(id) != nullptr ? id : -1;
}

int32_t MatchFontFace(const std::string& family, bool bold, bool italic) {
  if (family.empty()) return -1;
  const std::tuple<std::string, bool, bool> key{family, bold, italic};
  if (const FontState::Setup* setup = font_setup_detail::UsableSetup()) {
    auto it = setup->matches.find(key);
    if (it != setup->matches.end())
      return it->second.found ? OpenFontFace(it->second.file, it->second.index) : -1;
  }
  if (!StartFontconfig()) return -1;
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return -1;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  FontState::Match learnt;
  if (match) {
    learnt.file = PatternString(match.get(), FC_FILE);
    learnt.index = PatternInt(match.get(), FC_INDEX, 0) & 0xFFFF;
    learnt.found = !learnt.file.empty();
  }
  if (!learnt.found) learnt = FontState::Match{};
  font_setup_detail::SetupToLearnIn().matches[key] = learnt;
  return learnt.found ? OpenFontFace(learnt.file, learnt.index) : -1;
}

bool ReadFontFileBytes(int32_t faceId, uint32_t offset, uint32_t length, uint8_t* out) {
  FT_Face face = Face(faceId);
  if (face == nullptr || !FT_IS_SFNT(face)) return false;
  FT_ULong size = 0;
  if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &size) != 0) return false;
  if (offset > size || length > size - offset) return false;
  if (length == 0) return true;
  FT_ULong wanted = length;
  return FT_Load_Sfnt_Table(face, 0, static_cast<FT_Long>(offset), out, &wanted) == 0 &&
         wanted == length;
}

bool GetFontFaceNames(int32_t faceId, std::string& family, std::string& style) {
  FT_Face face = Face(faceId);
  if (face == nullptr) return false;
  family = face->family_name != nullptr ? face->family_name : "";
  style = face->style_name != nullptr ? face->style_name : "";
  return true;
}

std::string GetFontFormat(int32_t faceId) {
  FT_Face face = Face(faceId);
  if (face == nullptr) return {};
  const char* format = FT_Get_Font_Format(face);
  return format != nullptr ? format : "";
}

bool GetFontStyleFlags(int32_t faceId, bool& bold, bool& italic) {
  FT_Face face = Face(faceId);
  if (face == nullptr) return false;
  bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return true;
}

bool GetFontSizeMetrics(int32_t faceId, int32_t size, FontSizeMetrics& metrics) {
  FT_Face face = Face(faceId);
  if (face == nullptr || size <= 0 || size > 0x7FFF) return false;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72) != 0) return false;
  const FT_Size_Metrics& m = face->size->metrics;
  metrics.ascent = static_cast<int32_t>((m.ascender + 63) >> 6);
  metrics.descent = static_cast<int32_t>((-m.descender + 63) >> 6);
  metrics.widMax = static_cast<int32_t>((m.max_advance + 63) >> 6);
  const FT_Pos gap = m.height - (m.ascender - m.descender);
  metrics.leading = gap > 0 ? static_cast<int32_t>((gap + 32) >> 6) : 0;
  return true;
}

bool GetFontKerning(int32_t faceId, uint32_t left, uint32_t right, int32_t& units,
                    int32_t& unitsPerEm) {
  FT_Face face = Face(faceId);
  if (face == nullptr || !FT_HAS_KERNING(face) || face->units_per_EM == 0) return false;
  const FT_UInt a = FT_Get_Char_Index(face, left);
  const FT_UInt b = FT_Get_Char_Index(face, right);
  if (a == 0 || b == 0) return false;
  FT_Vector kern{0, 0};
  if (FT_Get_Kerning(face, a, b, FT_KERNING_UNSCALED, &kern) != 0) return false;
  units = static_cast<int32_t>(kern.x);
  unitsPerEm = face->units_per_EM;
  return true;
}

int32_t GetFontUnitsPerEm(int32_t faceId) {
  FT_Face face = Face(faceId);
  return face == nullptr ? 0 : static_cast<int32_t>(face->units_per_EM);
}

namespace font_facts_detail {

constexpr std::string_view kCoversKind = "covers system encoding";

// The characters the system encoding writes in one byte, private-use ones
// and bytes it leaves unassigned aside; the encoding is fixed for the run.
const std::vector<UChar32>& SystemEncodingCharacters() {
  static const std::vector<UChar32> characters = [] {
    std::vector<UChar32> out;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      if (byte == 0x7F) continue;
      const char b = static_cast<char>(byte);
      PlatformString u;
      if (!SystemToUnicode(&b, 1, u) || u.length() != 1) continue;
      const UChar32 c = u.char32At(0);
      if (c >= 0xE000 && c <= 0xF8FF) continue;
      out.push_back(c);
    }
    return out;
  }();
  return characters;
}

}  // namespace font_facts_detail

bool FontFaceCoversSystemEncoding(int32_t faceId) {
  using namespace font_facts_detail;
  std::string learnt;
  if (LookUpFontFaceFacts(faceId, kCoversKind, &learnt)) return learnt == "1";
  FT_Face face = Face(faceId);
  if (face == nullptr) return false;
  bool covers = true;
  for (const UChar32 c : SystemEncodingCharacters()) {
    if (FT_Get_Char_Index(face, static_cast<FT_ULong>(c)) == 0) {
      covers = false;
      break;
    }
  }
  StoreFontFaceFacts(faceId, kCoversKind, covers ? "1" : "0");
  return covers;
}

namespace {

struct DecomposeContext {
  GlyphPathSink* sink;
  float scale;
  bool open;
};

float X(const FT_Vector* v, const DecomposeContext* c) {
  return static_cast<float>(v->x) * c->scale;
}
float Y(const FT_Vector* v, const DecomposeContext* c) {
  return static_cast<float>(v->y) * c->scale;
}

int OnMove(const FT_Vector* to, void* user) {
  auto* c = static_cast<DecomposeContext*>(user);
  if (c->open) c->sink->Close();
  c->sink->MoveTo(X(to, c), Y(to, c));
  c->open = true;
  return 0;
}

int OnLine(const FT_Vector* to, void* user) {
  auto* c = static_cast<DecomposeContext*>(user);
  c->sink->LineTo(X(to, c), Y(to, c));
  return 0;
}

int OnConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<DecomposeContext*>(user);
  c->sink->QuadTo(X(control, c), Y(control, c), X(to, c), Y(to, c));
  return 0;
}

int OnCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* c = static_cast<DecomposeContext*>(user);
  c->sink->CubicTo(X(c1, c), Y(c1, c), X(c2, c), Y(c2, c), X(to, c), Y(to, c));
  return 0;
}

}  // namespace

bool DecomposeFontGlyph(int32_t faceId, uint32_t code, float size, GlyphPathSink& sink,
                        GlyphMetrics& metrics) {
  FT_Face face = Face(faceId);
  if (face == nullptr || face->units_per_EM == 0) return false;
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const float scale = size / static_cast<float>(face->units_per_EM);
  metrics.sideBearingX = static_cast<float>(face->glyph->metrics.horiBearingX) * scale;
  metrics.advanceX = static_cast<float>(face->glyph->metrics.horiAdvance) * scale;
  metrics.advanceY = 0.0f;

  FT_Outline_Funcs funcs{};
  funcs.move_to = OnMove;
  funcs.line_to = OnLine;
  funcs.conic_to = OnConic;
  funcs.cubic_to = OnCubic;
  DecomposeContext context{&sink, scale, false};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &context) != 0) return false;
  if (context.open) sink.Close();
  return true;
}

int16_t FontFamilyNumber(const std::string& family) {
  ListFaces();
  FontState& s = FontGlobals();
  if (family.empty() || !s.families.contains(family)) return 0;
  auto it = s.numbers.find(family);
  if (it != s.numbers.end()) return it->second;
  if (s.nextNumber == INT16_MAX) return 0;
  const int16_t number = s.nextNumber++;
  s.numbers.emplace(family, number);
  s.names.emplace(number, family);
  return number;
}

std::string FontFamilyName(int16_t number) {
  if (number == 0 || number == 1) return SystemFamilyName();
  FontState& s = FontGlobals();
  auto it = s.names.find(number);
  return it != s.names.end() ? it->second : std::string();
}

int16_t SystemFontFamily() {
  return FontFamilyNumber(SystemFamilyName());
}

int16_t ApplicationFontFamily() {
  return SystemFontFamily();
}

void forget_font_face_facts_for_tests() {
  FontState& s = FontGlobals();
  s.learnt.clear();
  s.learntText = {};
  s.learntOwned.clear();
  s.learntFile.clear();
  s.learntWhere.clear();
  s.learntRead = false;
  s.learntChanged = false;
}

uint64_t font_face_opens_for_tests() {
  return FontGlobals().opensMade;
}

void set_max_open_font_faces_for_tests(size_t count) {
  gMaxOpenFaces = count == 0 ? kMaxOpenFaces : count;
}

bool ActivateApplicationFontFolder(const std::string& dir) {
  FontState& s = FontGlobals();
  if (!s.fontconfigStarted) {
    if (!IsFolderPath(dir)) return false;
    // Fontconfig answered for this folder, in this place among the others,
    // under the configuration as it stands: it gets the folder when it
    // starts, if it has to.
    font_setup_detail::ReadSetup();
    const size_t at = s.appFolders.size();
    if (s.setupValid && s.setup.folders.size() > at && s.setup.folders[at].first == dir &&
        std::equal(s.appFolders.begin(), s.appFolders.end(), s.setup.folders.begin())) {
      s.appFolders.push_back(s.setup.folders[at]);
      return s.appFolders.back().second;
    }
  }
  if (!StartFontconfig() || !IsFolderPath(dir)) return false;
  const bool added =
      FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir.c_str())) == FcTrue;
  s.appFolders.emplace_back(dir, added);
  return added;
}

void DeactivateApplicationFonts() {
  FontState& s = FontGlobals();
  if (s.fontconfigStarted) FcConfigAppFontClear(nullptr);
  s.appFolders.clear();
}

void forget_font_setup_for_tests() {
  FontState& s = FontGlobals();
  if (s.fontconfigStarted) FcFini();
  s.fontconfigStarted = false;
  s.appFolders.clear();
  s.listed = false;
  s.installed.clear();
  s.families.clear();
  s.systemResolved = false;
  s.systemFamily.clear();
  s.setup = FontState::Setup{};
  s.setupRead = s.setupValid = s.setupChanged = false;
  s.setupWhere.clear();
}

bool fontconfig_started_for_tests() {
  return FontGlobals().fontconfigStarted;
}

}  // namespace bw::platform
