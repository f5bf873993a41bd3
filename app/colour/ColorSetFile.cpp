#include "app/colour/ColorSetFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <vector>

#include "app/colour/ColorSetCommands.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/ColourHelpers.h"
#include "app/databinding/DataSource.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/FileDialogs.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"

using namespace bw::scriptcore;

namespace color_set_file_detail {

constexpr uint32_t kTypeText = 0x54455854;          // 'TEXT'
constexpr uint32_t kTypeColourSet = 0x50435354;     // 'PCST'
constexpr uint32_t kCreatorBrushwerk = 0x515A5043;  // 'QZPC'
constexpr size_t kNameLimit = 255;
constexpr int32_t kMostCells = 16000;  // rows x columns x 2 stays within 32000

enum Keyword { kRows, kCols, kWidth, kHeight, kTextHeight, kModified, kSpacing, kNone };
constexpr const char* kKeywords[] = {"ROWS",       "COLS",     "WIDTH",  "HEIGHT",
                                     "TEXTHEIGHT", "MODIFIED", "SPACING"};

// The line's first word as a header keyword, with its number: kNone for a
// line of no word or another word; false for a keyword without a number.
bool read_header(const char** at, Keyword* keyword, int16_t* value) {
  *keyword = kNone;
  const char* p = *at;
  skip_blanks(&p);
  char word[kScriptWordMax + 1] = {};
  if (!scan_word(&p, word, true)) return true;
  for (int k = 0; k < kNone; ++k)
    if (std::strcmp(word, kKeywords[k]) == 0) *keyword = Keyword(k);
  if (*keyword == kNone) return true;
  skip_blanks(&p);
  if (scan_short(&p, value) != ScanResult::kOk) return false;
  *at = p;
  return true;
}

bool letter(const char** at, char upper) {
  if (std::toupper(static_cast<unsigned char>(**at)) != upper) return false;
  ++*at;
  return true;
}

bool mark(const char** at, char c) {
  skip_blanks(at);
  if (**at != c) return false;
  ++*at;
  skip_blanks(at);
  return true;
}

// A component outside 0..255 is held to that range.
bool component(const char** at, uint32_t* out) {
  int16_t v = 0;
  if (scan_short(at, &v) != ScanResult::kOk) return false;
  *out = uint32_t(std::clamp<int32_t>(v, 0, 255));
  skip_blanks(at);
  return true;
}

bool real(const char** at, int32_t* out) {
  double v = 0;
  if (scan_real(at, &v) != ScanResult::kOk) return false;
  *out = variability_from_real(v);
  return true;
}

// "X: n" with one or two letters before the colon.
bool labelled_component(const char** at, const char* label, uint32_t* out) {
  skip_blanks(at);
  for (const char* l = label; *l != 0; ++l)
    if (!letter(at, *l)) return false;
  return mark(at, ':') && component(at, out);
}

bool labelled_real(const char** at, const char* label, int32_t* out) {
  skip_blanks(at);
  for (const char* l = label; *l != 0; ++l)
    if (!letter(at, *l)) return false;
  return mark(at, ':') && real(at, out);
}

// Two letters and a space or colon start an optional part.
bool part_starts(const char* at, char first, char second) {
  return std::toupper(static_cast<unsigned char>(at[0])) == first && at[1] != 0 &&
         std::toupper(static_cast<unsigned char>(at[1])) == second &&
         (at[2] == ' ' || at[2] == ':');
}

std::string file_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void set_param(int index, const std::string& text) {
  std::string texts[4];
  const std::string* old = alert_param_texts();
  for (int i = 0; i < 4; ++i) texts[i] = old != nullptr ? old[i] : std::string();
  texts[index] = text;
  set_alert_param_texts(texts);
}

Status cannot_open(const std::string& path) {
  return Status::alert_with(kColorSetCannotOpenAlert, {}, {}, file_name_of(path));
}

Status bad_line(int32_t line) {
  return Status::alert_with(kColorSetBadLineAlert, std::to_string(line));
}

Status nothing_to_tell() {
  return Status::from_code(kVXErrUserCancelled);
}

// The file's non-empty lines (split at CR and LF); false when it cannot be
// read whole.
bool read_lines(const std::string& path, std::vector<std::string>* lines) try {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > start) lines->push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return true;
} catch (const std::bad_alloc&) {
  lines->clear();
  return false;
}

