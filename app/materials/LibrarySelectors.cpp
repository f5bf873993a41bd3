#include "app/materials/LibrarySelectors.h"

#include <cstring>
#include <utility>

#include "app/databinding/DataSource.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/Weave.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/PaintBucket.h"
#include "app/workspace/WorkspaceManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

namespace cmd = Quarn::Brushwerk::Commands;

namespace {

constexpr int32_t kCurrentPaperSource = 143;
constexpr int32_t kCurrentWeaveSource = 148;
constexpr int32_t kCurrentGradSource = 139;
constexpr int32_t kFillSelectorSource = 365;
constexpr const char* kRememberedPaper = "current-texture-preview";

struct IconSelectorState {
  std::unique_ptr<CPaperSelector> papers[2];
  std::unique_ptr<CWeaveSelector> weaves[2];
  std::unique_ptr<CGradSelector> gradients[2];
};

IconSelectorState& icon_selectors() {
  static IconSelectorState s;
  return s;
}

// `pixels` (host order, rows packed) as a new pixel block.
bw::platform::Handle icon_pixel_block(const uint32_t* pixels, int16_t width, int16_t height) {
  const size_t bytes = size_t(width) * size_t(height) * 4;
  bw::platform::Handle block = bw::platform::NewHandleClear(kPixelBlockHeaderBytes + bytes);
  if (block == nullptr) return nullptr;
  if (!set_pixel_block_header(block, height, width, 4)) {
    bw::platform::DisposeHandle(block);
    return nullptr;
  }
  std::memcpy(pixel_block_of(block, 4).data, pixels, bytes);
  return block;
}

// A stored icon (rectangle, then big-endian pixels) as a pixel block.
bw::platform::Handle stored_icon_block(const uint8_t* data, size_t size) {
  if (size < 8) return nullptr;
  const auto height = int16_t(bw::platform::LoadBE16(data + 4) - bw::platform::LoadBE16(data));
  const auto width = int16_t(bw::platform::LoadBE16(data + 6) - bw::platform::LoadBE16(data + 2));
  if (width <= 0 || height <= 0 || size < 8 + size_t(width) * size_t(height) * 4) return nullptr;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = bw::platform::LoadBE32(data + 8 + 4 * i);
  return icon_pixel_block(pixels.data(), width, height);
}

}  // namespace

CIconLibrarySelector::CellInfo::~CellInfo() {
  if (picture != nullptr) bw::platform::DisposeHandle(picture);
}

CIconLibrarySelector::CIconLibrarySelector(uint32_t icon_type, int16_t settings_id,
                                           int16_t kind_code)
    : icon_type_(icon_type), settings_id_(settings_id), kind_code_(kind_code) {}

std::string CIconLibrarySelector::GetItemName(int32_t n) const {
  return n >= 0 && n < GetItemCount() ? cells_[size_t(n)]->name : std::string();
}

bw::platform::Handle CIconLibrarySelector::GetItemData(int32_t n) const {
  return n >= 0 && n < GetItemCount() ? cells_[size_t(n)]->picture : nullptr;
}

bool CIconLibrarySelector::SelectByName(const std::string& name) {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]->name == name) {
      selection_ = int32_t(i);
      return true;
    }
  return false;
}

void CIconLibrarySelector::LoadItems() {
  cells_.clear();
  const int16_t file = LibraryFile();
  TVXResourceMap* map = file > 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return;
  const int32_t count = map->CountOf(icon_type_);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(icon_type_, i, &r, true) != kVXNoErr || r == nullptr) continue;
    auto cell = std::make_unique<CellInfo>();
    cell->name.assign(r->Name().Buffer(), r->Name().ByteLength());
    cell->picture = stored_icon_block(static_cast<const uint8_t*>(r->Data()), r->Size());
    r->Release();
    if (cell->picture != nullptr) cells_.push_back(std::move(cell));
  }
  if (cells_.empty()) return;
  selection_ = 0;
  SelectByName(RememberedName());
  OnItemChosen();
}

// --- Papers -------------------------------------------------------------------

