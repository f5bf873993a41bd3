#include "app/materials/PaperCommands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "app/databinding/EventResponder.h"
#include "app/databinding/StringPreferences.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionState.h"
#include "app/fileio/FileHelpers.h"
#include "app/formats/LibraryItemDialog.h"
#include "app/framework/widgets/Button.h"
#include "app/materials/DialogSliders.h"
#include "app/materials/LibraryFileDialog.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceManager.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFlippers.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/os/trig.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ms = material_scripts;
using namespace bw::scriptcore;

namespace paper_commands_detail {

constexpr int16_t kNoMemoryAlert = 11;
// Table 1 entry 6: the name a new item starts with.
constexpr int16_t kUntitledTable = 1;
constexpr int16_t kUntitledEntry = 6;
// Table 22 entry 8: why the paper library is about to be replaced.
constexpr int16_t kReasonsTable = 22;
constexpr int16_t kPaperLibraryChangedEntry = 8;
constexpr int16_t kAnswerCancel = 2;
constexpr int16_t kAnswerMover = 3;
constexpr int32_t kPaperLibraryKind = 1;
// The missing-item question's code for papers.
constexpr int16_t kPaperItemCode = 1;
// "texture" records of older scripts name papers of another format.
constexpr int32_t kFirstTextureVersion = 7;
constexpr const char* kRememberedPaperKey = "current-texture-preview";
constexpr const char* kPaperButtonEvent = "paper-texture-click";
// The crossfade slider runs from 0 to 100 pixels.
constexpr int32_t kLargestCrossfade = 100;
// Tile memory the capture asks for beyond its buffers.
constexpr int64_t kCaptureReserve = 128022;

std::string paper_table_text(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) return {};
  return text.UTF8CString();
}

// --- The capture dialog -------------------------------------------------------

void draw_crossfade(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* slider = static_cast<DialogSlider*>(data);
  if (slider != nullptr && slider->item == item) draw_dialog_slider(*slider, canvas);
}

void crossfade_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* slider = static_cast<DialogSlider*>(data);
  if (slider != nullptr && item == slider->item) track_dialog_slider(*slider, dialog.click_h);
  // OK takes no empty name.
  if (bp::DialogItem* ok = dialog.Find(1); ok != nullptr)
    ok->enabled = dialog.Find(3) != nullptr && !dialog.Find(3)->text.empty();
}

// The name and crossfade of a capture; false when cancelled.
}  // namespace paper_commands_detail

bool run_paper_capture_dialog(std::string* name, int16_t* crossfade) {
  using namespace paper_commands_detail;
  bp::ModalDialog dialog;
  dialog.resource_id = kPaperCaptureDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  bp::DialogItem field = bp::make_dialog_item(3, bp::DialogItemKind::kEditText,
                                              paper_table_text(kUntitledTable, kUntitledEntry));
  field.select_text = true;
  dialog.items.push_back(field);
  DialogSlider slider{.item = 4,
                      .value = std::clamp<int32_t>(*crossfade, 0, kLargestCrossfade) << 16,
                      .maximum = kLargestCrossfade << 16};
  bp::DialogItem track = bp::make_dialog_item(4, bp::DialogItemKind::kUserItem);
  track.draw = &draw_crossfade;
  dialog.items.push_back(track);
  dialog.item_hit = &crossfade_hit;
  dialog.item_hit_data = &slider;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    const std::string typed = WStringToSystemString(UTF8ToWString(dialog.Find(3)->text));
    if (typed.empty()) continue;
    if (typed.size() > kLongestPaperName) {
      run_stop_alert(kPaperNameTooLongAlert);
      continue;
    }
    *name = typed;
    *crossfade = int16_t((slider.value + 0x8000) >> 16);
    return true;
  }
}

