#include "app/materials/WeaveCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/colour/ColorSet.h"
#include "app/databinding/DataSource.h"
#include "app/formats/LibraryItemDialog.h"
#include "app/materials/LibraryFileDialog.h"
#include "app/materials/LibraryFileHelpers.h"
#include "app/materials/LibraryNameDialog.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/PatLang.h"
#include "app/materials/WeaveLibrary.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/services/UpdateFlags.h"
#include "app/tools/PaintBucket.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

namespace bp = bw::platform;

constexpr int16_t kWeaveNameDialog = 5;
constexpr int16_t kWeaveDialog = 4;
constexpr int16_t kWeaveExistsCaution = 190;
constexpr int16_t kWeaveCancelAnswer = 2;
constexpr int16_t kWeaveLibraryNotOpenedAlert = 313;
constexpr int16_t kWeaveLibraryNotOpenedInScript = 342;
constexpr int16_t kWeaveItemCode = 7;
constexpr int16_t kWeaveLibraryKind = 7;
// Entries 34 to 37 of string table 3: the default weave libraries as
// scripts name them and as they are named here.
constexpr material_scripts::LibraryNamePair kWeaveLibraryNames[] = {{34, 35, true}, {36, 37, true}};
constexpr int16_t kFirstScriptWeaveId = 1024;
// Parameter indices of the weave controls.
constexpr int16_t kHScaleParameter = 67;
constexpr int16_t kVScaleParameter = 68;
constexpr int16_t kHThickParameter = 69;
constexpr int16_t kVThickParameter = 70;
constexpr int16_t kFiberTypeParameter = 71;
constexpr int16_t kPutColorParameter = 72;
constexpr int16_t kGetColorParameter = 73;
// Data sources of the weave palette.
constexpr int32_t kRepeatWidthSource = 334;
constexpr int32_t kWeaveStyleSource = 336;
constexpr int32_t kHScaleSource = 337;
constexpr int32_t kHThickSource = 338;
constexpr int32_t kWeaveNameSource = 339;
constexpr int32_t kWeaveChangedSource = 340;
constexpr int32_t kRepeatHeightSource = 341;
constexpr int32_t kVScaleSource = 342;
constexpr int32_t kVThickSource = 343;
constexpr int32_t kWeaveFillPreviewSource = 138;
constexpr int16_t kUpdateWeaveControls = 99;

struct WeaveCommandState {
  WeaveScales scales;
};

WeaveCommandState& weave_commands() {
  static WeaveCommandState s;
  return s;
}

TVXResourceMap* weave_map() {
  const int16_t file = weave_library_file();
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

bool weave_record_played(int16_t type) {
  const RecordTypeEntry* entry = record_type_entry(type);
  return entry != nullptr && entry->handler != nullptr;
}

std::vector<uint8_t> weave_record_header(int16_t type, uint16_t flags, size_t length) {
  std::vector<uint8_t> out(8, 0);
  StoreBE16(out.data(), uint16_t(type));
  StoreBE16(out.data() + 2, flags);
  StoreBE32(out.data() + 4, uint32_t(length));
  return out;
}

void write_weave_record(const std::vector<uint8_t>& record) {
  WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

void record_weave_parameter32(int16_t parameter, int32_t value) {
  if (!weave_record_played(kRecordParameter32)) return;
  std::vector<uint8_t> record = weave_record_header(kRecordParameter32, uint16_t(parameter), 12);
  record.resize(12);
  StoreBE32(record.data() + 8, uint32_t(value));
  write_weave_record(record);
}

void record_weave_parameter16(int16_t parameter, int16_t value) {
  if (!weave_record_played(kRecordParameter)) return;
  std::vector<uint8_t> record = weave_record_header(kRecordParameter, uint16_t(parameter), 10);
  record.resize(10);
  StoreBE16(record.data() + 8, uint16_t(value));
  write_weave_record(record);
}

// The cell and thread sizes from the scales and thicknesses.
void apply_weave_scales() {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr) return;
  const WeaveScales& s = weave_commands().scales;
  const auto threads = [](int32_t scale, int32_t thickness, int16_t* thread, int16_t* gap) {
    const int32_t cell = (scale + 0x8000) >> 16;
    const auto width = int32_t(std::lround(double(thickness) / 65536.0 * double(scale) / 65536.0));
    *thread = int16_t(std::max(width, 1));
    *gap = int16_t(std::max(cell - *thread, 0));
  };
  threads(s.h_scale, s.h_thickness, &weave->warp_width, &weave->warp_gap);
  threads(s.v_scale, s.v_thickness, &weave->weft_height, &weave->weft_gap);
  weave->changed = 1;
  weave->drawdown.clear();
  publish_weave();
}

bool weave_map_has(TVXResourceMap* map, const std::string& name) {
  if (map == nullptr) return false;
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(kWeaveItemType, title, &found, false) != kVXNoErr || found == nullptr)
    return false;
  found->Release();
  return true;
}

std::string default_weave_library_path() {
  ResourceFile& item = GetContentsManager().GetWeaveLibrary();
  TVXStringUTF8 folder;
  if (item.GetRefNum() <= 0 || !item.GetUserFolderPath(folder)) return {};
  return std::string(folder.UTF8CString()) +
         ContentFolders::GetContentPath(kContentWeaveLibrary, 0).UTF8CString();
}