CPaperSelector::CPaperSelector()
    : CIconLibrarySelector(kPaperIconType, kPaperSelectorSettings, kPaperSelectorKind) {}

std::unique_ptr<cmd::CCommand> CPaperSelector::MakeItemCommand(int32_t n) {
  if (n < 0 || n >= GetItemCount()) return nullptr;
  const std::string& name = cells_[size_t(n)]->name;
  return std::make_unique<cmd::CCmdSetPaper>(TVXStringUTF8(get_paper_library_path().c_str()), name,
                                             name);
}

void CPaperSelector::OnItemChosen() {
  choose_paper_at(selection_);
  notify_data_source_state(kCurrentPaperSource, true, false);
}

const std::string& CPaperSelector::LibraryKindName() const {
  static const std::string papers = "papers";
  return papers;
}

bw::platform::Handle CPaperSelector::CellPicture(int32_t n, int16_t width, int16_t height) {
  const std::string name = GetItemName(n);
  if (name.empty()) return nullptr;
  // A copy: building icons installs other papers, which renames the current one.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::string current = get_current_paper_name();
  const std::vector<uint8_t> icon = make_paper_icon(name, width, height);
  // Building the picture installed the cell's paper.
  if (!current.empty()) install_paper_by_name(current);
  return stored_icon_block(icon.data(), icon.size());
}

int16_t CPaperSelector::LibraryFile() const {
  return paper_library_file();
}

std::string CPaperSelector::RememberedName() const {
  const std::string remembered =
      Quarn::Brushwerk::DataBinding::GetStringPreference(kRememberedPaper).UTF8CString();
  return remembered.empty() ? get_current_paper_name() : remembered;
}

// --- Weaves -------------------------------------------------------------------

CWeaveSelector::CWeaveSelector()
    : CIconLibrarySelector(kWeaveIconType, kWeaveSelectorSettings, kWeaveSelectorKind) {}

std::unique_ptr<cmd::CCommand> CWeaveSelector::MakeItemCommand(int32_t n) {
  if (n < 0 || n >= GetItemCount()) return nullptr;
  const std::string& name = cells_[size_t(n)]->name;
  std::string library = get_weave_library_path();
  library = library.substr(library.rfind('/') + 1);
  return std::make_unique<cmd::CCmdSetWeave>(TVXStringUTF8(library.c_str()), name, name);
}

void CWeaveSelector::OnItemChosen() {
  const std::string name = GetWeaveSelector().GetItemName(selection_);
  if (!name.empty()) {
    if (const Status chosen = select_weave_by_name(name); !chosen.ok()) report_failure(chosen);
  }
  notify_data_source_state(kCurrentWeaveSource, false, false);
  if (Quarn::Brushwerk::Tools::get_fill_source() == Quarn::Brushwerk::Tools::kFillWithWeave)
    notify_data_source_state(kFillSelectorSource, false, false);
}

const std::string& CWeaveSelector::LibraryKindName() const {
  static const std::string weaves = "weaves";
  return weaves;
}

bw::platform::Handle CWeaveSelector::CellPicture(int32_t n, int16_t width, int16_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  Result<std::unique_ptr<WeaveRecord>> weave = load_weave_resource(GetItemName(n));
  if (!weave.ok()) return nullptr;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  render_weave(*weave.value(), WeaveRect{0, 0, height, width}, pixels.data(), width);
  return icon_pixel_block(pixels.data(), width, height);
}

int16_t CWeaveSelector::LibraryFile() const {
  return weave_library_file();
}

std::string CWeaveSelector::RememberedName() const {
  return current_weave_name();
}

// --- Gradients ----------------------------------------------------------------

CGradSelector::CGradSelector()
    : CIconLibrarySelector(kGradientIconType, kGradSelectorSettings, kGradSelectorKind) {}

std::unique_ptr<cmd::CCommand> CGradSelector::MakeItemCommand(int32_t n) {
  if (n < 0 || n >= GetItemCount()) return nullptr;
  const std::string& name = cells_[size_t(n)]->name;
  std::string library = get_gradient_library_path();
  library = library.substr(library.rfind('/') + 1);
  return std::make_unique<cmd::CCmdSetGrad>(TVXStringUTF8(library.c_str()), name, name);
}

