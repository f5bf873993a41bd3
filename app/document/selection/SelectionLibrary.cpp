#include "app/document/selection/SelectionLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "app/databinding/StringPreferences.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PaletteSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/FileDialogs.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/toolbox/modal_dialog.h"

using bw::platform::FourCC;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace selection_library {
namespace {

const uint32_t kEntryType = FourCC("QZKT");
const uint32_t kPreviewType = FourCC("QZPI");
const uint32_t kLibraryFileType = FourCC("QZPF");
const uint32_t kLibraryCreator = FourCC("QZPC");
constexpr int16_t kUndoPlaceSelection = 233;
constexpr int16_t kMostCrossings = 50;
constexpr int16_t kPathAdjusterToolId = 10;
constexpr int16_t kSelectionListSource = 375;
constexpr const char* kLastLibraryPreference = "UserLibraries/sel_port_file";

struct LibraryState {
  std::string path;
  int16_t file = -1;
  int16_t chosen_id = 0;
  std::string chosen_name;
};

LibraryState& library_state() {
  static LibraryState s;
  return s;
}

TVXResourceMap* open_map() {
  return library_state().file > 0 ? ResourceMapOf(library_state().file) : nullptr;
}

std::string name_of(const TVXResource* r) {
  return std::string(r->Name().Buffer(), r->Name().ByteLength());
}

std::vector<uint8_t> data_of(const TVXResource* r) {
  const auto* b = static_cast<const uint8_t*>(r->Data());
  return b != nullptr ? std::vector<uint8_t>(b, b + r->Size()) : std::vector<uint8_t>{};
}

TVXResource* find_named(TVXResourceMap* map, uint32_t type, const std::string& name, bool load) {
  TVXString255 title;
  title = name;
  TVXResource* r = nullptr;
  if (map->GetByName(type, title, &r, load) != kVXNoErr) return nullptr;
  return r;
}

TVXResource* find_id(TVXResourceMap* map, uint32_t type, int16_t id, bool load) {
  TVXResource* r = nullptr;
  if (map->Get(type, id, &r, load) != kVXNoErr) return nullptr;
  return r;
}

void remove_resource(TVXResourceMap* map, TVXResource* r) {
  if (r == nullptr) return;
  map->Remove(r);
  r->Release();
}

bool is_block(const std::vector<uint8_t>& data) {
  return data.size() >= 4 && LoadBE32(data.data()) == kQzktMagic;
}

using bw::platform::FolderPartOfPath;
using bw::platform::NameOfPath;

// A library file name a script may give: one component of a path.
bool plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  bw::platform::PlatformString ua, ub;
  if (!bw::platform::UTF8ToUnicode(a.data(), a.size(), ua) ||
      !bw::platform::UTF8ToUnicode(b.data(), b.size(), ub))
    return a == b;
  return bw::platform::CanonicallyEqualIgnoringCase(ua, ub);
}

bool write_entry(TVXResourceMap* map, int16_t file, const std::string& name,
                 const std::vector<uint8_t>& block, int16_t id) {
  // A preview left behind under this id would be taken for the new entry's.
  remove_resource(map, find_id(map, kPreviewType, id, false));
  return write_resource_bytes(file, uint32_t(block.size()), block.data(), kEntryType, &id, name,
                              true);
}

// The first id above 1023 that neither an entry nor a preview holds.
int16_t fresh_script_id(TVXResourceMap* map) {
  for (int32_t id = kScriptLibraryEntryFloor + 1; id <= INT16_MAX; ++id) {
    TVXResource* e = find_id(map, kEntryType, int16_t(id), false);
    TVXResource* p = find_id(map, kPreviewType, int16_t(id), false);
    const bool used = e != nullptr || p != nullptr;
    if (e != nullptr) e->Release();
    if (p != nullptr) p->Release();
    if (!used) return int16_t(id);
  }
  return -1;
}

bool write_preview_of(TVXResourceMap* map, int16_t file, int16_t id, const std::string& name,
                      const std::vector<uint8_t>& entry) {
  const std::vector<uint8_t> preview = make_selection_preview(entry);
  remove_resource(map, find_named(map, kPreviewType, name, false));
  int16_t pid = id;
  return write_resource_bytes(file, uint32_t(preview.size()), preview.data(), kPreviewType, &pid,
                              name, true);
}

void gather_points(const frisket* f, std::vector<std::vector<LongPoint>>* rings) {
  if (f->group == 0 && f->points.size() >= 2) rings->push_back(f->points);
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    gather_points(frisket_of(l), rings);
}

// Scan-fills the outlines into the preview's pixels; every row is sampled
// at its centre so that a shape touching the box fills all 30 rows.
void fill_preview(const std::vector<std::vector<LongPoint>>& rings, uint32_t* pixels) {
  for (int32_t y = 0; y < kSelectionPreviewSide; ++y) {
    const int64_t line = int64_t(y) * 65536 + 0x8000;
    std::vector<int64_t> xs;
    for (const auto& ring : rings) {
      for (size_t i = 0; i + 1 < ring.size() && xs.size() < size_t(kMostCrossings); ++i) {
        const LongPoint a = ring[i], b = ring[i + 1];
        const int64_t lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
        if (!(lo < line && line <= hi)) continue;
        const double t = double(line - a.y) / double(int64_t(b.y) - a.y);
        xs.push_back(int64_t(std::llround(double(a.x) + t * double(int64_t(b.x) - a.x))));
      }
    }
    if (xs.size() % 2 != 0) xs.pop_back();
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int64_t x0 = std::max<int64_t>(0, (xs[i] + 0x8000) >> 16);
      const int64_t x1 = std::min<int64_t>(kSelectionPreviewSide, (xs[i + 1] + 0x8000) >> 16);
      for (int64_t x = x0; x < x1; ++x)
        pixels[y * int64_t(kSelectionPreviewSide) + x] = kSelectionPreviewBlack;
    }
  }
}

}  // namespace
}  // namespace selection_library