// The sticky cancel flag stops the playback after a failed record.
bool stop_weave_playback(const Status& why) {
  if (!why.ok() && !why.cancelled()) report_failure(why);
  post_user_cancel();
  return false;
}

}  // namespace

WeaveScales& weave_scales() {
  return weave_commands().scales;
}

void take_weave_scales() {
  const WeaveRecord* weave = current_weave();
  if (weave == nullptr) return;
  WeaveScales& s = weave_commands().scales;
  const auto ratio = [](int32_t a, int32_t b) {
    return b > 0 ? int32_t((int64_t(a) << 16) / b) : 0;
  };
  s.h_scale = int32_t(weave->warp_width + weave->warp_gap) << 16;
  s.v_scale = int32_t(weave->weft_height + weave->weft_gap) << 16;
  s.h_thickness = ratio(weave->warp_width, weave->warp_width + weave->warp_gap);
  s.v_thickness = ratio(weave->weft_height, weave->weft_height + weave->weft_gap);
}

void publish_weave() {
  const WeaveRecord* weave = current_weave();
  if (weave == nullptr) return;
  const WeaveScales& s = weave_commands().scales;
  notify_data_source(kRepeatWidthSource,
                     int32_t(weave->warp_width + weave->warp_gap) * weave->warp.repeat, false);
  notify_data_source(kRepeatHeightSource,
                     int32_t(weave->weft_height + weave->weft_gap) * weave->weft.repeat, false);
  notify_data_source(kWeaveStyleSource, weave->style - 1, false);
  notify_data_source(kHScaleSource, s.h_scale, false);
  notify_data_source(kVScaleSource, s.v_scale, false);
  notify_data_source(kHThickSource, s.h_thickness, false);
  notify_data_source(kVThickSource, s.v_thickness, false);
  publish_data_source_text(kWeaveNameSource, current_weave_name());
  notify_data_source_flag(kWeaveChangedSource, false);
  notify_data_source_flag(kWeaveFillPreviewSource, false);
}

void set_weave_scale_h(int32_t value) {
  weave_commands().scales.h_scale = std::clamp(value, 0x10000, 20 << 16);
  apply_weave_scales();
  record_weave_parameter32(kHScaleParameter, weave_commands().scales.h_scale);
}

void set_weave_scale_v(int32_t value) {
  weave_commands().scales.v_scale = std::clamp(value, 0x10000, 20 << 16);
  apply_weave_scales();
  record_weave_parameter32(kVScaleParameter, weave_commands().scales.v_scale);
}

void set_weave_thickness_h(int32_t value) {
  weave_commands().scales.h_thickness = std::clamp(value, 0, 0x10000);
  apply_weave_scales();
  record_weave_parameter32(kHThickParameter, weave_commands().scales.h_thickness);
}

void set_weave_thickness_v(int32_t value) {
  weave_commands().scales.v_thickness = std::clamp(value, 0, 0x10000);
  apply_weave_scales();
  record_weave_parameter32(kVThickParameter, weave_commands().scales.v_thickness);
}

void set_fiber_type(int16_t fiber) {
  WeaveRecord* weave = current_weave();
  // Fibre types 0 and 1 are the flat and shaded styles.
  const auto style = int16_t(fiber + kWeaveFlat);
  if (weave == nullptr || (style != kWeaveFlat && style != kWeaveShaded) || weave->style == style)
    return;
  weave->style = style;
  weave->changed = 1;
  publish_weave();
  record_weave_parameter16(kFiberTypeParameter, fiber);
}

void put_colors_into_weave() {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr) return;
  const int16_t count = color_set_count();
  for (int16_t i = 0; i < count; ++i) {
    const std::string name = color_set_entry_name(i);
    const std::optional<ColorSetEntry> entry = color_set_entry(i);
    if (name.empty() || !entry) continue;
    const char key = char(std::toupper(static_cast<unsigned char>(name[0])));
    // Position k of the keys names palette entry k - 1 (position 0 is the
    // placeholder).
    for (size_t k = 1; k < weave->colour_keys.size() && weave->colour_keys[k] != '\0'; ++k)
      if (std::toupper(static_cast<unsigned char>(weave->colour_keys[k])) == key) {
        weave->palette[k - 1] = entry->colour & 0xFFFFFFu;
        break;
      }
  }
  for (WeaveSide* side : {&weave->warp, &weave->weft}) {
    side->colours.resize(side->colour_codes.size());
    for (size_t i = 0; i < side->colour_codes.size(); ++i)
      side->colours[i] = weave->palette[side->colour_codes[i]];
  }
  weave->changed = 1;
  weave->drawdown.clear();
  notify_data_source_flag(kWeaveChangedSource, false);
  notify_data_source_flag(kWeaveFillPreviewSource, false);
  record_weave_parameter16(kPutColorParameter, 0);
}

