#include "app/materials/GradientLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "app/databinding/DataSource.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionState.h"
#include "app/materials/GradientControls.h"
#include "app/materials/GradientEditor.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"
#include "app/materials/LibraryFileDialog.h"
#include "app/materials/LibraryFileHelpers.h"
#include "app/materials/LibraryIcons.h"
#include "app/materials/LibraryNameDialog.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/menus/CommandConditions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/services/UpdateFlags.h"
#include "app/tools/PaintBucket.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "rip/PicDB.h"

namespace {

using bw::scriptcore::kSwapRaw;

constexpr int16_t kGradientLibraryNotOpened = 314;
constexpr int16_t kGradientExistsCaution = 174;
constexpr int16_t kGradientNameDialog = 173;
constexpr int16_t kGradientCancelAnswer = 2;
constexpr int16_t kDefaultGradientNameEntry = 339;
constexpr int16_t kCapturedGradientNameEntry = 267;
// Entries 32 and 33 of string table 3: the default library as scripts
// name it and as it is named here.
constexpr material_scripts::LibraryNamePair kGradientLibraryNames{32, 33, true};
constexpr int16_t kFirstScriptGradientId = 1024;
constexpr int16_t kGradientNoMemoryMessage = 11;
// Data sources of the gradient palette.
constexpr int32_t kGradFillPreviewSource = 138;
constexpr int32_t kGradCurrentSource = 139;
constexpr int32_t kGradLinearSource = 140;
constexpr int32_t kGradFillWithSource = 181;
constexpr int32_t kGradAngleTextSource = 202;
constexpr int32_t kGradNameTextSource = 205;
constexpr int32_t kGradOrderValueSource = 206;
constexpr int32_t kGradPreviewFlagSource = 207;
constexpr int32_t kGradTypeValueSource = 209;

struct GradientLibraryFiles {
  int16_t file = -1;
  std::string path;
  std::string name;
};

GradientLibraryFiles& gradient_library_state() {
  static GradientLibraryFiles s;
  return s;
}

TVXResourceMap* gradient_map_of(int16_t file) {
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

// The user's copy of the application's gradient library: its path, empty
// while the contents manager holds none.
std::string default_library_path() {
  ResourceFile& item = GetContentsManager().GetGradientLibrary();
  TVXStringUTF8 folder;
  if (item.GetRefNum() <= 0 || !item.GetUserFolderPath(folder)) return {};
  return std::string(folder.UTF8CString()) +
         ContentFolders::GetContentPath(kContentGradientLibrary, 0).UTF8CString();
}

std::string default_library_file_name() {
  return ContentFolders::GetContentPath(kContentGradientLibrary, 0).UTF8CString();
}

// The settings file's name, which scripts may give as a gradient library.
std::string settings_file_name() {
  return ContentFolders::GetContentPath(kContentGradientAndWeaveFolder, 0).UTF8CString();
}

// The ramp of that name in `map`, with its stored bytes; none when missing
// or unreadable.
std::optional<GradientRamp> read_library_ramp(TVXResourceMap* map, const std::string& name,
                                              std::string* why,
                                              std::vector<uint8_t>* bytes = nullptr) {
  if (map == nullptr) return std::nullopt;
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(kGradientItemType, title, &found, true) != kVXNoErr || found == nullptr)
    return std::nullopt;
  std::vector<uint8_t> data;
  if (found->Data() != nullptr) {
    const auto* p = static_cast<const uint8_t*>(found->Data());
    data.assign(p, p + found->Size());
  }
  found->Release();
  std::optional<GradientRamp> ramp = read_gradient_resource(data.data(), data.size(), why);
  if (bytes != nullptr) *bytes = std::move(data);
  return ramp;
}

bool gradient_map_has(TVXResourceMap* map, uint32_t type, const std::string& name) {
  if (map == nullptr) return false;
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(type, title, &found, false) != kVXNoErr || found == nullptr) return false;
  found->Release();
  return true;
}

void remove_gradient_named(TVXResourceMap* map, uint32_t type, const std::string& name) {
  TVXString255 title;
  title = name;
  TVXResource* found = nullptr;
  if (map->GetByName(type, title, &found, false) != kVXNoErr || found == nullptr) return;
  map->Remove(found);
  found->Release();
}