std::string choose_file_to_open() {
  Quarn::Brushwerk::Framework::FileOpenDialog dialog;
  dialog.AddFileType(kTypeColourSet);
  dialog.AddFileType(kTypeText);
  TVXStringUTF8 title;
  if (LoadIndexedStringWide(title, 1, 227)) dialog.SetTitle(title.ToWString());
  std::string folder;
  if (GetColorSetFolder(&folder)) dialog.SetFolder(UTF8ToWString(folder));
  if (!dialog.Run(nullptr)) return {};
  return WStringToUTF8(dialog.GetFolder() + dialog.GetFileName());
}

std::string choose_file_to_save() {
  Quarn::Brushwerk::Framework::FileSaveDialog dialog;
  dialog.AddFileType(kTypeText);
  dialog.SetFileType(kTypeText);
  TVXStringUTF8 title;
  if (LoadIndexedStringWide(title, 1, 226)) dialog.SetTitle(title.ToWString());
  std::string name, folder;
  if (GetDefaultColorSetName(&name)) dialog.SetFileName(UTF8ToWString(name));
  if (GetColorSetFolder(&folder)) dialog.SetFolder(UTF8ToWString(folder));
  if (!dialog.Run(nullptr)) return {};
  return WStringToUTF8(dialog.GetFolder() + dialog.GetFileName());
}

void append_real(std::string* out, int32_t fixed) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, double(fixed) / 65536.0,
                               std::chars_format::fixed, 2);
  out->append(buffer, r.ptr);
}

void append_component(std::string* out, uint32_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%03u", unsigned(value & 0xff));
  out->append(buffer);
}

// A name as one line holds it: at most 255 bytes, no line ends.
std::string line_name(std::string name) {
  if (name.size() > kNameLimit) name.resize(kNameLimit);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return name;
}

// A name that is a reference into the string tables becomes its text.
std::string resolved_name(const std::string& name) {
  if (name.rfind("<str ", 0) != 0) return name;
  CStringSubstitution* strings = GetStringSubstitution();
  std::string out;
  if (strings == nullptr || !strings->Resolve(name, out)) return name;
  return out.substr(0, kNameLimit);
}

void publish_after_write() {
  set_color_set_sort_type(0);
  set_data_source_value(122, color_set_layout().square_height, true);
  set_data_source_value(123, color_set_layout().square_width, true);
  set_data_source_value(120, color_set_layout().rows, true);
  set_data_source_value(115, color_set_layout().columns, true);
  set_data_source_value(121, 0, true);
  notify_color_set_list();
}

// The lines of `given_path`, or of the file the user chooses when it is
// empty (a chosen file that cannot be read was the user's own choice: no
// alert; a given one says it cannot be opened).
Status read_given_or_chosen_file(const std::string& given_path, std::string* path,
                                 std::vector<std::string>* lines) {
  const bool chosen = given_path.empty();
  *path = chosen ? choose_file_to_open() : given_path;
  if (path->empty()) return nothing_to_tell();
  if (read_lines(*path, lines)) return Status::success();
  if (!chosen) return cannot_open(*path);
  return nothing_to_tell();
}

}  // namespace color_set_file_detail

using namespace color_set_file_detail;

bool ReadColorSetText(ColorSetLineCursor* line) {
  Keyword keyword = kNone;
  int16_t value = 0;
  const char* at = line->at;
  if (!read_header(&at, &keyword, &value)) return false;
  if (keyword != kNone) {
    line->at = at;
    return true;
  }
  const char* p = line->at;
  skip_blanks(&p);
  // A line that does not begin with a word is passed over.
  return std::isalpha(static_cast<unsigned char>(*p)) == 0;
}

bool ParseColorSetLine(ColorSetLineCursor* line, ColorSetLine* out) {
  const char* at = line->at;
  uint32_t r = 0, g = 0, b = 0;
  if (!labelled_component(&at, "R", &r) || !mark(&at, ',') || !labelled_component(&at, "G", &g) ||
      !mark(&at, ',') || !labelled_component(&at, "B", &b))
    return false;
  *out = ColorSetLine{};
  out->colour = (r << 16) | (g << 8) | b;
  skip_blanks(&at);
  if (part_starts(at, 'A', 'R')) {
    uint32_t ar = 0, ag = 0, ab = 0;
    if (!labelled_component(&at, "AR", &ar) || !mark(&at, ',') ||
        !labelled_component(&at, "AG", &ag) || !mark(&at, ',') ||
        !labelled_component(&at, "AB", &ab))
      return false;
    out->has_alternate = true;
    out->alternate = (ar << 16) | (ag << 8) | ab;
    skip_blanks(&at);
  }
  if (part_starts(at, 'H', 'V')) {
    if (!labelled_real(&at, "HV", &out->hue) || !mark(&at, ',') ||
        !labelled_real(&at, "SV", &out->saturation) || !mark(&at, ',') ||
        !labelled_real(&at, "VV", &out->value))
      return false;
    out->has_variability = true;
  }
  line->at = at;
  return true;
}