void get_colors_from_weave() {
  const WeaveRecord* weave = current_weave();
  if (weave == nullptr) return;
  std::string keys;
  for (const std::string* text : {&weave->warp.colour_text, &weave->weft.colour_text}) {
    patlang_reset();
    patlang_set_alphabet(weave->colour_keys.data());
    const std::optional<std::string> sequence = patlang_evaluate_quiet(text->c_str());
    if (!sequence) continue;
    for (char c : *sequence) {
      const char key = char(std::toupper(static_cast<unsigned char>(c)));
      if (keys.find(key) == std::string::npos) keys.push_back(key);
    }
  }
  if (!NewEmptyColorSet()) return;
  for (char key : keys) {
    size_t k = 1;
    while (k < weave->colour_keys.size() && weave->colour_keys[k] != '\0' &&
           std::toupper(static_cast<unsigned char>(weave->colour_keys[k])) != key)
      ++k;
    if (k >= weave->colour_keys.size() || weave->colour_keys[k] == '\0') continue;
    const unsigned char name[2] = {1, static_cast<unsigned char>(key)};
    AddNamedColorToColorSet(weave->palette[k - 1], name);
  }
  record_weave_parameter16(kGetColorParameter, 0);
}

// --- Recording ----------------------------------------------------------------

std::string canonical_weave_library_name(const std::string& file_name) {
  std::string name = file_name;
  for (const material_scripts::LibraryNamePair& pair : kWeaveLibraryNames)
    name = material_scripts::canonical_name(pair, name);
  return name;
}

std::string local_weave_library_name(const std::string& recorded) {
  std::string name = recorded;
  for (const material_scripts::LibraryNamePair& pair : kWeaveLibraryNames)
    name = material_scripts::local_name(pair, name);
  return name;
}

void record_weave_selection(const std::string& library_path, const std::string& name) {
  // A record nothing plays would stop a recorded script there.
  if (!weave_record_played(kRecordWeaving)) return;
  const std::string library = canonical_weave_library_name(bw::platform::NameOfPath(library_path));
  if (recording_item_bodies() && weave_record_played(kRecordWeaveBody)) {
    const KeepCurrentResourceFile keep;
    TVXResourceMap* map = weave_map();
    TVXString255 title;
    title = name;
    TVXResource* found = nullptr;
    if (map != nullptr && map->GetByName(kWeaveItemType, title, &found, true) == kVXNoErr &&
        found != nullptr) {
      // The stored bytes are already in file order.
      const auto* data = static_cast<const uint8_t*>(found->Data());
      const std::vector<uint8_t> body(data, data + (data != nullptr ? found->Size() : 0));
      found->Release();
      material_scripts::write_body_record(kRecordWeaveBody, library, name, body);
    }
  }
  material_scripts::write_choice_record(nullptr, kRecordWeaving, library, name);
  mark_update_flags(kWeaveSelectionRecorded);
}

bool weave_name_reference(const std::string& name, std::string* reference) {
  reference->clear();
  CStringSubstitution* strings = GetStringSubstitution();
  return strings != nullptr && strings->IsFileOpen() &&
         FindStringTableReference(*strings, name, kWeaveNamesTable, reference);
}

Result<bool> ensure_weave_in_library(bool check_only, const std::string& library_name,
                                     const std::string& name, const std::vector<uint8_t>* data) {
  const KeepCurrentResourceFile keep;
  const std::string local = local_weave_library_name(library_name);
  if (!material_scripts::is_plain_file_name(local))
    return Status::from_code(kVXErrParameter, "not a plain library file name: " + library_name);
  const std::string current = get_weave_library_path();
  const std::string folder =
      bw::platform::FolderPartOfPath(!current.empty() ? current : default_weave_library_path());
  int16_t file = -1;
  bool opened_here = false;
  if (!current.empty() && local == bw::platform::NameOfPath(current) && weave_library_file() > 0) {
    file = weave_library_file();
  } else {
    if (folder.empty()) return false;
    const std::string path = folder + local;
    file = open_or_create_resource_file(TVXStringUTF8(path.c_str()), kWeaveLibraryType,
                                        kLibraryCreator, !check_only);
    if (file == 0) return false;
    if (file < 0) return Status::alert(kWeaveLibraryNotOpenedAlert, kVXErrIO, path);
    opened_here = !is_library_res_file(file) && file != weave_library_file();
  }
  TVXResourceMap* map = ResourceMapOf(file);
  Result<bool> answer = false;
  // A name that is a text of the weaves' substitution table stands for its
  // reference too: an item stored under the reference is the one, and a
  // missing one is added under it.
  std::string stored = name;
  if (map != nullptr && !weave_map_has(map, name))
    if (std::string reference; weave_name_reference(name, &reference)) stored = reference;
  if (map != nullptr && weave_map_has(map, stored)) {
    answer = true;
  } else if (!check_only && map != nullptr && data != nullptr) {
    // Ids below 1024 are the application's.
    int16_t id = map->UniqueId(kWeaveItemType);
    for (int i = 0; i < 65536 && id >= 0 && id < kFirstScriptWeaveId; ++i)
      id = map->UniqueId(kWeaveItemType);
    TVXString255 title;
    title = stored;
    if (put_resource_bytes(map, kWeaveItemType, id, title, data->data(), uint32_t(data->size()))) {
      answer = true;
      if (file == weave_library_file()) {
        rebuild_weave_thumbnails();
        refresh_weave_selector();
      }
    } else {
      answer = Status::from_code(kVXErrIO, stored);
    }
  }
  if (opened_here) CloseResFile(file);
  return answer;
}

