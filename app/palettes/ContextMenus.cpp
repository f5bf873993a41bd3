#include "app/palettes/ContextMenus.h"

#include <cmath>
#include <numbers>
#include <string_view>

#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/TrackerSelection.h"
#include "app/brushes/VariantLists.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewOverlays.h"
#include "app/menus/BrushSizeKeys.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/MenuResources.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/selection/LayerAdjuster.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeAttributesDialog.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeSelectionConversion.h"
#include "app/tools/CropTool.h"
#include "app/tools/GridControls.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/GridMenuCommands.h"
#include "app/views/ViewMenuCommands.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "app/views/dialogs/PrefsGeneralPanel.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/window.h"

namespace palettes {
namespace context_menus_detail {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;

canvas* document_of(const ContextClick& click) {
  return click.document != nullptr ? click.document : get_current_picture();
}

BwrkEditArea* edit_area() {
  return AsBwrkEditArea(GetCurrentEditArea());
}

// Runs the command of a menu key, as its menu item would.
void run_key(std::string_view key) {
  menus::execute_command_by_name(key, nullptr, 0, 0);
}

// The keys of a menu's items, item 1 first; an empty key (a separator, an
// item with an action of its own) runs nothing.
template <size_t N>
void run_item_key(const std::string_view (&keys)[N], int16_t item) {
  if (item >= 1 && size_t(item) <= N && !keys[item - 1].empty()) run_key(keys[item - 1]);
}

bool holds(int16_t condition) {
  return menus::IsCommandAvailable(condition) != menus::kConditionFails;
}

void enable(bp::MenuRef menu, uint16_t item, bool on) {
  if (on)
    bp::EnableMenuItem(menu, item);
  else
    bp::DisableMenuItem(menu, item);
}

void set_item_text(bp::MenuRef menu, uint16_t item, const std::wstring& text) {
  unsigned char pascal[256];
  wide_to_pascal_string(pascal, text);
  bp::SetMenuItemText(menu, item,
                      std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]));
}

// A resource menu put into the menu list, which the runner takes out again.
bp::MenuRef inserted(int16_t id) {
  bp::MenuRef menu = menus::GetMenu(id);
  if (menu != nullptr) bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
  return menu;
}

// A menu the object keeps: the previous one goes, the resource is read again.
bp::MenuRef rebuilt(bp::MenuRef* kept, int16_t id) {
  if (*kept != nullptr) {
    if (bp::IsMenuInserted(*kept)) bp::DeleteMenu(bp::GetMenuID(*kept));
    bp::DisposeMenu(*kept);
  }
  *kept = menus::GetMenu(id);
  return *kept;
}

// Menus that keep their menu between builds dispose it with the object.
class CKeptMenu : public CContextMenu {
 public:
  ~CKeptMenu() override {
    if (menu_ == nullptr) return;
    if (bp::IsMenuInserted(menu_)) bp::DeleteMenu(bp::GetMenuID(menu_));
    bp::DisposeMenu(menu_);
  }
  int16_t GetMenuID() override { return -1; }

 protected:
  bp::MenuRef menu_ = nullptr;
};

// Menus read afresh at every build and removed after the pop-up.
class CResourceMenu : public CContextMenu {
 public:
  explicit CResourceMenu(int16_t id) : id_(id) {}
  bp::MenuRef BuildMenu(const ContextClick& click) override {
    bp::MenuRef menu = inserted(id_);
    if (menu != nullptr) Adjust(menu, click);
    return menu;
  }
  int16_t GetMenuID() override { return id_; }

 protected:
  virtual void Adjust(bp::MenuRef, const ContextClick&) {}
  int16_t id_;
};

// --- The view tools ---

void centre_view() {
  if (BwrkEditArea* area = edit_area(); area != nullptr && area->document != nullptr) {
    centre_canvas_view(area->document);
    EditAreaRecompute(*area, true);
  }
}

void zoom_to_fit() {
  if (edit_area() == nullptr) return;
  bw::views::zoom_current_view_to_fit(true, false);
  centre_view();
}

