#include "app/effects/classic/effectsclassic_wiring.h"

#include "app/document/seams/ClassicEffectSeams.h"
#include "app/effects/classic/AdjustColors.h"
#include "app/effects/classic/AdjustSelectedColors.h"
#include "app/effects/classic/Align.h"
#include "app/effects/classic/Annotate.h"
#include "app/effects/classic/ApplyScreen.h"
#include "app/effects/classic/BrightnessContrast.h"
#include "app/effects/classic/CanvasSize.h"
#include "app/effects/classic/ColorCurves.h"
#include "app/effects/classic/ColorOverlay.h"
#include "app/effects/classic/ColorSelect.h"
#include "app/effects/classic/ConvertToShape.h"
#include "app/effects/classic/DyeConcentration.h"
#include "app/effects/classic/EnforcePrintables.h"
#include "app/effects/classic/Equalize.h"
#include "app/effects/classic/Fade.h"
#include "app/effects/classic/FillCommand.h"
#include "app/effects/classic/MaskCommands.h"
#include "app/effects/classic/MaskFromSource.h"
#include "app/effects/classic/Negative.h"
#include "app/effects/classic/PopArt.h"
#include "app/effects/classic/Posterize.h"
#include "app/effects/classic/ShiftPattern.h"
#include "app/effects/classic/SuperSoften.h"
#include "app/effects/classic/ToneTables.h"
#include "app/tools/ToolClassicEffectSeams.h"

void install_effectsclassic_services() {
  bw::effectsclassic::register_brightness_contrast();
  bw::effectsclassic::register_negative();
  bw::effectsclassic::register_equalize();
  bw::effectsclassic::register_correct_colors();
  bw::effectsclassic::register_posterize();
  bw::effectsclassic::register_canvas_size();
  bw::effectsclassic::register_adjust_colors();
  bw::effectsclassic::register_adjust_selected_colors();
  bw::effectsclassic::register_color_select();
  bw::effectsclassic::register_color_overlay();
  bw::effectsclassic::register_super_soften();
  bw::effectsclassic::register_mask_commands();
  bw::effectsclassic::register_fade();
  bw::effectsclassic::register_mask_from_source();
  bw::effectsclassic::register_dye_concentration();
  bw::effectsclassic::register_apply_screen();
  bw::effectsclassic::register_pop_art();
  bw::effectsclassic::register_fill_command();
  bw::effectsclassic::register_convert_to_shape();
  bw::effectsclassic::register_align();
  bw::effectsclassic::register_annotations();
  bw::effectsclassic::register_shift_pattern();
  bw::effectsclassic::register_enforce_printables();
  bw::seams::install(ToolClassicEffectServices{
      .commit_crop = &bw::effectsclassic::crop_canvas_to,
      .track_shift_pattern = &bw::effectsclassic::track_shift_pattern,
  });
  bw::seams::install(DocumentClassicEffectServices{
      .change_canvas_size =
          [](int16_t) { return bw::effectsclassic::ask_and_change_canvas_size(); },
      .fill_with_paper = &bw::effectsclassic::fill_with_paper,
  });
}

void reset_effectsclassic_for_tests() {
  bw::effectsclassic::reset_brightness_contrast_for_tests();
  bw::effectsclassic::reset_posterize_for_tests();
  bw::effectsclassic::reset_equalize_for_tests();
  bw::effectsclassic::reset_color_curves_for_tests();
  bw::effectsclassic::reset_adjust_colors_for_tests();
  bw::effectsclassic::reset_adjust_selected_colors_for_tests();
  bw::effectsclassic::reset_color_select_for_tests();
  bw::effectsclassic::reset_color_overlay_for_tests();
  bw::effectsclassic::reset_super_soften_for_tests();
  bw::effectsclassic::reset_mask_commands_for_tests();
  bw::effectsclassic::reset_fade_for_tests();
  bw::effectsclassic::reset_mask_from_source_for_tests();
  bw::effectsclassic::reset_dye_concentration_for_tests();
  bw::effectsclassic::reset_apply_screen_for_tests();
  bw::effectsclassic::reset_pop_art_for_tests();
  bw::effectsclassic::reset_fill_command_for_tests();
  bw::effectsclassic::reset_align_for_tests();
  bw::effectsclassic::reset_annotate_for_tests();
}
