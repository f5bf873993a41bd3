#include "app/tools/StrokeLibrary.h"

#include <algorithm>
#include <cstring>

#include "BrushEngine/BrushEngineStartup.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/RIPGlobals.h"

namespace {
int16_t g_settings_file = 0;
}  // namespace

int16_t stroke_settings_file() {
  return g_settings_file;
}

void set_stroke_settings_file(int16_t ref_num) {
  g_settings_file = ref_num;
}

TVXResourceMap* stroke_settings_map() {
  const int16_t file = stroke_settings_file();
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

// Resource names are stored in the system encoding.
TVXString255 stored_resource_name(const std::string& utf8) {
  TVXStringUTF8 text;
  text.AssignUTF8(utf8.c_str());
  TVXString255 name;
  text.ToVXString(name);
  return name;
}

TVXResource* find_stored_named_resource(TVXResourceMap* map, uint32_t type, const std::string& name,
                                        bool load) {
  TVXResource* r = nullptr;
  if (map == nullptr || map->GetByName(type, stored_resource_name(name), &r, load) != kVXNoErr)
    return nullptr;
  return r;
}

bool put_stored_named_resource(TVXResourceMap* map, uint32_t type, const std::string& name,
                               const std::vector<uint8_t>& bytes) {
  if (map == nullptr) return false;
  int16_t id = 0;
  if (TVXResource* old = find_stored_named_resource(map, type, name, false)) {
    id = old->Id();
    old->Release();
  } else {
    id = map->UniqueId(type);
  }
  return put_resource_bytes(map, type, id, stored_resource_name(name), bytes.data(),
                            uint32_t(bytes.size()));
}

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr uint32_t kStrokeType = bw::platform::FourCC("STRK");
constexpr size_t kPointBytes = 32;
constexpr size_t kOldPointBytes = 28;
constexpr int16_t kNameItem = 3;

CapturedPointList& ListStore() {
  static CapturedPointList list;
  return list;
}

StrokeLibraryState& LibraryStore() {
  static StrokeLibraryState state;
  return state;
}

// The legacy command executor's 16-bit global that id 149 answers with.
int16_t& LegacyGlobal() {
  static int16_t value = 185;
  return value;
}

void LibraryAlert(int16_t id) {
  show_alert(id);
}

int16_t LibraryCaution(int16_t id) {
  return run_caution_alert(id);
}

std::string DisplayName(const TVXString& stored) {
  const TVXStringUTF8 text(stored);
  return std::string(text.UTF8CString());
}

// The first `limit` characters of a UTF-8 text.
std::string CutToCharacters(const std::string& text, int32_t limit) {
  size_t at = 0;
  for (int32_t n = 0; n < limit && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// The resource of that name (not loaded); null when none. The caller
// releases it.
TVXResource* FindStroke(TVXResourceMap* map, const std::string& name, bool load) {
  TVXResource* r = nullptr;
  if (map->GetByName(kStrokeType, stored_resource_name(name), &r, load) != kVXNoErr) return nullptr;
  return r;
}

// Adds the data under a fresh id and writes it; false when it could not.
bool AddStroke(TVXResourceMap* map, const std::vector<uint8_t>& data, const std::string& name) {
  return put_resource_bytes(map, kStrokeType, map->UniqueId(kStrokeType),
                            stored_resource_name(name), data.data(),
                            static_cast<uint32_t>(data.size())) &&
         map->Update() == kVXNoErr;
}

}  // namespace

CapturedPointList& captured_point_list() {
  return ListStore();
}

bool alloc_point_list() {
  CapturedPointList& list = ListStore();
  if (!list.points.assign_zeroed(kPointListCapacity)) return false;
  list.count = 0;
  return true;
}

StrokeLibraryState& stroke_library_state() {
  return LibraryStore();
}

std::vector<uint8_t> stroke_resource_data(const StrokePoint* points, int16_t count) {
  const int16_t n = std::max<int16_t>(count, 0);
  std::vector<uint8_t> data(2 + kPointBytes * size_t(n));
  bw::platform::StoreBE16(data.data(), uint16_t(n));
  for (int16_t i = 0; i < n; ++i) {
    const int32_t fields[8] = {points[i].x,        points[i].y,       points[i].time,
                               points[i].pressure, points[i].tilt,    points[i].bearing,
                               points[i].wheel,    points[i].rotation};
    uint8_t* at = data.data() + 2 + kPointBytes * size_t(i);
    for (int f = 0; f < 8; ++f) bw::platform::StoreBE32(at + 4 * f, uint32_t(fields[f]));
  }
  return data;
}

void read_stroke_resource(const void* data, size_t size, int16_t* count, StrokePoint* points,
                          int32_t capacity) {
  if (data == nullptr || count == nullptr || points == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int16_t claimed = 0;
  if (size >= 2) std::memcpy(&claimed, bytes, 2);
  const bool current_form = claimed >= 0 && size == 2 + kPointBytes * size_t(claimed);
  const size_t point_bytes = current_form ? kPointBytes : kOldPointBytes;
  // Never more than the list holds, nor than the data really holds.
  const size_t held = size >= 2 ? (size - 2) / point_bytes : 0;
  const int32_t n = static_cast<int32_t>(
      std::min<size_t>({size_t(std::max<int16_t>(claimed, 0)), held, size_t(capacity)}));
  for (int32_t i = 0; i < n; ++i) {
    int32_t fields[8] = {};
    std::memcpy(fields, bytes + 2 + point_bytes * size_t(i), point_bytes);
    points[i] = StrokePoint{fields[0], fields[1], fields[2], fields[3],
                            fields[4], fields[5], fields[6], current_form ? fields[7] : 0};
  }
  *count = static_cast<int16_t>(n);
}

bool ask_preset_name(int16_t dialog_id, std::string* name) {
  if (name == nullptr) return false;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = dialog_id;
  bw::platform::DialogItem field;
  field.number = kNameItem;
  field.kind = bw::platform::DialogItemKind::kEditText;
  field.text = *name;
  field.select_text = true;
  dialog.items.push_back(field);
  if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
    return false;
  const bw::platform::DialogItem* answer = dialog.Find(kNameItem);
  // OK cannot be chosen while the field is empty.
  if (answer == nullptr || answer->text.empty()) return false;
  *name = CutToCharacters(answer->text, kStrokeNameLimit);
  return true;
}

bool save_stroke() {
  CapturedPointList& list = ListStore();
  if (list.count <= 0 || list.points.size() < size_t(list.count)) return false;
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr) return false;
  const std::vector<uint8_t> data = stroke_resource_data(list.points.data(), list.count);
  StrokeLibraryState& s = LibraryStore();
  std::string name = s.current_name;
  if (!ask_preset_name(kStrokeNameDialog, &name)) return false;
  s.current_name = name;
  TVXResource* old = FindStroke(map, name, false);
  if (old != nullptr && LibraryCaution(kAlertReplaceStroke) == 2) {
    old->Release();
    return false;
  }
  // The new stroke is written before the old one goes: a failed write
  // leaves the stroke that was there.
  if (!AddStroke(map, data, name)) {
    if (old != nullptr) old->Release();
    LibraryAlert(kAlertStrokeNotSaved);
    return false;
  }
  if (old != nullptr) {
    map->Remove(old);
    old->Release();
    map->Update();
  }
  rebuild_strokes_menu();
  s.marked_item = find_and_check_stroke_item(name);
  return true;
}

bool load_stroke_named(const std::string& name) {
  TVXResourceMap* map = stroke_settings_map();
  CapturedPointList& list = ListStore();
  if (map == nullptr || list.points.empty()) return false;
  TVXResource* r = FindStroke(map, name, true);
  if (r == nullptr) return false;
  // The map holds the stored bytes: turned into host order as every loaded
  // resource is.
  const auto* stored = static_cast<const uint8_t*>(r->Data());
  std::vector<uint8_t> data(stored, stored + (stored != nullptr ? r->Size() : 0));
  const int16_t id = r->Id();
  r->Release();
  RunResourceFlipper(kStrokeType, id, data.data(), static_cast<uint32_t>(data.size()), false);
  int16_t count = 0;
  read_stroke_resource(data.data(), data.size(), &count, list.points.data(),
                       static_cast<int32_t>(list.points.size()));
  list.count = count;
  return true;
}

bool select_stroke_item(int16_t item, bool mark) {
  StrokeLibraryState& s = LibraryStore();
  if (item < 1 || size_t(item) > s.items.size()) return false;
  if (!load_stroke_named(s.items[size_t(item) - 1])) return false;
  if (mark) {
    s.marked_item = item;
    if (auto f = stroke_menu_services().check_item) f(item);
  }
  return true;
}

bool delete_stroke_named(const std::string& name) {
  TVXResourceMap* map = stroke_settings_map();
  if (map == nullptr) return false;
  // The question names the stroke: the table's text with the name put in
  // place of its "%s" (the name is never read as a format).
  std::string question = localized_system_string(kStrokeQuestionTable, kDeleteStrokeQuestion);
  if (const size_t at = question.find("%s"); at != std::string::npos) {
    question.replace(at, 2, WStringToSystemString(UTF8ToWString(name)));
  }
  const std::string texts[4] = {question, "", "", ""};
  set_alert_param_texts(texts);
  if (LibraryCaution(kAlertDeleteStroke) == 2) return false;
  TVXResource* r = FindStroke(map, name, false);
  if (r == nullptr) return false;
  const bool removed = map->Remove(r) == kVXNoErr && map->Update() == kVXNoErr;
  r->Release();
  rebuild_strokes_menu();
  return removed;
}

void rebuild_strokes_menu() {
  StrokeLibraryState& s = LibraryStore();
  s.items.clear();
  if (TVXResourceMap* map = stroke_settings_map()) {
    const int32_t n = map->CountOf(kStrokeType);
    for (int32_t i = 1; i <= n; ++i) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(kStrokeType, i, &r, false) != kVXNoErr || r == nullptr) continue;
      s.items.push_back(DisplayName(r->Name()));
      r->Release();
    }
  }
  if (auto f = stroke_menu_services().set_items) f(s.items);
  stroke_list_changed();
}