using namespace selection_library;

const std::string& get_selection_library_path() {
  return library_state().path;
}

int16_t get_selection_library_resfile() {
  return library_state().file > 0 ? library_state().file : int16_t(-1);
}

void close_selection_library() {
  if (library_state().file > 0) CloseResFile(library_state().file);
  library_state().file = -1;
  library_state().path.clear();
}

bool open_selection_library(const std::string& path) {
  const ResFileRefNum before = CurResFile();
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  ResFileRefNum file = OpenResFileAtPath(p, kResPermReadWrite, true);
  if (file <= 0) file = OpenResFileAtPath(p, kResPermRead, true);
  if (before > 0) UseResFile(before);
  if (file <= 0) {
    if (library_state().file > 0) return false;
    report_failure(Status::alert(kAlertLibraryNotOpened, kVXErrGeneral, NameOfPath(path)));
    return false;
  }
  if (library_state().file > 0 && library_state().file != file) CloseResFile(library_state().file);
  library_state().file = file;
  library_state().path = path;
  sync_selection_previews();
  return true;
}

void refresh_selection_list() {
  const auto refresh = document_palette_services().refresh_selection_list;
  if (refresh == nullptr) return;
  refresh();
  notify_data_source_flag(kSelectionListSource, false);
}

bool point_over_selection_list(LongPoint global) {
  const auto covers = document_palette_services().selection_list_covers;
  return covers != nullptr && covers(global);
}

void frame_selection_list(bool on) {
  if (const auto frame = document_palette_services().frame_selection_list) frame(on);
}