namespace paper_commands_detail {

// --- Script commands ------------------------------------------------------------

std::string paper_library_folder() {
  return bp::FolderPartOfPath(get_paper_library_full_path());
}

// The file a script's library name stands for: the working copy for the
// name of the library it holds a copy of, else that name in its folder.
std::string library_file_for(const std::string& local) {
  if (ms::names_equal(local, get_paper_library_path(), true)) return user_paper_library_path();
  return paper_library_folder() + local;
}

// A 16-bit parameter record, written straight into every recording.
void record_switch(int16_t index, bool on) {
  const ScriptRecordHeader h{kRecordParameter, uint16_t(index), 10};
  const int16_t value = on ? 1 : 0;
  WriteScriptField(&h, sizeof h, kSwapHeader);
  WriteScriptField(&value, 2, kSwapInt16);
}

// A playback step that cannot go on stops the whole playback.
bool stop_playback() {
  post_user_cancel();
  return false;
}

bool parse_texture(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return ms::parse_choice_line(line, kTextureRecordType, &canonical_library_name, records);
}
bool print_texture(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return ms::print_choice_line("texture", bytes, size, lines);
}

bool play_texture(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  ms::LibraryChoice choice;
  if (!ms::read_choice_record(bytes, size, &choice)) return false;
  if (playback.version < kFirstTextureVersion) return stop_playback();
  const std::string local = localized_library_name(choice.library);
  if (!ms::is_plain_file_name(local)) return stop_playback();
  const std::string folder = paper_library_folder();
  const Result<bool> present =
      ensure_paper_in_library(true, library_file_for(local), choice.item, nullptr);
  if (!present.ok()) {
    report_failure(present.status());
    return stop_playback();
  }
  if (!present.value()) {
    if (!confirm_library_item_dialog(kPaperItemCode, choice.item, 0)) return stop_playback();
    record_paper_choice(get_paper_library_path(), get_current_paper_name());
    return true;
  }
  if (!ms::names_equal(local, get_paper_library_path(), true)) {
    // Opening it copies it over the working copy: the user's changes are
    // asked about first, as the menu command asks.
    if (!confirm_replacing_paper_library()) return stop_playback();
    if (const Status opened = open_paper_library(folder + local); !opened.ok()) {
      report_failure(opened);
      return stop_playback();
    }
    refresh_paper_library();
  }
  if (choice.item != get_current_paper_name()) {
    if (const Status selected = select_paper(choice.item); !selected.ok()) {
      report_failure(selected);
      return stop_playback();
    }
    publish_paper_values();
  }
  if (playback.map_coordinates) {
    set_paper_scale(playback.scale_h);
    reload_current_paper(false);
  }
  record_paper_choice(get_paper_library_path(), get_current_paper_name());
  return true;
}

bool parse_paper_body(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return ms::parse_body_line(line, kPaperBodyRecordType, &canonical_library_name, records);
}
bool print_paper_body(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return ms::print_body_lines("paper_body", bytes, size, lines);
}

bool play_paper_body(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  ms::LibraryBody body;
  try {
    if (!ms::read_body_record(bytes, size, &body)) return false;
  } catch (const std::bad_alloc&) {
    show_alert(kNoMemoryAlert);
    return stop_playback();
  }
  if (body.body.size() < kPaperGrainHeaderBytes) return false;
  const std::string local = localized_library_name(body.library);
  if (!ms::is_plain_file_name(local)) return stop_playback();
  // The item travels in file order; the library takes it in host order.
  FlipProgramResource(kFlipToHost, kPaperItemType, int32_t(kPaperGrainHeaderBytes),
                      body.body.data());
  const Result<bool> made =
      ensure_paper_in_library(false, library_file_for(local), body.item, &body.body);
  if (!made.ok()) {
    report_failure(made.status());
    return stop_playback();
  }
  // The "texture" record after it chooses the paper.
  return true;
}

// "grain_position oper %d row %d column %d": the printer's word for the
// column is the reader's too, so that a printed line reads back.
constexpr ScriptField kGrainPositionFields[] = {
    {.name = "oper",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = 0,
     .maximum = 2,
     .label = 844},
    {.name = "row",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = 0,
     .maximum = 30000,
     .label = 845},
    {.name = "column",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = 0,
     .maximum = 30000,
     .label = 846},
};
constexpr size_t kGrainPositionRecordBytes = kScriptRecordHeaderBytes + 6;

void record_grain_position(int16_t oper, int16_t row, int16_t column) {
  const ScriptRecordHeader h{kRecordGrainPosition, 0, int32_t(kGrainPositionRecordBytes)};
  const int16_t values[3] = {oper, row, column};
  WriteScriptField(&h, sizeof h, kSwapHeader);
  for (const int16_t& v : values) WriteScriptField(&v, 2, kSwapInt16);
}

bool play_grain_position(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size != kGrainPositionRecordBytes) return false;
  const auto oper = int16_t(bp::LoadBE16(bytes + 8));
  const auto row = int16_t(bp::LoadBE16(bytes + 10));
  const auto column = int16_t(bp::LoadBE16(bytes + 12));
  set_grain_position(row, column);
  record_grain_position(oper, row, column);
  return true;
}