int16_t find_and_check_stroke_item(const std::string& name) {
  const StrokeLibraryState& s = LibraryStore();
  int16_t item = 0;
  for (size_t i = 0; i < s.items.size() && item == 0; ++i)
    if (s.items[i] == name) item = static_cast<int16_t>(i + 1);
  if (auto f = stroke_menu_services().check_item) f(item);
  return item;
}

void toggle_use_stroke_data() {
  StrokeLibraryState& s = LibraryStore();
  s.use_stroke_data = !s.use_stroke_data;
  command_switch_changed(kUseStrokeDataCommand, s.use_stroke_data ? 1 : 0);
}

void reset_stroke_library() {
  rebuild_strokes_menu();
  LibraryStore().current_name.clear();
}

bool start_stroke_services() {
  if (!InitBrushEngine(GetRIPGlobals())) return false;
  return alloc_point_list();
}

int16_t remap_legacy_id(int16_t id) {
  static constexpr int16_t kPairs[34][2] = {
      {132, 179}, {212, 169}, {149, 185}, {540, 23},  {542, 542}, {211, 168}, {701, 701},
      {143, 182}, {7, 7},     {26, 16},   {100, 37},  {102, 38},  {214, 39},  {215, 40},
      {216, 41},  {217, 42},  {218, 43},  {219, 44},  {220, 45},  {221, 46},  {222, 47},
      {223, 48},  {224, 49},  {225, 50},  {533, 51},  {526, 526}, {160, 187}, {210, 167},
      {209, 166}, {299, 171}, {300, 172}, {532, 532}, {205, 205}, {206, 206},
  };
  // Id 149 answers with the global the legacy command executor shares.
  if (id == 149) return LegacyGlobal();
  for (const auto& pair : kPairs)
    if (pair[0] == id) return pair[1];
  return id;
}

void reset_stroke_library_for_tests() {
  set_stroke_settings_file(0);
  ListStore() = CapturedPointList{};
  LibraryStore() = StrokeLibraryState{};
  LegacyGlobal() = 185;
}

}  // namespace Quarn::Brushwerk::Tools