std::string color_set_file_text() {
  const ColorSetLayout l = color_set_layout();
  std::string out;
  const auto header = [&out](const char* keyword, int32_t value) {
    out += keyword;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
  };
  header("ROWS", l.rows);
  header("COLS", l.columns);
  header("WIDTH", l.square_width);
  header("HEIGHT", l.square_height);
  header("TEXTHEIGHT", l.text_height);
  header("MODIFIED", color_set_modified() ? 1 : 0);
  header("SPACING", l.spacing);
  for (int32_t i = 0; i < color_set_count(); ++i) {
    const ColorSetEntry e = *color_set_entry(i);
    out += "R: ";
    append_component(&out, e.colour >> 16);
    out += ", G:";
    append_component(&out, e.colour >> 8);
    out += ", B:";
    append_component(&out, e.colour);
    out += " HV:";
    append_real(&out, e.hue_variability);
    out += ", SV:";
    append_real(&out, e.saturation_variability);
    out += ", VV:";
    append_real(&out, e.value_variability);
    out += ' ';
    out += line_name(color_set_entry_name(i));
    out += '\n';
  }
  return out;
}

bool default_color_set_path(std::string* path) {
  std::string folder, name;
  if (!GetColorSetFolder(&folder) || !GetDefaultColorSetName(&name)) return false;
  *path = folder + name;
  return true;
}

std::string current_color_set_file_name() {
  const TVXStringUTF8 stored = Quarn::Brushwerk::DataBinding::GetStringPreference("color_set_file");
  const char* text = stored.UTF8CString();
  if (text != nullptr && *text != 0) return text;
  std::string name;
  GetDefaultColorSetName(&name);
  return name;
}

bool write_color_set_file(const std::string& path) {
  if (!color_set_exists() || path.empty()) return false;
  const std::string text = color_set_file_text();
  if (!bw::platform::WriteFileAtomically(path, text.data(), text.size())) return false;
  bw::platform::FinderInfo info;
  info.type = kTypeText;
  info.creator = kCreatorBrushwerk;
  bw::platform::WriteFinderInfo(path, info);
  return true;
}

bool WriteColorSetText(bool to_default_file) {
  std::string path;
  if (to_default_file) {
    // The default file is made when missing, so that a new set can always
    // be saved (and quitting is never refused for want of the file).
    std::string folder;
    if (!default_color_set_path(&path) || !GetColorSetFolder(&folder) ||
        !bw::platform::MakeDirs(folder))
      return false;
  } else {
    path = choose_file_to_save();
    if (path.empty()) return false;
  }
  if (!write_color_set_file(path)) return false;
  publish_after_write();
  // The modified flag stays: it travels in the file, and a set exported
  // elsewhere must still reach the default file at quit.
  return true;
}

bool SaveColorSetIfModified() {
  if (!color_set_exists() || !color_set_modified()) return true;
  return WriteColorSetText(true);
}

namespace {
// Replaces the set by the file's (an empty path asks for it) without saving
// or asking about the set it replaces.
Status replace_color_set_from(const std::string& given_path);
}  // namespace

