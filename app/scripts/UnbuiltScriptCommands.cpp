#include "app/scripts/SessionScriptCommands.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/scripts/ScriptText.h"
#include "platform/endian.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

// A 16-bit parameter record: its header and the value.
constexpr uint32_t kSwitchRecordBytes = 10;

// The commands whose owners are not built: their names, record types and
// flags keep their places in the engine's tables, so that a script naming
// one is told it is not available and its stored records are passed over.
// A command moves to its owner's registration when the owner is built.
constexpr ScriptCommandDecl kUnbuiltCommands[] = {
    {.order = 0, .name = "adjust_dye_concentration", .type = 17, .flags = kRecordNeedsDocument},
    {.order = 1, .name = "annotation", .type = 87, .flags = kRecordNeedsDocument},
    {.order = 2, .name = "apply_screen", .type = 15, .flags = kRecordNeedsDocument},
    {.order = 3, .name = "blobs", .type = 60, .flags = kRecordNeedsDocument},
    {.order = 5, .name = "color_overlay", .type = 18, .flags = kRecordNeedsDocument},
    {.order = 12, .name = "brightness_contrast", .type = 67, .flags = kRecordNeedsDocument},
    {.order = 13,
     .name = "distort",
     .type = 43,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 15, .name = "flip_vertical", .type = 45, .flags = kRecordNeedsDocument},
    {.order = 16, .name = "flip_horizontal", .type = 46, .flags = kRecordNeedsDocument},
    {.order = 17, .name = "fill", .type = 48, .flags = kRecordNeedsDocument},
    {.order = 18,
     .name = "generate_mask",
     .variant = true,
     .second_name = "generate_selection",
     .type = 104,
     .flags = kRecordNeedsDocument},
    {.order = 19,
     .name = "feather_selection",
     .second_name = "feather_mask",
     .second_variant = true,
     .type = 112,
     .flags = kRecordNeedsDocument},
    {.order = 20, .name = "super_soften", .type = 127, .flags = kRecordNeedsDocument},
    {.order = 21, .name = "shift_pattern", .type = 144, .flags = kRecordNeedsDocument},
    {.order = 22, .name = "clear_the_mask", .type = 142, .flags = kRecordNeedsDocument},
    {.order = 23, .name = "invert_the_mask", .type = 143, .flags = kRecordNeedsDocument},
    {.order = 24, .name = "opac_fill_3", .type = 145, .flags = kRecordNeedsDocument},
    {.order = 25, .name = "fill_3", .type = 115, .flags = kRecordNeedsDocument},
    {.order = 26, .name = "enforce_printables", .type = 10, .flags = kRecordNeedsDocument},
    {.order = 27, .name = "equalize", .type = 50, .flags = kRecordNeedsDocument},
    {.order = 28, .name = "fade", .type = 36, .flags = kRecordNeedsDocument | kRecordNeedsUndo},
    {.order = 45,
     .name = "make_fractal_texture",
     .type = 146,
     .flags = kRecordFlag1,
     .play_options = kPlaySwitchesDocument | kPlayClearsMapping},
    {.order = 51, .name = "new_express_in_image", .type = 148, .flags = kRecordNeedsDocument},
    {.order = 52, .name = "grid_paper", .type = 74, .flags = kRecordNeedsDocument},
    {.order = 53, .name = "express_texture", .type = 149, .flags = kRecordNeedsDocument},
    {.order = 54, .name = "soften", .type = 21, .flags = kRecordNeedsDocument},
    {.order = 55, .name = "highpass", .type = 22, .flags = kRecordNeedsDocument},
    {.order = 56, .name = "sharpen", .type = 20, .flags = kRecordNeedsDocument},
    {.order = 57, .name = "motion_blur", .type = 9, .flags = kRecordNeedsDocument},
    {.order = 59, .name = "apply_lighting", .type = 62, .flags = kRecordNeedsDocument},
    {.order = 60, .name = "apply_marbling", .type = 61, .flags = kRecordNeedsDocument},
    {.order = 61, .name = "negative", .type = 24, .flags = kRecordNeedsDocument},
    {.order = 62,
     .name = "color_mask",
     .variant = true,
     .second_name = "color_select",
     .type = 109,
     .flags = kRecordNeedsDocument},
    {.order = 63, .name = "adjust_colors", .type = 110, .flags = kRecordNeedsDocument},
    {.order = 64, .name = "adjust_selected_colors", .type = 111, .flags = kRecordNeedsDocument},
    {.order = 72, .name = "auto_clone", .type = 73, .flags = kRecordNeedsDocument},
    {.order = 79, .name = "texture", .type = 8, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 80, .name = "grain_position", .type = 86, .flags = kRecordFlag1},
    {.order = 81,
     .name = "capture_pattern",
     .type = 128,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 82, .name = "define_pattern", .type = 129, .flags = kRecordNeedsDocument},
    {.order = 83,
     .name = "capture_brush",
     .type = 124,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 84, .name = "posterize", .type = 23, .flags = kRecordNeedsDocument},
    {.order = 85, .name = "portfolio_change", .type = 102, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 86,
     .name = "portfolio_place",
     .type = 103,
     .flags = kRecordNeedsDocument | kRecordFlag200},
    {.order = 87,
     .name = "plugin_filter",
     .type = 77,
     .flags = kRecordNeedsDocument | kRecordFlag200},
    {.order = 97, .name = "glass_distortion", .type = 63, .flags = kRecordNeedsDocument},
    {.order = 98,
     .name = "rotate",
     .type = 44,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 99,
     .name = "scale_selection",
     .type = 78,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 100, .name = "load_nozzle", .type = 114, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 101, .name = "canvas_size", .type = 135, .flags = kRecordNeedsDocument},
    {.order = 102,
     .name = "create_drop_shadow",
     .type = 130,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.order = 112, .name = "gradation", .type = 107, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 113, .name = "gradation_body", .type = 166, .flags = kRecordFlag1},
    {.order = 114, .name = "gradation_options", .type = 121, .flags = kRecordFlag1},
    {.order = 115, .name = "express_in_image", .type = 125, .flags = kRecordNeedsDocument},
    {.order = 116,
     .name = "capture_gradation",
     .type = 120,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 130, .name = "apply_surface_texture", .type = 16, .flags = kRecordNeedsDocument},
    {.order = 131, .name = "new_apply_surface_texture", .type = 156, .flags = kRecordNeedsDocument},
    {.order = 135, .name = "auto_vev_uver", .type = 106, .flags = kRecordNeedsDocument},
    {.order = 136, .name = "image_warp", .type = 113, .flags = kRecordNeedsDocument},
    {.order = 137, .name = "enforce_video_legal", .type = 66, .flags = kRecordNeedsDocument},
    {.order = 138, .name = "weaving", .type = 108, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 139, .name = "weaving_draft", .type = 123, .flags = kRecordFlag1},
    {.order = 154, .name = "h_scale_slider", .parameter = 67, .wide = true},
    {.order = 155, .name = "v_scale_slider", .parameter = 68, .wide = true},
    {.order = 156, .name = "h_thick_slider", .parameter = 69, .wide = true},
    {.order = 157, .name = "v_thick_slider", .parameter = 70, .wide = true},
    {.order = 161, .name = "scale_slider", .parameter = 7, .wide = true},
    {.order = 162, .name = "paper_brightness_slider", .parameter = 125, .wide = true},
    {.order = 163, .name = "paper_contrast_slider", .parameter = 124, .wide = true},
    {.order = 205, .name = "use_brush_grid", .parameter = 55},
    {.order = 206, .name = "add_to_mask", .parameter = 56},
    {.order = 212, .name = "fiber_type", .parameter = 71},
    {.order = 213, .name = "get_color", .parameter = 73},
    {.order = 214, .name = "put_color", .parameter = 72},
    {.order = 216, .name = "init_mosaic", .type = 160, .flags = kRecordNeedsDocument},
    {.order = 217, .name = "lay_tiles", .type = 157, .flags = kRecordNeedsDocument},
    {.order = 218, .name = "erase_tiles", .type = 158, .flags = kRecordNeedsDocument},
    {.order = 219, .name = "color_tiles", .type = 159, .flags = kRecordNeedsDocument},
    {.order = 220, .name = "nozzle_change", .type = 162, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 221, .name = "pattern_change", .type = 163, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 222, .name = "nozzle_scale_slider", .parameter = 75, .wide = true},
    {.order = 223, .name = "pattern_scale_slider", .parameter = 76, .wide = true},
    {.order = 225, .name = "save_as_eps", .type = 171, .flags = kRecordNeedsDocument},
    {.order = 226, .name = "paper_body", .type = 165, .flags = kRecordFlag1},
    {.order = 227, .name = "weave_body", .type = 168, .flags = kRecordFlag1},
    {.order = 228, .name = "pattern_body", .type = 167, .flags = kRecordFlag1},
    {.order = 229, .name = "nozzle_body", .type = 169, .flags = kRecordFlag1},
    {.order = 241, .name = "align", .type = 172, .flags = kRecordNeedsDocument},
    {.order = 241, .name = "align", .type = 172, .flags = kRecordNeedsDocument},
    {.order = 263, .name = "floater_body", .type = 170, .flags = kRecordFlag1},
    {.order = 264, .name = "quick_warp", .type = 221, .flags = kRecordNeedsDocument},
    {.order = 269, .name = "alloc_fd", .type = 226, .flags = kRecordNeedsDocument},
    {.order = 270, .name = "reset_mosaic", .type = 222, .flags = kRecordNeedsDocument},
    {.order = 271, .name = "rerender_mosaic", .type = 223, .flags = kRecordNeedsDocument},
    {.order = 272, .name = "render_tiles_into_mask", .type = 224, .flags = kRecordNeedsDocument},
    {.order = 273, .name = "respect_edge", .type = 225, .flags = kRecordNeedsDocument},
    {.order = 274, .name = "resize_image", .type = 79, .flags = kRecordNeedsDocument},
    {.order = 283, .name = "convert_to_shape", .type = 229, .flags = kRecordNeedsDocument},
    {.order = 285, .name = "correct_colors", .type = 220, .flags = kRecordNeedsDocument},
    {.order = 286, .name = "grout_color_change", .type = 161, .flags = kRecordNeedsDocument},
    {.order = 287, .name = "pattern_options", .type = 253, .flags = kRecordFlag1},
    {.order = 288, .name = "clone_click", .type = 254, .flags = kRecordNeedsDocument},
    {.order = 293,
     .name = "variable_blur_concentration",
     .type = 257,
     .flags = kRecordNeedsDocument},
    {.order = 294, .name = "zoom_blur", .type = 258, .flags = kRecordNeedsDocument},
    {.order = 295, .name = "path_blur", .type = 259, .flags = kRecordNeedsDocument},
    {.order = 296, .name = "maze", .type = 260, .flags = kRecordNeedsDocument},
    {.order = 297, .name = "place_elements", .type = 261, .flags = kRecordNeedsDocument},
    {.order = 299, .name = "crop", .type = 265, .flags = kRecordNeedsDocument},
    {.order = 312, .name = "pop_art", .type = 275, .flags = kRecordNeedsDocument},
    {.order = 314, .name = "clone_src_add", .type = 277, .flags = kRecordNeedsDocument},
    {.order = 315, .name = "clone_dest_add", .type = 278, .flags = kRecordNeedsDocument},
    {.order = 317, .name = "obey_source_selection", .parameter = 79},
    {.order = 318, .name = "copy_source_selection", .parameter = 80},
    {.order = 319, .name = "4_pt_tiling", .parameter = 81},
    {.order = 323, .name = "clone_move", .type = 286, .flags = kRecordNeedsDocument},
    {.order = 326, .name = "toggle_pattern", .type = 289, .flags = kRecordNeedsDocument},
    {.order = 329, .name = "commit_to_floater", .type = 284, .flags = kRecordNeedsDocument},
    {.order = 395, .name = "revert_to_original", .type = 292, .flags = kRecordNeedsDocument},
    {.order = 396, .name = "check_out_nozzle", .type = 301},
    {.order = 397, .name = "check_out_pattern", .type = 302},
    {.order = 398, .name = "woodcut", .type = 303, .flags = kRecordNeedsDocument},
    {.order = 399,
     .name = "image_processor",
     .type = 304,
     .flags = kRecordNeedsDocument,
     .play_options = kPlayOption2},
    {.order = 400, .name = "distress", .type = 305, .flags = kRecordNeedsDocument},
    {.order = 401, .name = "spot_color", .type = 306, .flags = kRecordNeedsDocument},
    {.order = 402, .name = "sketch", .type = 326, .flags = kRecordNeedsDocument},
    {.order = 463, .name = "flip_canvas_vertical", .type = 338, .flags = kRecordNeedsDocument},
    {.order = 464, .name = "flip_canvas_horizontal", .type = 337, .flags = kRecordNeedsDocument},
    {.order = 465, .name = "canvas_rotate", .type = 339, .flags = kRecordNeedsDocument},
    {.order = 475, .name = "vmin_squeeze", .parameter = 187, .wide = true},
    {.order = 476, .name = "vmax_squeeze", .parameter = 188, .wide = true},
    {.order = 477, .name = "hmin_squeeze", .parameter = 189, .wide = true},
    {.order = 478, .name = "hmax_squeeze", .parameter = 190, .wide = true},
    {.order = 479, .name = "hmsqueeze_step", .parameter = 191, .wide = true},
    {.order = 480, .name = "transition_start", .parameter = 192, .wide = true},
    {.order = 481, .name = "transition_finish", .parameter = 193, .wide = true},
};

