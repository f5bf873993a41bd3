#include "app/tools/SubstitutedTools.h"

#include <cstring>
#include <new>
#include <sstream>
#include <type_traits>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantXml.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/tools/BrushTool.h"
#include "app/tools/ToolClasses.h"
#include "app/tools/VariantSwap.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "rip/FixedMath.h"

namespace {

int16_t& PrimaryFile() {
  static int16_t file = 0;
  return file;
}

}  // namespace

int16_t substituted_variant_file() {
  return PrimaryFile();
}

void set_substituted_variant_file(int16_t ref_num) {
  PrimaryFile() = ref_num;
}

namespace Quarn::Brushwerk::Tools {

namespace {

// The tools keep a record the XML never names in their first field.
constexpr int16_t kDefaultVersionNumber = 8;

// The resource of `type` and `id` as text, from the primary file and the
// files opened before it; false when there is none.
bool ReadResourceText(uint32_t type, int16_t id, std::string* out) {
  const int16_t file = substituted_variant_file();
  if (file <= 0) return false;
  const ResFileRefNum previous = CurResFile();
  UseResFile(file);
  bw::platform::Handle h = GetResource(type, id);
  UseResFile(previous);
  if (h == nullptr) return false;
  const auto size = bw::platform::GetHandleSize(h);
  out->assign(*h != nullptr ? reinterpret_cast<const char*>(*h) : "", size_t(size));
  ReleaseResource(h);
  return true;
}

// Parses `text` into the tool's variant; a failure leaves the built-in one.
void TakeVariantText(CSubstitutedBrushTool& tool, const std::string& text, const std::string& name,
                     bool found) {
  brush_variant read;
  if (found && ParseVariantXml(&read, std::string_view(text), name))
    copy_brush_variant(&tool.variant, &read);
  else
    tool.FillDefaultVariant();
}

// The common end of both loads.
void MakeSubstitute(CSubstitutedBrushTool& tool) {
  if (tool.variant.version_number == 0) tool.variant.version_number = kDefaultVersionNumber;
  variant_swap_state& swap = get_variant_swap();
  set_swap_substitute(swap, &tool.variant);
  // The engine is prepared once with the tool's variant, so that its pen is
  // there for the first stroke.
  begin_variant_swap(swap);
  end_variant_swap(swap);
}

}  // namespace

void load_substituted_variant(CSubstitutedBrushTool& tool, int16_t id) {
  tool.resource_id = id;
  std::string text;
  const bool found = ReadResourceText(kStoredSubstituteType, id, &text) ||
                     ReadResourceText(kFactorySubstituteType, id, &text);
  TakeVariantText(tool, text, "SBBC " + std::to_string(id), found);
  MakeSubstitute(tool);
}

std::string resolve_brush_file(const std::string& relative, uint8_t location) {
  std::string root;
  if (relative.empty() || !brush_library_root_path(&root, location)) return {};
  const std::string path = root + relative;
  return brush_file_exists(path) ? path : std::string();
}

void load_substituted_variant_from_file(CSubstitutedBrushTool& tool, const std::string& relative) {
  tool.resource_id = -1;
  tool.file_path = relative;
  std::string text;
  const bool found =
      bw::platform::ReadWholeFile(resolve_brush_file(relative, kUserLocation), &text) ||
      bw::platform::ReadWholeFile(resolve_brush_file(relative, kApplicationLocation), &text);
  TakeVariantText(tool, text, relative, found);
  MakeSubstitute(tool);
}

bool store_substituted_variant(CSubstitutedBrushTool& tool, int16_t id) {
  TVXResourceMap* map = ResourceMapOf(substituted_variant_file());
  if (substituted_variant_file() <= 0 || map == nullptr) return false;
  std::string text;
  FormatVariantXml(&tool.variant, &text, false);
  // The new resource is made before the old one goes: without memory the
  // stored variant stays as it was.
  const bool put = put_resource_bytes(map, kStoredSubstituteType, id, TVXString255(), text.data(),
                                      uint32_t(text.size()));
  const VXStatus updated = map->Update();
  return put && updated == kVXNoErr;
}

bool write_substituted_variant_file(CSubstitutedBrushTool& tool, const std::string& relative) {
  std::string root;
  if (relative.empty() || !brush_library_root_path(&root, kUserLocation)) return false;
  const std::string path = root + relative;
  // The variant's folder is made as the library's folders are.
  for (size_t slash = path.find('/', root.size()); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (!brush_folder_exists(folder) && !create_brush_folder(folder)) return false;
  }
  return WriteVariantXml(&tool.variant, path);
}

void reset_substituted_variant(CSubstitutedBrushTool& tool, int16_t id) {
  std::string text;
  const bool found = ReadResourceText(kFactorySubstituteType, id, &text);
  TakeVariantText(tool, text, "SBBD " + std::to_string(id), found);
  store_substituted_variant(tool, id);
}

void reset_substituted_variant_file(CSubstitutedBrushTool& tool, const std::string& relative) {
  std::string text;
  const bool found =
      bw::platform::ReadWholeFile(resolve_brush_file(relative, kApplicationLocation), &text);
  TakeVariantText(tool, text, relative, found);
  write_substituted_variant_file(tool, relative);
}

void save_and_release_substituted_variant(CSubstitutedBrushTool& tool) {
  // Edits made while swapped in are in the tool's record once the swap ends.
  variant_swap_state& swap = get_variant_swap();
  end_variant_swap(swap);
  if (tool.resource_id != -1)
    store_substituted_variant(tool, tool.resource_id);
  else
    write_substituted_variant_file(tool, tool.file_path);
  clear_swap_substitute(swap);
}

namespace {

struct ClonerCategory {
  bool selected_by_tool = false;
  std::string remembered;
};

ClonerCategory& Cloner() {
  static ClonerCategory state;
  return state;
}

}  // namespace

std::string cloner_category_name() {
  TVXStringUTF8 name;
  return LoadIndexedStringWide(name, 1004, 3) ? std::string(name.UTF8CString()) : std::string();
}

void select_cloner_category() {
  ClonerCategory& c = Cloner();
  if (c.selected_by_tool) return;
  const std::string cloners = cloner_category_name();
  if (cloners.empty()) return;
  c.remembered = current_brush_category_name();
  if (c.remembered != cloners && !select_category_by_name(cloners).ok()) return;
  c.selected_by_tool = true;
  publish_current_variant();
}

void restore_brush_category() {
  ClonerCategory& c = Cloner();
  if (!c.selected_by_tool) return;
  c.selected_by_tool = false;
  if (c.remembered.empty() || current_brush_category_name() != cloner_category_name()) return;
  (void)select_category_by_name(c.remembered);
}

void reset_substituted_tools_for_tests() {
  set_substituted_variant_file(0);
  Cloner() = ClonerCategory{};
}

}  // namespace Quarn::Brushwerk::Tools