// The paper's parameter commands: the switches print as check states, the
// sliders as reals.
constexpr ScriptField kInvertField[] = {{.type = ScriptFieldType::kCheck, .label = 842}};
constexpr ScriptField kDirectionalField[] = {{.type = ScriptFieldType::kCheck, .label = 843}};
constexpr ScriptField slider_field(int16_t label) {
  return {.type = ScriptFieldType::kParameterReal,
          .minimum = 0,
          .maximum = 10.0,
          .label = label,
          .shown = ScriptFieldShown::kSlider,
          .step = 655};
}
constexpr ScriptField kScaleField[] = {slider_field(847)};
constexpr ScriptField kBrightnessField[] = {slider_field(848)};
constexpr ScriptField kContrastField[] = {slider_field(849)};

int32_t value32(const uint8_t* bytes) {
  return int32_t(bp::LoadBE32(bytes + 8));
}

bool play_paper_parameter(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (bytes == nullptr || size < 10) return false;
  const auto index = int16_t(bp::LoadBE16(bytes + 2) & 0xFF);
  switch (index) {
    case kGrainInvertedParameter: {
      if (size != 10) return false;
      const bool on = bp::LoadBE16(bytes + 8) != 0;
      set_paper_inverted(on);
      record_switch(kGrainInvertedParameter, on);
      return true;
    }
    case kDirectionalGrainParameter: {
      if (size != 10) return false;
      const auto on = int16_t(bp::LoadBE16(bytes + 8));
      set_directional_grain(on != 0 ? 1 : 0);
      record_switch(kDirectionalGrainParameter, on != 0);
      return true;
    }
    case kPaperScaleParameter: {
      if (size != 12) return false;
      int32_t scale = value32(bytes);
      if (playback.map_coordinates)
        scale = int32_t(int64_t(scale) * int64_t(playback.scale_h) / 65536);
      set_paper_scale(scale);
      reload_current_paper(false);
      record_parameter_int32(kPaperScaleParameter, scale);
      return true;
    }
    case kPaperBrightnessParameter:
    case kPaperContrastParameter: {
      if (size != 12) return false;
      const int32_t v = value32(bytes);
      if (index == kPaperBrightnessParameter)
        set_paper_brightness(v);
      else
        set_paper_contrast(v);
      reload_current_paper(false);
      record_parameter_int32(index, v);
      return true;
    }
    default:
      return false;
  }
}

constexpr ScriptCommandDecl kTextureCommands[] = {script_command(kRecordTexture)};
constexpr ScriptCommandDecl kPaperBodyCommands[] = {script_command(kRecordPaperBody)};
constexpr ScriptCommandDecl kGrainPositionCommands[] = {
    script_command(kRecordGrainPosition, kGrainPositionFields)};
constexpr ScriptCommandDecl kPaperSwitchCommands[] = {
    parameter_command(kGrainInvertedParameter, kInvertField),
    parameter_command(kDirectionalGrainParameter, kDirectionalField)};
constexpr ScriptCommandDecl kPaperSliderCommands[] = {
    parameter_command(kPaperScaleParameter, kScaleField),
    parameter_command(kPaperBrightnessParameter, kBrightnessField),
    parameter_command(kPaperContrastParameter, kContrastField)};

// --- Paper buttons ---------------------------------------------------------------

// A layout's paper button names its paper in its "command" attribute.
class ClickPaperButton : public db::EventResponder {
 public:
  ClickPaperButton() : db::EventResponder(kPaperButtonEvent) {}
  void OnClick(db::IEventSender* sender, db::IEventArguments*) override {
    auto* button = dynamic_cast<Quarn::Brushwerk::Framework::Button*>(sender);
    if (button == nullptr || button->GetCommandText().empty()) return;
    const std::string name = WStringToSystemString(UTF8ToWString(button->GetCommandText()));
    if (const Status chosen = choose_paper_by_name(name); !chosen.ok()) report_failure(chosen);
  }
};