void actual_size() {
  BwrkEditArea* area = edit_area();
  if (area == nullptr || area->document == nullptr) return;
  if (area->document->view_scale != 0x10000)
    bw::views::set_view_scale(0x10000, area, true, nullptr, false);
  centre_view();
}

// The magnifier's step at the click: the picture point clicked becomes the
// view's centre at the next step of the zoom ladder.
void zoom_at(const ContextClick& click, bool zoom_in) {
  BwrkEditArea* area = edit_area();
  if (area == nullptr || area->document == nullptr) return;
  const int32_t scale = bw::views::next_zoom_step(area, zoom_in);
  if (scale <= 0) return;
  const QDPoint at =
      EditAreaViewToPicture(*area, QDPoint{int16_t(click.event.v), int16_t(click.event.h)});
  bw::views::set_view_scale(scale, area, true, &at, false);
}

class CMagnifierContextMenu : public CResourceMenu {
 public:
  CMagnifierContextMenu() : CResourceMenu(kMagnifierMenu) {}
  void HandleItem(const ContextClick& click, int16_t item) override {
    enum : int16_t { kZoomIn = 1, kZoomOut, kCentre, kFit, kActualSize };
    switch (item) {
      case kZoomIn:
      case kZoomOut:
        zoom_at(click, item == kZoomIn);
        break;
      case kCentre:
        centre_view();
        break;
      case kFit:
        zoom_to_fit();
        break;
      case kActualSize:
        actual_size();
        break;
      default:
        break;
    }
  }
};

// The grabber and the dropper share their three items.
class CGrabberContextMenu : public CResourceMenu {
 public:
  explicit CGrabberContextMenu(int16_t id = kGrabberMenu) : CResourceMenu(id) {}
  void HandleItem(const ContextClick&, int16_t item) override {
    if (item == 1) centre_view();
    if (item == 2) zoom_to_fit();
    if (item == 3) actual_size();
  }
};

class CDropperContextMenu : public CGrabberContextMenu {
 public:
  CDropperContextMenu() : CGrabberContextMenu(kDropperMenu) {}
};

double normalised_angle(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  double a = std::fmod(angle, 2.0 * std::numbers::pi);
  if (a < 0.0) a += 2.0 * std::numbers::pi;
  return a;
}

double view_angle(const canvas* document) {
  return document != nullptr ? double(document->rotation) / 65536.0 : 0.0;
}

class CRotateContextMenu : public CResourceMenu {
 public:
  CRotateContextMenu() : CResourceMenu(kRotateMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick& click) override {
    const canvas* document = document_of(click);
    enable(menu, 1, document != nullptr && document->rotation != 0);
  }
  void HandleItem(const ContextClick&, int16_t item) override {
    BwrkEditArea* area = edit_area();
    if (area == nullptr || area->document == nullptr) return;
    const double angle = view_angle(area->document);
    if (item == 1) {
      bw::views::apply_view_rotation(area, 0.0);
      area->Invalidate();
    } else if (item == 2) {
      bw::views::set_view_rotation(previous_quarter_turn(angle));
    } else if (item == 3) {
      bw::views::set_view_rotation(next_quarter_turn(angle));
    }
  }
};

// --- Crop and bucket ---

class CCropContextMenu : public CResourceMenu {
 public:
  CCropContextMenu() : CResourceMenu(kCropMenu) {}
  void HandleItem(const ContextClick& click, int16_t item) override {
    if (item == 1) tools::commit_crop(document_of(click));
    if (item == 2) tools::clear_crop_rect_command(document_of(click));
  }
};

class CBucketContextMenu : public CResourceMenu {
 public:
  CBucketContextMenu() : CResourceMenu(kBucketMenu) {}
  void HandleItem(const ContextClick&, int16_t item) override {
    if (item >= 1 && item <= 3) tools::set_fill_source(int16_t(item - 1));
  }
};

// --- The brush tools ---

