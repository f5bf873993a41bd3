#include "app/menus/PaletteCommands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/brushes/CurrentBrush.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/menus/IconText.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/tools/ToolChoice.h"

namespace Quarn::Brushwerk::Commands {

namespace palette_commands_detail {
namespace {

namespace fs = std::filesystem;

constexpr size_t kLineMost = 255;
constexpr size_t kLibraryLineMost = 510;
constexpr std::string_view kClassPrefix = "class ";
constexpr int16_t kScriptPlayingSource = 288;
constexpr int16_t kBrushToolId = 1;

template <class T>
CCommand* make() {
  return new (std::nothrow) T();
}

// The name each class gives, taken from a temporary object as the classes
// themselves answer it.
template <class T>
void register_class() {
  const T probe;
  register_palette_command_class(palette_command_registry(), probe.ClassName(), &make<T>);
}

struct Owners {
  std::array<SelectorGetter, kLibraryKinds> selectors;
  std::array<LibraryItemServices, kLibraryKinds> libraries;
  std::array<bool, kLibraryKinds> library_bound{};
  std::string search_root;
  bool search_root_set = false;
  int64_t probes = 0;
};

Owners& owners() {
  static Owners o;
  return o;
}

std::string cut(std::string_view text, size_t most) {
  return std::string(text.substr(0, most));
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

std::string last_component(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string search_root() {
  const Owners& o = owners();
  if (o.search_root_set) return o.search_root;
  TVXStringUTF8 folder;
  if (!GetContentFolders().GetFolderPath(kFolderWorkspace, folder)) return {};
  return folder.UTF8String();
}

void log_unavailable(const char* what) {
  const std::string line = std::string(what) + " not available";
  ::log_alert_text(line.c_str());
}

// A field line: the line is consumed whole and the field keeps what fits.
bool read_field(CommandTextInput& in, size_t line_most, size_t field_most, std::string* out) {
  std::string line;
  if (!in.ReadLine(&line, line_most)) return false;
  *out = cut(line, field_most);
  return true;
}

bool scan_cell(const std::string& line, int16_t* column, int16_t* row, int16_t* span) {
  short c = 0, r = 0, s = 0;
  if (std::sscanf(line.c_str(), "%hd*%hd*%hd", &c, &r, &s) != 3) return false;
  *column = c;
  *row = r;
  *span = s;
  return true;
}

bool search_folder(const fs::path& folder, const std::string& wanted,
                   const std::vector<uint32_t>& types, std::string* result, uint32_t* matched) {
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  // The iterator's order is the file system's; sorting makes the first
  // match the same on every machine.
  std::sort(entries.begin(), entries.end());
  std::vector<fs::path> subfolders;
  for (const fs::path& entry : entries) {
    if (user_cancelled()) return false;
    if (fs::is_directory(entry, error)) {
      subfolders.push_back(entry);
      continue;
    }
    if (!same_ignoring_case(entry.filename().string(), wanted)) continue;
    uint32_t type = bw::platform::FourCC("****");
    ++owners().probes;
    if (!bw::fileio::probe_file_type(entry.string(), &type).ok())
      type = bw::platform::FourCC("****");
    if (std::find(types.begin(), types.end(), type) == types.end()) continue;
    *result = entry.string();
    if (matched != nullptr) *matched = type;
    return true;
  }
  for (const fs::path& sub : subfolders) {
    if (user_cancelled()) return false;
    if (search_folder(sub, wanted, types, result, matched)) return true;
  }
  return false;
}

}  // namespace
}  // namespace palette_commands_detail

// ---- Text streams ----

bool CommandTextInput::ReadLine(std::string* line, size_t most) {
  if (failed_ || AtEnd()) {
    failed_ = true;
    return false;
  }
  size_t end = text_.find('\r', position_);
  if (end == std::string::npos) end = text_.size();
  const size_t length = end - position_;
  const size_t start = position_;
  position_ = end < text_.size() ? end + 1 : end;
  if (length > most) {
    failed_ = true;
    return false;
  }
  line->assign(text_, start, length);
  return true;
}

bool CommandTextInput::ReadNumber(int base, int64_t* value) {
  if (failed_) return false;
  while (!AtEnd() && (text_[position_] == ' ' || text_[position_] == '\r' ||
                      text_[position_] == '\n' || text_[position_] == '\t'))
    ++position_;
  const char* start = text_.data() + position_;
  const char* end = text_.data() + text_.size();
  int64_t parsed = 0;
  const auto [stop, error] = std::from_chars(start, end, parsed, base);
  if (error != std::errc() || (base == 16 && start != end && *start == '-')) {
    failed_ = true;
    return false;
  }
  position_ += static_cast<size_t>(stop - start);
  *value = parsed;
  return true;
}

void CommandTextInput::SkipLine() {
  if (failed_) return;
  const size_t end = text_.find('\r', position_);
  position_ = end == std::string::npos ? text_.size() : end + 1;
}

void CommandTextOutput::WriteLine(std::string_view line) {
  text_.append(line);
  text_.push_back('\r');
}

// ---- Owners of the libraries ----

void set_library_selector(LibraryKind kind, SelectorGetter getter) {
  palette_commands_detail::owners().selectors[static_cast<int>(kind)] = std::move(getter);
}

CDropDownListControl* library_selector(LibraryKind kind) {
  const SelectorGetter& getter =
      palette_commands_detail::owners().selectors[static_cast<int>(kind)];
  return getter ? getter() : nullptr;
}

void set_library_item_services(LibraryKind kind, LibraryItemServices services) {
  auto& o = palette_commands_detail::owners();
  const int k = static_cast<int>(kind);
  o.library_bound[k] = services.current_library && services.open_library && services.current_item &&
                       services.load_item;
  o.libraries[k] = std::move(services);
}

const LibraryItemServices* library_item_services(LibraryKind kind) {
  auto& o = palette_commands_detail::owners();
  const int k = static_cast<int>(kind);
  return o.library_bound[k] ? &o.libraries[k] : nullptr;
}

void set_library_search_root(std::string folder) {
  auto& o = palette_commands_detail::owners();
  o.search_root = std::move(folder);
  o.search_root_set = true;
}

std::string find_library_file(const std::string& folder, const std::string& name,
                              const std::vector<uint32_t>& types, uint32_t* matched) {
  using namespace palette_commands_detail;
  if (folder.empty() || name.empty()) return {};
  std::string result;
  if (!search_folder(fs::path(folder), name, types, &result, matched)) return {};
  return result;
}

int64_t library_search_probe_count() {
  return palette_commands_detail::owners().probes;
}

// ---- The commands ----

void CCommand::Write(CommandTextOutput& out) const {
  out.WriteLine(ClassName());
}

CCustomPalCommand::CCustomPalCommand(std::string_view name, std::string_view label)
    : name(palette_commands_detail::cut(name, kNameMost)),
      label(palette_commands_detail::cut(label, kLabelMost)) {}

CCustomPalCommand::~CCustomPalCommand() {
  if (icon != nullptr) bw::platform::DisposeHandle(icon);
  icon = nullptr;
}

void CCustomPalCommand::Write(CommandTextOutput& out) const {
  CCommand::Write(out);
  write_icon_text(icon, out);
  out.WriteLine(name);
  out.WriteLine(label);
  out.WriteLine(std::to_string(column) + "*" + std::to_string(row) + "*" + std::to_string(span));
}

bool CCustomPalCommand::Read(CommandTextInput& in) {
  using namespace palette_commands_detail;
  if (icon != nullptr) bw::platform::DisposeHandle(icon);
  icon = read_icon_text(in);
  if (in.Failed()) return false;
  std::string cell;
  if (!read_field(in, kLineMost, kNameMost, &name) ||
      !read_field(in, kLineMost, kLabelMost, &label) || !in.ReadLine(&cell, kLineMost))
    return false;
  return scan_cell(cell, &column, &row, &span);
}

bw::platform::Handle CCustomPalCommand::GetIcon() {
  if (icon != nullptr) return icon;
  CDropDownListControl* selector = GetSelector();
  if (selector == nullptr) return nullptr;
  for (int32_t i = 0; i < selector->GetItemCount(); ++i) {
    if (selector->GetItemName(i) != name) continue;
    icon = copy_icon_handle(selector->GetItemData(i));
    return icon;
  }
  return nullptr;
}

void CCustomPalLibCommand::Write(CommandTextOutput& out) const {
  if (!Writable()) return;
  CCustomPalCommand::Write(out);
  out.WriteLine(library.UTF8String());
}

bool CCustomPalLibCommand::Read(CommandTextInput& in) {
  using namespace palette_commands_detail;
  if (!CCustomPalCommand::Read(in)) return false;
  std::string file;
  if (!in.ReadLine(&file, kLibraryLineMost)) return false;
  library.AssignUTF8(file.c_str());
  return true;
}

bool CCustomPalLibCommand::Execute() {
  using namespace palette_commands_detail;
  const LibraryItemServices* services = library_item_services(Kind());
  if (services == nullptr) {
    log_unavailable(ClassName());
    return false;
  }
  const std::string wanted = library.UTF8String();
  if (!same_ignoring_case(last_component(services->current_library()), wanted)) {
    const std::string path = find_library_file(search_root(), wanted, FileTypes());
    // An empty path still goes to the owner, whose open reports the failure.
    if (!services->open_library(path)) return false;
  }
  if (services->current_item() != name) {
    if (CDropDownListControl* selector = GetSelector()) selector->SelectByName(name);
    services->load_item(name);
  }
  return true;
}

bool CCmdDoScript::Execute() {
  // The script library keeps no path and no names to find a script by yet
  // (app/scripts/ScriptLibrary.h): the button says so and plays nothing.
  palette_commands_detail::log_unavailable(ClassName());
  return false;
}

void CCmdDoScript::AddListener(palette_obj* button) {
  if (button != nullptr)
    register_data_source_listener(true, palette_commands_detail::kScriptPlayingSource, button);
}

void CCmdDoScript::RemoveListener(palette_obj* button) {
  if (button != nullptr)
    register_data_source_listener(false, palette_commands_detail::kScriptPlayingSource, button);
}

CCmdSetBrush::CCmdSetBrush(const TVXStringUTF8& library, std::string_view category,
                           std::string_view label, std::string_view variant)
    : CCustomPalLibCommand(library, category, label),
      variant(palette_commands_detail::cut(variant, kVariantMost)) {}

bool CCmdSetBrush::Execute() {
  using namespace palette_commands_detail;
  const Status chosen = set_current_brush(library.UTF8String(), name, variant);
  if (!chosen.ok()) {
    report_failure(chosen);
    return false;
  }
  Quarn::Brushwerk::Tools::choose_tool(palette_commands_detail::kBrushToolId);
  if (variant.empty()) {
    // From now on the command names the variant that was actually chosen.
    if (CDropDownListControl* variants = library_selector(LibraryKind::kBrushVariant)) {
      const int32_t selected = variants->SelectedIndex();
      variant = cut(variants->GetItemName(selected), kVariantMost);
      label = cut(variants->GetItemLabel(selected), kLabelMost);
    }
  }
  return true;
}

void CCmdSetBrush::Write(CommandTextOutput& out) const {
  if (!Writable()) return;
  CCustomPalLibCommand::Write(out);
  out.WriteLine(variant);
}

bool CCmdSetBrush::Read(CommandTextInput& in) {
  using namespace palette_commands_detail;
  return CCustomPalLibCommand::Read(in) && read_field(in, kVariantMost, kVariantMost, &variant);
}

CCmdMenuCmd::CCmdMenuCmd(std::string_view name, std::string_view label, std::string_view menu_key)
    : CCustomPalCommand(name, label), menu_key(menu_key) {}

bool CCmdMenuCmd::Execute() {
  // The key, not the displayed name: a display text names no command
  // reliably (it is localised and may repeat across menus).
  if (menu_key.empty()) return false;
  return Menus::execute_command_by_name(menu_key, nullptr, 0, 0);
}

void CCmdMenuCmd::Write(CommandTextOutput& out) const {
  if (!Writable()) return;
  CCustomPalCommand::Write(out);
  out.WriteLine(menu_key);
}

bool CCmdMenuCmd::Read(CommandTextInput& in) {
  using namespace palette_commands_detail;
  return CCustomPalCommand::Read(in) && read_field(in, kLineMost, kMenuKeyMost, &menu_key);
}

namespace palette_commands_detail {
namespace {

void follow_menu_key(bool add, const std::string& key, palette_obj* button) {
  if (button == nullptr || key.empty()) return;
  unsigned char counted[256];
  const size_t length = std::min<size_t>(key.size(), 255);
  counted[0] = static_cast<unsigned char>(length);
  std::copy_n(key.begin(), length, counted + 1);
  register_listener_by_name(add, counted, button);
}

}  // namespace
}  // namespace palette_commands_detail

void CCmdMenuCmd::AddListener(palette_obj* button) {
  palette_commands_detail::follow_menu_key(true, menu_key, button);
}

void CCmdMenuCmd::RemoveListener(palette_obj* button) {
  palette_commands_detail::follow_menu_key(false, menu_key, button);
}

// ---- The registry ----

PaletteCommandRegistry& palette_command_registry() {
  // Never destroyed: commands may be read while other objects go away at exit.
  static auto* registry = new PaletteCommandRegistry();
  return *registry;
}

void register_palette_command_class(PaletteCommandRegistry& registry, const char* name,
                                    CommandFactory factory) {
  registry[std::string(name)] = factory;
}

CommandFactory FindCommandFactory(std::string_view name) {
  const PaletteCommandRegistry& registry = palette_command_registry();
  const auto found = registry.find(std::string(name));
  return found != registry.end() ? found->second : nullptr;
}

void RegisterCommandClasses() {
  using namespace palette_commands_detail;
  register_class<CCmdSetBrush>();
  register_class<CCmdSetPaper>();
  register_class<CCmdSetPattern>();
  register_class<CCmdSetGrad>();
  register_class<CCmdSetWeave>();
  register_class<CCmdSetNozzle>();
  register_class<CCmdSetBrushLook>();
  register_class<CCmdDoScript>();
  register_class<CCmdMenuCmd>();
}

std::unique_ptr<CCommand> ReadPaletteCommand(const PaletteCommandRegistry& registry,
                                             CommandTextInput& in) {
  using namespace palette_commands_detail;
  std::string line;
  if (!in.ReadLine(&line, kLineMost)) return nullptr;
  auto found = registry.find(line);
  if (found == registry.end() && line.starts_with(kClassPrefix))
    found = registry.find(line.substr(kClassPrefix.size()));
  if (found == registry.end()) return nullptr;
  std::unique_ptr<CCommand> command(found->second());
  if (command == nullptr || !command->Read(in)) return nullptr;
  return command;
}

void reset_command_classes_for_tests() {
  palette_command_registry().clear();
  RegisterCommandClasses();
  palette_commands_detail::owners() = {};
}

}  // namespace Quarn::Brushwerk::Commands
