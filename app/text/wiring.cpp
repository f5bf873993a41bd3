#include "app/text/text_wiring.h"

#include <utility>

#include "BrushEngine/EngineHost.h"
#include "app/colour/CurrentColours.h"
#include "app/menus/CommandTable.h"
#include "app/menus/ToolboxCommands.h"
#include "app/text/FontCache.h"
#include "app/text/FontMenu.h"
#include "app/text/FontOutlines.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextConversion.h"
#include "app/text/TextEditing.h"
#include "app/text/TextLayerKind.h"
#include "app/text/TextMouseEditing.h"
#include "app/text/TextPlacement.h"
#include "app/text/TextScriptRecords.h"
#include "app/text/TextToolClicks.h"
#include "app/text/TextToolSettings.h"
#include "app/tools/ToolChoice.h"
#include "foundation/VXFontList.h"
#include "platform/os/seams.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;

void register_text_tool_command() {
  const menus::ToolboxCommand* text = menus::find_toolbox_command("Toolbox|Text");
  if (text == nullptr) return;
  menus::CommandRecord r;
  r.key = text->key;
  r.command = menus::kNoCommandId;
  r.handler = [text](const menus::CommandCall& call) {
    if (text->needs_valid && call.valid == 0) return;
    // The font menu follows the keyboard script, which may have changed
    // since the text tool was last chosen.
    Quarn::Brushwerk::Text::build_font_menu();
    menus::run_toolbox_command(*text, call);
  };
  menus::register_command_record(std::move(r));
}

// A tool switch to the text tool (a key, a temporary switch) rebuilds the
// font menu as the toolbox command does.
void follow_tool_choice() {
  if (get_current_tool_id() == Quarn::Brushwerk::Tools::kTextTool)
    Quarn::Brushwerk::Text::build_font_menu();
}

// The selected text layer takes the current colour as the colour picker
// changes it.
void follow_current_colour(bool live) {
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  apply_colour_to_text(main & 0x00FFFFFFu, live);
}

void register_text_conversion_commands() {
  menus::CommandRecord r;
  r.key = "MenuLayers|Convert_Text_to_Shapes";
  r.handler = [](const menus::CommandCall&) { convert_text_to_shapes(); };
  menus::register_command_record(std::move(r));
}

}  // namespace

void install_text_services() {
  bw::seams::install(GlyphOutlineServices{&ExtractGlyphOutline});
  register_text_tool_command();
  Quarn::Brushwerk::Tools::tool_chosen.connect(&follow_tool_choice);
  current_paint_colour_changed.connect(&follow_current_colour);
  register_text_conversion_commands();
  register_text_tool_keys();
  register_text_layer_kind();
  register_text_tool_commands();
  register_text_script_commands();
}

void reset_text_for_tests() {
  Quarn::Brushwerk::Text::reset_font_menu_for_tests();
  text_engine_shutdown();
  arm_outline_alert();
  set_text_edit_recorder(nullptr);
  reset_text_attributes_for_tests();
  reset_text_tool_clicks_for_tests();
  reset_text_tool_settings_for_tests();
  reset_text_mouse_editing_for_tests();
}