float brush_size_step() {
  const float step = general_preferences().f32(bw::views::gp_general::kSizeStep);
  return std::isfinite(step) && step > 0.0f ? step : 1.0f;
}

enum : int16_t { kLargerBrushItem = 1, kSmallerBrushItem = 2 };

void brush_size_item(int16_t item) {
  // The size keys' road: clamped to 1 .. the largest radius, set on the
  // variant in effect, recorded as parameter 105 and built.
  if (item == kLargerBrushItem) menus::apply_brush_size_change(brush_size_step());
  if (item == kSmallerBrushItem) menus::apply_brush_size_change(-brush_size_step());
}

class CBrushContextMenu : public CKeptMenu {
 public:
  bp::MenuRef BuildMenu(const ContextClick&) override {
    bp::MenuRef menu = rebuilt(&menu_, kBrushMenu);
    if (menu == nullptr) return nullptr;
    for (const VariantMenuItem& v : variant_menu_items()) {
      // Names go in as they are: no character of one is a menu definition.
      bp::AppendMenuItemText(menu, "x");
      const uint16_t at = bp::CountMenuItems(menu);
      bp::SetMenuItemText(menu, at, v.text);
      if (!v.enabled) bp::DisableMenuItem(menu, at);
    }
    bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
    const int16_t selected = get_variant_selector().selection();
    if (selected >= 0) bp::CheckMenuItem(menu, uint16_t(kBrushMenuFixedItems + 1 + selected), true);
    return menu;
  }
  void HandleItem(const ContextClick&, int16_t item) override {
    static constexpr std::string_view kKeys[] = {"",
                                                 "",
                                                 "",
                                                 "MenuFile|Save_Variant",
                                                 "MenuFile|Set_Default_Variant",
                                                 "MenuFile|Restore_Default_Variant"};
    if (item > int16_t(kBrushMenuFixedItems)) {
      const auto n = int16_t(item - kBrushMenuFixedItems - 1);
      select_variant_index(n);
      load_variant_at_index(int16_t(n + 1));
    } else {
      brush_size_item(item);
      run_item_key(kKeys, item);
    }
  }
};

// The tools that paint without a variant of their own: the two size items.
class CNoVariantBrushContextMenu : public CBrushContextMenu {
 public:
  bp::MenuRef BuildMenu(const ContextClick&) override {
    bp::MenuRef menu = rebuilt(&menu_, kBrushMenu);
    if (menu == nullptr) return nullptr;
    for (int i = 0; i < 5 && bp::CountMenuItems(menu) > 2; ++i)
      bp::DeleteMenuItem(menu, bp::CountMenuItems(menu));
    bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
    return menu;
  }
  void HandleItem(const ContextClick&, int16_t item) override { brush_size_item(item); }
};

// --- Shapes ---

bool shape_current(const canvas* document) {
  const cruiser* layer = document != nullptr ? document->current_floater : nullptr;
  return is_shape_layer(layer) || group_has_only_shapes(layer);
}

void shape_attributes(const canvas* document) {
  run_shape_attributes_dialog(!shape_current(document));
  if (document == nullptr) menus::update_menus();
}

class CShapeContextMenu : public CResourceMenu {
 public:
  CShapeContextMenu() : CResourceMenu(kShapeMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick& click) override {
    const canvas* document = document_of(click);
    enable(menu, 1, document != nullptr && count_selected_shape_layers());
    enable(menu, 2, shape_current(document));
  }
  void HandleItem(const ContextClick& click, int16_t item) override {
    const canvas* document = document_of(click);
    if (item == 1 && document != nullptr && count_selected_shape_layers())
      run_key("MenuShapes|Convert_To_Selection");
    if (item == 2 && shape_current(document)) run_key("MenuShapes|Convert_To_Layer");
    if (item == 3) shape_attributes(document);
  }
};