// --- Saving and opening -------------------------------------------------------

Status save_weave_as(const std::string& name, bool ask) {
  const KeepCurrentResourceFile keep;
  TVXResourceMap* map = weave_map();
  WeaveRecord* weave = current_weave();
  if (map == nullptr || weave == nullptr) return Status::from_code(kVXErrUserCancelled);
  const std::vector<uint8_t> block = weave_to_resource(*weave);
  TVXString255 title;
  title = name;
  TVXResource* old = nullptr;
  if (map->GetByName(kWeaveItemType, title, &old, false) == kVXNoErr && old != nullptr) {
    if (ask && run_caution_alert(kWeaveExistsCaution) == kWeaveCancelAnswer) {
      old->Release();
      return Status::from_code(kVXErrUserCancelled);
    }
    map->Remove(old);
    old->Release();
  }
  if (!put_resource_bytes(map, kWeaveItemType, map->UniqueId(kWeaveItemType), title, block.data(),
                          uint32_t(block.size())))
    return Status::from_code(kVXErrIO, name);
  weave->name = name;
  rebuild_weave_thumbnails();
  refresh_weave_selector();
  select_weave_in_selector(name);
  return Status::success();
}

Status save_weave_to_library() {
  if (!save_weave_allowed()) return Status::from_code(kVXErrUserCancelled);
  Result<std::string> name = ask_library_item_name(kWeaveNameDialog, current_weave_name());
  if (!name.ok()) return name.status();
  return save_weave_as(name.value(), true);
}

Status choose_weave_library() {
  LibraryFileChoice choice;
  if (!choose_library_file(kWeaveLibraryKind, &choice))
    return Status::from_code(kVXErrUserCancelled);
  if (Status opened = open_weave_library(choice.path); !opened.ok()) return opened;
  Quarn::Brushwerk::DataBinding::SetStringPreference("UserLibraries/weave_file",
                                                     TVXStringUTF8(choice.path.c_str()));
  refresh_weave_selector();
  return Status::success();
}

Status restore_default_weave_library() {
  ResourceFile& item = GetContentsManager().GetWeaveLibrary();
  const std::string own = default_weave_library_path();
  if (weave_library_file() == item.GetRefNum()) use_weave_library(-1, {});
  item.Close();
  if (!own.empty()) std::remove(own.c_str());
  open_startup_weave_library();
  if (weave_library_file() <= 0)
    return Status::alert(kWeaveLibraryNotOpenedAlert, kVXErrNotFound, own);
  Quarn::Brushwerk::DataBinding::SetStringPreference(
      "UserLibraries/weave_file", TVXStringUTF8(get_weave_library_path().c_str()));
  refresh_weave_selector();
  return Status::success();
}

// --- The draft ----------------------------------------------------------------

namespace {

void put_draft_text(std::vector<uint8_t>* out, const std::string& text) {
  const std::string cut = text.substr(0, kWeaveTextBytes - 1);
  const size_t length = (cut.size() + 1 + 1) & ~size_t(1);
  out->push_back(uint8_t(length >> 8));
  out->push_back(uint8_t(length));
  out->insert(out->end(), cut.begin(), cut.end());
  out->resize(out->size() + length - cut.size(), 0);
}

bool get_draft_text(const uint8_t* bytes, size_t size, size_t* at, std::string* out) {
  if (*at + 2 > size) return false;
  const size_t length = LoadBE16(bytes + *at);
  if (length == 0 || *at + 2 + length > size) return false;
  const auto* p = reinterpret_cast<const char*>(bytes + *at + 2);
  out->assign(p, strnlen(p, length));
  *at += 2 + length;
  return true;
}

std::string* draft_text(WeaveDraft& d, int i) {
  std::string* texts[] = {&d.warp_threading, &d.weft_treadling, &d.warp_colours, &d.weft_colours};
  return texts[i];
}

constexpr const char* kDraftKeywords[] = {"warp_pattern", "weft_pattern", "warp_color_pattern",
                                          "weft_color_pattern"};

}  // namespace

std::vector<uint8_t> weaving_draft_record(const WeaveDraft& draft) {
  std::vector<uint8_t> out = weave_record_header(kRecordWeavingDraft, 0, 0);
  WeaveDraft copy = draft;
  for (int i = 0; i < 4; ++i) put_draft_text(&out, *draft_text(copy, i));
  for (const auto& row : draft.tie_up) out.insert(out.end(), row.begin(), row.end());
  StoreBE32(out.data() + 4, uint32_t(out.size()));
  return out;
}

bool read_weaving_draft_record(const uint8_t* bytes, size_t size, WeaveDraft* out) {
  if (bytes == nullptr || size < 8 || LoadBE32(bytes + 4) != size) return false;
  size_t at = 8;
  WeaveDraft d;
  for (int i = 0; i < 4; ++i)
    if (!get_draft_text(bytes, size, &at, draft_text(d, i))) return false;
  if (size - at != size_t(kWeaveTieUpSize) * kWeaveTieUpSize) return false;
  for (auto& row : d.tie_up) {
    std::memcpy(row.data(), bytes + at, row.size());
    at += row.size();
  }
  *out = std::move(d);
  return true;
}

