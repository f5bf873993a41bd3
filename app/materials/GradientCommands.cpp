// The gradient palette's script commands and menu entries.
#include <cmath>
#include <cstdio>

#include "app/formats/LibraryItemDialog.h"
#include "app/materials/GradientControls.h"
#include "app/materials/GradientEditor.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/LibrarySelectors.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

constexpr size_t kGradRecordHeaderBytes = 8;
constexpr int16_t kGradientLibraryNotOpenedInScript = 340;
constexpr int16_t kGradientNotInLibraryAlert = 341;
constexpr int16_t kGradientItemCodeOfDialog = 6;
constexpr int32_t kGradCurrentSourceId = 139;
constexpr int32_t kGradOrderSourceId = 206;
constexpr int32_t kGradTypeSourceId = 209;
constexpr int32_t kGradPreviewSourceId = 207;
constexpr int32_t kGradLinearSourceId = 140;
constexpr int32_t kGradAngleSourceId = 202;
// 'gradation_options': the angle's and the spirality's text ranges.
constexpr double kGradPi = 3.14159265358979323846;

constexpr ScriptField kGradationChoiceFields[] = {
    {.type = ScriptFieldType::kString, .label = 157},
    {.type = ScriptFieldType::kString, .label = 158},
};
constexpr ScriptField kCaptureGradationFields[] = {
    {.type = ScriptFieldType::kString, .label = 171}};

// The sticky cancel flag stops the playback after a failed record.
bool stop_gradient_playback(const Status& why) {
  if (!why.ok() && !why.cancelled()) report_failure(why);
  post_user_cancel();
  return false;
}

bool play_gradation(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  size_t at = kGradRecordHeaderBytes;
  std::string recorded, name;
  if (!material_scripts::read_string_field(bytes, size, &at, &recorded) ||
      !material_scripts::read_string_field(bytes, size, &at, &name))
    return false;
  const std::string library = local_gradient_library_name(recorded);
  if (!material_scripts::is_plain_file_name(library))
    return stop_gradient_playback(
        Status::alert(kGradientLibraryNotOpenedInScript, kVXErrParameter, recorded));
  if (playback.version > 0 && playback.version <= 6) {
    const Result<bool> older = ensure_gradient_in_library(true, recorded, name, nullptr);
    if (!older.ok() || !older.value()) return stop_gradient_playback(Status::success());
  }
  const Result<bool> there = ensure_gradient_in_library(true, recorded, name, nullptr);
  if (!there.ok() || !there.value()) {
    if (!confirm_library_item_dialog(kGradientItemCodeOfDialog, name, 0))
      return stop_gradient_playback(Status::success());
    record_gradient_choice(get_gradient_library_path(), current_gradient_name());
    return true;
  }
  const std::string current = get_gradient_library_path();
  if (!material_scripts::names_equal(library, bw::platform::NameOfPath(current), true)) {
    const std::string path = bw::platform::FolderPartOfPath(current) + library;
    if (!open_gradient_library(path).ok())
      return stop_gradient_playback(
          Status::alert(kGradientLibraryNotOpenedInScript, kVXErrNotFound, recorded));
    update_gradient_icons();
  }
  refresh_gradient_selector();
  CGradSelector& selector = GetGradSelector();
  std::string reference;
  if (!selector.SelectByName(name) &&
      !(gradient_name_reference(name, &reference) && selector.SelectByName(reference))) {
    show_status(Status::alert_with(kGradientNotInLibraryAlert, name));
    selector.SetSelection(0);
  }
  selector.OnItemChosen();
  return true;
}

bool play_capture_gradation(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  size_t at = kGradRecordHeaderBytes;
  std::string name;
  if (!material_scripts::read_string_field(bytes, size, &at, &name) || name.empty()) return false;
  const Status captured = capture_gradient(name, false);
  if (!captured.ok()) {
    if (!captured.cancelled()) report_failure(captured);
    return false;
  }
  update_gradient_icons();
  refresh_gradient_selector();
  CGradSelector& selector = GetGradSelector();
  if (selector.SelectByName(name)) selector.OnItemChosen();
  record_capture_gradation(name);
  refresh_gradient_library_content(true);
  return true;
}