bool open_selection_library_command() {
  namespace db = Quarn::Brushwerk::DataBinding;
  db::StringPreference* last = db::FindStringPreference(kLastLibraryPreference);
  std::string start = FolderPartOfPath(library_state().path);
  if (start.empty() && last != nullptr)
    start = FolderPartOfPath(db::GetStringPreference(*last).UTF8CString());
  Quarn::Brushwerk::Framework::FileOpenDialog dialog;
  dialog.AddFileType(kLibraryFileType);
  dialog.SetFileType(kLibraryFileType);
  dialog.SetFolder(UTF8ToWString(start));
  if (!dialog.Run(nullptr)) return false;
  const std::string path = WStringToUTF8(dialog.GetFolder() + dialog.GetFileName());
  if (!open_selection_library(path)) return false;
  if (last != nullptr) {
    TVXStringUTF8 remembered;
    remembered.SetUTF8(path.c_str());
    db::SetStringPreference(*last, remembered);
  }
  refresh_selection_list();
  record_selection_library_change(NameOfPath(path));
  return true;
}

std::string to_portable_library_name(const std::string& name) {
  std::string localised, portable;
  if (content_name(kContentSelectionLibrary, 0, &localised) &&
      content_name(kContentSelectionLibrary, 1, &portable) && !localised.empty() &&
      equal_ignoring_case(name, localised))
    return portable;
  return name;
}

std::string from_portable_library_name(const std::string& name) {
  std::string localised, portable;
  if (content_name(kContentSelectionLibrary, 0, &localised) &&
      content_name(kContentSelectionLibrary, 1, &portable) && !portable.empty() &&
      equal_ignoring_case(name, portable))
    return localised;
  return name;
}

std::vector<uint8_t> make_selection_preview(const std::vector<uint8_t>& entry) {
  std::vector<uint8_t> out(kSelectionPreviewBytes, 0);
  StoreBE16(out.data() + 4, uint16_t(kSelectionPreviewSide));
  StoreBE16(out.data() + 6, uint16_t(kSelectionPreviewSide));
  std::vector<uint32_t> pixels(size_t(kSelectionPreviewSide * kSelectionPreviewSide),
                               kSelectionPreviewWhite);
  ListLinks list;
  list_init(&list);
  // The old point form is no block: its preview stays blank.
  if (is_block(entry) && read_qzkt_paths(&list, QzktBlock::from_stored(entry), false, nullptr)) {
    std::vector<std::vector<LongPoint>> rings;
    for (ListLinks* l = list.next; l != &list; l = l->next) {
      frisket* f = frisket_of(l);
      if ((f->flags & kFrisketCurved) != 0 && !f->control_points.empty()) flatten_frisket(f);
      gather_points(f, &rings);
    }
    int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
    for (const auto& ring : rings)
      for (const LongPoint& q : ring) {
        min_x = std::min<int64_t>(min_x, q.x);
        max_x = std::max<int64_t>(max_x, q.x);
        min_y = std::min<int64_t>(min_y, q.y);
        max_y = std::max<int64_t>(max_y, q.y);
      }
    // Rings may hold no points at all: no point, no extent.
    const bool has_points = min_x <= max_x;
    const int64_t w = has_points ? max_x - min_x : 0, h = has_points ? max_y - min_y : 0;
    // A selection without extent on either axis scales by the other; one
    // without any extent has nothing to show.
    if (w > 0 || h > 0) {
      const double box = double(kSelectionPreviewSide) * 65536.0;
      const double s =
          std::min(w > 0 ? box / double(w) : INFINITY, h > 0 ? box / double(h) : INFINITY);
      const double ox = (box - double(w) * s) / 2.0, oy = (box - double(h) * s) / 2.0;
      for (auto& ring : rings)
        for (LongPoint& q : ring) {
          q.x = int32_t(ox + double(q.x - min_x) * s);
          q.y = int32_t(oy + double(q.y - min_y) * s);
        }
      fill_preview(rings, pixels.data());
    }
  }
  free_frisket_list(&list);
  for (size_t i = 0; i < pixels.size(); ++i) StoreBE32(out.data() + 8 + 4 * i, pixels[i]);
  return out;
}