void CGradSelector::OnItemChosen() {
  const std::string name = GetItemName(selection_);
  if (!name.empty()) {
    if (const Status chosen = select_gradient(name); !chosen.ok()) report_failure(chosen);
  }
  notify_data_source_state(kCurrentGradSource, false, false);
  if (Quarn::Brushwerk::Tools::get_fill_source() == Quarn::Brushwerk::Tools::kFillWithGradient)
    notify_data_source_state(kFillSelectorSource, false, false);
}

const std::string& CGradSelector::LibraryKindName() const {
  static const std::string gradients = "gradients";
  return gradients;
}

bw::platform::Handle CGradSelector::CellPicture(int32_t n, int16_t width, int16_t height) {
  if (width != 64 || (height != 64 && height != 32)) return nullptr;
  const int16_t file = gradient_library_file();
  TVXResourceMap* map = file > 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return nullptr;
  TVXString255 title;
  title = GetItemName(n);
  TVXResource* found = nullptr;
  if (map->GetByName(kGradientItemType, title, &found, true) != kVXNoErr || found == nullptr)
    return nullptr;
  std::optional<GradientRamp> ramp =
      read_gradient_resource(static_cast<const uint8_t*>(found->Data()), found->Size(), nullptr);
  found->Release();
  if (!ramp) return nullptr;
  // The cell's gradient is drawn through the current one's table: the
  // current ramp and options are put back afterwards.
  const GradientRamp* current = current_gradient_ramp();
  std::optional<GradientRamp> kept;
  if (current != nullptr) kept = *current;
  const GradientOptions options = gradient_options();
  if (ramp->spirality == 0) ramp->spirality = 0x10000;
  const int32_t angle = ramp->angle, spirality = ramp->spirality;
  set_current_gradient_ramp(std::move(*ramp));
  gradient_options().angle = angle;
  gradient_options().spirality = spirality;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  render_gradient_thumbnail(pixels.data(), width, height);
  if (kept)
    set_current_gradient_ramp(std::move(*kept));
  else
    clear_current_gradient_ramp();
  gradient_options() = options;
  gradient_options().ramp_dirty = 1;
  return icon_pixel_block(pixels.data(), width, height);
}

int16_t CGradSelector::LibraryFile() const {
  return gradient_library_file();
}

std::string CGradSelector::RememberedName() const {
  return current_gradient_name();
}

// --- The instances ------------------------------------------------------------

CPaperSelector& GetPaperSelector() {
  auto& s = icon_selectors().papers[0];
  if (!s) {
    s = std::make_unique<CPaperSelector>();
    s->LoadItems();
  }
  return *s;
}

CPaperSelector& get_workspace_paper_selector() {
  auto& s = icon_selectors().papers[1];
  if (!s) {
    s = std::make_unique<CPaperSelector>();
    s->LoadItems();
  }
  return *s;
}

CWeaveSelector& GetWeaveSelector() {
  auto& s = icon_selectors().weaves[0];
  if (!s) {
    s = std::make_unique<CWeaveSelector>();
    s->LoadItems();
  }
  return *s;
}

CWeaveSelector& GetWeaveSelectorForPalettes() {
  auto& s = icon_selectors().weaves[1];
  if (!s) {
    s = std::make_unique<CWeaveSelector>();
    s->LoadItems();
  }
  return *s;
}

CGradSelector& GetGradSelector() {
  auto& s = icon_selectors().gradients[0];
  if (!s) {
    s = std::make_unique<CGradSelector>();
    s->LoadItems();
  }
  return *s;
}

CGradSelector& get_workspace_grad_selector() {
  auto& s = icon_selectors().gradients[1];
  if (!s) {
    s = std::make_unique<CGradSelector>();
    s->LoadItems();
  }
  return *s;
}

namespace {

void refresh_keeping_name(CIconLibrarySelector& selector) {
  const std::string kept = selector.GetItemName(selector.SelectedIndex());
  selector.LoadItems();
  if (!kept.empty() && selector.SelectByName(kept)) selector.OnItemChosen();
}

}  // namespace