void publish_angle_text() {
  publish_data_source_text(kGradAngleTextSource,
                           std::to_string(gradient_angle_degrees(gradient_options().angle)));
}

void publish_gradient_previews() {
  notify_data_source_flag(kGradPreviewFlagSource, false);
  notify_data_source_flag(kGradLinearSource, false);
  notify_data_source_flag(kGradFillPreviewSource, false);
}

void publish_gradient_name() {
  publish_data_source_text(kGradNameTextSource, current_gradient_display_name());
}

void set_fill_with_gradient() {
  Quarn::Brushwerk::Tools::set_fill_source(Quarn::Brushwerk::Tools::kFillWithGradient);
  notify_data_source(kGradFillWithSource, Quarn::Brushwerk::Tools::kFillWithGradient, false);
}

void publish_gradient() {
  const GradientRamp* ramp = current_gradient_ramp();
  publish_gradient_name();
  notify_data_source(kGradTypeValueSource, gradient_options().type, false);
  notify_data_source(kGradOrderValueSource, ramp != nullptr ? ramp->order : 0, false);
  publish_angle_text();
  publish_gradient_previews();
  notify_data_source_flag(kGradCurrentSource, false);
}

void write_gradient_record(record_stream* stream, const std::vector<uint8_t>& record) {
  if (stream != nullptr)
    write_session_record(stream, record.data(), int32_t(record.size()), kSwapRaw);
  else
    WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

std::vector<uint8_t> options_record() {
  const GradientRamp* ramp = current_gradient_ramp();
  std::vector<uint8_t> out(20, 0);
  bw::platform::StoreBE16(out.data(), uint16_t(bw::scriptcore::kRecordGradationOptions));
  bw::platform::StoreBE32(out.data() + 4, 20);
  bw::platform::StoreBE16(out.data() + 8, uint16_t(gradient_options().type));
  bw::platform::StoreBE16(out.data() + 10, uint16_t(ramp != nullptr ? ramp->order : 0));
  bw::platform::StoreBE32(out.data() + 12, uint32_t(gradient_options().angle));
  bw::platform::StoreBE32(out.data() + 16, uint32_t(gradient_options().spirality));
  return out;
}

bool gradient_record_played(int16_t type) {
  const RecordTypeEntry* entry = record_type_entry(type);
  return entry != nullptr && entry->handler != nullptr;
}

// A fresh id of the library for an item a user adds.
int16_t fresh_gradient_id(TVXResourceMap* map) {
  return map->UniqueId(kGradientItemType);
}

// A fresh id outside the application's range, for items a script brings.
int16_t fresh_script_gradient_id(TVXResourceMap* map) {
  for (int i = 0; i < 65536; ++i) {
    const int16_t id = map->UniqueId(kGradientItemType);
    if (id >= kFirstScriptGradientId || id < 0) return id;
  }
  return -1;
}

Status add_gradient_ramp(TVXResourceMap* map, int16_t id, const std::string& name,
                         const std::vector<uint8_t>& bytes) {
  TVXString255 title;
  title = name;
  if (!put_resource_bytes(map, kGradientItemType, id, title, bytes.data(), uint32_t(bytes.size())))
    return Status::from_code(kVXErrIO, name);
  return Status::success();
}

// A name dialog's answer held to the library: a gradient of that name is
// replaced only after caution alert 174.
Status clear_gradient_name(TVXResourceMap* map, const std::string& name, bool ask) {
  if (!gradient_map_has(map, kGradientItemType, name)) return Status::success();
  if (ask && run_caution_alert(kGradientExistsCaution) == kGradientCancelAnswer)
    return Status::from_code(kVXErrUserCancelled);
  remove_gradient_named(map, kGradientItemType, name);
  return Status::success();
}

void after_gradient_library_change(const std::string& name) {
  update_gradient_icons();
  refresh_gradient_selector();
  CGradSelector& selector = GetGradSelector();
  if (selector.SelectByName(name)) selector.OnItemChosen();
  refresh_gradient_library_content(true);
}

}  // namespace

// --- The library --------------------------------------------------------------