std::vector<std::string> weaving_draft_lines(const WeaveDraft& draft) {
  std::vector<std::string> lines{"weaving_draft"};
  WeaveDraft copy = draft;
  for (int i = 0; i < 4; ++i)
    lines.push_back(std::string(kDraftKeywords[i]) + " " +
                    quote_script_string(*draft_text(copy, i)));
  // The whole tie-up that holds entries: a text round trip keeps them all.
  int32_t treadles = 8, shafts = 8;
  for (int32_t t = 0; t < kWeaveTieUpSize; ++t)
    for (int32_t s = 0; s < kWeaveTieUpSize; ++s)
      if (draft.tie_up[size_t(t)][size_t(s)] != 0) {
        treadles = std::max(treadles, t + 1);
        shafts = std::max(shafts, s + 1);
      }
  for (int32_t t = 0; t < treadles; ++t) {
    std::string line = "  tieup ";
    line += std::to_string(t + 1);
    line += ':';
    for (int32_t s = 0; s < shafts; ++s) {
      line += ' ';
      line += std::to_string(draft.tie_up[size_t(t)][size_t(s)]);
    }
    lines.push_back(std::move(line));
  }
  lines.push_back("end_weaving_draft");
  return lines;
}

Status apply_weaving_draft(const WeaveDraft& draft) {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr) return Status::from_code(kVXErrUserCancelled);
  WeaveRecord edited = *weave;
  edited.warp.threading_text = draft.warp_threading;
  edited.weft.threading_text = draft.weft_treadling;
  edited.warp.colour_text = draft.warp_colours;
  edited.weft.colour_text = draft.weft_colours;
  edited.tie_up = draft.tie_up;
  if (Status expanded = expand_weave(edited); !expanded.ok()) return expanded;
  *weave = std::move(edited);
  return Status::success();
}

bool weave_texts_evaluate(const WeaveRecord& weave, const WeaveDraft& texts, bool report) {
  struct Text {
    const std::string* text;
    bool colours;
    int16_t context;
  };
  const Text all[] = {{&texts.warp_threading, false, kPatLangWarpThreadingContext},
                      {&texts.weft_treadling, false, kPatLangWeftTreadlingContext},
                      {&texts.warp_colours, true, kPatLangWarpColoursContext},
                      {&texts.weft_colours, true, kPatLangWeftColoursContext}};
  std::array<char, 256> keys = weave.colour_keys;
  keys.back() = '\0';
  for (const Text& t : all) {
    patlang_reset();
    // The colours are keys of the weave's palette, as the expansion reads
    // them: the weave-code alphabet would refuse valid colour texts.
    patlang_set_alphabet(t.colours ? keys.data() : kWeaveCodeAlphabet);
    const std::optional<std::string> sequence = report
                                                    ? patlang_evaluate(t.text->c_str(), t.context)
                                                    : patlang_evaluate_quiet(t.text->c_str());
    if (!sequence || sequence->empty()) return false;
  }
  return true;
}

std::string weave_text_length(const WeaveRecord& weave, const std::string& text, bool colours) {
  std::array<char, 256> keys = weave.colour_keys;
  keys.back() = '\0';
  patlang_reset();
  patlang_set_alphabet(colours ? keys.data() : kWeaveCodeAlphabet);
  const std::optional<std::string> sequence = patlang_evaluate_quiet(text.c_str());
  return sequence ? std::to_string(sequence->size()) : std::string("!");
}

void tie_up_press(WeaveDraft& draft, TieUpDrag& drag, int32_t treadle, int32_t shaft) {
  if (treadle < 0 || shaft < 0 || treadle >= kWeaveTieUpSize || shaft >= kWeaveTieUpSize) return;
  uint8_t& cell = draft.tie_up[size_t(treadle)][size_t(shaft)];
  cell = cell != 0 ? 0 : 1;
  drag.active = true;
  drag.state = cell;
}

void tie_up_enter(WeaveDraft& draft, const TieUpDrag& drag, int32_t treadle, int32_t shaft) {
  if (!drag.active || treadle < 0 || shaft < 0 || treadle >= kWeaveTieUpSize ||
      shaft >= kWeaveTieUpSize)
    return;
  draft.tie_up[size_t(treadle)][size_t(shaft)] = drag.state;
}

// --- The dialog ---------------------------------------------------------------

