#include "app/autopaint/StyleFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/brushes/VariantXml.h"
#include "app/databinding/XmlNode.h"
#include "app/services/ContentFolders.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "foundation/VXFolders.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace bw::autopaint {

namespace {

struct StyleState {
  StyleTable styles;
  SmartStrokeStyleTable smart;
  AutoPaintingStyle custom;
  bool custom_active = false;
  int32_t last_smart_blur = 0;
  bool loaded = false;
  bool styles_read = false;
  bool smart_read = false;
};
std::unique_ptr<StyleState>& StateSlot() {
  static std::unique_ptr<StyleState> state;
  return state;
}
StyleState& State() {
  auto& slot = StateSlot();
  if (!slot) slot = std::make_unique<StyleState>();
  return *slot;
}

constexpr char kCustomStyleFile[] = "Custom AP Style.xml";

// The ".xml" files of a folder in sorted order (hidden files and sidecars
// left out; folders skipped).
std::vector<std::string> style_files_in(const std::string& folder) {
  std::vector<std::string> out;
  FSRef ref;
  bool is_folder = false;
  if (PathToFSRef(TVXStringUTF8(folder.c_str()), &ref, &is_folder) != 0 || !is_folder) return out;
  std::vector<FSRef> items;
  uint32_t count = 0;
  bool changed = false;
  if (GetFolderContents(ref, &items, &count, &changed) != 0) return out;
  for (const FSRef& item : items) {
    const std::string name = std::filesystem::path(item.path).filename().string();
    if (name.empty() || name[0] == '.' || bw::platform::IsSidecarName(name)) continue;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.substr(dot + 1) != "xml") continue;
    std::error_code ec;
    if (std::filesystem::is_directory(item.path, ec)) continue;
    out.push_back(item.path);
  }
  return out;
}

int16_t style_int(const XmlNode* node, const char* key) {
  return int16_t(std::atoi(node->GetAttribute(key).c_str()));
}
bool style_bool(const XmlNode* node, const char* key) {
  return ParseStyleBool(node->GetAttribute(key));
}
// A real attribute that is absent or no number keeps the field's value.
void style_real(const XmlNode* node, const char* key, int32_t* field) {
  float value = 0.0f;
  if (ParseStyleReal(node->GetAttribute(key), &value))
    *field = int32_t(std::trunc(double(value) * 65536.0 + 0.5));
}
void style_degrees(const XmlNode* node, const char* key, int32_t* field) {
  float value = 0.0f;
  if (ParseStyleReal(node->GetAttribute(key), &value)) *field = style_degrees_to_fixed(value);
}

XmlNode* child(XmlNode* node, const char* name) {
  return node != nullptr ? node->FindChild(name) : nullptr;
}

// The fields of a style document's elements into `s`.
void read_style_elements(XmlNode* root, AutoPaintingStyle* s, std::string* name) {
  if (XmlNode* n = child(root, "auto-painting-style-name"); n != nullptr && name != nullptr)
    *name = n->GetAttribute("style-name");
  XmlNode* p = child(root, "auto-painting-style-parameters");
  if (p == nullptr) return;
  style_real(p, "smart-blur", &s->smartBlur);
  s->edgeEffect = style_int(p, "edge-effect");
  s->colorScheme = style_int(p, "color-scheme");
  s->paper = style_int(p, "paper");
  copy_brush_name(s->category, p->GetAttribute("brush-category"));
  copy_brush_name(s->variant, p->GetAttribute("brush-variant"));
  s->strokeMode = style_int(p, "custom-stroke-mode");
  if (XmlNode* smart = child(p, "smart-strokes-settings")) {
    s->smartStrokeStyle = style_int(smart, "smart-stroke-style");
    style_real(smart, "smart-stroke-detail", &s->smartStrokeDetail);
  }
  if (XmlNode* r = child(p, "random-strokes-settings")) {
    s->shape = style_int(r, "shape");
    style_real(r, "randomness", &s->randomness);
    s->randomPressure = style_bool(r, "random-pressure");
    style_real(r, "pressure", &s->pressure);
    s->randomLength = style_bool(r, "random-length");
    style_real(r, "length", &s->length);
    s->randomRotation = style_bool(r, "random-rotation");
    style_degrees(r, "rotation", &s->rotation);
    style_real(r, "brush-size", &s->brushSize);
    style_real(r, "number-of-strokes", &s->strokeCount);
  }
}