void refresh_paper_selector() {
  refresh_keeping_name(GetPaperSelector());
}

void refresh_weave_selector() {
  refresh_keeping_name(GetWeaveSelector());
  if (icon_selectors().weaves[1]) icon_selectors().weaves[1]->LoadItems();
  // Every caller changed what the library holds (or which library is
  // open), so the workspace's weaves group is listed again too.
  refresh_workspace_element(GetWeaveSelector().LibraryKindName());
}

void refresh_gradient_selector() {
  refresh_keeping_name(GetGradSelector());
}

void choose_paper_at(int32_t n) {
  const std::string name = GetPaperSelector().GetItemLabel(n);
  if (name.empty()) return;
  if (const Status chosen = select_paper(name); !chosen.ok()) report_failure(chosen);
}

void select_paper_index(int32_t n) {
  GetPaperSelector().SetSelection(n);
  choose_paper_at(n);
}

void select_paper_by_name(const std::string& name) {
  if (name.empty()) return;
  CPaperSelector& selector = GetPaperSelector();
  selector.SelectByName(name);
  selector.OnItemChosen();
}

void select_weave_in_selector(const std::string& name) {
  CWeaveSelector& selector = GetWeaveSelector();
  if (selector.SelectByName(name)) selector.OnItemChosen();
}

void dispose_paper_selectors() {
  for (auto& s : icon_selectors().papers) s.reset();
}

void dispose_weave_selectors() {
  for (auto& s : icon_selectors().weaves) s.reset();
}

void dispose_grad_selectors() {
  for (auto& s : icon_selectors().gradients) s.reset();
}

const bw::startup::Teardown kPaperSelectorTeardown{"paper library selector",
                                                   &dispose_paper_selectors};

void register_library_selectors() {
  cmd::set_library_selector(cmd::LibraryKind::kPaper, [] { return &GetPaperSelector(); });
  cmd::set_library_selector(cmd::LibraryKind::kWeave, [] { return &GetWeaveSelector(); });
  cmd::LibraryItemServices papers;
  papers.current_library = [] { return get_paper_library_path(); };
  papers.open_library = [](const std::string& path) {
    if (const Status opened = open_paper_library(path); !opened.ok()) {
      report_failure(opened);
      return false;
    }
    refresh_paper_library();
    refresh_paper_selector();
    return true;
  };
  papers.current_item = [] { return get_current_paper_name(); };
  papers.load_item = [](const std::string& name) { select_paper_by_name(name); };
  cmd::set_library_item_services(cmd::LibraryKind::kPaper, std::move(papers));
  cmd::LibraryItemServices weaves;
  weaves.current_library = [] { return get_weave_library_path(); };
  weaves.open_library = [](const std::string& path) {
    if (const Status opened = open_weave_library(path); !opened.ok()) {
      report_failure(opened);
      return false;
    }
    refresh_weave_selector();
    return true;
  };
  weaves.current_item = [] { return current_weave_name(); };
  weaves.load_item = [](const std::string& name) { select_weave_in_selector(name); };
  cmd::set_library_item_services(cmd::LibraryKind::kWeave, std::move(weaves));
  cmd::set_library_selector(cmd::LibraryKind::kGradient, [] { return &GetGradSelector(); });
  cmd::LibraryItemServices gradients;
  gradients.current_library = [] { return get_gradient_library_path(); };
  gradients.open_library = [](const std::string& path) {
    if (const Status opened = open_gradient_library(path); !opened.ok()) {
      report_failure(opened);
      return false;
    }
    update_gradient_icons();
    refresh_gradient_selector();
    return true;
  };
  gradients.current_item = [] { return current_gradient_name(); };
  gradients.load_item = [](const std::string& name) {
    CGradSelector& selector = GetGradSelector();
    if (selector.SelectByName(name)) selector.OnItemChosen();
  };
  cmd::set_library_item_services(cmd::LibraryKind::kGradient, std::move(gradients));
}