Status open_gradient_library(const std::string& path) {
  const KeepCurrentResourceFile keep;
  const std::string own = default_library_path();
  const int16_t previous = gradient_library_state().file;
  int16_t file = -1;
  if (!own.empty() && path == own) {
    file = GetContentsManager().GetGradientLibrary().GetRefNum();
  } else {
    file = open_resource_file_at(TVXStringUTF8(path.c_str()), kResourceReadWrite, true, true);
    if (file <= 0)
      file = open_resource_file_at(TVXStringUTF8(path.c_str()), kResourceReadOnly, true, true);
    if (file <= 0) return Status::alert(kGradientLibraryNotOpened, kVXErrNotFound, path);
  }
  if (previous > 0 && previous != file && !is_library_res_file(previous) &&
      previous != weave_library_file() && previous != paper_library_file())
    CloseResFile(previous);
  gradient_library_state().file = file;
  gradient_library_state().path = path;
  gradient_options().library_reference = file;
  return Status::success();
}

std::string get_gradient_library_path() {
  return gradient_library_state().path;
}

int16_t gradient_library_file() {
  return gradient_map_of(gradient_library_state().file) != nullptr ? gradient_library_state().file
                                                                   : int16_t(-1);
}

std::vector<std::string> gradient_names() {
  std::vector<std::string> names;
  TVXResourceMap* map = gradient_map_of(gradient_library_file());
  if (map == nullptr) return names;
  const int32_t count = map->CountOf(kGradientItemType);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kGradientItemType, i, &r, false) != kVXNoErr || r == nullptr) continue;
    names.emplace_back(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
  }
  return names;
}

namespace {

// The library just opened listed, its first gradient (or the one of the
// current name) chosen.
void start_gradient_library() {
  update_gradient_icons();
  const std::vector<std::string> names = gradient_names();
  const std::string kept = gradient_library_state().name;
  refresh_gradient_selector();
  if (std::find(names.begin(), names.end(), kept) != names.end())
    select_gradient(kept);
  else if (!names.empty())
    select_gradient(names.front());
}

}  // namespace

Status open_gradient_library_command() {
  LibraryFileChoice choice;
  if (!choose_library_file(kGradientLibraryKind, &choice))
    return Status::from_code(kVXErrUserCancelled);
  if (Status opened = open_gradient_library(choice.path); !opened.ok()) return opened;
  Quarn::Brushwerk::DataBinding::SetStringPreference("UserLibraries/gradient_file",
                                                     TVXStringUTF8(choice.path.c_str()));
  start_gradient_library();
  refresh_gradient_library_content(true);
  return Status::success();
}

Status restore_default_gradient_library() {
  ResourceFile& item = GetContentsManager().GetGradientLibrary();
  const std::string own = default_library_path();
  if (gradient_library_state().file == item.GetRefNum())
    gradient_library_state() = GradientLibraryFiles{};
  item.Close();
  if (!own.empty()) ::unlink(own.c_str());
  open_startup_gradient_library();
  if (gradient_library_file() <= 0)
    return Status::alert(kGradientLibraryNotOpened, kVXErrNotFound, own);
  Quarn::Brushwerk::DataBinding::SetStringPreference(
      "UserLibraries/gradient_file", TVXStringUTF8(gradient_library_state().path.c_str()));
  refresh_gradient_library_content(true);
  return Status::success();
}

void refresh_gradient_library_content(bool workspace) {
  get_workspace_grad_selector().LoadItems();
  if (workspace) refresh_workspace_element(GetGradSelector().LibraryKindName());
  refresh_gradient_selector();
}

void open_startup_gradient_library() {
  ResourceFile& item = GetContentsManager().GetGradientLibrary();
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentGradientLibrary, 0);
  try {
    if (item.GetRefNum() <= 0 && item.Open(name, kContentsOpenUserCopy, kGradientLibraryType) != 0)
      return;
  } catch (const char*) {
    return;  // the item was never set up
  }
  if (Status opened = open_gradient_library(default_library_path()); !opened.ok()) {
    report_failure(opened);
    return;
  }
  start_gradient_library();
}

void shutdown_gradient_library() {
  dispose_grad_selectors();
  const int16_t file = gradient_library_state().file;
  if (file > 0 && !is_library_res_file(file)) CloseResFile(file);
  gradient_library_state() = GradientLibraryFiles{};
  gradient_options().library_reference = -1;
}