class CShapeDesignContextMenu : public CResourceMenu {
 public:
  CShapeDesignContextMenu() : CResourceMenu(kShapeDesignMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick& click) override {
    const canvas* document = document_of(click);
    const bool shape = shape_current(document);
    enable(menu, 1, shape);
    enable(menu, 2, shape);
    enable(menu, 4, shape);
    enable(menu, 3, document != nullptr && count_selected_shape_layers());
  }
  void HandleItem(const ContextClick& click, int16_t item) override {
    const canvas* document = document_of(click);
    enum : int16_t { kClose = 2, kToPixels = 4, kAttributes = 5 };
    static constexpr std::string_view kKeys[] = {"MenuOther|Delete_SelectionNode", "",
                                                 "MenuShapes|Convert_To_Selection"};
    if (item == kClose) {
      close_selected_shapes();
      menus::update_menus();
    } else if (item == kToPixels) {
      if (shape_current(document)) run_key("MenuShapes|Convert_To_Layer");
    } else if (item == kAttributes) {
      shape_attributes(document);
    } else {
      run_item_key(kKeys, item);
    }
  }
};

// --- Selections and layers ---

// The layer adjuster's click on the layer at the point (the frisket
// outlines hidden first when the point lies in the selection); `duplicate`
// picks a copy of it, as Option does on the adjuster's own click.
void pick_layer_at_point(const ContextClick& click, canvas* document, bool duplicate) {
  if (document == nullptr) return;
  LayerAdjusterClick pick;
  pick.view_point = LongPoint{click.event.h, click.event.v};
  int32_t h = click.event.h, v = click.event.v;
  if (click.window != nullptr) bp::LocalToGlobal(click.window, &h, &v);
  pick.global_point = LongPoint{h, v};
  pick.modifiers = click.event.modifiers;
  pick.when = click.event.when;
  pick.duplicate = duplicate;
  context_menu_floater_click(document, pick);
}

class CSelectionContextMenu : public CContextMenu {
 public:
  bp::MenuRef BuildMenu(const ContextClick& click) override {
    if (id_ == 0) {
      canvas* document = document_of(click);
      id_ = document != nullptr && has_active_selection(document, nullptr) ? kActiveSelectionMenu
                                                                           : kSelectionMenu;
    }
    return inserted(id_);
  }
  int16_t GetMenuID() override { return id_; }
  void HandleItem(const ContextClick& click, int16_t item) override {
    BwrkEditArea* area = edit_area();
    canvas* document = document_of(click);
    if (area == nullptr || document == nullptr) return;
    if (id_ == kSelectionMenu) {
      if (item == 1) run_key("MenuSelect|All");
      if (item == 2) run_key("MenuSelect|Load_Selection");
      return;
    }
    static constexpr std::string_view kKeys[] = {"MenuSelect|None",
                                                 "MenuSelect|Invert",
                                                 "MenuSelect|Feather",
                                                 "MenuSelect|Save_Selection",
                                                 "MenuSelect|Convert_To_Shape",
                                                 "MenuEffects|Fill",
                                                 "MenuSelect|Stroke_Selection"};
    if (item >= 1 && item <= 7) {
      run_key(kKeys[item - 1]);
    } else if (item == 8 || item == 9) {
      pick_layer_at_point(click, document, item == 8);
    }
  }

 private:
  int16_t id_ = 0;
};

class CLayerAdjusterContextMenu : public CKeptMenu {
 public:
  bp::MenuRef BuildMenu(const ContextClick& click) override {
    bp::MenuRef menu = rebuilt(&menu_, kLayerAdjusterMenu);
    if (menu == nullptr) return nullptr;
    canvas* document = document_of(click);
    QDPoint pixel{-1, -1};
    if (BwrkEditArea* area = edit_area())
      pixel = EditAreaViewToPicture(*area, QDPoint{int16_t(click.event.v), int16_t(click.event.h)});
    // Appends the layers under the point and the last item, and inserts.
    build_layer_pick_menu(menu, document, pixel, 0);
    return menu;
  }
  void HandleItem(const ContextClick& click, int16_t item) override {
    canvas* document = document_of(click);
    if (document == nullptr || menu_ == nullptr) return;
    if (item == int16_t(bp::CountMenuItems(menu_))) {
      clear_layer_selection(document, true);
      return;
    }
    const TVXStringUTF8 name(bp::GetMenuItemTextWide(menu_, uint16_t(item)));
    if (cruiser* layer = find_layer_by_name(document, name.UTF8String()))
      select_layer(document, layer, true, false, true);
  }
};