// Base 16 as a stream reads it: blanks, an optional 0x, the hex digits.
bool parse_hex(const std::string& text, int32_t* out) {
  std::istringstream in(text);
  uint32_t value = 0;
  in >> std::hex >> value;
  if (in.fail()) return false;
  *out = int32_t(value);
  return true;
}

void read_pass(const XmlNode* p, SmartStrokeStyle* s, int i) {
  const std::pair<const char*, int32_t*> reals[] = {
      {"clone-source-smoothing", &s->smoothing[i]},
      {"avg-stroke-length", &s->avgLength[i]},
      {"min-stroke-length", &s->minLength[i]},
      {"max-stroke-length", &s->maxLength[i]},
      {"rand-stroke-length", &s->randLength[i]},
      {"stroke-sampling", &s->sampling[i]},
      {"gradient-threshold", &s->gradientThreshold[i]},
      {"details-threshold", &s->detailsThreshold[i]},
      {"loops", &s->loops[i]},
      {"brush-size", &s->brushSize[i]},
  };
  for (const auto& [key, field] : reals) style_real(p, key, field);
  copy_brush_name(s->category[i], p->GetAttribute("brush-category"));
  copy_brush_name(s->variant[i], p->GetAttribute("brush-variant"));
  s->color[i] = SmartStrokeColor{1, 2};
  const std::string& colour = p->GetAttribute("color");
  if (colour.empty()) return;
  std::string lower = colour;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (lower == "clone-on") {
    s->color[i].value = 1;
  } else if (lower == "clone-off") {
    s->color[i].value = 0;
  } else if (int32_t value = 0; parse_hex(colour, &value)) {
    s->color[i] = SmartStrokeColor{0, value};
  }
}

std::string attribute_line(int tabs, const char* key, const std::string& value, bool last) {
  std::string line(size_t(tabs), '\t');
  line += key;
  line += "=\"";
  line += value;
  line += last ? "\">\n" : "\"\n";
  return line;
}

std::string fixed_text(int32_t value) {
  return format_style_real(double(value) / 65536.0);
}

int16_t primary_file() {
  auto primary = services_shell_services().primary_resource_file;
  return primary != nullptr ? primary() : int16_t(-1);
}

}  // namespace

StyleTable& GetStyleTable() {
  return State().styles;
}
SmartStrokeStyleTable& GetSmartStrokeStyleTable() {
  return State().smart;
}
AutoPaintingStyle& custom_style() {
  return State().custom;
}
bool custom_style_active() {
  return State().custom_active;
}
void set_custom_style_active(bool active) {
  State().custom_active = active;
}
int32_t& last_smart_blur() {
  return State().last_smart_blur;
}
void mark_styles_loaded() {
  State().loaded = true;
}
bool styles_loaded() {
  return State().loaded;
}

bool ParseStyleBool(std::string_view text) {
  return text == "True";
}

bool ParseStyleReal(std::string_view text, float* out) {
  std::istringstream in{std::string(text)};
  float value = 0.0f;
  in >> value;
  if (in.fail()) return false;
  *out = value;
  return true;
}

int32_t style_degrees_to_fixed(float degrees) {
  const auto fixed = int64_t(std::trunc(double(degrees) * 65536.0 + 0.5));
  return int32_t(fixed * 1143 / 65536);
}

double style_fixed_to_degrees(int32_t radians) {
  const double scaled = std::trunc(double(radians) * 180.0);
  return std::trunc(scaled / 205888.0 * 65536.0) / 65536.0;
}

std::string format_style_real(double value) {
  return format_float_value(value, "%5.3f");
}

bool read_style_file(const std::string& path, AutoPaintingStyle* working, std::string* name) {
  XmlNode* root = nullptr;
  if (!XmlNode::LoadFile(root, path) || root == nullptr) {
    delete root;
    return false;
  }
  AutoPaintingStyle s = *working;
  std::string n;
  read_style_elements(root, &s, &n);
  delete root;
  *working = s;
  if (name != nullptr) *name = n;
  return true;
}