void sync_selection_previews() {
  TVXResourceMap* map = open_map();
  if (map == nullptr) return;
  for (int32_t i = 1; i <= map->CountOf(kEntryType); ++i) {
    TVXResource* e = nullptr;
    if (map->GetByIndex(kEntryType, i, &e, false) != kVXNoErr || e == nullptr) continue;
    const int16_t id = e->Id();
    const std::string name = name_of(e);
    e->Release();
    TVXResource* p = find_id(map, kPreviewType, id, false);
    const bool current = p != nullptr && name_of(p) == name;
    if (p != nullptr) p->Release();
    if (!current) build_selection_preview(id);
  }
  for (int32_t i = map->CountOf(kPreviewType); i >= 1; --i) {
    TVXResource* p = nullptr;
    if (map->GetByIndex(kPreviewType, i, &p, false) != kVXNoErr || p == nullptr) continue;
    TVXResource* e = find_id(map, kEntryType, p->Id(), false);
    if (e != nullptr) {
      e->Release();
      p->Release();
    } else {
      remove_resource(map, p);
    }
  }
  map->Update();
}

bool build_selection_preview(int16_t id) {
  TVXResourceMap* map = open_map();
  if (map == nullptr) return false;
  TVXResource* e = find_id(map, kEntryType, id, true);
  if (e == nullptr) return false;
  const std::string name = name_of(e);
  const std::vector<uint8_t> data = data_of(e);
  e->Release();
  remove_resource(map, find_id(map, kPreviewType, id, false));
  return write_preview_of(map, library_state().file, id, name, data);
}

bool library_entry_by_id(int16_t id, std::vector<uint8_t>* data, std::string* name) {
  TVXResourceMap* map = open_map();
  TVXResource* e = map != nullptr ? find_id(map, kEntryType, id, true) : nullptr;
  if (e == nullptr) return false;
  if (data != nullptr) *data = data_of(e);
  if (name != nullptr) *name = name_of(e);
  e->Release();
  return true;
}

bool library_entry_by_name(const std::string& name, std::vector<uint8_t>* data, int16_t* id) {
  TVXResourceMap* map = open_map();
  TVXResource* e = map != nullptr ? find_named(map, kEntryType, name, true) : nullptr;
  if (e == nullptr) return false;
  if (data != nullptr) *data = data_of(e);
  if (id != nullptr) *id = e->Id();
  e->Release();
  return true;
}

std::vector<std::pair<int16_t, std::string>> library_entries() {
  std::vector<std::pair<int16_t, std::string>> out;
  TVXResourceMap* map = open_map();
  if (map == nullptr) return out;
  for (int32_t i = 1; i <= map->CountOf(kEntryType); ++i) {
    TVXResource* e = nullptr;
    if (map->GetByIndex(kEntryType, i, &e, false) != kVXNoErr || e == nullptr) continue;
    out.emplace_back(e->Id(), name_of(e));
    e->Release();
  }
  return out;
}

bool library_entry_preview(int16_t id, std::vector<uint8_t>* preview) {
  TVXResourceMap* map = open_map();
  TVXResource* p = map != nullptr ? find_id(map, kPreviewType, id, true) : nullptr;
  if (p == nullptr) return false;
  *preview = data_of(p);
  p->Release();
  return true;
}

bool library_entry_bounds(int16_t id, int32_t bounds[4]) {
  std::vector<uint8_t> data;
  std::string name;
  if (!library_entry_by_id(id, &data, &name)) return false;
  std::vector<std::vector<LongPoint>> rings;
  if (is_block(data)) {
    ListLinks list;
    list_init(&list);
    if (read_qzkt_paths(&list, QzktBlock::from_stored(data), false, nullptr))
      for (ListLinks* l = list.next; l != &list; l = l->next) {
        frisket* f = frisket_of(l);
        if ((f->flags & kFrisketCurved) != 0 && !f->control_points.empty()) flatten_frisket(f);
        gather_points(f, &rings);
      }
    free_frisket_list(&list);
  } else {
    // The old form: one outline of 8-byte points.
    std::vector<LongPoint> ring;
    for (size_t i = 0; i + 8 <= data.size(); i += 8)
      ring.push_back(
          LongPoint{int32_t(LoadBE32(data.data() + i)), int32_t(LoadBE32(data.data() + i + 4))});
    rings.push_back(std::move(ring));
  }
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const auto& ring : rings)
    for (const LongPoint& q : ring) {
      left = std::min(left, q.x);
      right = std::max(right, q.x);
      top = std::min(top, q.y);
      bottom = std::max(bottom, q.y);
    }
  if (left > right) return false;
  bounds[0] = left;
  bounds[1] = top;
  bounds[2] = right;
  bounds[3] = bottom;
  return true;
}