// --- The grids ---

class CGridContextMenu : public CKeptMenu {
 public:
  using Shown = bool (*)();
  using Toggle = void (*)();
  CGridContextMenu(int16_t id, Shown shown, Toggle toggle)
      : id_(id), shown_(shown), toggle_(toggle) {}
  bp::MenuRef BuildMenu(const ContextClick&) override {
    bp::MenuRef menu = rebuilt(&menu_, id_);
    if (menu == nullptr) return nullptr;
    bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
    SetText();
    return menu;
  }
  void HandleItem(const ContextClick&, int16_t item) override {
    if (item != 1) return;
    toggle_();
    SetText();
  }

 private:
  void SetText() {
    unsigned char text[256] = {0};
    if (LoadLocalizedString(text, kGridTextTable, shown_() ? kHideGridText : kShowGridText))
      bp::SetMenuItemText(menu_, 1, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
  }
  int16_t id_;
  Shown shown_;
  Toggle toggle_;
};

bool perspective_grid_shown() {
  const GridSettings& g = grid_settings();
  return g.shown != 0 && g.perspective != 0;
}
bool golden_grid_shown() {
  return get_current_picture() != nullptr && tools::current_golden_grid().visible;
}
bool layout_grid_shown() {
  return get_current_picture() != nullptr && tools::current_layout_grid().visible;
}

// --- The list menus ---

cruiser* current_layer_of(const canvas* document) {
  return document != nullptr ? document->current_floater : nullptr;
}

bool has_layers(canvas* document) {
  return document != nullptr && count_list_floaters(document) > 0;
}

class CLayerListPContextMenu : public CResourceMenu {
 public:
  CLayerListPContextMenu() : CResourceMenu(kLayerListMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick& click) override {
    built_ = menu;
    canvas* document = document_of(click);
    if (!has_layers(document)) {
      for (uint16_t item : {1, 3, 4, 5, 6, 8}) bp::DisableMenuItem(menu, item);
      return;
    }
    enable(menu, 1, holds(4) && holds(32));
    enable(menu, 3, holds(32) && holds(120) && !holds(182));
    enable(menu, 4, holds(4) && holds(32) && holds(120));
    enable(menu, 5, holds(40) && holds(3));
    enable(menu, 6, holds(2) && holds(32) && holds(38) && holds(41) && holds(78));
    enable(menu, 8,
           holds(2) && holds(32) && holds(119) && !holds(46) && !holds(39) && !holds(33) &&
               !holds(182));
  }
  void HandleItem(const ContextClick& click, int16_t item) override {
    canvas* document = document_of(click);
    enum : int16_t { kPick = 3, kCommit = 5, kFromTransparency = 8 };
    static constexpr std::string_view kKeys[] = {
        "MenuLayers|Layer_Attributes", "", "",
        "MenuLayers|Delete_Layer",     "", "MenuLayers|Revert_to_Original"};
    if (item == kPick) {
      pick_layer_at_point(click, document, false);
    } else if (item == kCommit) {
      commit_current_layer();
    } else if (item == kFromTransparency) {
      // The current layer's transparency replaces the selection.
      if (current_layer_of(document) != nullptr) run_key("MenuSelect|Select_Layer_Content");
    } else {
      run_item_key(kKeys, item);
    }
  }