const bw::startup::Teardown kGradientLibraryTeardown{"gradient library selector",
                                                     &shutdown_gradient_library};

// --- The current gradient -----------------------------------------------------

Status select_gradient(const std::string& name) {
  const KeepCurrentResourceFile keep;
  std::string why;
  std::optional<GradientRamp> ramp =
      read_library_ramp(gradient_map_of(gradient_library_file()), name, &why);
  if (!ramp) {
    if (!why.empty()) return Status::from_code(kVXErrNoSuchData, name + ": " + why);
    return Status::keyed("Error Messages", "Gradient Not Found", kVXErrNoSuchData, name);
  }
  if (ramp->spirality == 0) ramp->spirality = 0x10000;
  const int32_t angle = ramp->angle, spirality = ramp->spirality;
  set_current_gradient_ramp(std::move(*ramp));
  gradient_library_state().name = name.substr(0, 63);
  gradient_options().angle = angle;
  gradient_options().spirality = spirality;
  gradient_options().ramp_dirty = 1;
  copy_ramp_points_from_current();
  set_fill_with_gradient();
  publish_gradient();
  notify_brush_model_color_changed();
  record_gradient_choice(gradient_library_state().path, gradient_library_state().name);
  return Status::success();
}

const std::string& current_gradient_name() {
  return gradient_library_state().name;
}

std::string current_gradient_display_name() {
  std::string shown;
  if (CStringSubstitution* s = GetStringSubstitution();
      s != nullptr && s->Resolve(gradient_library_state().name, shown))
    return shown;
  return gradient_library_state().name;
}

void ensure_current_gradient() {
  const GradientRamp* ramp = current_gradient_ramp();
  if (ramp != nullptr && ramp->count != kTwoColourRamp) return;
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  GradientRamp two;
  two.kind = 1;
  two.type = kLinearGradient;
  two.count = kTwoColourRamp;
  two.order = kOrderForward;
  two.angle = 0;
  two.spirality = 0;
  two.colours = {background & 0xFFFFFFu, main & 0xFFFFFFu};
  set_current_gradient_ramp(std::move(two));
  gradient_library_state().name =
      localized_string_or(1, kDefaultGradientNameEntry, "Two-Point").UTF8CString();
  gradient_options().ramp_dirty = 1;
  publish_gradient_name();
  publish_gradient_previews();
}

namespace {

void after_gradient_option_change(int32_t control_source) {
  gradient_options().ramp_dirty = 1;
  set_fill_with_gradient();
  publish_gradient_previews();
  notify_data_source(control_source,
                     control_source == kGradTypeValueSource ? gradient_options().type
                                                            : current_gradient_ramp()->order,
                     false);
  Quarn::Brushwerk::Menus::UpdateCommandControls(98, 0);
  record_gradient_options();
}

}  // namespace

void set_gradient_type(int16_t type) {
  ensure_current_gradient();
  GradientRamp ramp = *current_gradient_ramp();
  ramp.type = type;
  const int32_t angle = gradient_options().angle, spirality = gradient_options().spirality;
  set_current_gradient_ramp(std::move(ramp));
  gradient_options().angle = angle;
  gradient_options().spirality = spirality;
  after_gradient_option_change(kGradTypeValueSource);
}

void set_gradient_order(int16_t order) {
  ensure_current_gradient();
  GradientRamp ramp = *current_gradient_ramp();
  ramp.order = order;
  const GradientOptions kept = gradient_options();
  set_current_gradient_ramp(std::move(ramp));
  gradient_options() = kept;
  after_gradient_option_change(kGradOrderValueSource);
}

void update_two_color_gradient() {
  const GradientRamp* current = current_gradient_ramp();
  if (current == nullptr || current->count != kTwoColourRamp) return;
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  GradientRamp ramp = *current;
  ramp.colours = {background & 0xFFFFFFu, main & 0xFFFFFFu};
  const GradientOptions kept = gradient_options();
  set_current_gradient_ramp(std::move(ramp));
  gradient_options() = kept;
  gradient_options().ramp_dirty = 1;
  publish_gradient_name();
  publish_gradient_previews();
}

