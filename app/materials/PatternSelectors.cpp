#include "app/materials/PatternSelectors.h"

#include <cstring>
#include <utility>

#include "app/document/compositing/PixelBlocks.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/workspace/WorkspaceManager.h"

namespace cmd = Quarn::Brushwerk::Commands;

namespace {

struct SelectorState {
  std::unique_ptr<CPatternSelector> patterns[2];
  std::unique_ptr<CNozzleSelector> nozzles[2];
};

SelectorState& selectors() {
  static SelectorState s;
  return s;
}

bool is_patterns(PortfolioKind kind) {
  return kind == PortfolioKind::kPatterns;
}

CPortfolioSelector& main_selector(PortfolioKind kind) {
  if (is_patterns(kind)) return GetPatternSelector();
  return GetNozzleSelector();
}

}  // namespace

// The inner 30 x 30 pixels of a 32 x 32 thumbnail body (host-order words).
bw::platform::Handle thumbnail_cell_picture(const std::vector<uint8_t>& thumbnail) {
  constexpr size_t kRowBytes = size_t(kThumbnailSide) * 4;
  if (thumbnail.size() < kRowBytes * size_t(kThumbnailSide)) return nullptr;
  constexpr size_t kCellBytes = size_t(kSelectorCellSide) * kSelectorCellSide * 4;
  bw::platform::Handle block = bw::platform::NewHandleClear(kPixelBlockHeaderBytes + kCellBytes);
  if (block == nullptr) return nullptr;
  if (!set_pixel_block_header(block, kSelectorCellSide, kSelectorCellSide, 4)) {
    bw::platform::DisposeHandle(block);
    return nullptr;
  }
  PixelBlockRef view = pixel_block_of(block, 4);
  for (size_t y = 0; y < size_t(kSelectorCellSide); ++y)
    std::memcpy(view.data + y * size_t(kSelectorCellSide) * 4,
                thumbnail.data() + (y + 1) * kRowBytes + 4, size_t(kSelectorCellSide) * 4);
  return block;
}

CPortfolioSelector::CellInfo::~CellInfo() {
  if (picture != nullptr) bw::platform::DisposeHandle(picture);
}

CPortfolioSelector::CPortfolioSelector(PortfolioKind kind) : kind_(kind) {
  settings_id_ = is_patterns(kind) ? kPatternSelectorSettings : kNozzleSelectorSettings;
  kind_code_ = is_patterns(kind) ? kPatternSelectorKind : kNozzleSelectorKind;
}

CPatternSelector::CPatternSelector() : CPortfolioSelector(PortfolioKind::kPatterns) {
  first_view_mode_item_ = 2;
}

CNozzleSelector::CNozzleSelector() : CPortfolioSelector(PortfolioKind::kNozzles) {}

const CPortfolioSelector::CellInfo* CPortfolioSelector::Cell(int32_t n) const {
  if (n < 0 || n >= GetItemCount()) return nullptr;
  return cells_[size_t(n)].get();
}

std::string CPortfolioSelector::GetItemName(int32_t n) const {
  const CellInfo* c = Cell(n);
  return c != nullptr ? c->name : std::string();
}

bw::platform::Handle CPortfolioSelector::GetItemData(int32_t n) const {
  const CellInfo* c = Cell(n);
  return c != nullptr ? c->picture : nullptr;
}

bool CPortfolioSelector::SelectByName(const std::string& name) {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]->name == name) {
      selection_ = int32_t(i);
      return true;
    }
  return false;
}

std::unique_ptr<cmd::CCommand> CPortfolioSelector::MakeItemCommand(int32_t n) {
  const CellInfo* c = Cell(n);
  if (c == nullptr) return nullptr;
  const std::string& library =
      is_patterns(kind_) ? get_pattern_library_path() : get_nozzle_library_path();
  const TVXStringUTF8 file(library.c_str());
  if (is_patterns(kind_)) return std::make_unique<cmd::CCmdSetPattern>(file, c->name, c->name);
  return std::make_unique<cmd::CCmdSetNozzle>(file, c->name, c->name);
}

const std::string& CPortfolioSelector::LibraryKindName() const {
  static const std::string patterns = "patterns";
  static const std::string nozzles = "nozzles";
  return is_patterns(kind_) ? patterns : nozzles;
}