 private:
  bp::MenuRef built_ = nullptr;
  [[maybe_unused]] int16_t spare_ = 0;
};

class CLayerListPLayerMaskContextMenu : public CResourceMenu {
 public:
  explicit CLayerListPLayerMaskContextMenu(cruiser* layer)
      : CResourceMenu(kLayerMaskListMenu), layer_(layer) {}
  void Adjust(bp::MenuRef menu, const ContextClick& click) override {
    canvas* document = document_of(click);
    const cruiser* layer = has_layers(document) ? current_layer_of(document) : nullptr;
    const bool masked = layer != nullptr && layer->mask_entry != nullptr;
    for (uint16_t item : {1, 3, 4, 5}) enable(menu, item, masked);
    if (masked)
      set_item_text(menu, 3,
                    menus::general_label(layer->mask_entry->enabled != 0 ? L"Disable Layer Mask"
                                                                         : L"Enable Layer Mask"));
  }
  void HandleItem(const ContextClick& click, int16_t item) override {
    canvas* document = document_of(click);
    const cruiser* layer = current_layer_of(document);
    if (layer == nullptr || layer->mask_entry == nullptr) return;
    enum : int16_t { kSelectMask = 1, kToggle = 3, kDelete = 4, kApply = 5 };
    if (item == kSelectMask) {
      if (channel_entry* entry = entry_for_mask(document, layer->mask_entry))
        select_channel(document, entry);
    } else if (item == kToggle) {
      toggle_layer_mask(document);
    } else if (item == kDelete) {
      delete_current_layer_mask(document);
    } else if (item == kApply) {
      apply_current_layer_mask(document);
    }
  }

 private:
  [[maybe_unused]] cruiser* layer_;
};

class CMaskListPContextMenu : public CResourceMenu {
 public:
  CMaskListPContextMenu() : CResourceMenu(kMaskListMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick& click) override {
    canvas* document = document_of(click);
    const int16_t kind = document != nullptr ? current_channel_kind(document) : 0;
    // By the channel list's entry kinds (MaskChannels.h).
    enum : int16_t { kComposite = 0, kMaskChannel = 2, kLayerChannel = 3, kLayerMask = 4 };
    if (kind == kComposite) {
      for (uint16_t item : {1, 2, 4, 5, 7, 9}) bp::DisableMenuItem(menu, item);
    } else if (kind == kLayerMask) {
      bp::DisableMenuItem(menu, 9);
    } else if (kind != kMaskChannel && kind != kLayerChannel) {
      bp::DisableMenuItem(menu, 2);
      bp::DisableMenuItem(menu, 9);
    }
  }
  void HandleItem(const ContextClick&, int16_t item) override {
    static constexpr std::string_view kKeys[] = {"MenuMasksPal|Duplicate",
                                                 "MenuMasksPal|Delete",
                                                 "",
                                                 "MenuMasksPal|Clear",
                                                 "MenuMasksPal|Invert",
                                                 "",
                                                 "MenuMasksPal|Feather",
                                                 "",
                                                 "MenuMasksPal|Channel_Attributes"};
    run_item_key(kKeys, item);
  }
};

class CScriptListPContextMenu : public CResourceMenu {
 public:
  CScriptListPContextMenu() : CResourceMenu(kScriptListMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick&) override {
    if (!holds(56))
      for (uint16_t item : {1, 2, 4, 7}) bp::DisableMenuItem(menu, item);
    if (!holds(57)) bp::DisableMenuItem(menu, 3);
    if (!holds(55)) bp::DisableMenuItem(menu, 6);
  }
  void HandleItem(const ContextClick&, int16_t item) override {
    static constexpr std::string_view kKeys[] = {"MenuScriptsPal|Cut",
                                                 "MenuScriptsPal|Copy",
                                                 "MenuScriptsPal|Paste",
                                                 "MenuScriptsPal|Clear",
                                                 "",
                                                 "MenuScriptsPal|Select_All",
                                                 "MenuScriptsPal|Deselect"};
    run_item_key(kKeys, item);
  }
};

inline constexpr int16_t kTrackerUnlockTable = 400, kTrackerUnlockEntry = 233;

class CTrackerListPContextMenu : public CResourceMenu {
 public:
  CTrackerListPContextMenu() : CResourceMenu(kTrackerListMenu) {}
  void Adjust(bp::MenuRef menu, const ContextClick&) override {
    const bool selected = tracker_has_selection();
    for (uint16_t item : {1, 3, 4}) enable(menu, item, selected);
    // A locked item offers the unlock wording of the tracker's own menu;
    // an unlocked one keeps the resource's lock text.
    if (selected && tracker_selection_locked())
      set_item_text(menu, 3,
                    load_indexed_string(kTrackerUnlockTable, kTrackerUnlockEntry).ToWString());
  }
  void HandleItem(const ContextClick&, int16_t item) override {
    if (!tracker_has_selection()) return;
    if (item == 1) tracker_delete_selected_item();
    if (item == 3) tracker_toggle_selected_lock();
    if (item == 4) run_key("MenuTrackerPal|Save_Variant");
  }
};

// The runner both kinds of menu share (see the header).
bool run_menu(ContextMenuHolder& holder, const ContextClick& click, bool show) {
  bp::MenuRef menu = holder.menu->BuildMenu(click);
  if (menu == nullptr) {
    show_caution_message(kMissingMenuCaution);
    return false;
  }
  if (show) {
    SetCursorById(kContextMenuCursor, false, nullptr);
    int32_t h = click.event.h, v = click.event.v;
    if (click.window != nullptr) bp::LocalToGlobal(click.window, &h, &v);
    const int32_t choice = bp::PopUpMenuSelect(menu, v, h, holder.last_item);
    const auto item = int16_t(choice & 0xFFFF);
    if (choice != 0 && item > 0) {
      holder.last_item = item;
      holder.menu->HandleItem(click, item);
    }
  }
  const int16_t id = holder.menu->GetMenuID();
  if (id != -1) {
    bp::DeleteMenu(id);
    // The handler may have disposed or rebuilt it; only a menu still made
    // under the id is freed.
    if (bp::FindMenu(id) == menu) bp::DisposeMenu(menu);
  }
  return show;
}

}  // namespace
}  // namespace context_menus_detail