bool draw_selection_thumbnail_cell(uint32_t* pixels, int32_t row_pixels, int32_t width,
                                   int32_t height, const QDRect& cell, int16_t id) {
  if (pixels == nullptr || cell.right <= cell.left || cell.bottom <= cell.top) return false;
  auto put = [&](int32_t x, int32_t y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[int64_t(y) * row_pixels + x] = colour;
  };
  std::vector<uint8_t> preview;
  const bool shown =
      library_entry_preview(id, &preview) && preview.size() >= kSelectionPreviewBytes;
  if (shown) {
    const int32_t left = cell.left + 1, top = cell.top + 1;
    const int32_t w = cell.right - cell.left - 2, h = cell.bottom - cell.top - 2;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = x * kSelectionPreviewSide / w, sy = y * kSelectionPreviewSide / h;
        put(left + x, top + y,
            LoadBE32(preview.data() + 8 + 4 * (size_t(sy) * kSelectionPreviewSide + size_t(sx))));
      }
  }
  for (int32_t x = cell.left; x < cell.right; ++x) {
    put(x, cell.top, kSelectionCellFrame);
    put(x, cell.bottom - 1, kSelectionCellFrame);
  }
  for (int32_t y = cell.top; y < cell.bottom; ++y) {
    put(cell.left, y, kSelectionCellFrame);
    put(cell.right - 1, y, kSelectionCellFrame);
  }
  return shown;
}

namespace selection_library {
namespace {

frisket* first_named_active(canvas* c) {
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
    if ((frisket_of(l)->flags & kFrisketActive) != 0 && frisket_of(l)->name.Length() > 0)
      return frisket_of(l);
  return nullptr;
}

std::string to_system(const std::string& utf8) {
  bw::platform::PlatformString u;
  std::string out;
  if (!bw::platform::UTF8ToUnicode(utf8.data(), utf8.size(), u) ||
      !bw::platform::UnicodeToSystem(u, out))
    return utf8;
  return out;
}

std::string to_utf8(const std::string& system) {
  std::string out;
  bw::platform::UnicodeToUTF8(bw::platform::SystemToUnicodeLenient(system.data(), system.size()),
                              out);
  return out;
}

}  // namespace
}  // namespace selection_library

bool save_selection_to_library() {
  canvas* c = get_current_picture();
  if (c == nullptr || open_map() == nullptr) return false;
  frisket* named = first_named_active(c);
  std::string start;
  if (named != nullptr)
    start = named->name.UTF8CString();
  else
    start =
        localized_string_or(kGeneralMessages, kDefaultSelectionNameEntry, "Untitled").UTF8CString();
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kSaveSelectionDialog;
  dialog.items.push_back(
      {kSaveSelectionNameItem, bw::platform::DialogItemKind::kEditText, start, false, true});
  std::string name;
  for (;;) {
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
      return false;
    const std::string text = dialog.Find(kSaveSelectionNameItem)->text;
    if (text.empty()) continue;  // OK stays disabled while the field is empty
    name = to_system(text);
    if (name.size() <= kLibraryEntryNameMost) break;
    report_failure(Status::alert(kAlertSelectionNameTooLong));
  }
  if (named != nullptr) named->name.SetUTF8(to_utf8(name).c_str());
  if (library_entry_by_name(name, nullptr, nullptr) &&
      run_caution_alert(kAlertReplaceSelection) == 2)
    return false;
  return store_selection_in_library(name);
}

