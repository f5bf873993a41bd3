#include "app/palettes/MaterialSelectorObjects.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/materials/LibrarySelectors.h"
#include "app/materials/PatternSelectors.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/tools/FillSelector.h"
#include "app/tools/PaintBucket.h"
#include "platform/os/memory.h"
#include "platform/toolbox/window.h"

namespace palettes {

namespace {

namespace bp = bw::platform;
namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;

// The toolbox: its selectors draw as swatches.
constexpr int16_t kToolboxPalette = 1;

// What a view needs of its kind's main selector. The paper, weave and
// gradient selectors and the pattern and nozzle selectors share no base
// that chooses by place, so each kind gives its own three calls.
struct MainSelector {
  cmd::CDropDownListControl& (*list)();
  void (*choose)(int32_t n);
  const std::string& (*kind_name)();
  int16_t (*settings_id)();
};

template <typename Selector, Selector& (*Get)()>
constexpr MainSelector main_selector() {
  return MainSelector{
      []() -> cmd::CDropDownListControl& { return Get(); },
      [](int32_t n) {
        Selector& s = Get();
        s.SetSelection(n);
        s.OnItemChosen();
      },
      []() -> const std::string& { return Get().LibraryKindName(); },
      []() { return Get().SettingsId(); },
  };
}

// In MaterialKind's order.
const std::array<MainSelector, 5>& main_selectors() {
  static const std::array<MainSelector, 5> table = {
      main_selector<CPaperSelector, &GetPaperSelector>(),
      main_selector<CPatternSelector, &GetPatternSelector>(),
      main_selector<CNozzleSelector, &GetNozzleSelector>(),
      main_selector<CGradSelector, &GetGradSelector>(),
      main_selector<CWeaveSelector, &GetWeaveSelector>(),
  };
  return table;
}

const MainSelector& main_of(MaterialKind kind) {
  return main_selectors()[size_t(kind)];
}

// A copied item remembers its place in the main selector, which a
// workspace order may differ from.
class CMaterialCell : public CDropDownListControl::CellInfo {
 public:
  std::unique_ptr<CellInfo> Clone() const override {
    auto copy = std::make_unique<CMaterialCell>();
    std::memcpy(copy->name, name, sizeof name);
    std::memcpy(copy->label, label, sizeof label);
    copy->icon = copy_block(icon);
    copy->view_picture = copy_block(view_picture);
    copy->main_index = main_index;
    return copy;
  }
  static bp::Handle copy_block(bp::Handle from) {
    const bp::Size size = from != nullptr ? bp::GetHandleSize(from) : 0;
    bp::Handle copy = size > 0 ? bp::NewHandle(size) : nullptr;
    if (copy != nullptr) std::memcpy(*copy, *from, size_t(size));
    return copy;
  }
  int32_t main_index = -1;
};

std::array<std::unique_ptr<CMaterialSelectorView>, 5>& selector_views() {
  static std::array<std::unique_ptr<CMaterialSelectorView>, 5> v;
  return v;
}

void draw_selector_object(MaterialKind kind, palette_obj* object, bool* drawn) {
  if (drawn != nullptr) *drawn = false;
  auto* base = dynamic_cast<palette_obj_base*>(object);
  legacy_palette* palette = base != nullptr ? base->palette() : nullptr;
  if (palette == nullptr || palette->window == nullptr) return;
  CMaterialSelectorView& view = material_selector_view(kind);
  // While its list is open the view keeps the items the list shows.
  if (!view.is_open()) view.LoadItems();
  view.DrawControl(palette->window, base->bounds(), palette->id == kToolboxPalette);
  if (drawn != nullptr) *drawn = true;
}

bool click_selector_object(MaterialKind kind, palette_obj* object, const bp::EventRecord& event) {
  auto* base = dynamic_cast<palette_obj_base*>(object);
  legacy_palette* palette = base != nullptr ? base->palette() : nullptr;
  if (palette == nullptr || palette->window == nullptr) return false;
  const QDRect r = base->bounds();
  int32_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  bp::LocalToGlobal(palette->window, &left, &top);
  bp::LocalToGlobal(palette->window, &right, &bottom);
  CMaterialSelectorView& view = material_selector_view(kind);
  view.LoadItems();
  // The closed control is drawn where the press is, for the drag-out and
  // for the button to show pressed while the list is open.
  view.DrawIn(&palette->window, r);
  view.Track(QDRect{bp::clamp_to_int16(top), bp::clamp_to_int16(left), bp::clamp_to_int16(bottom),
                    bp::clamp_to_int16(right)},
             event);
  return true;
}

// The Fill Selector: the cell is the object's rectangle in its palette's
// window (the update area a drawing gets may be only part of it).
tools::FillSelectorCell fill_cell(palette_obj* object, const bp::EventRecord* event) {
  tools::FillSelectorCell cell;
  auto* base = dynamic_cast<palette_obj_base*>(object);
  legacy_palette* palette = base != nullptr ? base->palette() : nullptr;
  if (palette == nullptr) return cell;
  cell.rect = base->bounds();
  cell.window = palette->window;
  cell.event = event;
  return cell;
}

void draw_fill_selector(palette_obj* object, const QDRect& /*area*/, int16_t mode, bool* drawn) {
  const tools::FillSelectorCell cell = fill_cell(object, nullptr);
  const tools::FillSelectorItem item{0, uint16_t(mode)};
  const int16_t result = tools::fill_selector_cell_draw(&cell, &item);
  if (drawn != nullptr) *drawn = result != 0;
}

bool click_fill_selector(palette_obj* object, const bp::EventRecord& event) {
  const tools::FillSelectorCell cell = fill_cell(object, &event);
  const tools::FillSelectorItem item;
  return tools::fill_selector_cell_click(&cell, &item) != 0;
}

// The gradient and the weave show in the Fill Selector as their selector's
// swatch; a press there works as on the selector itself.
int16_t draw_fill_swatch(MaterialKind kind, const tools::FillSelectorCell& cell) {
  if (cell.window == nullptr) return 0;
  CMaterialSelectorView& view = material_selector_view(kind);
  if (!view.is_open()) view.LoadItems();
  view.DrawControl(cell.window, cell.rect, true);
  return 1;
}

int16_t click_fill_swatch(MaterialKind kind, const tools::FillSelectorCell& cell) {
  if (cell.window == nullptr || cell.event == nullptr) return 0;
  int32_t left = cell.rect.left, top = cell.rect.top;
  int32_t right = cell.rect.right, bottom = cell.rect.bottom;
  bp::LocalToGlobal(cell.window, &left, &top);
  bp::LocalToGlobal(cell.window, &right, &bottom);
  CMaterialSelectorView& view = material_selector_view(kind);
  view.LoadItems();
  view.Track(QDRect{bp::clamp_to_int16(top), bp::clamp_to_int16(left), bp::clamp_to_int16(bottom),
                    bp::clamp_to_int16(right)},
             *cell.event);
  return 1;
}

template <MaterialKind Kind>
tools::FillSelectorSource fill_swatch_source() {
  return tools::FillSelectorSource{
      [](const tools::FillSelectorCell& cell, int32_t, uint16_t) {
        return draw_fill_swatch(Kind, cell);
      },
      [](const tools::FillSelectorCell& cell) { return click_fill_swatch(Kind, cell); }};
}

template <MaterialKind Kind>
void draw_kind(palette_obj* object, const QDRect& /*area*/, int16_t /*mode*/, bool* drawn) {
  draw_selector_object(Kind, object, drawn);
}

template <MaterialKind Kind>
bool click_kind(palette_obj* object, const bp::EventRecord& event) {
  return click_selector_object(Kind, object, event);
}

}  // namespace

CMaterialSelectorView::CMaterialSelectorView(MaterialKind kind) : kind_(kind) {
  set_state_resource(main_of(kind).settings_id());
  LoadSavedState();
}

void CMaterialSelectorView::LoadItems() {
  const MainSelector& main = main_of(kind_);
  const cmd::CDropDownListControl& list = main.list();
  items_.clear();
  const int32_t count = list.GetItemCount();
  for (int32_t i = 0; i < count; ++i) {
    auto cell = std::make_unique<CMaterialCell>();
    const std::string name = list.GetItemName(i);
    cell->SetName(name);
    if (const std::string label = list.GetItemLabel(i); label != name)
      std_string_to_pstring(label, cell->label);
    cell->icon = CMaterialCell::copy_block(list.GetItemData(i));
    cell->main_index = i;
    items_.push_back(std::move(cell));
  }
  item_count_ = uint32_t(items_.size());
  ReloadItems();
  // The main selector's selection, wherever the workspace put that item.
  selection_ = 0;
  const int32_t selected = list.SelectedIndex();
  for (uint32_t i = 0; i < item_count_; ++i)
    if (static_cast<const CMaterialCell&>(*items_[i]).main_index == selected) {
      selection_ = i;
      break;
    }
}

void CMaterialSelectorView::OnItemChosen() {
  const CellInfo* item = GetItem(selection_);
  if (item == nullptr) return;
  main_of(kind_).choose(static_cast<const CMaterialCell*>(item)->main_index);
}

std::unique_ptr<cmd::CCommand> CMaterialSelectorView::MakeItemCommand(int32_t n) {
  const CellInfo* item = n >= 0 ? GetItem(uint32_t(n)) : nullptr;
  if (item == nullptr) return nullptr;
  return main_of(kind_).list().MakeItemCommand(static_cast<const CMaterialCell*>(item)->main_index);
}

const std::string& CMaterialSelectorView::GetContentKind() const {
  return main_of(kind_).kind_name();
}

CMaterialSelectorView& material_selector_view(MaterialKind kind) {
  std::unique_ptr<CMaterialSelectorView>& view = selector_views()[size_t(kind)];
  if (!view) view = std::make_unique<CMaterialSelectorView>(kind);
  return *view;
}

void dispose_material_selector_views() {
  for (auto& view : selector_views()) view.reset();
}

void draw_pattern_selector_object(palette_obj* object, const QDRect& area, int16_t mode,
                                  bool* drawn) {
  draw_kind<MaterialKind::kPattern>(object, area, mode, drawn);
}

bool click_pattern_selector_object(palette_obj* object, const bp::EventRecord& event) {
  return click_kind<MaterialKind::kPattern>(object, event);
}

void draw_nozzle_selector_object(palette_obj* object, const QDRect& area, int16_t mode,
                                 bool* drawn) {
  draw_kind<MaterialKind::kNozzle>(object, area, mode, drawn);
}

bool click_nozzle_selector_object(palette_obj* object, const bp::EventRecord& event) {
  return click_kind<MaterialKind::kNozzle>(object, event);
}

void register_material_selector_objects() {
  menus::quickdraw_rect_draw_table().bind("Current Paper", &draw_kind<MaterialKind::kPaper>);
  menus::quickdraw_rect_click_table().bind("Current Paper", &click_kind<MaterialKind::kPaper>);
  menus::quickdraw_rect_draw_table().bind("Current Pattern", &draw_pattern_selector_object);
  menus::quickdraw_rect_click_table().bind("Current Pattern", &click_pattern_selector_object);
  menus::quickdraw_rect_draw_table().bind("Current Nozzle", &draw_nozzle_selector_object);
  menus::quickdraw_rect_click_table().bind("Current Nozzle", &click_nozzle_selector_object);
  menus::quickdraw_rect_draw_table().bind("Current Grad", &draw_kind<MaterialKind::kGradient>);
  menus::quickdraw_rect_click_table().bind("Current Grad", &click_kind<MaterialKind::kGradient>);
  menus::quickdraw_rect_draw_table().bind("Current Weave", &draw_kind<MaterialKind::kWeave>);
  menus::quickdraw_rect_click_table().bind("Current Weave", &click_kind<MaterialKind::kWeave>);
  menus::quickdraw_rect_draw_table().bind("Fill Selector", &draw_fill_selector);
  menus::quickdraw_rect_click_table().bind("Fill Selector", &click_fill_selector);
  tools::register_fill_selector_source(tools::kFillWithGradient,
                                       fill_swatch_source<MaterialKind::kGradient>());
  tools::register_fill_selector_source(tools::kFillWithWeave,
                                       fill_swatch_source<MaterialKind::kWeave>());
}

}  // namespace palettes