// --- gradation_body ---

bool parse_gradation_body(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return material_scripts::parse_body_line(line, kRecordGradationBody,
                                           &canonical_gradient_library_name, records);
}

bool print_gradation_body(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return material_scripts::print_body_lines("gradation_body", bytes, size, lines);
}

// The body makes the gradient where the script's library lacks it.
bool play_gradation_body(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  material_scripts::LibraryBody body;
  if (!material_scripts::read_body_record(bytes, size, &body)) return false;
  const Result<bool> made = ensure_gradient_in_library(false, body.library, body.item, &body.body);
  if (!made.ok()) return stop_gradient_playback(made.status());
  return made.value();
}

// --- gradation_options ------------------------------------------------------

bool parse_gradation_options(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t type = 0, order = 0;
  double degrees = 0, spirality = 0;
  if (!read_short_arg(&p, "type", &type, 0, 255) || !read_short_arg(&p, "order", &order, 0, 255) ||
      !read_double_arg(&p, "angle", &degrees, 0, 360) ||
      !read_double_arg(&p, "spirality", &spirality, -10, 10) || !expect_end_of_line(&p))
    return false;
  records->assign(20, 0);
  StoreBE16(records->data(), uint16_t(kRecordGradationOptions));
  StoreBE32(records->data() + 4, 20);
  StoreBE16(records->data() + 8, uint16_t(type));
  StoreBE16(records->data() + 10, uint16_t(order));
  StoreBE32(records->data() + 12,
            uint32_t(int32_t(std::trunc(degrees * kGradPi / 180.0 * 65536.0 + 0.5))));
  StoreBE32(records->data() + 16, uint32_t(int32_t(std::trunc(spirality * 65536.0 + 0.5))));
  return true;
}

bool print_gradation_options(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size != 20) return false;
  char text[160];
  std::snprintf(text, sizeof text, "gradation_options type %d order %d angle %7.2f spirality %6.3f",
                int16_t(LoadBE16(bytes + 8)), int16_t(LoadBE16(bytes + 10)),
                int32_t(LoadBE32(bytes + 12)) / 65536.0 * 180.0 / kGradPi,
                int32_t(LoadBE32(bytes + 16)) / 65536.0);
  lines->push_back(text);
  return true;
}

bool play_gradation_options(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size != 20) return false;
  ensure_current_gradient();
  GradientRamp ramp = *current_gradient_ramp();
  ramp.type = int16_t(LoadBE16(bytes + 8));
  ramp.order = int16_t(LoadBE16(bytes + 10));
  set_current_gradient_ramp(std::move(ramp));
  gradient_options().angle = int32_t(LoadBE32(bytes + 12));
  gradient_options().spirality = int32_t(LoadBE32(bytes + 16));
  gradient_options().ramp_dirty = 1;
  notify_data_source(kGradOrderSourceId, current_gradient_ramp()->order, false);
  notify_data_source(kGradTypeSourceId, gradient_options().type, false);
  notify_data_source(kGradCurrentSourceId, GetGradSelector().SelectedIndex(), false);
  publish_data_source_text(kGradAngleSourceId,
                           std::to_string(gradient_angle_degrees(gradient_options().angle)));
  notify_data_source_flag(kGradPreviewSourceId, false);
  notify_data_source_flag(kGradLinearSourceId, false);
  record_gradient_options();
  return true;
}

// --- Express in Image -------------------------------------------------------

bool parse_express_in_image(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  double bias = 0;
  if (!read_double_arg(&p, "bias", &bias, 0, 1.0) || !expect_end_of_line(&p)) return false;
  records->assign(20, 0);
  StoreBE16(records->data(), uint16_t(kRecordNewExpressInImage));
  StoreBE32(records->data() + 4, 20);
  bw::platform::double_to_extended(bias, records->data() + 8);
  return true;
}