Status capture_gradient(const std::string& name, bool ask) {
  const KeepCurrentResourceFile keep;
  canvas* document = get_current_picture();
  TVXResourceMap* map = gradient_map_of(gradient_library_file());
  if (document == nullptr || map == nullptr) return Status::from_code(kVXErrUserCancelled);
  const PaintTargetArea area = get_paint_target_area(document, true);
  picture* target = document;
  QDRect rect = document->target_rect;
  if (area.on_layer) {
    if (auto* l = dynamic_cast<layer*>(get_paint_target()); l != nullptr) {
      target = l;
      rect = l->paint_target_rect;
    }
  }
  // Without an edit area nothing sets the target rectangle: the whole picture.
  if (rect.right <= rect.left || rect.bottom <= rect.top)
    rect = {0, 0, target->height, target->width};
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  TilePicture* plane = colour_plane_of(target);
  if (width <= 0 || height <= 0 || plane == nullptr) return Status::from_code(kVXErrUserCancelled);
  const int32_t count = std::max(width, height);
  // Colour lists hold at most 32767 colours in their 16-bit count.
  if (count > 32767) return Status::alert(kGradientNoMemoryMessage, kVXErrNoMemory);
  if (Status cleared = clear_gradient_name(map, name, ask); !cleared.ok()) return cleared;
  const GradientRamp* before = current_gradient_ramp();
  GradientRamp ramp;
  ramp.kind = 2;
  ramp.count = int16_t(count);
  if (before != nullptr) {
    ramp.type = before->type;
    ramp.order = before->order;
    ramp.angle = before->angle;
    ramp.spirality = before->spirality;
  } else {
    ramp.type = 0;
    ramp.order = 0;
  }
  ramp.colours.assign(size_t(count), 0);
  const bool read =
      width > height
          ? ReadPictureRow(plane, rect.top, rect.left, count, ramp.colours.data())
          : ReadPictureColumn(plane, rect.top, rect.left, int16_t(count), ramp.colours.data());
  if (!read) return Status::from_code(kVXErrIO, name);
  for (uint32_t& c : ramp.colours) c &= 0xFFFFFFu;
  if (Status added =
          add_gradient_ramp(map, fresh_gradient_id(map), name, write_gradient_resource(ramp));
      !added.ok())
    return added;
  const GradientOptions kept = gradient_options();
  set_current_gradient_ramp(std::move(ramp));
  gradient_options().angle = kept.angle;
  gradient_options().spirality = kept.spirality;
  gradient_options().ramp_dirty = 1;
  gradient_library_state().name = name;
  return Status::success();
}

Status capture_gradient_command() {
  if (get_current_picture() == nullptr) return Status::from_code(kVXErrUserCancelled);
  Result<std::string> name = ask_library_item_name(
      kGradientNameDialog, localized_string_or(1, kCapturedGradientNameEntry, "").UTF8CString());
  if (!name.ok()) return name.status();
  if (Status captured = capture_gradient(name.value(), true); !captured.ok()) return captured;
  after_gradient_library_change(name.value());
  record_capture_gradation(name.value());
  return Status::success();
}

Status save_gradient_as(const std::string& name, bool ask) {
  const KeepCurrentResourceFile keep;
  TVXResourceMap* map = gradient_map_of(gradient_library_file());
  const GradientRamp* ramp = current_gradient_ramp();
  if (map == nullptr || ramp == nullptr) return Status::from_code(kVXErrUserCancelled);
  if (Status cleared = clear_gradient_name(map, name, ask); !cleared.ok()) return cleared;
  if (Status added =
          add_gradient_ramp(map, fresh_gradient_id(map), name, write_gradient_resource(*ramp));
      !added.ok())
    return added;
  gradient_options().ramp_dirty = 1;
  gradient_library_state().name = name;
  after_gradient_library_change(name);
  return Status::success();
}

Status save_gradient_command() {
  if (current_gradient_ramp() == nullptr) return Status::from_code(kVXErrUserCancelled);
  const std::string shown = current_gradient_display_name();
  Result<std::string> name = ask_library_item_name(kGradientNameDialog, shown);
  if (!name.ok()) return name.status();
  // The name as shown stands for the name as stored (a string reference).
  return save_gradient_as(name.value() == shown ? gradient_library_state().name : name.value(),
                          true);
}

