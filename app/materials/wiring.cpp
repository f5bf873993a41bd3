#include "app/materials/materials_wiring.h"

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/materials/GradientControls.h"
#include "app/materials/GradientEditor.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"
#include "app/materials/LibraryScriptCommands.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/MakePaper.h"
#include "app/materials/NozzleCommands.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PaperCommands.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/PatLang.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/materials/Patterns.h"
#include "app/materials/SnapshotRecords.h"
#include "app/materials/Weave.h"
#include "app/materials/WeaveCommands.h"
#include "app/materials/WeaveLibrary.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/RecordingSessions.h"
#include "app/services/Status.h"
#include "app/tools/ToolMaterialSeams.h"
#include "platform/os/seams.h"

namespace {

// The condition of the Save Weave command.
constexpr int16_t kSaveWeaveAllowedCondition = 99;

void fill_gradient_callbacks(engine_host_callbacks* callbacks) {
  callbacks->build_gradient_ramp_table = &build_gradient_ramp_table;
}

namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;

cmd::LibraryItemServices pattern_item_services() {
  cmd::LibraryItemServices s;
  s.current_library = [] { return get_pattern_library_path(); };
  s.open_library = [](const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    auto object = new_pattern_library_object(path.substr(0, slash + 1), "", path.substr(slash + 1));
    if (object == nullptr) return false;
    portfolio_pair(PortfolioKind::kPatterns).SetFirstFile(std::move(object));
    refresh_pattern_selectors(true);
    return true;
  };
  s.current_item = [] { return get_current_pattern_name(); };
  s.load_item = [](const std::string& name) {
    if (GetPatternSelector().SelectByName(name))
      GetPatternSelector().OnItemChosen();
    else
      select_pattern_by_name(name, false);
  };
  return s;
}

cmd::LibraryItemServices nozzle_item_services() {
  cmd::LibraryItemServices s;
  s.current_library = [] { return get_nozzle_library_path(); };
  s.open_library = [](const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return false;
    auto object = new_nozzle_library_object(path.substr(0, slash + 1), "", path.substr(slash + 1));
    if (object == nullptr) return false;
    portfolio_pair(PortfolioKind::kNozzles).SetFirstFile(std::move(object));
    refresh_nozzle_selectors(true);
    return true;
  };
  s.current_item = [] { return get_current_nozzle_name(); };
  s.load_item = [](const std::string& name) {
    if (GetNozzleSelector().SelectByName(name))
      GetNozzleSelector().OnItemChosen();
    else
      select_nozzle_by_name(name);
  };
  return s;
}

// Answers 1 for a yes (or done), 0 for a no.
int32_t answer(bool yes) {
  return yes ? 1 : 0;
}

void register_library_entry_points() {
  menus::register_named_entry_point("open_default_pattern_library", [](const auto&) {
    return answer(restore_default_pattern_library());
  });
  menus::register_named_entry_point("open_default_nozzle_library", [](const auto&) {
    return answer(restore_default_nozzle_library());
  });
  // The Mover shows the nozzle pair: the first library, then the user's.
  menus::register_named_entry_point("get_nozzle_library", [](const auto&) {
    return answer(portfolio_pair(PortfolioKind::kNozzles).First() != nullptr);
  });
  menus::register_named_entry_point("get_nozzle_selector_library", [](const auto&) {
    return answer(portfolio_pair(PortfolioKind::kNozzles).Second() != nullptr);
  });
  menus::register_named_entry_point("reload_nozzle_library", [](const auto&) {
    refresh_nozzle_selector();
    refresh_nozzle_selectors(true);
    return 0;
  });
  menus::register_named_entry_point(
      "choose_pattern_library", [](const auto&) { return answer(open_pattern_library_command()); });
  menus::register_named_entry_point(
      "open_nozzle_library", [](const auto&) { return answer(open_nozzle_library_command()); });
  menus::register_named_entry_point("choose_image_portfolio_library", [](const auto&) {
    return answer(open_image_portfolio_command());
  });
  // After the Mover changed the portfolio's items.
  menus::register_named_entry_point("update_image_portfolio_after_library_change", [](const auto&) {
    refresh_image_portfolio_list();
    return 0;
  });
  // A failed checkout has shown why; a cancelled one has nothing to say.
  menus::register_named_entry_point("check_out_pattern", [](const auto&) {
    Result<canvas*> done = check_out_pattern();
    if (!done.ok() && !done.status().cancelled()) show_status(done.status());
    if (done.ok()) record_simple_command(bw::scriptcore::kRecordCheckOutPattern);
    return done.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("add_image_to_pattern_library", [](const auto&) {
    const Status added = add_pattern_to_library();
    if (!added.ok() && !added.cancelled()) show_status(added);
    return added.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("add_nozzle_to_library", [](const auto&) {
    const Status added = add_nozzle_to_library();
    if (!added.ok() && !added.cancelled()) show_status(added);
    return added.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("check_out_nozzle", [](const auto&) {
    Result<canvas*> done = check_out_nozzle();
    if (!done.ok() && !done.status().cancelled()) show_status(done.status());
    if (done.ok()) record_simple_command(bw::scriptcore::kRecordCheckOutNozzle);
    return done.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("capture_pattern", [](const auto&) {
    const Status captured = capture_pattern(false);
    if (!captured.ok() && !captured.cancelled()) show_status(captured);
    return captured.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("toggle_define_pattern", [](const auto&) {
    toggle_pattern(false);
    return 0;
  });
  menus::register_named_entry_point("load_nozzle_file", [](const auto&) {
    const Status loaded = load_nozzle_file();
    if (!loaded.ok() && !loaded.cancelled()) show_status(loaded);
    return loaded.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("make_nozzle_from_group", [](const menus::EntryArguments& a) {
    Result<canvas*> made = make_nozzle_from_group(a.layer);
    if (!made.ok() && !made.status().cancelled()) show_status(made.status());
    return made.ok() ? 0 : menus::kEntryCancelled;
  });
  menus::register_named_entry_point("refresh_pattern_library_list", [](const auto&) {
    refresh_pattern_selector();
    refresh_pattern_selectors(true);
    return 0;
  });
}

LibraryRecordFile& portfolio_file(void* portfolio) {
  return *static_cast<LibraryRecordFile*>(portfolio);
}

}  // namespace

void install_materials_services() {
  register_opening_state_writer(OpeningStatePlace::kBeforeSelectionLibrary,
                                &write_material_snapshot_records);
  register_opening_state_writer(OpeningStatePlace::kBeforeTool, &write_nozzle_state_records);
  register_opening_state_writer(OpeningStatePlace::kAfterTool,
                                &write_material_options_snapshot_records);
  DocumentMaterialServices documents;
  documents.get_image_portfolio = []() -> void* { return get_image_portfolio_file(); };
  documents.portfolio_has_name = [](void* portfolio, const TVXStringUTF8& name) {
    return portfolio_holds_item(portfolio_file(portfolio), name.ToStdString());
  };
  documents.portfolio_add_floater = [](void* portfolio, cruiser* floater,
                                       const TVXStringUTF8& name) {
    return store_floater_in_portfolio(portfolio_file(portfolio), floater, name.ToStdString());
  };
  bw::seams::install(documents);
  ToolMaterialServices tools;
  tools.render_gradient_row = &render_gradient_row;
  tools.set_gradient_angle = &set_gradient_angle;
  tools.build_gradient_ramp_table = &build_gradient_ramp_table;
  tools.setup_gradient_geometry = &setup_gradient_geometry;
  tools.setup_gradient_geometry_in_mask = &setup_gradient_geometry_in_mask;
  tools.render_gradient_thumbnail = &render_gradient_thumbnail;
  tools.weave_fill_begin = &weave_fill_begin;
  tools.weave_fill_row = &weave_fill_row;
  tools.weave_fill_end = &weave_fill_end;
  tools.nozzle_loaded = &nozzle_loaded;
  tools.load_nozzle = [] {
    const Status loaded = load_nozzle_file();
    if (!loaded.ok() && !loaded.cancelled()) show_status(loaded);
  };
  tools.current_nozzle = &current_nozzle_record;
  bw::seams::install(tools);
  // The engine's gradient colour source reads the table through its address.
  engine_host_store().gradient_ramp = gradient_ramp_table_handle();
  register_engine_callback_provider("materials", &fill_gradient_callbacks);
  register_portfolio_selectors();
  cmd::set_library_item_services(cmd::LibraryKind::kPattern, pattern_item_services());
  cmd::set_library_item_services(cmd::LibraryKind::kNozzle, nozzle_item_services());
  register_library_entry_points();
  register_pattern_commands();
  register_nozzle_commands();
  register_library_script_commands();
  register_library_selectors();
  register_paper_commands();
  register_gradient_script_commands();
  register_gradient_entry_points();
  bind_gradient_palette_procedures();
  // A two-colour gradient is drawn in the current colours.
  paint_colours_changed.connect(&update_two_color_gradient);
  register_weave_script_commands();
  register_weave_entry_points();
  register_make_paper();
  // A weave fill has the default weave until the library gives its first.
  ensure_current_weave();
  // Restoring the default paper library copies it over the working copy;
  // the question before it is the menu command's.
  Quarn::Brushwerk::Menus::register_named_entry_point(
      "restore_default_paper_library", [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        if (const Status restored = restore_default_paper_library(); !restored.ok())
          report_failure(restored);
        return int32_t(0);
      });
  Quarn::Brushwerk::Menus::set_condition_provider(
      kSaveWeaveAllowedCondition, [] { return int16_t(save_weave_allowed() ? 1 : 0); });
}

void reset_materials_for_tests() {
  reset_gradient_library_for_tests();
  reset_gradient_editor_for_tests();
  reset_gradient_ramp_for_tests();
  reset_gradient_render_for_tests();
  reset_nozzle_state_for_tests();
  delete_pattern_selectors();
  delete_nozzle_selectors();
  reset_pattern_commands_for_tests();
  reset_patterns_for_tests();
  reset_current_nozzle_for_tests();
  reset_pattern_items_for_tests();
  reset_pattern_libraries_for_tests();
  reset_patlang_for_tests();
  reset_weave_for_tests();
  reset_weave_library_for_tests();
  reset_weave_commands_for_tests();
  reset_paper_library_files_for_tests();
  reset_paper_commands_for_tests();
  reset_make_paper_for_tests();
  dispose_paper_selectors();
  dispose_weave_selectors();
}