Status OpenColorSetFile(const std::string& given_path) {
  const bool playing = color_set_script_playing();
  if (!playing && !SaveColorSetIfModified()) return nothing_to_tell();
  if (!playing && color_set_exists() && color_set_modified()) {
    unsigned char text[256] = {};
    LoadLocalizedString(text, 22, 122);
    set_param(0, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    set_param(1, current_color_set_file_name());
    const int16_t item = run_caution_alert(kColorSetReplaceAlert);
    if (item == 2) return nothing_to_tell();
    // An append that fails is the open's failure: it used to count as an
    // open that was done.
    if (item == 3) return ReadColorSetFile({});
  }
  return replace_color_set_from(given_path);
}

namespace {

Status replace_color_set_from(const std::string& given_path) {
  std::string path;
  std::vector<std::string> lines;
  if (Status read = read_given_or_chosen_file(given_path, &path, &lines); !read.ok()) return read;
  // The file is read into a set of its own; the user's set is replaced only
  // once the whole file has been taken.
  ColorSetContents contents;
  contents.layout = {.columns = 10,
                     .rows = 10,
                     .square_width = 36,
                     .square_height = 32,
                     .text_height = 18,
                     .spacing = 2};
  bool modified = false;
  int32_t number = 0;
  for (const std::string& text : lines) {
    ++number;
    Keyword keyword = kNone;
    int16_t value = 0;
    const char* at = text.c_str();
    if (!read_header(&at, &keyword, &value)) {
      return bad_line(number);
    }
    ColorSetLayout& l = contents.layout;
    switch (keyword) {
      case kRows:
        l.rows = value;
        continue;
      case kCols:
        l.columns = value;
        continue;
      case kWidth:
        l.square_width = value;
        continue;
      case kHeight:
        l.square_height = value;
        continue;
      case kTextHeight:
        l.text_height = value;
        continue;
      case kSpacing:
        l.spacing = value;
        continue;
      case kModified:
        modified = value != 0;
        continue;
      case kNone:
        break;
    }
    ColorSetLineCursor cursor{text.c_str()};
    skip_blanks(&cursor.at);
    ColorSetLine parsed;
    if (!ParseColorSetLine(&cursor, &parsed)) {
      return bad_line(number);
    }
    skip_blanks(&cursor.at);
    ColorSetEntry entry;
    entry.saved_index = contents.count;
    entry.colour = parsed.colour;
    entry.alternate = parsed.has_alternate ? parsed.alternate : parsed.colour;
    entry.hue_variability = parsed.hue;
    entry.saturation_variability = parsed.saturation;
    entry.value_variability = parsed.value;
    if (!append_color_set_entry(&contents, resolved_name(cursor.at), entry)) {
      return Status::alert(kColorSetNoMemoryAlert);
    }
  }
  const ColorSetLayout l = contents.layout;
  if (l.rows < 1 || l.columns < 1 || int32_t(l.rows) * l.columns > kMostCells) {
    return cannot_open(path);
  }
  replace_color_set(std::move(contents));
  set_color_set_modified(modified);
  RebuildColorSetPalette();
  set_color_set_locked(false);
  set_color_set_sort_type(0);
  set_color_set_display_flags(l.spacing == 1, l.text_height > 5);
  // A file chosen by the user becomes the default file, which the next run
  // starts with.
  if (given_path.empty()) WriteColorSetText(true);
  PublishColorSetState();
  return Status::success();
}

}  // namespace

Status ReadColorSetFile(const std::string& given_path) {
  if (!color_set_exists()) return nothing_to_tell();
  if (!color_set_script_playing() && color_set_locked()) return nothing_to_tell();
  std::string path;
  std::vector<std::string> lines;
  if (Status read = read_given_or_chosen_file(given_path, &path, &lines); !read.ok()) return read;
  int32_t number = 0;
  Status failure;
  for (const std::string& text : lines) {
    ++number;
    ColorSetLineCursor cursor{text.c_str()};
    if (ReadColorSetText(&cursor)) continue;
    cursor.at = text.c_str();
    skip_blanks(&cursor.at);
    ColorSetLine parsed;
    if (!ParseColorSetLine(&cursor, &parsed)) {
      failure = bad_line(number);
      break;
    }
    skip_blanks(&cursor.at);
    if (AddColorSetEntry(std::string(cursor.at).substr(0, kNameLimit), parsed.colour,
                         parsed.has_alternate ? parsed.alternate : 0, true, true, parsed.hue,
                         parsed.saturation, parsed.value))
      record_add_color_command();
  }
  FitColorSetLayout();
  set_color_set_modified(true);
  const ColorSetLayout l = color_set_layout();
  if (failure.ok() && int32_t(l.rows) * l.columns > kMostCells) failure = cannot_open(path);
  RebuildColorSetPalette();
  if (!failure.ok()) return failure;
  set_color_set_locked(false);
  PublishColorSetState();
  return Status::success();
}

bool OpenCurrentColorSetFile() {
  std::string path;
  if (!color_set_record_path(current_color_set_file_name(), &path)) return false;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return color_set_exists() || NewEmptyColorSet();
  // A workspace load has no command above it to tell the user. The set it
  // replaces belongs to the workspace left, which saved it before the
  // switch: saving it here would write it into this workspace's file, and
  // there is no choice to ask the user for.
  const Status opened = replace_color_set_from(path);
  report_unless_cancelled(opened);
  return opened.ok();
}