bool print_express_in_image(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size != 20) return false;
  char text[64];
  std::snprintf(text, sizeof text, "new_express_in_image bias %8.5f",
                bw::platform::extended_to_double(bytes + 8));
  lines->push_back(text);
  return true;
}

bool play_express_in_image(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size != 20) return false;
  const double bias = bw::platform::extended_to_double(bytes + 8);
  if (!(bias >= 0 && bias <= 1.0)) return false;
  set_express_in_image_bias(bias);
  const Status done = express_in_image(false);
  if (!done.ok() && !done.cancelled()) report_failure(done);
  return done.ok();
}

bool play_old_express(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size != kGradRecordHeaderBytes) return false;
  const Status done = express_in_image_without_bias();
  if (!done.ok() && !done.cancelled()) report_failure(done);
  return done.ok();
}

constexpr ScriptCommandDecl kGradientCommands[] = {
    script_command(kRecordGradation, kGradationChoiceFields, {.play = &play_gradation}),
    script_command(kRecordCaptureGradation, kCaptureGradationFields,
                   {.play = &play_capture_gradation}),
    script_command(kRecordGradationBody, {},
                   {.parse = &parse_gradation_body,
                    .print = &print_gradation_body,
                    .play = &play_gradation_body}),
    script_command(kRecordGradationOptions, {},
                   {.parse = &parse_gradation_options,
                    .print = &print_gradation_options,
                    .play = &play_gradation_options}),
    script_command(kRecordNewExpressInImage, {},
                   {.parse = &parse_express_in_image,
                    .print = &print_express_in_image,
                    .play = &play_express_in_image}),
    script_command(kRecordExpressInImage, {}, {.play = &play_old_express}),
};

int32_t gradient_entry_answer(const Status& done) {
  if (!done.ok() && !done.cancelled()) show_status(done);
  return done.ok() ? 0 : Quarn::Brushwerk::Menus::kEntryCancelled;
}

}  // namespace

void register_gradient_script_commands() {
  for (const ScriptCommandDecl& decl : kGradientCommands) register_script_command_decl(decl);
}

void register_gradient_entry_points() {
  using Quarn::Brushwerk::Menus::register_named_entry_point;
  using Value = Quarn::Brushwerk::Menus::PaletteControlValue;
  // The fill options' type and order pop-ups.
  Quarn::Brushwerk::Menus::register_palette_control_case(
      "Set Grad Type", [](const Value& v) { set_gradient_type(v.index); });
  Quarn::Brushwerk::Menus::register_palette_control_case(
      "Set Grad Order", [](const Value& v) { set_gradient_order(v.index); });
  register_named_entry_point("run_gradient_editor",
                             [](const auto&) { return gradient_entry_answer(edit_gradient()); });
  register_named_entry_point("capture_gradient", [](const auto&) {
    return gradient_entry_answer(capture_gradient_command());
  });
  register_named_entry_point("express_gradient_in_image", [](const auto&) {
    return gradient_entry_answer(express_in_image(true));
  });
  register_named_entry_point("run_save_gradient_dialog", [](const auto&) {
    return gradient_entry_answer(save_gradient_command());
  });
  register_named_entry_point("choose_gradient_library", [](const auto&) {
    return gradient_entry_answer(open_gradient_library_command());
  });
  register_named_entry_point("restore_default_gradient_library", [](const auto&) {
    return gradient_entry_answer(restore_default_gradient_library());
  });
  // The Mover's follow-ups: its changes get their icons and are listed.
  register_named_entry_point("reload_gradient_library", [](const auto&) {
    update_gradient_icons();
    refresh_gradient_library_content(true);
    return int32_t(0);
  });
  register_named_entry_point("refresh_gradient_library_list", [](const auto&) {
    refresh_gradient_library_content(true);
    return int32_t(0);
  });
}