// The switches of owners not built whose text form is the script engine's
// own check-state line ("grain_inverted checked"): their lines are read to
// their records and their records printed, so that a script keeps them
// whole, though they play as not available until the owner is built.
constexpr ScriptCommandDecl kUnbuiltSwitches[] = {
    {.order = 184, .name = "grain_inverted", .parameter = 4},
    {.order = 439, .name = "directional_grain", .parameter = 151},
};

bool parse_unbuilt_switch(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const ScriptCommandDecl* decl = script_command_decl_named(line->line.substr(0, line->cursor));
  if (decl == nullptr || decl->parameter < 0) return false;
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  int16_t value = 0;
  if (!read_check_word(&p, &value) || !expect_end_of_line(&p)) return false;
  records->assign(kSwitchRecordBytes, 0);
  StoreBE16(records->data(), static_cast<uint16_t>(kRecordParameter));
  StoreBE16(records->data() + 2, static_cast<uint16_t>(decl->parameter));
  StoreBE32(records->data() + 4, kSwitchRecordBytes);
  StoreBE16(records->data() + 8, static_cast<uint16_t>(value));
  return true;
}

bool print_unbuilt_switch(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size != kSwitchRecordBytes || LoadBE16(bytes) != kRecordParameter ||
      LoadBE32(bytes + 4) != kSwitchRecordBytes)
    return false;
  const ScriptCommandDecl* decl = script_command_decl_of_parameter(LoadBE16(bytes + 2) & 0xFF);
  if (decl == nullptr || decl->name == nullptr) return false;
  std::string out;
  std::string* const previous = script_output();
  set_script_output(&out);
  write_check_state(decl->name, static_cast<int16_t>(LoadBE16(bytes + 8)));
  set_script_output(previous);
  lines->push_back(out);
  return true;
}