struct CommandState {
  paper_capture_settings capture;
  std::unique_ptr<ClickPaperButton> button;
};
CommandState& commands() {
  static CommandState s;
  return s;
}

int32_t entry_answer(const Status& done) {
  if (!done.ok() && !done.cancelled()) report_failure(done);
  return done.ok() ? 0 : Quarn::Brushwerk::Menus::kEntryCancelled;
}

}  // namespace paper_commands_detail

using namespace paper_commands_detail;

paper_capture_settings& paper_capture() {
  return commands().capture;
}

uint8_t capture_luminance(uint32_t pixel) {
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return uint8_t((30 * r + 59 * g + 11 * b + 50) / 100);
}

Result<std::vector<uint8_t>> grain_from_luminance(std::vector<uint8_t> luminance, int32_t width,
                                                  int32_t height, int32_t crossfade,
                                                  int32_t* used) {
  if (width <= 0 || height <= 0 || luminance.size() < size_t(width) * size_t(height))
    return Status::alert(kNoMemoryAlert, kVXErrParameter);
  const int32_t c = std::max(0, std::min({crossfade, width / 2, height / 2}));
  if (used != nullptr) *used = c;
  const int32_t columns = width - c, rows = height - c;
  if (columns > kLargestGrainColumns || rows > 32767)
    return Status::alert(kNoMemoryAlert, kVXErrNoMemory);
  const int64_t wanted = int64_t(width) * height + 4 * int64_t(width) + 4 * int64_t(c) +
                         int64_t(columns) * rows + kCaptureReserve;
  if (!EnsureTileMemory(GetTileManager(), wanted))
    return Status::alert(kNoMemoryAlert, kVXErrNoMemory);
  std::vector<int32_t> weight;
  std::vector<uint8_t> values;
  try {
    weight.resize(size_t(c));
    values.resize(size_t(columns) * size_t(rows));
  } catch (const std::bad_alloc&) {
    return Status::alert(kNoMemoryAlert, kVXErrNoMemory);
  }
  // The square of a cosine falling from 1 at the seam to nearly 0 at the
  // band's far end (2.30 fraction to 16.16, then squared in 16.16).
  for (int32_t j = 0; j < c; ++j) {
    const int64_t x = FracCos(j * 102944 / c) >> 14;
    weight[size_t(j)] = int32_t(x * x / 65536);
  }
  auto blend = [](uint8_t& p, uint8_t q, int32_t w) {
    const int64_t moved = int64_t(int32_t(q) - int32_t(p)) * w + 32768;
    p = uint8_t(int32_t(p) + int32_t(moved >= 0 ? moved / 65536 : -((-moved + 65535) / 65536)));
  };
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = luminance.data() + size_t(y) * size_t(width);
    for (int32_t j = 0; j < c; ++j) blend(row[j], row[width - c + j], weight[size_t(j)]);
  }
  for (int32_t x = 0; x < width; ++x)
    for (int32_t j = 0; j < c; ++j)
      blend(luminance[size_t(j) * size_t(width) + size_t(x)],
            luminance[size_t(height - c + j) * size_t(width) + size_t(x)], weight[size_t(j)]);
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(values.data() + size_t(y) * size_t(columns),
                luminance.data() + size_t(y) * size_t(width), size_t(columns));
  return make_paper_grain_item(int16_t(columns), int16_t(rows), values);
}

Status capture_paper() {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::from_code(kVXErrUserCancelled);
  const PaintTargetArea area = get_paint_target_area(document, false);
  const QDRect r = document->target_rect;
  if (area.on_layer || r.right <= r.left || r.bottom <= r.top)
    return Status::from_code(kVXErrUserCancelled);
  if (bw::fileio::is_file_locked(user_paper_library_path())) {
    show_alert(kPaperLibraryLockedMessage);
    return Status::from_code(kVXErrUserCancelled);
  }
  std::string name;
  paper_capture_settings& settings = paper_capture();
  if (!run_paper_capture_dialog(&name, &settings.crossfade))
    return Status::from_code(kVXErrUserCancelled);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  std::vector<uint8_t> luminance;
  std::vector<uint32_t> row;
  try {
    luminance.resize(size_t(width) * size_t(height));
    row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    show_alert(kNoMemoryAlert);
    return Status::from_code(kVXErrUserCancelled);
  }
  for (int32_t y = 0; y < height; ++y) {
    GetPictureRow(colour_plane_of(document), int16_t(document->content_v + r.top + y),
                  int16_t(document->content_h + r.left), int16_t(width), row.data());
    for (int32_t x = 0; x < width; ++x)
      luminance[size_t(y) * size_t(width) + size_t(x)] = capture_luminance(row[size_t(x)]);
  }
  Result<std::vector<uint8_t>> grain =
      grain_from_luminance(std::move(luminance), width, height, settings.crossfade);
  if (!grain.ok()) {
    show_alert(kNoMemoryAlert);
    return Status::from_code(kVXErrUserCancelled);
  }
  if (Status added = add_paper_to_library(grain.value(), name, true, true); !added.ok())
    return added;
  refresh_paper_selector();
  select_paper_by_name(name);
  refresh_paper_lists(true);
  return Status::success();
}