bool store_selection_in_library(const std::string& name) {
  canvas* c = get_current_picture();
  TVXResourceMap* map = open_map();
  if (c == nullptr || map == nullptr) return false;
  std::optional<QzktBlock> block = pack_frisket_list(&c->friskets, kFrisketActive, true);
  if (!block) {
    report_failure(Status::alert(kAlertLibraryNoMemory));
    return false;
  }
  TVXResource* old = find_named(map, kEntryType, name, false);
  if (old != nullptr) {
    remove_resource(map, find_id(map, kPreviewType, old->Id(), false));
    remove_resource(map, old);
  }
  const int16_t id = map->UniqueId(kEntryType);
  if (!write_entry(map, library_state().file, name, block->stored(), id)) return false;
  write_preview_of(map, library_state().file, id, name, block->stored());
  refresh_selection_list();
  return map->Update() == kVXNoErr;
}

void choose_library_entry(int16_t id) {
  std::string name;
  if (!library_entry_by_id(id, nullptr, &name)) return;
  library_state().chosen_id = id;
  library_state().chosen_name = name;
}

int16_t chosen_library_entry_id() {
  return library_state().chosen_id;
}

const std::string& chosen_library_entry_name() {
  return library_state().chosen_name;
}

bool place_library_selection(EditArea* view, LongPoint offset, int16_t id) {
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  std::vector<uint8_t> data;
  std::string name;
  if (prepare_undo(kUndoPlaceSelection, c) != nullptr)
    save_rect_for_undo_ex(c, QDRect{0, 0, c->height, c->width}, true, kUndoPlaceSelection);
  if (!library_entry_by_id(id, &data, &name)) return false;
  ScriptRecordingHold hold;
  if (get_current_tool_id() == kPathAdjusterToolId) show_frisket_outlines(view, false);
  deselect_document(c);
  set_marquee_visible(view, false);
  clear_marquee_and_friskets(c);
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
    frisket_of(l)->flags &= uint16_t(~kFrisketSelected);
  if (is_block(data)) {
    if (!read_qzkt_paths(&c->friskets, QzktBlock::from_stored(data), true, nullptr)) return false;
    for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
      if ((frisket_of(l)->flags & kFrisketSelected) != 0) translate_frisket(frisket_of(l), offset);
    const QDRect changed = render_friskets_to_mask(c, &c->friskets);
    c->marquee_rect = changed;
  } else {
    // The old form: one outline of 8-byte points, the last closing it. Data
    // too short for two points gives no outline.
    const size_t stored = data.size() / 8;
    if (stored < 2) return false;
    frisket* f = frisket_init();
    f->flags = kFrisketSelected | kFrisketActive;
    f->opacity = kFrisketFullOpacity;
    for (size_t i = 0; i < stored; ++i)
      f->points.push_back(LongPoint{int32_t(LoadBE32(data.data() + 8 * i)),
                                    int32_t(LoadBE32(data.data() + 8 * i + 4))});
    f->point_count = int16_t(std::min<size_t>(stored - 1, INT16_MAX));
    f->points.resize(size_t(f->point_count) + 1);
    translate_frisket(f, offset);
    compute_frisket_bounds(f);
    f->name.SetUTF8(to_utf8(name).c_str());
    append_frisket(&c->friskets, f);
    const QDRect changed = rasterise_frisket(c, f, c->colour_plane.GetPicture());
    c->marquee_rect = changed;
  }
  update_marquee_bounds(c, &c->marquee_rect);
  c->marquee_shown = 1;
  c->frisket_outlines_shown = 0;
  mark_document_changed(c);
  const QDRect& m = c->marquee_rect;
  invalidate_picture_rect(c, QDRect{int16_t(m.top - 4), int16_t(m.left - 4), int16_t(m.bottom + 4),
                                    int16_t(m.right + 4)});
  if (!has_selected_frisket(c)) apply_frisket_draw_mode(c, 0);
  return true;
}

void activate_placed_selection(EditArea* view) {
  if (view == nullptr || view->document == nullptr) return;
  set_marquee_visible(view, true);
  view->document->selection_active = 1;
  apply_frisket_draw_mode(view->document, 2);
}