using namespace context_menus_detail;

std::unique_ptr<ContextMenuHolder> new_context_menu_holder() {
  return std::make_unique<ContextMenuHolder>();
}

void dispose_context_menu(ContextMenuHolder* holder) {
  if (holder != nullptr) holder->menu.reset();
}

std::unique_ptr<CContextMenu> make_tool_context_menu(int16_t tool_id) {
  using namespace Quarn::Brushwerk::Tools;
  switch (tool_id) {
    case kBrushTool:
    case kClonerTool:
      return std::make_unique<CBrushContextMenu>();
    case kDodgeTool:
    case kBurnTool:
    case kRubberStampTool:
    case kEraserTool:
      return std::make_unique<CNoVariantBrushContextMenu>();
    case kFloaterAdjusterTool:
      return std::make_unique<CLayerAdjusterContextMenu>();
    case kSelRectTool:
    case kSelOvalTool:
    case kLassoTool:
    case kMagicWandTool:
    case kPathAdjusterTool:
      return std::make_unique<CSelectionContextMenu>();
    case kCropTool:
      return std::make_unique<CCropContextMenu>();
    case kShapesPenTool:
    case kShapesQuickCurveTool:
      return std::make_unique<CShapeDesignContextMenu>();
    case kShapeRectTool:
    case kShapeOvalTool:
    case Quarn::Brushwerk::Tools::kDirectSelectionTool:
    case kScissorsTool:
    case kAddPointTool:
    case kRemovePointTool:
    case kCornerPointTool:
    case kGroupSelectionTool:
      return std::make_unique<CShapeContextMenu>();
    case kGoldenTool:
      return std::make_unique<CGridContextMenu>(kGoldenGridMenu, &golden_grid_shown,
                                                [] { run_key("Toggle Golden Section"); });
    case kProportionalGridTool:
      return std::make_unique<CGridContextMenu>(kProportionalGridMenu, &layout_grid_shown,
                                                [] { run_key("Toggle Layout Grid"); });
    case kPerspectiveGridTool:
      return std::make_unique<CGridContextMenu>(kPerspectiveGridMenu, &perspective_grid_shown,
                                                [] { toggle_perspective_grid(); });
    case kDropperTool:
      return std::make_unique<CDropperContextMenu>();
    case kFillTool:
      return std::make_unique<CBucketContextMenu>();
    case kMagnifierTool:
      return std::make_unique<CMagnifierContextMenu>();
    case kHandTool:
      return std::make_unique<CGrabberContextMenu>();
    case kRotateTool:
      return std::make_unique<CRotateContextMenu>();
    default:
      return nullptr;
  }
}

