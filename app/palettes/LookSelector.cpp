#include "app/palettes/LookSelector.h"

#include <cstring>
#include <vector>

#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/menus/PaletteCommands.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"

namespace bp = bw::platform;
namespace cmd = Quarn::Brushwerk::Commands;

namespace palettes {

namespace look_selector_detail {
namespace {

constexpr int32_t kCurrentBrushLook = 135;

std::unique_ptr<CLookSelector>& instance() {
  static std::unique_ptr<CLookSelector> s;
  return s;
}

// The look's 65 x 64 picture shrunk to the list's icon by nearest pixels,
// opaque; a blank icon for a look without pixels.
bp::Handle look_icon(const LookItem& look) {
  constexpr int16_t side = CLookSelector::kIconSide;
  bp::Handle h = bp::NewHandle(bp::Size(8 + size_t(side) * side * 4));
  if (h == nullptr) return nullptr;
  const int16_t header[4] = {0, 0, side, side};
  std::memcpy(*h, header, 8);
  const bool drawable = look.pixels.size() == size_t(kLookPixelCount);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int sx = x * kLookPictureWidth / side, sy = y * kLookPictureHeight / side;
      const uint32_t p = drawable
                             ? look.pixels[size_t(sy) * kLookPictureWidth + size_t(sx)] & 0xFFFFFFu
                             : 0xFFFFFFu;
      std::memcpy(*h + 8 + (size_t(y) * side + size_t(x)) * 4, &p, 4);
    }
  return h;
}

}  // namespace
}  // namespace look_selector_detail

namespace lsd = look_selector_detail;

CLookSelector::CLookSelector() {
  set_state_resource(kStateResource);
  LoadSavedState();
}

const std::string& CLookSelector::GetContentKind() const {
  static const std::string kKind = "looks";
  return kKind;
}

void CLookSelector::LoadItems() {
  LookList& looks = look_list();
  looks.LoadItems();
  items_.clear();
  for (const LookItem& look : looks.items()) {
    auto cell = std::make_unique<CellInfo>();
    cell->SetName(look.name);
    cell->icon = lsd::look_icon(look);
    items_.push_back(std::move(cell));
  }
  item_count_ = uint32_t(items_.size());
  const int32_t selected = looks.selection();
  SetSelection(selected >= 0 && selected < int32_t(item_count_) ? uint32_t(selected) : 0u);
}

void CLookSelector::OnItemChosen() {
  if (SelectedIndex() < 0 || SelectedIndex() >= GetItemCount()) return;
  look_list().ChooseItem(SelectedIndex());
  notify_data_source_flag(lsd::kCurrentBrushLook, false);
}

std::unique_ptr<cmd::CCommand> CLookSelector::MakeItemCommand(int32_t n) {
  if (n < 0 || n >= GetItemCount()) return nullptr;
  const std::string name = GetItemName(n);
  const TVXStringUTF8 path(current_look_library_path().c_str());
  return std::make_unique<cmd::CCmdSetBrushLook>(path.GetLastPathComponent(), name,
                                                 GetItemLabel(n));
}

CLookSelector& get_look_selector() {
  std::unique_ptr<CLookSelector>& s = lsd::instance();
  if (!s) s = std::make_unique<CLookSelector>();
  s->LoadItems();
  return *s;
}

void dispose_look_selector() {
  lsd::instance().reset();
}

void register_look_selector() {
  cmd::set_library_selector(cmd::LibraryKind::kLook, [] { return &get_look_selector(); });
}

}  // namespace palettes