void update_gradient_icons() {
  const KeepCurrentResourceFile keep;
  TVXResourceMap* map = gradient_map_of(gradient_library_file());
  if (map == nullptr) return;
  bool changed = false;
  const int32_t count = map->CountOf(kGradientItemType);
  for (int32_t i = 1; i <= count; ++i) {
    reserve_tile_memory();
    TVXResource* item = nullptr;
    if (map->GetByIndex(kGradientItemType, i, &item, true) != kVXNoErr || item == nullptr) continue;
    const int16_t id = item->Id();
    const std::string name(item->Name().Buffer(), item->Name().ByteLength());
    std::optional<GradientRamp> ramp =
        read_gradient_resource(static_cast<const uint8_t*>(item->Data()), item->Size(), nullptr);
    item->Release();
    if (!ramp) continue;  // a damaged ramp gets no icon, so it is never offered
    TVXResource* icon = nullptr;
    const bool has = map->Get(kGradientIconType, id, &icon, false) == kVXNoErr && icon != nullptr;
    if (has) icon->Release();
    if (ramp->spirality == 0) ramp->spirality = 0x10000;
    const int32_t angle = ramp->angle, spirality = ramp->spirality;
    set_current_gradient_ramp(std::move(*ramp));
    gradient_options().angle = angle;
    gradient_options().spirality = spirality;
    if (has) continue;
    gradient_options().ramp_dirty = 1;
    std::vector<uint32_t> big(size_t(kLibraryThumbnailSource) * kLibraryThumbnailSource, 0);
    render_gradient_thumbnail(big.data(), kLibraryThumbnailSource, kLibraryThumbnailSource);
    const std::vector<uint8_t> stored =
        shrink_to_stored_icon(big, kLibraryThumbnailSource, kLibraryIconSide);
    TVXString255 title;
    title = name;
    // A read-only library keeps what it has: its selector lists less.
    if (!put_resource_bytes(map, kGradientIconType, id, title, stored.data(),
                            uint32_t(stored.size())))
      return;
    changed = true;
  }
  for (int32_t i = map->CountOf(kGradientIconType); i >= 1; --i) {
    TVXResource* icon = nullptr;
    if (map->GetByIndex(kGradientIconType, i, &icon, false) != kVXNoErr || icon == nullptr)
      continue;
    TVXResource* item = nullptr;
    if (map->Get(kGradientItemType, icon->Id(), &item, false) == kVXNoErr && item != nullptr) {
      item->Release();
      icon->Release();
      continue;
    }
    map->Remove(icon);
    icon->Release();
    changed = true;
  }
  if (changed) map->Update();
}

// --- Recording ----------------------------------------------------------------

std::string canonical_gradient_library_name(const std::string& file_name) {
  return material_scripts::canonical_name(kGradientLibraryNames, file_name);
}

std::string local_gradient_library_name(const std::string& recorded) {
  return material_scripts::local_name(kGradientLibraryNames, recorded);
}

void record_gradient_choice(const std::string& library_path, const std::string& name) {
  // A record nothing plays would stop a recorded script there.
  if (!gradient_record_played(bw::scriptcore::kRecordGradation)) return;
  const std::string library =
      canonical_gradient_library_name(bw::platform::NameOfPath(library_path));
  if (recording_item_bodies() && gradient_record_played(bw::scriptcore::kRecordGradationBody)) {
    const KeepCurrentResourceFile keep;
    std::vector<uint8_t> bytes;
    // The stored bytes are already in file order.
    if (read_library_ramp(gradient_map_of(gradient_library_file()), name, nullptr, &bytes))
      material_scripts::write_body_record(bw::scriptcore::kRecordGradationBody, library, name,
                                          bytes);
  }
  material_scripts::write_choice_record(nullptr, bw::scriptcore::kRecordGradation, library, name);
  mark_update_flags(kGradientChoiceRecorded);
}

void record_gradient_options() {
  if (gradient_record_played(bw::scriptcore::kRecordGradationOptions))
    write_gradient_record(nullptr, options_record());
}