int read_style_folder(const std::string& folder, StyleTable* table) {
  AutoPaintingStyle working = base_style();
  int read = 0;
  for (const std::string& path : style_files_in(folder)) {
    if (table->count >= kMaxStyles) break;
    std::string name;
    if (!read_style_file(path, &working, &name)) continue;
    table->records[table->count] = working;
    table->names[table->count] = name;
    table->stems[table->count] = std::filesystem::path(path).stem().string();
    ++table->count;
    ++read;
  }
  return read;
}

bool read_smart_stroke_file(const std::string& path, SmartStrokeStyle* style, std::string* name) {
  XmlNode* root = nullptr;
  if (!XmlNode::LoadFile(root, path) || root == nullptr) {
    delete root;
    return false;
  }
  SmartStrokeStyle s;
  int passes = 0;
  for (XmlNode* p : root->Children()) {
    if (passes >= kMaxSmartPasses) break;
    if (p->GetName() != "smart-stroke-style-parameters") continue;
    read_pass(p, &s, passes++);
  }
  s.passCount = int16_t(passes);
  if (name != nullptr) {
    XmlNode* n = root->FindChild("smart-stroke-style-name");
    *name = n != nullptr ? n->GetAttribute("style-name") : std::string();
  }
  delete root;
  *style = s;
  return true;
}

int read_smart_stroke_folder(const std::string& folder, SmartStrokeStyleTable* table) {
  int read = 0;
  for (const std::string& path : style_files_in(folder)) {
    if (table->count >= kMaxSmartStrokeStyles) break;
    SmartStrokeStyle style;
    std::string name;
    if (!read_smart_stroke_file(path, &style, &name)) continue;
    table->records[table->count] = style;
    table->names[table->count] = name;
    ++table->count;
    ++read;
  }
  return read;
}

namespace {
std::string resources_folder(int kind) {
  std::string folder;
  if (!content_folder_path(kFolderBundleResources, &folder)) return {};
  return folder + ContentFolders::GetContentPath(kind, 0).UTF8CString();
}
}  // namespace

bool ReadAutoPaintingStyles() {
  StyleState& s = State();
  if (s.styles.count > 0) return true;
  if (!s.styles_read) {
    s.styles_read = true;
    ReadCustomStyle();
    if (const std::string folder = resources_folder(kContentAutoPaintingStyles); !folder.empty())
      read_style_folder(folder, &s.styles);
  }
  return s.styles.count > 0;
}

bool ReadSmartStrokeStyles() {
  StyleState& s = State();
  if (s.smart.count > 0) return true;
  if (!s.smart_read) {
    s.smart_read = true;
    if (const std::string folder = resources_folder(kContentSmartStrokeStyles); !folder.empty())
      read_smart_stroke_folder(folder, &s.smart);
  }
  return s.smart.count > 0;
}

bool read_custom_style_file(const std::string& path) {
  AutoPaintingStyle& custom = State().custom;
  if (!read_style_file(path, &custom, nullptr)) return false;
  // The style menu shows it first from now on (its own selection comes
  // with the style menus).
  State().custom_active = true;
  return true;
}

void ReadCustomStyle() {
  if (const std::string path = CustomStylePath(); !path.empty()) read_custom_style_file(path);
}

void CopyStyle(AutoPaintingStyle& out, int16_t n) {
  ReadAutoPaintingStyles();
  const StyleTable& t = State().styles;
  if (n >= 1 && n <= t.count) out = t.records[n - 1];
}

void CopySmartStrokeStyle(SmartStrokeStyle& out, int16_t n) {
  ReadSmartStrokeStyles();
  const SmartStrokeStyleTable& t = State().smart;
  if (n >= 1 && n <= t.count) out = t.records[n - 1];
}