void CPortfolioSelector::AddItemsOf(LibraryRecordFile* file) {
  if (file == nullptr) return;
  // The header's count is a 16-bit field in the older files.
  const auto wanted = int16_t(file->header.item_count & 0xFFFF);
  if (wanted < 1) return;
  reserve_tile_memory();
  rewind_library_file(*file);
  int32_t counted = 0;
  uint32_t type = 0;
  RecordLocation at;
  std::vector<uint8_t> body;
  while (counted < wanted && next_floater_record(*file, &type, &at, &body)) {
    if ((floater_record_flags(body) & kTopLevelItemFlag) == 0) continue;
    uint32_t thumb_type = 0;
    std::vector<uint8_t> thumbnail;
    if (!read_library_record(*file, floater_thumbnail_location(body), &thumb_type, &thumbnail) ||
        thumb_type != kThumbnailRecordType)
      continue;
    bw::platform::Handle picture = thumbnail_cell_picture(thumbnail);
    if (picture == nullptr) continue;
    auto cell = is_patterns(kind_) ? std::unique_ptr<CellInfo>(new CPatternSelector::CPatCellInfo)
                                   : std::unique_ptr<CellInfo>(new CNozzleSelector::CNozCellInfo);
    cell->picture = picture;
    cell->name = floater_record_name(body);
    cell->key = at;
    cell->file = file;
    cells_.push_back(std::move(cell));
    ++counted;
  }
}

void CPortfolioSelector::LoadItems() {
  cells_.clear();
  PortfolioFolder& pair = portfolio_pair(kind_);
  AddItemsOf(pair.GetSecondFile());
  AddItemsOf(pair.GetFirstFile());
  if (!cells_.empty() && (selection_ < 0 || selection_ >= GetItemCount())) selection_ = 0;
  OnItemChosen();
}

bool CPortfolioSelector::GetSelectedKey(RecordLocation* key) const {
  // Both instances list the same items in the same order: the main one's
  // cells decide.
  const CellInfo* c = main_selector(kind_).Cell(selection_);
  if (c == nullptr || !portfolio_pair(kind_).SelectByFile(c->file)) return false;
  *key = c->key;
  return true;
}

void CPortfolioSelector::OnItemChosen() {
  RecordLocation key;
  if (GetSelectedKey(&key)) {
    if (is_patterns(kind_))
      select_pattern_by_key(key);
    else
      select_nozzle_by_key(key);
  }
  notify_current_item(kind_);
}

CPatternSelector& GetPatternSelector() {
  auto& s = selectors().patterns[0];
  if (!s) s = std::make_unique<CPatternSelector>();
  return *s;
}

CNozzleSelector& GetNozzleSelector() {
  auto& s = selectors().nozzles[0];
  if (!s) s = std::make_unique<CNozzleSelector>();
  return *s;
}

CPatternSelector& GetSecondPatternSelector() {
  auto& s = selectors().patterns[1];
  if (!s) s = std::make_unique<CPatternSelector>();
  return *s;
}

CNozzleSelector& GetSecondNozzleSelector() {
  auto& s = selectors().nozzles[1];
  if (!s) s = std::make_unique<CNozzleSelector>();
  return *s;
}

bool get_selected_pattern_key(const CPortfolioSelector& selector, RecordLocation* key) {
  return selector.GetSelectedKey(key);
}

bool get_selected_nozzle_key(const CPortfolioSelector& selector, RecordLocation* key) {
  return selector.GetSelectedKey(key);
}

namespace {

void refresh_main_selector(CPortfolioSelector& selector) {
  const CPortfolioSelector::CellInfo* before = selector.Cell(selector.SelectedIndex());
  const bool had = before != nullptr;
  const RecordLocation kept = had ? before->key : kNoRecord;
  selector.LoadItems();
  if (had)
    for (int32_t i = 0; i < selector.GetItemCount(); ++i)
      if (selector.Cell(i)->key == kept) {
        selector.SetSelection(i);
        break;
      }
  selector.OnItemChosen();
}

}  // namespace

void refresh_pattern_selector() {
  refresh_main_selector(GetPatternSelector());
}

void refresh_nozzle_selector() {
  refresh_main_selector(GetNozzleSelector());
}

void refresh_pattern_selectors(bool update_workspace) {
  GetSecondPatternSelector().LoadItems();
  if (update_workspace) refresh_workspace_element(GetPatternSelector().LibraryKindName());
  GetPatternSelector().LoadItems();
}

void refresh_nozzle_selectors(bool update_workspace) {
  GetSecondNozzleSelector().LoadItems();
  if (update_workspace) refresh_workspace_element(GetNozzleSelector().LibraryKindName());
  GetNozzleSelector().LoadItems();
}

void delete_pattern_selectors() {
  for (auto& s : selectors().patterns) s.reset();
}

void delete_nozzle_selectors() {
  for (auto& s : selectors().nozzles) s.reset();
}

void register_portfolio_selectors() {
  cmd::set_library_selector(cmd::LibraryKind::kPattern, [] { return &GetPatternSelector(); });
  cmd::set_library_selector(cmd::LibraryKind::kNozzle, [] { return &GetNozzleSelector(); });
}