void invert_paper() {
  const bool inverted = current_paper().inverted == 0;
  set_paper_inverted(inverted);
  notify_data_source_state(kPaperPreviewSource, false, false);
  record_switch(kGrainInvertedParameter, inverted);
}

bool confirm_replacing_paper_library() {
  if (current_paper().library_modified == 0) return true;
  const std::string texts[4] = {
      paper_table_text(kReasonsTable, kPaperLibraryChangedEntry), get_paper_library_path(), {}, {}};
  set_alert_param_texts(texts);
  const int16_t answer = run_caution_alert(kLibraryModifiedAlert);
  if (answer == kAnswerCancel) return false;
  if (answer == kAnswerMover) {
    const std::optional<int32_t> changed =
        Quarn::Brushwerk::Menus::run_named_entry_point("run_library_mover", {kPaperLibraryKind});
    if (changed.has_value() && *changed != 0) {
      refresh_paper_library();
      refresh_paper_lists(true);
    }
    return false;
  }
  return true;
}

Status open_paper_library_command() {
  if (!confirm_replacing_paper_library()) return Status::from_code(kVXErrUserCancelled);
  LibraryFileChoice chosen;
  if (!choose_library_file(int16_t(kPaperLibraryKind), &chosen))
    return Status::from_code(kVXErrUserCancelled);
  if (Status opened = open_paper_library(chosen.path); !opened.ok()) return opened;
  refresh_paper_library();
  refresh_paper_lists(true);
  return Status::success();
}

void refresh_paper_lists(bool workspace) {
  if (workspace) {
    get_workspace_paper_selector().LoadItems();
    refresh_workspace_element(GetPaperSelector().LibraryKindName());
  }
  refresh_paper_selector();
}

Status choose_paper_by_name(const std::string& name) {
  if (Status selected = select_paper(name); !selected.ok()) return selected;
  publish_paper_values();
  db::SetStringPreference(kRememberedPaperKey, TVXStringUTF8(name.c_str()));
  return record_paper_choice(get_paper_library_path(), name);
}

void register_paper_commands() {
  register_script_commands(
      kTextureCommands, {.parse = &parse_texture, .print = &print_texture, .play = &play_texture});
  register_script_commands(
      kPaperBodyCommands,
      {.parse = &parse_paper_body, .print = &print_paper_body, .play = &play_paper_body});
  register_script_commands(kGrainPositionCommands, {.play = &play_grain_position});
  register_script_commands(kPaperSwitchCommands, {.play = &play_paper_parameter});
  register_script_commands(kPaperSliderCommands, {.play = &play_paper_parameter});
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("capture_paper",
                                    [](const auto&) { return entry_answer(capture_paper()); });
  menus::register_named_entry_point("toggle_invert_paper", [](const auto&) {
    invert_paper();
    return int32_t(0);
  });
  menus::register_named_entry_point("choose_paper_library", [](const auto&) {
    return entry_answer(open_paper_library_command());
  });
  menus::register_named_entry_point("reload_paper_library", [](const auto&) {
    refresh_paper_library();
    return int32_t(0);
  });
  menus::register_named_entry_point("refresh_paper_library_list", [](const auto&) {
    refresh_paper_lists(true);
    return int32_t(0);
  });
  if (!commands().button) commands().button = std::make_unique<ClickPaperButton>();
}

void reset_paper_commands_for_tests() {
  commands().capture = paper_capture_settings{};
}