namespace {

constexpr int16_t kTextItems[] = {3, 5, 7, 9};
constexpr int16_t kCopyThreadingItem = 11;
constexpr int16_t kCopyColoursItem = 12;
constexpr int16_t kTieUpItem = 13;
constexpr const char* kMissingTexts[] = {"1-8 -> 400", "1-8 -> 400", "K -> 400", "W -> 400"};

struct WeaveDialogSession {
  WeaveDraft draft;
  int16_t shafts = 8, treadles = 8;
};

// The grid: a column per treadle, a row per shaft, square cells of
// (width - 8) / treadles pixels after the 8-pixel labels.
int32_t tie_up_cell(const WeaveDialogSession& s, const bp::RegionRect& r) {
  return std::max<int32_t>((r.right - r.left - 8) / std::max<int16_t>(s.treadles, 1), 1);
}

void draw_tie_up(void* data, bp::ModalDialog&, int16_t, bp::DialogCanvas& canvas) {
  const auto* s = static_cast<const WeaveDialogSession*>(data);
  const bp::RegionRect& r = canvas.bounds;
  const int32_t cell = tie_up_cell(*s, r);
  bp::FillDialogRect(canvas, r, 0xFFFFFF);
  for (int32_t t = 0; t < s->treadles; ++t)
    for (int32_t sh = 0; sh < s->shafts; ++sh) {
      const bp::RegionRect box{r.left + 8 + t * cell, r.top + 8 + sh * cell,
                               r.left + 8 + (t + 1) * cell, r.top + 8 + (sh + 1) * cell};
      if (s->draft.tie_up[size_t(t)][size_t(sh)] != 0) bp::FillDialogRect(canvas, box, 0x000000);
      bp::FrameDialogRect(canvas, box, 0x808080);
    }
}

void refresh_lengths(bp::ModalDialog& dialog, WeaveDialogSession& s) {
  const WeaveRecord* weave = current_weave();
  for (int i = 0; i < 4; ++i) {
    std::string* text = draft_text(s.draft, i);
    if (const bp::DialogItem* item = dialog.Find(kTextItems[i]); item != nullptr)
      *text = WStringToSystemString(UTF8ToWString(item->text));
    if (bp::DialogItem* length = dialog.Find(int16_t(kTextItems[i] + 1));
        length != nullptr && weave != nullptr)
      length->text = weave_text_length(*weave, *text, i >= 2);
  }
}

void on_weave_item(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<WeaveDialogSession*>(data);
  if (item == kCopyThreadingItem || item == kCopyColoursItem) {
    const int16_t from = item == kCopyThreadingItem ? 3 : 7;
    if (bp::DialogItem* to = dialog.Find(int16_t(from + 2)); to != nullptr)
      to->text = dialog.Find(from)->text;
  }
  refresh_lengths(dialog, *s);
}

bool filter_weave_event(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event,
                        int16_t* item) {
  auto* s = static_cast<WeaveDialogSession*>(data);
  const bp::DialogItem* grid = dialog.Find(kTieUpItem);
  if (grid == nullptr || event.what != bp::kMouseDownEvent) return false;
  const int32_t cell = tie_up_cell(*s, grid->bounds);
  const auto hit = [&](int32_t h, int32_t v, int32_t* t, int32_t* sh) {
    *t = (h - dialog.left - grid->bounds.left - 8) / cell;
    *sh = (v - dialog.top - grid->bounds.top - 8) / cell;
    return h - dialog.left - grid->bounds.left >= 8 && v - dialog.top - grid->bounds.top >= 8 &&
           *t < s->treadles && *sh < s->shafts;
  };
  int32_t t = 0, sh = 0;
  if (!hit(event.h, event.v, &t, &sh)) return false;
  TieUpDrag drag;
  tie_up_press(s->draft, drag, t, sh);
  while (bp::StillDown()) {
    QDPoint where{};
    bp::GetGlobalMouse(&where);
    if (hit(where.h, where.v, &t, &sh)) tie_up_enter(s->draft, drag, t, sh);
  }
  *item = 0;
  return true;
}

}  // namespace

bool edit_weave() {
  WeaveRecord* weave = current_weave();
  if (weave == nullptr) return false;
  WeaveDialogSession session;
  session.shafts = weave->shaft_count;
  session.treadles = weave->treadle_count;
  session.draft = {weave->warp.threading_text, weave->weft.threading_text, weave->warp.colour_text,
                   weave->weft.colour_text, weave->tie_up};
  bp::ModalDialog dialog;
  dialog.resource_id = kWeaveDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  for (int i = 0; i < 4; ++i) {
    std::string* text = draft_text(session.draft, i);
    if (text->empty()) *text = kMissingTexts[i];
    bp::DialogItem field = bp::make_dialog_item(kTextItems[i], bp::DialogItemKind::kEditText,
                                                WStringToUTF8(SystemStringToWString(*text)));
    field.select_text = i == 0;
    dialog.items.push_back(field);
    dialog.items.push_back(
        bp::make_dialog_item(int16_t(kTextItems[i] + 1), bp::DialogItemKind::kStaticText));
  }
  dialog.items.push_back(bp::make_dialog_item(kCopyThreadingItem, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(kCopyColoursItem, bp::DialogItemKind::kButton));
  bp::DialogItem grid = bp::make_dialog_item(kTieUpItem, bp::DialogItemKind::kUserItem);
  grid.draw = &draw_tie_up;
  dialog.items.push_back(grid);
  dialog.item_hit = &on_weave_item;
  dialog.item_hit_data = &session;
  dialog.filter = &filter_weave_event;
  refresh_lengths(dialog, session);
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    refresh_lengths(dialog, session);
    // A text that does not evaluate is told and the dialog stays.
    if (weave_texts_evaluate(*weave, session.draft, true) &&
        apply_weaving_draft(session.draft).ok())
      return true;
  }
}

Status apply_edited_weave() {
  if (!edit_weave()) return Status::from_code(kVXErrUserCancelled);
  WeaveRecord* weave = current_weave();
  build_drawdown(*weave);
  weave->changed = 1;
  publish_weave();
  if (weave_record_played(kRecordWeavingDraft)) {
    const WeaveDraft draft{weave->warp.threading_text, weave->weft.threading_text,
                           weave->warp.colour_text, weave->weft.colour_text, weave->tie_up};
    write_weave_record(weaving_draft_record(draft));
  }
  return Status::success();
}