// The commands of the areas above the scripts, which those areas register
// with their entries (the shell's File New records, the colour commands, the
// document files' clone commands, the menus' clone source and digital-oil controls, the shapes'
// path, curve and attribute commands): a program without them keeps their places, its lines refused
// and its records passed over.
constexpr ScriptCommandDecl kCommandsFromAbove[] = {
    {.order = 6,
     .name = "color",
     .variant = true,
     .second_name = "background_color",
     .type = 7,
     .flags = kRecordFlag1},
    {.order = 7, .name = "posterize_using_color_set", .type = 126, .flags = kRecordNeedsDocument},
    {.order = 8, .name = "open_color_set", .type = 122, .flags = kRecordFlag1 | kRecordFlag200},
    {.order = 9, .name = "new_color_set", .type = 118, .flags = kRecordFlag1},
    {.order = 10, .name = "add_color", .type = 119, .flags = kRecordFlag1},
    {.order = 11, .name = "color_set_square_store", .type = 133, .flags = kRecordFlag1},
    {.order = 14,
     .name = "delete",
     .second_name = "delete_btn",
     .second_variant = true,
     .type = 49,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.order = 29,
     .name = "clone_open",
     .type = 56,
     .flags = kRecordNeedsDocument | kRecordFlag200,
     .play_options = kPlaySwitchesDocument},
    {.order = 30,
     .name = "clone",
     .type = 58,
     .flags = kRecordNeedsDocument,
     .play_options = kPlaySwitchesDocument},
    {.order = 65,
     .name = "new",
     .type = 19,
     .flags = kRecordFlag1,
     .play_options = kPlaySwitchesDocument | kPlayClearsMapping},
    {.order = 66,
     .name = "new_3",
     .type = 139,
     .flags = kRecordFlag1,
     .play_options = kPlaySwitchesDocument | kPlayClearsMapping},
    {.order = 71, .name = "set_clone_source", .type = 76, .flags = kRecordNeedsDocument},
    {.order = 192, .name = "delay", .parameter = 51},
    {.order = 230, .name = "pen_point", .type = 189, .flags = kRecordNeedsDocument},
    {.order = 231, .name = "full_selection_path", .type = 217, .flags = kRecordNeedsDocument},
    {.order = 232, .name = "control_point_move", .type = 196, .flags = kRecordNeedsDocument},
    {.order = 234, .name = "control_point_wing_change", .type = 191, .flags = kRecordNeedsDocument},
    {.order = 235, .name = "item_selection_path", .type = 218, .flags = kRecordNeedsDocument},
    {.order = 236, .name = "join", .type = 201, .flags = kRecordNeedsDocument},
    {.order = 237, .name = "make_compound_path", .type = 173, .flags = kRecordNeedsDocument},
    {.order = 238, .name = "release_compound_paths", .type = 174, .flags = kRecordNeedsDocument},
    {.order = 239, .name = "delete_control_points", .type = 197, .flags = kRecordNeedsDocument},
    {.order = 242, .name = "blend", .type = 209, .flags = kRecordNeedsDocument},
    {.order = 243, .name = "duplicate_shapes", .type = 202, .flags = kRecordNeedsDocument},
    {.order = 244, .name = "convert_to_selection", .type = 175, .flags = kRecordNeedsDocument},
    {.order = 245, .name = "average_points", .type = 206, .flags = kRecordNeedsDocument},
    {.order = 246, .name = "delete_back", .type = 192, .flags = kRecordNeedsDocument},
    {.order = 247, .name = "type_text_character", .type = 178, .flags = kRecordNeedsDocument},
    {.order = 248, .name = "delete_text_character", .type = 177, .flags = kRecordNeedsDocument},
    {.order = 249, .name = "quick_curve_data", .type = 187, .flags = kRecordNeedsDocument},
    {.order = 250, .name = "quick_curve_close", .type = 188, .flags = kRecordNeedsDocument},
    {.order = 251, .name = "adjust_shape_handles", .type = 203, .flags = kRecordNeedsDocument},
    {.order = 252, .name = "rotate_shapes", .type = 204, .flags = kRecordNeedsDocument},
    {.order = 253, .name = "skew_shapes", .type = 205, .flags = kRecordNeedsDocument},
    {.order = 255, .name = "shape_fill_color", .type = 207, .flags = kRecordNeedsDocument},
    {.order = 256, .name = "shape_stroke_color", .type = 208, .flags = kRecordNeedsDocument},
    {.order = 262, .name = "view_mask", .type = 219, .flags = kRecordNeedsDocument},
    {.order = 265, .name = "scissors_click", .type = 200, .flags = kRecordNeedsDocument},
    {.order = 266, .name = "control_point_add", .type = 198, .flags = kRecordNeedsDocument},
    {.order = 267, .name = "control_point_sub", .type = 199, .flags = kRecordNeedsDocument},
    {.order = 268, .name = "corner_click", .type = 194, .flags = kRecordNeedsDocument},
    {.order = 275, .name = "set_shape_attr", .type = 214, .flags = kRecordNeedsDocument},
    {.order = 279, .name = "set_def_shape_attr", .type = 227, .flags = kRecordFlag1},
    {.order = 282, .name = "printable_colors_only", .parameter = 77},
    {.order = 290,
     .name = "control_point_scan",
     .type = 255,
     .flags = kRecordNeedsDocument | kRecordNeedsWatercolourLayer},
    {.order = 292, .name = "curve_move", .type = 193, .flags = kRecordNeedsDocument},
    {.order = 331, .name = "set_paper_color", .type = 294, .flags = kRecordNeedsDocument},
    {.order = 427, .name = "text_create", .type = 309, .flags = kRecordNeedsDocument},
    {.order = 428, .name = "text_char", .type = 310, .flags = kRecordNeedsDocument},
    {.order = 429, .name = "text_delete", .type = 311, .flags = kRecordNeedsDocument},
    {.order = 430, .name = "text_to_layers", .type = 312, .flags = kRecordNeedsDocument},
    {.order = 431, .name = "text_to_shapes", .type = 313, .flags = kRecordNeedsDocument},
    {.order = 432, .name = "text_parameter_change", .type = 314, .flags = kRecordNeedsDocument},
    {.order = 433, .name = "text_curve_change", .type = 315, .flags = kRecordNeedsDocument},
    {.order = 434, .name = "text_cut", .type = 316, .flags = kRecordNeedsDocument},
    {.order = 435, .name = "text_paste", .type = 317, .flags = kRecordNeedsDocument},
    {.order = 436, .name = "text_clear", .type = 318, .flags = kRecordNeedsDocument},
    {.order = 448, .name = "mixer_brush_size_slider", .parameter = 165, .wide = true},
    {.order = 452,
     .name = "quick_clone",
     .type = 336,
     .flags = kRecordNeedsDocument,
     .play_options = kPlaySwitchesDocument},
    {.order = 454, .name = "oil_load_slider", .parameter = 168, .wide = true},
    {.order = 455, .name = "oil_viscosity_slider", .parameter = 169, .wide = true},
    {.order = 456, .name = "oil_blend_slider", .parameter = 170, .wide = true},
    {.order = 457, .name = "oil_bristling_slider", .parameter = 171, .wide = true},
    {.order = 458, .name = "oil_clumpiness_slider", .parameter = 172, .wide = true},
    {.order = 459, .name = "oil_trailoff_slider", .parameter = 173, .wide = true},
    {.order = 460, .name = "oil_wetness_slider", .parameter = 174, .wide = true},
    {.order = 461, .name = "subtractive_color", .parameter = 176},
    {.order = 462, .name = "dirty_mode", .parameter = 177},
};

}  // namespace