// ---- The tools ---------------------------------------------------------------

namespace {

using namespace Quarn::Brushwerk::Tools;

static_assert(std::is_trivially_copyable_v<brush_variant>);

// The fields every built-in variant shares, on a record cleared to zero.
void FillCommonDefaults(brush_variant& v) {
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.thinness = 1.0f;
  v.min_x_squeeze = v.min_y_squeeze = v.max_x_squeeze = v.max_y_squeeze = 1.0f;
  v.depth = 1.0f;
  v.resat = 1.0f;
  v.velocity_bias = 1.0f;
  v.squeeze_log = 2.0f;
  v.transition_finish = 1.571f;
  v.bristle_fraction = 0.42f;
  v.oil_profile = 8;
  v.color_variability_type = 1;
  v.z_drawing_type = 1;
  v.z_drawing_mask = 1;
}

struct DefaultFields {
  int32_t dab_type;
  int16_t pen_type;
  float radius, opacity, grain;
  int32_t profile;
  float spread, flow, min_radius_fraction;
  uint32_t dab_flags;
};

void FillDefaults(brush_variant& v, const DefaultFields& f) {
  FillCommonDefaults(v);
  v.dab_type = f.dab_type;
  v.pen_type = f.pen_type;
  v.stroke_type = 0;
  v.radius = f.radius;
  v.opacity = f.opacity;
  v.grain = f.grain;
  v.profile = f.profile;
  v.spread = f.spread;
  v.flow = f.flow;
  v.min_radius_fraction = f.min_radius_fraction;
  v.dab_flags = f.dab_flags;
}

constexpr DefaultFields kEraserDefaults{4, 23, 15.0f, 0.3f, 0.0f, 4, 0.0f, 0.0f, 0.5f, 0};
constexpr DefaultFields kRubberStampDefaults{0, 11, 25.0f, 1.0f, 0.35f, 6, 0.7f, 0.0f, 1.0f, 0};
constexpr DefaultFields kBurnDefaults{0, 20, 44.96f, 0.033f, 1.0f, 4, 0.7f, 400.0f, 1.0f, 2};
constexpr DefaultFields kDodgeDefaults{0, 19, 44.96f, 0.033f, 1.0f, 4, 0.7f, 400.0f, 0.356f, 98};

constexpr int16_t kBurnId = 6;

bool SwapAllowed(bool activating) {
  return variant_swap_allowed(get_variant_swap(), activating);
}

std::string StringTableText(const char* section, const char* key) {
  TVXStringUTF8 text;
  return lookup_string(section, key, &text) ? std::string(text.UTF8CString()) : std::string();
}

}  // namespace

// ---- The cloner ----

void CClonerTool::Activate(int16_t previous_tool) {
  select_cloner_category();
  CBrushTool::Activate(previous_tool);
}

// ---- Burn and dodge ----

void CBurnOrDodgeTool::Activate(int16_t previous_tool) {
  if (SwapAllowed(true)) load_substituted_variant(*this, id_);
  CSubstitutedBrushTool::Activate(previous_tool);
}