// --- Script commands ----------------------------------------------------------

namespace {

// Labels of string table 24.
constexpr ScriptField kWeaveChoiceFields[] = {
    {.type = ScriptFieldType::kString, .label = 160},
    {.type = ScriptFieldType::kString, .label = 161},
};
constexpr ScriptField kWeaveScaleField[] = {
    {.type = ScriptFieldType::kParameterReal, .minimum = 1.0, .maximum = 20.0, .label = 162}};
constexpr ScriptField kWeaveThicknessField[] = {
    {.type = ScriptFieldType::kParameterReal, .minimum = 0.0, .maximum = 1.0, .label = 164}};
constexpr ScriptField kFiberTypeField[] = {
    {.type = ScriptFieldType::kParameterCode, .minimum = 0, .maximum = 1, .label = 165}};
constexpr ScriptField kIgnoredColourField[] = {
    {.type = ScriptFieldType::kUnwrittenInt16, .shown = ScriptFieldShown::kHidden}};

bool play_weaving(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  size_t at = 8;
  std::string recorded, name;
  if (!material_scripts::read_string_field(bytes, size, &at, &recorded) ||
      !material_scripts::read_string_field(bytes, size, &at, &name))
    return false;
  const std::string library = local_weave_library_name(recorded);
  if (!material_scripts::is_plain_file_name(library))
    return stop_weave_playback(
        Status::alert(kWeaveLibraryNotOpenedInScript, kVXErrParameter, recorded));
  const Result<bool> there = ensure_weave_in_library(true, recorded, name, nullptr);
  if (!there.ok() || !there.value()) {
    if (!confirm_library_item_dialog(kWeaveItemCode, name, 0))
      return stop_weave_playback(Status::success());
    record_weave_selection(get_weave_library_path(), current_weave_name());
    return true;
  }
  const std::string current = get_weave_library_path();
  if (!material_scripts::names_equal(library, bw::platform::NameOfPath(current), true)) {
    const std::string path = bw::platform::FolderPartOfPath(current) + library;
    if (!open_weave_library(path).ok())
      return stop_weave_playback(
          Status::alert(kWeaveLibraryNotOpenedInScript, kVXErrNotFound, recorded));
  }
  refresh_weave_selector();
  select_weave_in_selector(name);
  return true;
}

bool parse_weaving_draft(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  {
    const std::string text = line->line + '\r';
    const char* p = text.c_str() + line->cursor;
    if (!expect_end_of_line(&p)) return false;
  }
  WeaveDraft draft;
  std::string next;
  for (int i = 0; i < 4; ++i) {
    if (!line->next_line || !line->next_line(&next))
      return fail_script_line(line, ScriptTextError::kScriptEnded);
    const std::string text = next + '\r';
    const char* p = text.c_str();
    if (!expect_keyword(&p, kDraftKeywords[i]) || !read_string_arg(&p, draft_text(draft, i)) ||
        !expect_end_of_line(&p))
      return false;
  }
  for (int32_t row = 0;; ++row) {
    if (!line->next_line || !line->next_line(&next))
      return fail_script_line(line, ScriptTextError::kScriptEnded);
    const std::string text = next + '\r';
    const char* p = text.c_str();
    if (optional_keyword(&p, "end_weaving_draft")) {
      if (!expect_end_of_line(&p)) return false;
      break;
    }
    int16_t treadle = 0;
    if (row >= kWeaveTieUpSize || !read_short_arg(&p, "tieup", &treadle, 1, kWeaveTieUpSize))
      return fail_script_line(line, ScriptTextError::kWrongKeyword);
    skip_blanks(&p);
    if (*p != ':') return fail_script_line(line, ScriptTextError::kWrongKeyword);
    ++p;
    for (int32_t s = 0; s < kWeaveTieUpSize; ++s) {
      skip_blanks(&p);
      if (at_line_end(p)) break;
      int16_t value = 0;
      if (!read_short_arg(&p, nullptr, &value, 0, 255)) return false;
      draft.tie_up[size_t(treadle - 1)][size_t(s)] = uint8_t(value);
    }
    if (!expect_end_of_line(&p)) return false;
  }
  *records = weaving_draft_record(draft);
  return true;
}

bool print_weaving_draft(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  WeaveDraft draft;
  if (!read_weaving_draft_record(bytes, size, &draft)) return false;
  for (std::string& l : weaving_draft_lines(draft)) lines->push_back(std::move(l));
  return true;
}

bool play_weaving_draft(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  WeaveDraft draft;
  if (!read_weaving_draft_record(bytes, size, &draft)) return false;
  const Status applied = apply_weaving_draft(draft);
  if (!applied.ok()) {
    report_failure(applied);
    return false;
  }
  publish_weave();
  return true;
}

bool parse_weave_body(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return material_scripts::parse_body_line(line, kRecordWeaveBody, &canonical_weave_library_name,
                                           records);
}

bool print_weave_body(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return material_scripts::print_body_lines("weave_body", bytes, size, lines);
}

// The body makes the weave where the script's library lacks it.
bool play_weave_body(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  material_scripts::LibraryBody body;
  if (!material_scripts::read_body_record(bytes, size, &body)) return false;
  if (body.body.size() != kWeaveResourceBytes) return false;
  const Result<bool> made = ensure_weave_in_library(false, body.library, body.item, &body.body);
  if (!made.ok()) return stop_weave_playback(made.status());
  return made.value();
}

bool play_weave_parameter(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < 10) return false;
  const int16_t parameter = int16_t(LoadBE16(bytes + 2) & 0xFF);
  const bool wide = int16_t(LoadBE16(bytes)) == kRecordParameter32;
  if (wide != (size == 12) || (!wide && size != 10)) return false;
  const int32_t value = wide ? int32_t(LoadBE32(bytes + 8)) : int16_t(LoadBE16(bytes + 8));
  // Played, a control changes without being recorded again.
  const bool saved = suspend_script_recording();
  switch (parameter) {
    case kHScaleParameter:
      set_weave_scale_h(value);
      break;
    case kVScaleParameter:
      set_weave_scale_v(value);
      break;
    case kHThickParameter:
      set_weave_thickness_h(value);
      break;
    case kVThickParameter:
      set_weave_thickness_v(value);
      break;
    case kFiberTypeParameter:
      set_fiber_type(int16_t(value));
      break;
    case kPutColorParameter:
      put_colors_into_weave();
      break;
    case kGetColorParameter:
      get_colors_from_weave();
      break;
    default:
      break;
  }
  restore_script_recording(saved);
  return true;
}