void register_unbuilt_script_commands() {
  register_script_commands(kUnbuiltCommands, {});
  register_script_commands(kUnbuiltSwitches,
                           {.parse = &parse_unbuilt_switch, .print = &print_unbuilt_switch});
  // The record types and parameter indices already declared, counted in
  // one pass: a look-up per command would sort the table in again after
  // each registration of the loop. A registration replaces the declaration
  // of its order, as the table keeps one per order, so the slot of the one
  // it replaces is counted down. The table is in order, one per order, so
  // the orders held are a sorted run of the two indices alone.
  struct Held {
    int32_t order;
    int16_t type;
    int16_t parameter;
  };
  const std::span<const ScriptCommandDecl> declared = script_command_decls();
  std::vector<Held> by_order;
  by_order.reserve(declared.size() + std::size(kCommandsFromAbove));
  std::vector<int32_t> types;
  std::vector<int32_t> parameters;
  const auto count = [&](int16_t type, int16_t parameter) -> int32_t* {
    std::vector<int32_t>& set = type >= 0 ? types : parameters;
    const int32_t index = type >= 0 ? type : parameter;
    if (index < 0) return nullptr;
    if (set.size() <= size_t(index)) set.resize(size_t(index) + 1, 0);
    return &set[size_t(index)];
  };
  for (const ScriptCommandDecl& d : declared) {
    by_order.push_back({d.order, d.type, d.parameter});
    if (int32_t* held = count(d.type, d.parameter)) ++*held;
  }
  const auto note = [&](const ScriptCommandDecl& d) {
    auto it = std::lower_bound(by_order.begin(), by_order.end(), d.order,
                               [](const Held& h, int32_t order) { return h.order < order; });
    if (it != by_order.end() && it->order == d.order) {
      if (int32_t* replaced = count(it->type, it->parameter)) --*replaced;
      *it = {d.order, d.type, d.parameter};
    } else {
      by_order.insert(it, {d.order, d.type, d.parameter});
    }
    if (int32_t* held = count(d.type, d.parameter)) ++*held;
  };
  for (const ScriptCommandDecl& decl : kCommandsFromAbove) {
    if (const int32_t* held = count(decl.type, decl.parameter); held != nullptr && *held > 0)
      continue;
    register_script_command_decl(decl);
    note(decl);
  }
}