void CBurnOrDodgeTool::Deactivate(int16_t next_tool) {
  if (SwapAllowed(false)) save_and_release_substituted_variant(*this);
  CSubstitutedBrushTool::Deactivate(next_tool);
}

void CBurnOrDodgeTool::Reset() {
  if (id_ == kBurnId && get_variant_swap().substitute == &variant)
    save_and_release_substituted_variant(*this);
  reset_substituted_variant(*this, id_);
  load_substituted_variant(*this, id_);
}

void CBurnOrDodgeTool::FillDefaultVariant() {
  FillDefaults(variant, id_ == kBurnId ? kBurnDefaults : kDodgeDefaults);
}

namespace Quarn::Brushwerk::Tools {

// ---- The rubber stamp ----

CRubberStampTool::CRubberStampTool() {
  rubber_stamp_mode_source().AddListener(this, false);
}

CRubberStampTool::~CRubberStampTool() = default;

int16_t CRubberStampTool::ModeResourceId() const {
  return rubber_stamp_mode_source().GetValue() ? 1 : 2;
}

void CRubberStampTool::Activate(int16_t previous_tool) {
  load_substituted_variant(*this, ModeResourceId());
  CSubstitutedBrushTool::Activate(previous_tool);
}

void CRubberStampTool::Deactivate(int16_t next_tool) {
  save_and_release_substituted_variant(*this);
  CSubstitutedBrushTool::Deactivate(next_tool);
}

void CRubberStampTool::Reset() {
  save_and_release_substituted_variant(*this);
  reset_substituted_variant(*this, ModeResourceId());
  load_substituted_variant(*this, ModeResourceId());
}

void CRubberStampTool::FillDefaultVariant() {
  FillDefaults(variant, kRubberStampDefaults);
}

void CRubberStampTool::ReloadVariant() {
  // Only the current tool holds the substitute.
  if (get_variant_swap().substitute != &variant) return;
  save_and_release_substituted_variant(*this);
  load_substituted_variant(*this, ModeResourceId());
}

void CRubberStampTool::OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource*) {
  ReloadVariant();
}

// ---- The eraser ----

CEraserTool::CEraserTool()
    : hard_path(StringTableText("BrushDefaults", "HardEraserXMLPath")),
      soft_path(StringTableText("BrushDefaults", "SoftEraserXMLPath")) {
  eraser_mode_source().AddListener(this, false);
}

CEraserTool::~CEraserTool() = default;

bool CEraserTool::EffectiveHard() const {
  return eraser_mode_source().GetValue() != option_mode;
}

void CEraserTool::LoadEraserVariant() {
  // A tool made before the string tables were read looks its paths up now.
  if (hard_path.empty() && soft_path.empty()) {
    hard_path = StringTableText("BrushDefaults", "HardEraserXMLPath");
    soft_path = StringTableText("BrushDefaults", "SoftEraserXMLPath");
  }
  load_substituted_variant_from_file(*this, EffectiveHard() ? hard_path : soft_path);
}

void CEraserTool::Activate(int16_t previous_tool) {
  if (SwapAllowed(true)) {
    option_mode = false;
    LoadEraserVariant();
    publish_current_variant();
  }
  CSubstitutedBrushTool::Activate(previous_tool);
}

void CEraserTool::Deactivate(int16_t next_tool) {
  if (SwapAllowed(false)) save_and_release_substituted_variant(*this);
  CSubstitutedBrushTool::Deactivate(next_tool);
}

void CEraserTool::Reset() {
  save_and_release_substituted_variant(*this);
  reset_substituted_variant_file(*this, EffectiveHard() ? hard_path : soft_path);
  LoadEraserVariant();
}

void CEraserTool::FillDefaultVariant() {
  FillDefaults(variant, kEraserDefaults);
  variant.radius_log = float(fixed_log(15 * 65536)) / 65536.0f;
  variant.wet = 1;
}

void CEraserTool::ReloadVariant() {
  if (get_variant_swap().substitute != &variant) return;
  save_and_release_substituted_variant(*this);
  option_mode = false;
  LoadEraserVariant();
  publish_current_variant();
}

void CEraserTool::OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource*) {
  ReloadVariant();
}

DocEventContext CEraserTool::FollowOptionKey(const DocEventContext& event) {
  const bool option_alone = (event.modifiers & kToolModifierMask) == kModifierOption;
  if (option_alone != option_mode) {
    save_and_release_substituted_variant(*this);
    option_mode = option_alone;
    HideFeedback(event.view, true);
    LoadEraserVariant();
  }
  DocEventContext passed = event;
  if (option_alone) passed.modifiers = 0;
  return passed;
}

void CEraserTool::MouseDown(const DocEventContext& event) {
  CSubstitutedBrushTool::MouseDown(FollowOptionKey(event));
}

void CEraserTool::AdjustCursor(const DocEventContext& event) {
  CSubstitutedBrushTool::AdjustCursor(FollowOptionKey(event));
}

}  // namespace Quarn::Brushwerk::Tools