constexpr ScriptCommandDecl kWeaveCommands[] = {
    script_command(kRecordWeaving, kWeaveChoiceFields, {.play = &play_weaving}),
    script_command(
        kRecordWeaveBody, {},
        {.parse = &parse_weave_body, .print = &print_weave_body, .play = &play_weave_body}),
    script_command(kRecordWeavingDraft, {},
                   {.parse = &parse_weaving_draft,
                    .print = &print_weaving_draft,
                    .play = &play_weaving_draft}),
    parameter_command(kHScaleParameter, kWeaveScaleField, {.play = &play_weave_parameter}),
    parameter_command(kVScaleParameter, kWeaveScaleField, {.play = &play_weave_parameter}),
    parameter_command(kHThickParameter, kWeaveThicknessField, {.play = &play_weave_parameter}),
    parameter_command(kVThickParameter, kWeaveThicknessField, {.play = &play_weave_parameter}),
    parameter_command(kFiberTypeParameter, kFiberTypeField, {.play = &play_weave_parameter}),
    parameter_command(kPutColorParameter, kIgnoredColourField, {.play = &play_weave_parameter}),
    parameter_command(kGetColorParameter, kIgnoredColourField, {.play = &play_weave_parameter}),
};

int32_t weave_entry_answer(const Status& done) {
  if (!done.ok() && !done.cancelled()) show_status(done);
  return done.ok() ? 0 : Quarn::Brushwerk::Menus::kEntryCancelled;
}

}  // namespace

void register_weave_script_commands() {
  for (const ScriptCommandDecl& decl : kWeaveCommands) register_script_command_decl(decl);
}

void register_weave_entry_points() {
  using Quarn::Brushwerk::Menus::register_named_entry_point;
  using Quarn::Brushwerk::Menus::register_palette_control_case;
  using Value = Quarn::Brushwerk::Menus::PaletteControlValue;
  // The weave palette's sliders (16.16 values) and the fibre switch.
  register_palette_control_case("Set Weave H Scale",
                                [](const Value& v) { set_weave_scale_h(v.number); });
  register_palette_control_case("Set Weave V Scale",
                                [](const Value& v) { set_weave_scale_v(v.number); });
  register_palette_control_case("Set Weave H Thickness",
                                [](const Value& v) { set_weave_thickness_h(v.number); });
  register_palette_control_case("Set Weave V Thickness",
                                [](const Value& v) { set_weave_thickness_v(v.number); });
  register_palette_control_case("Toggle Weaving Fiber Type",
                                [](const Value& v) { set_fiber_type(v.index); });
  register_named_entry_point("edit_weave",
                             [](const auto&) { return weave_entry_answer(apply_edited_weave()); });
  register_named_entry_point("weave_colors_to_color_set", [](const auto&) {
    get_colors_from_weave();
    return int32_t(0);
  });
  register_named_entry_point("color_set_to_weave", [](const auto&) {
    put_colors_into_weave();
    return int32_t(0);
  });
  register_named_entry_point("run_save_weave_dialog", [](const auto&) {
    return weave_entry_answer(save_weave_to_library());
  });
  register_named_entry_point("choose_weave_library", [](const auto&) {
    return weave_entry_answer(choose_weave_library());
  });
  register_named_entry_point("restore_default_weave_library", [](const auto&) {
    return weave_entry_answer(restore_default_weave_library());
  });
  // The Mover's follow-ups: its changes get their thumbnails and are listed.
  register_named_entry_point("reload_weave_library", [](const auto&) {
    rebuild_weave_thumbnails();
    refresh_weave_selector();
    return int32_t(0);
  });
  register_named_entry_point("refresh_weave_library_list", [](const auto&) {
    refresh_weave_selector();
    return int32_t(0);
  });
}

void reset_weave_commands_for_tests() {
  weave_commands() = WeaveCommandState{};
}
