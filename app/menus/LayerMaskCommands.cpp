#include "app/menus/LayerMaskCommands.h"

#include <utility>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/selection/LayerMasks.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/services/DataSourceBridge.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "app/wetmedia/WaterColorCommands.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace layer_mask_commands_detail {

struct MaskRule {
  const char* key;
  EnableRule rule;
};

constexpr EnableRule kWetLayer{
    .needs = {kConditionPictureOpen, kConditionChannelEditable, kConditionWaterColourLayer},
    .not_ = {kConditionSeveralLayersSelected}};
constexpr EnableRule kWetPaint{.needs = {kConditionPictureOpen, kConditionDigitalWatercolourWet}};

const MaskRule kMaskRules[] = {
    {"MenuLayers|Create_Layer_Mask", {.not_ = {kConditionLayerMaskedOrUnmaskable}}},
    {"MenuLayers|Create_LM_From_Transp", {.not_ = {kConditionLayerMaskedOrNotPixel}}},
    {"MenuLayers|Apply_Layer_Mask", {.not_ = {kConditionLayerHasNoMask}}},
    {"MenuLayers|Delete_Layer_Mask", {.not_ = {kConditionLayerHasNoMask}}},
    {"MenuLayers|Dry_Digital_Watercolor", kWetPaint},
    {"MenuLayers|Diffuse_Digital_WC", kWetPaint},
    {"MenuLayers|Dry_Watercolor_Layer", kWetLayer},
    {"MenuLayers|Wet_Entire_WC_Layer", kWetLayer},
    {"MenuLayers|Lift_Canvas_To_WC_Layer", {.needs = {kConditionPictureOpen}}},
};

struct MaskRecord {
  const char* key;
  int32_t command;
  void (*run)();
};

// The wet-media and mask commands answer whether they did something; a
// menu choice has nobody to tell (they raise their own alerts).
const MaskRecord kMaskRecords[] = {
    {"MenuLayers|Create_Layer_Mask", 684,
     [] { static_cast<void>(new_layer_mask_command(get_current_picture())); }},
    {"MenuLayers|Create_LM_From_Transp", 685,
     [] { static_cast<void>(new_layer_mask_from_transparency(get_current_picture(), nullptr)); }},
    {"MenuLayers|Enable_Layer_Mask", 686,
     [] { static_cast<void>(toggle_layer_mask(get_current_picture())); }},
    {"MenuLayers|Apply_Layer_Mask", 687,
     [] { static_cast<void>(apply_current_layer_mask(get_current_picture())); }},
    {"MenuLayers|Delete_Layer_Mask", 688,
     [] { static_cast<void>(delete_current_layer_mask(get_current_picture())); }},
    {"MenuLayers|Dry_Digital_Watercolor", 117, [] { static_cast<void>(dry_digital_watercolor()); }},
    // Without a wet-paint record on the target this does nothing.
    {"MenuLayers|Diffuse_Digital_WC", 719, [] { static_cast<void>(diffuse_digital_watercolor()); }},
    {"MenuLayers|Dry_Watercolor_Layer", 118, [] { static_cast<void>(dry_watercolor_layer()); }},
    {"MenuLayers|Wet_Entire_WC_Layer", 615,
     [] { static_cast<void>(wet_entire_watercolor_layer()); }},
    {"MenuLayers|Lift_Canvas_To_WC_Layer", 178,
     [] { static_cast<void>(load_background_into_watercolor_layer(true)); }},
};

// The thumbnail-size items: the layer sizes (mask false) or the mask sizes.
struct ThumbnailItem {
  const char* key;
  int32_t command;
  bool mask;
  uint8_t size;
};
constexpr ThumbnailItem kThumbnailItems[] = {
    {"MenuLayers|No_Thumbnail_Layer", 690, false, 0},
    {"MenuLayers|Small_Thumbnail_Layer", 691, false, 1},
    {"MenuLayers|Medium_Thumbnail_Layer", 692, false, 2},
    {"MenuLayers|Large_Thumbnail_Layer", 693, false, 3},
    {"MenuLayers|No_Thumbnail_Mask", 694, true, 0},
    {"MenuLayers|Small_Thumbnail_Mask", 695, true, 1},
    {"MenuLayers|Medium_Thumbnail_Mask", 696, true, 2},
    {"MenuLayers|Large_Thumbnail_Mask", 697, true, 3},
};

constexpr uint8_t kLargestThumbnailSize = 3;

void set_thumbnail_size(uint8_t* slot, uint8_t size, int16_t source) {
  if (size > kLargestThumbnailSize || *slot == size) return;
  *slot = size;
  notify_data_source_flag(source, true);
}

// A check mark only: under the modal lock too, and the item stays enabled
// as the default enabler leaves it.
void check_thumbnail_item(const ThumbnailItem& t, const CommandEnableRecord& record) {
  if (!enabler_may_act(record, true) || record.menu_id == 0 || record.item <= 0) return;
  bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id);
  if (menu == nullptr) return;
  const ThumbListSettings& s = thumbnail_list_settings();
  const uint8_t chosen = t.mask ? mask_thumbnail_size(&s) : layer_thumbnail_size(&s);
  bw::platform::CheckMenuItem(menu, uint16_t(record.item), chosen == t.size);
}

}  // namespace layer_mask_commands_detail

namespace lmc = layer_mask_commands_detail;

void set_layer_thumbnail_size(ThumbListSettings* settings, uint8_t size) {
  if (settings != nullptr)
    lmc::set_thumbnail_size(&settings->layer_size, size, kSourceLayerThumbnails);
}

void set_mask_thumbnail_size(ThumbListSettings* settings, uint8_t size) {
  if (settings != nullptr)
    lmc::set_thumbnail_size(&settings->mask_size, size, kSourceMaskThumbnails);
}

const EnableRule* layer_mask_menu_rule(std::string_view key) {
  for (const lmc::MaskRule& r : lmc::kMaskRules)
    if (key == r.key) return &r.rule;
  return nullptr;
}

void EnableLayerMaskToggle(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (IsCommandAvailable(kConditionLayerHasNoMask) != kConditionFails) record.enable = false;
  const canvas* document = get_current_picture();
  const cruiser* layer = document != nullptr ? document->current_floater : nullptr;
  if (layer == nullptr) return;
  const bool on = layer->mask_entry == nullptr || layer->mask_entry->enabled != 0;
  set_record_item_text(record, general_label(on ? L"Disable Layer Mask" : L"Enable Layer Mask"));
}

void register_layer_mask_commands() {
  for (const lmc::MaskRecord& m : lmc::kMaskRecords) {
    CommandRecord r;
    r.key = m.key;
    r.command = m.command;
    r.handler = [run = m.run](const CommandCall&) { run(); };
    if (const EnableRule* rule = layer_mask_menu_rule(m.key)) r.enabler = rule_enabler(*rule);
    register_command_record(std::move(r));
  }
  register_command_record({"MenuLayers|Enable_Layer_Mask", 686, {}, &EnableLayerMaskToggle});
  for (const lmc::ThumbnailItem& t : lmc::kThumbnailItems) {
    CommandRecord r;
    r.key = t.key;
    r.command = t.command;
    r.handler = [t](const CommandCall&) {
      ThumbListSettings* settings = &thumbnail_list_settings();
      if (t.mask)
        set_mask_thumbnail_size(settings, t.size);
      else
        set_layer_thumbnail_size(settings, t.size);
    };
    r.enabler = [t](CommandEnableRecord& record) { lmc::check_thumbnail_item(t, record); };
    register_command_record(std::move(r));
  }
}

}  // namespace Quarn::Brushwerk::Menus