bool load_friskets_from_block(canvas* document, const std::vector<uint8_t>& stored) {
  if (document == nullptr) return false;
  document->marquee_shown = 0;
  document->marquee_rect = QDRect{0, 0, document->height, document->width};
  const bool read =
      is_block(stored) &&
      read_qzkt_paths(&document->friskets, QzktBlock::from_stored(stored), false, nullptr);
  // A document left without a frisket has no outlines to show.
  document->frisket_outlines_shown = list_is_empty(&document->friskets) ? 0 : 1;
  if (document == get_current_picture() && !has_selected_frisket(document))
    apply_frisket_draw_mode(document, 0);
  return read && !list_is_empty(&document->friskets);
}

bool place_chosen_library_selection(EditArea* view, LongPoint offset) {
  const std::string name = library_state().chosen_name;
  if (!record_path_body(name)) return false;
  if (!place_library_selection(view, offset, library_state().chosen_id)) return false;
  activate_placed_selection(view);
  update_selection_info(false);
  record_place_path(offset, name);
  return true;
}

namespace selection_library {
namespace {

// The reference form of the shipped selection whose localised name this
// is; empty when it is none. The table's entries run from 1 to the first
// missing one.
std::string shipped_name_reference(const std::string& name) {
  for (int16_t i = 1; i <= 999; ++i) {
    TVXStringUTF8 text;
    if (!localized_string(kShippedSelectionNames, i, &text)) break;
    if (to_system(text.UTF8CString()) != name) continue;
    return CStringSubstitution::MakeReference(kShippedSelectionNames, i);
  }
  return {};
}

}  // namespace
}  // namespace selection_library

std::string library_entry_display_name(const std::string& stored) {
  int16_t table = 0, index = 0;
  if (!CStringSubstitution::ParseReference(stored, &table, &index) ||
      table != kShippedSelectionNames)
    return stored;
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) return stored;
  return to_system(text.UTF8CString());
}

bool add_library_entry(bool lookup_only, const std::string& library_path, const std::string& name,
                       const std::vector<uint8_t>& block, std::string* stored_name) {
  const std::string file_name = from_portable_library_name(NameOfPath(library_path));
  if (!plain_file_name(file_name)) return false;
  const std::string path = FolderPartOfPath(library_path) + file_name;
  int16_t file = -1;
  bool opened_here = false;
  if (library_state().file > 0 && path == library_state().path) {
    file = library_state().file;
  } else {
    const ResFileRefNum before = CurResFile();
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    file = FindOpenResFile(p, true);
    if (file <= 0) {
      if (access(path.c_str(), F_OK) != 0) {
        if (lookup_only || !create_resource_file(p, kLibraryFileType, kLibraryCreator))
          return false;
      }
      file = OpenResFileAtPath(p, kResPermReadWrite, true);
      opened_here = file > 0;
    }
    if (before > 0) UseResFile(before);
    if (file <= 0) return false;
  }
  TVXResourceMap* map = ResourceMapOf(file);
  bool found = false;
  std::string stored = name;
  if (map != nullptr) {
    TVXResource* e = find_named(map, kEntryType, stored, false);
    if (e == nullptr) {
      const std::string reference = shipped_name_reference(name);
      if (!reference.empty()) {
        stored = reference;
        e = find_named(map, kEntryType, stored, false);
      }
    }
    if (e != nullptr) {
      e->Release();
      found = true;
    } else if (!lookup_only) {
      const int16_t id = fresh_script_id(map);
      found = id > 0 && write_entry(map, file, stored, block, id) &&
              write_preview_of(map, file, id, stored, block) && map->Update() == kVXNoErr;
      if (found) refresh_selection_list();
    }
  }
  if (opened_here) CloseResFile(file);
  if (found && stored_name != nullptr) *stored_name = stored;
  return found;
}

void reset_selection_library_for_tests() {
  close_selection_library();
  library_state() = LibraryState{};
}