std::string custom_style_text(const AutoPaintingStyle& s) {
  std::string text;
  text += "<?xml version=\"1.0\"?>\n";
  text += "<!-- Custom Auto-Painting Style -->\n";
  text += "<auto-painting-style-definition>\n";
  text += "\t<auto-painting-style-name\n";
  text += "\t\tstyle-name=\"Custom Style\">\n";
  text += "\t</auto-painting-style-name>\n";
  text += "\t<auto-painting-style-parameters\n";
  text += attribute_line(3, "smart-blur", fixed_text(s.smartBlur), false);
  text += attribute_line(3, "edge-effect", std::to_string(s.edgeEffect), false);
  text += attribute_line(3, "color-scheme", std::to_string(s.colorScheme), false);
  text += attribute_line(3, "paper", std::to_string(s.paper), false);
  text += attribute_line(3, "brush-category", s.category, false);
  text += attribute_line(3, "brush-variant", s.variant, false);
  text += attribute_line(3, "custom-stroke-mode", std::to_string(s.strokeMode), true);
  text += "\t\t<smart-strokes-settings\n";
  text += attribute_line(3, "smart-stroke-style", std::to_string(s.smartStrokeStyle), false);
  text += attribute_line(3, "smart-stroke-detail", fixed_text(s.smartStrokeDetail), true);
  text += "\t\t</smart-strokes-settings>\n";
  text += "\t\t<random-strokes-settings\n";
  text += attribute_line(3, "shape", std::to_string(s.shape), false);
  text += attribute_line(3, "randomness", fixed_text(s.randomness), false);
  text += attribute_line(3, "random-pressure", format_bool_value(s.randomPressure), false);
  text += attribute_line(3, "pressure", fixed_text(s.pressure), false);
  text += attribute_line(3, "random-length", format_bool_value(s.randomLength), false);
  text += attribute_line(3, "length", fixed_text(s.length), false);
  text += attribute_line(3, "random-rotation", format_bool_value(s.randomRotation), false);
  text +=
      attribute_line(3, "rotation", format_style_real(style_fixed_to_degrees(s.rotation)), false);
  text += attribute_line(3, "brush-size", fixed_text(s.brushSize), false);
  text += attribute_line(3, "number-of-strokes", fixed_text(s.strokeCount), true);
  text += "\t\t</random-strokes-settings>\n";
  text += "\t</auto-painting-style-parameters>\n";
  text += "</auto-painting-style-definition>\n";
  return text;
}

bool write_custom_style_file(const std::string& path, const AutoPaintingStyle& style) {
  if (path.empty()) return false;
  const std::string text = custom_style_text(style);
  if (!bw::platform::WriteFileAtomically(path, text.data(), text.size(), nullptr)) return false;
  bw::platform::FinderInfo info;
  info.type = kStyleFileType;
  info.creator = kStyleFileCreator;
  (void)bw::platform::WriteFinderInfo(path, info);
  return true;
}

std::string CustomStylePath() {
  std::string folder;
  if (!user_content_folder_path(&folder)) return {};
  return folder + kCustomStyleFile;
}

bool WriteAutoPaintingStyle() {
  return write_custom_style_file(CustomStylePath(), State().custom);
}

bool SaveStyleChoice() {
  const int16_t file = primary_file();
  if (file < 0) return false;
  uint8_t bytes[2];
  bw::platform::StoreLE16(bytes, uint16_t(auto_painting_sources().style.GetValue()));
  int16_t id = kStyleChoiceId;
  return write_resource_bytes(file, sizeof bytes, bytes, kStyleChoiceType, &id, "", true);
}

void LoadStyleChoice() {
  const int16_t file = primary_file();
  if (file < 0) return;
  uint8_t bytes[2] = {};
  // A shorter resource is no style choice.
  if (!read_resource_by_id(file, sizeof bytes, bytes, kStyleChoiceType, kStyleChoiceId)) return;
  auto_painting_sources().style.SetValue(int16_t(bw::platform::LoadLE16(bytes)));
  if (AutoPainting* behavior = GetAutoPaintingBehavior()) behavior->SyncPresetSelection();
}

void save_styles_at_quit() {
  (void)SaveStyleChoice();
  const std::string path = CustomStylePath();
  if (path.empty()) return;
  if (State().custom_active) {
    (void)write_custom_style_file(path, State().custom);
    return;
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(bw::platform::FinderInfoSidecarPath(path), ec);
}

void reset_style_files_for_tests() {
  StateSlot().reset();
}

}  // namespace bw::autopaint