bool run_tool_context_menu(ContextMenuHolder& holder, const ContextClick& click, int16_t tool_id) {
  if (holder.menu == nullptr) holder.menu = make_tool_context_menu(tool_id);
  if (holder.menu == nullptr) return false;
  return run_menu(holder, click, true);
}

std::unique_ptr<ListMenuHolder> new_list_menu_holder() {
  return std::make_unique<ListMenuHolder>();
}

std::unique_ptr<ListMenuHolder> new_layer_list_menu_holder(cruiser* layer) {
  auto holder = std::make_unique<ListMenuHolder>();
  holder->layer = layer;
  return holder;
}

std::unique_ptr<ListMenuHolder> new_mask_list_menu_holder(void* owner) {
  auto holder = std::make_unique<ListMenuHolder>();
  holder->channel_list_owner = owner;
  return holder;
}

void dispose_list_context_menu(ListMenuHolder* holder) {
  dispose_context_menu(holder);
}

std::unique_ptr<CContextMenu> make_list_context_menu(int16_t kind, const ListMenuHolder& holder) {
  switch (kind) {
    case kLayerListKind:
      return std::make_unique<CLayerListPContextMenu>();
    case kMaskListKind:
      return std::make_unique<CMaskListPContextMenu>();
    case kScriptListKind:
      return std::make_unique<CScriptListPContextMenu>();
    case kLayerMaskKind:
      return std::make_unique<CLayerListPLayerMaskContextMenu>(holder.layer);
    case kTrackerListKind:
      return std::make_unique<CTrackerListPContextMenu>();
    default:
      return nullptr;
  }
}

bool run_list_context_menu(ListMenuHolder& holder, const ContextClick& click, int16_t kind,
                           bool show) {
  if (holder.menu == nullptr) holder.menu = make_list_context_menu(kind, holder);
  if (holder.menu == nullptr) return false;
  return run_menu(holder, click, show);
}

bool is_list_context_click(uint16_t modifiers) {
  return (modifiers & 0x1B00) == bp::kModifierControl;
}

double previous_quarter_turn(double angle) {
  const double a = normalised_angle(angle);
  return std::floor(2.0 * a / std::numbers::pi - 0.01) * std::numbers::pi / 2.0;
}

double next_quarter_turn(double angle) {
  const double a = normalised_angle(angle);
  return std::ceil(2.0 * a / std::numbers::pi + 0.01) * std::numbers::pi / 2.0;
}

void register_context_menu_entry_points() {
  Quarn::Brushwerk::Menus::register_named_entry_point(
      kToolContextMenuEntry, [](const Quarn::Brushwerk::Menus::EntryArguments& arguments) {
        ContextClick click;
        click.event.what = bp::kMouseDownEvent;
        click.event.h = arguments.number(1);
        click.event.v = arguments.number(2);
        click.event.modifiers = uint16_t(arguments.number(3));
        click.event.when = uint32_t(arguments.number(4));
        click.document = arguments.document;
        if (BwrkEditArea* area = edit_area()) click.window = area->platform_window();
        std::unique_ptr<ContextMenuHolder> holder = new_context_menu_holder();
        run_tool_context_menu(*holder, click, int16_t(arguments.number(0)));
        dispose_context_menu(holder.get());
        return 0;
      });
}

}  // namespace palettes