void record_capture_gradation(const std::string& name) {
  if (!gradient_record_played(bw::scriptcore::kRecordCaptureGradation)) return;
  const std::vector<uint8_t> item = material_scripts::string_field(name);
  std::vector<uint8_t> record(8, 0);
  bw::platform::StoreBE16(record.data(), uint16_t(bw::scriptcore::kRecordCaptureGradation));
  bw::platform::StoreBE32(record.data() + 4, uint32_t(8 + item.size()));
  record.insert(record.end(), item.begin(), item.end());
  write_gradient_record(nullptr, record);
}

void write_gradient_choice_record(record_stream* stream) {
  if (stream == nullptr || current_gradient_ramp() == nullptr) return;
  material_scripts::write_choice_record(
      stream, bw::scriptcore::kRecordGradation,
      canonical_gradient_library_name(bw::platform::NameOfPath(gradient_library_state().path)),
      gradient_library_state().name);
}

void write_gradient_options_record(record_stream* stream) {
  if (stream == nullptr || current_gradient_ramp() == nullptr) return;
  write_gradient_record(stream, options_record());
}

bool gradient_name_reference(const std::string& name, std::string* reference) {
  reference->clear();
  CStringSubstitution* strings = GetStringSubstitution();
  return strings != nullptr && strings->IsFileOpen() &&
         FindStringTableReference(*strings, name, kGradientNamesTable, reference);
}

Result<bool> ensure_gradient_in_library(bool check_only, const std::string& library_name,
                                        const std::string& name, const std::vector<uint8_t>* data) {
  const KeepCurrentResourceFile keep;
  const std::string local = local_gradient_library_name(library_name);
  if (!material_scripts::is_plain_file_name(local))
    return Status::from_code(kVXErrParameter, "not a plain library file name: " + library_name);
  int16_t file = -1;
  bool opened_here = false;
  const std::string current = get_gradient_library_path();
  const std::string folder = !current.empty()
                                 ? bw::platform::FolderPartOfPath(current)
                                 : bw::platform::FolderPartOfPath(default_library_path());
  if (material_scripts::names_equal(local, default_library_file_name(), true) &&
      GetContentsManager().GetGradientLibrary().GetRefNum() > 0) {
    file = GetContentsManager().GetGradientLibrary().GetRefNum();
  } else if (material_scripts::names_equal(local, settings_file_name(), true)) {
    // The settings file is the contents manager's, never made or closed
    // here: without it open the gradient cannot be there.
    file = GetContentsManager().GetSettingsFile().GetRefNum();
    if (file <= 0) {
      if (check_only) return false;
      return Status::alert(kGradientLibraryNotOpened, kVXErrNotFound, local);
    }
  } else if (!current.empty() && local == bw::platform::NameOfPath(current) &&
             gradient_library_file() > 0) {
    file = gradient_library_file();
  } else {
    if (folder.empty()) return false;
    const std::string path = folder + local;
    file = open_or_create_resource_file(TVXStringUTF8(path.c_str()), kGradientLibraryType,
                                        kLibraryCreator, !check_only);
    if (file == 0) return false;
    if (file < 0) return Status::alert(kGradientLibraryNotOpened, kVXErrIO, path);
    opened_here =
        !is_library_res_file(file) && file != weave_library_file() && file != paper_library_file();
  }
  TVXResourceMap* map = gradient_map_of(file);
  Result<bool> answer = false;
  // A name that is a text of the gradients' substitution table stands for
  // its reference too: an item stored under the reference is the one, and
  // a missing one is added under it.
  std::string stored = name;
  if (map != nullptr && !gradient_map_has(map, kGradientItemType, name))
    if (std::string reference; gradient_name_reference(name, &reference)) stored = reference;
  if (map != nullptr && gradient_map_has(map, kGradientItemType, stored)) {
    answer = true;
  } else if (!check_only && map != nullptr && data != nullptr) {
    const int16_t id = fresh_script_gradient_id(map);
    const Status added =
        id == -1 ? Status::from_code(kVXErrIO, stored) : add_gradient_ramp(map, id, stored, *data);
    answer = added.ok() ? Result<bool>(true) : Result<bool>(added);
    if (added.ok() && file == gradient_library_file()) {
      update_gradient_icons();
      refresh_gradient_selector();
    }
  }
  if (opened_here) CloseResFile(file);
  return answer;
}

void reset_gradient_library_for_tests() {
  dispose_grad_selectors();
  gradient_library_state() = GradientLibraryFiles{};
}
