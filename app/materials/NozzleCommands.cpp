#include "app/materials/NozzleCommands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "BrushEngine/dabs/Nozzles.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryScriptCommands.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/menus/CommandConditions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/MipMap.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;
namespace bp = bw::platform;

namespace nozzles_detail {

struct CurrentNozzle {
  picture* sheet = nullptr;
  // The nozzle library's item, which the library releases.
  bool from_library = false;
  // Held apart so that resetting it never copies the record (its arrays).
  std::unique_ptr<nozzle_record> record = std::make_unique<nozzle_record>();
  // The item width the stroke buffers were sized for.
  int16_t buffer_item_width = 0;
};

CurrentNozzle& nozzle() {
  static CurrentNozzle n;
  return n;
}

constexpr size_t kLongestDescription = 1023;
constexpr size_t kLongestWord = 62;
constexpr size_t kDefinitionBytes = 16;

// --- The description grammar

struct Token {
  enum Kind { kWord, kNumber, kChar, kEnd, kBad } kind = kEnd;
  std::string word;
  int64_t number = 0;
  char ch = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& text) : s_(text.substr(0, kLongestDescription)) {}
  Token Next() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    Token t;
    if (at_ >= s_.size()) return t;
    const char c = s_[at_];
    if (c == '(' || c == ',' || c == ')') {
      ++at_;
      t.kind = Token::kChar;
      t.ch = c;
      return t;
    }
    if (c == '-' || std::isdigit(uint8_t(c))) {
      const bool negative = c == '-';
      if (negative) ++at_;
      if (at_ >= s_.size() || !std::isdigit(uint8_t(s_[at_]))) {
        t.kind = Token::kBad;
        return t;
      }
      int64_t v = 0;
      while (at_ < s_.size() && std::isdigit(uint8_t(s_[at_]))) {
        // Held past any 16-bit count, so a long run of digits cannot wrap.
        v = std::min<int64_t>(v * 10 + (s_[at_] - '0'), int64_t(1) << 40);
        ++at_;
      }
      t.kind = Token::kNumber;
      t.number = negative ? -v : v;
      return t;
    }
    if (std::isalpha(uint8_t(c))) {
      t.kind = Token::kWord;
      while (at_ < s_.size() && std::isalnum(uint8_t(s_[at_]))) {
        if (t.word.size() < kLongestWord) t.word += char(std::toupper(uint8_t(s_[at_])));
        ++at_;
      }
      return t;
    }
    t.kind = Token::kBad;
    return t;
  }

 private:
  std::string s_;
  size_t at_ = 0;
};

bool is_word(const Token& t, const char* w) {
  return t.kind == Token::kWord && t.word == w;
}
bool is_char(const Token& t, char c) {
  return t.kind == Token::kChar && t.ch == c;
}

// The grid the name gives: counts, item height and width.
bool read_description(const std::string& name, NozzleGrid* grid) {
  Lexer lex(name);
  if (!is_word(lex.Next(), "IMAGE") || !is_word(lex.Next(), "HOSE")) return false;
  Token t = lex.Next();
  int32_t ranks = 0;
  for (;;) {
    if (t.kind != Token::kNumber || ranks == 3) return false;
    // A count is a 16-bit number of items, at least one.
    if (t.number < 1 || t.number > INT16_MAX) return false;
    grid->counts[ranks++] = int32_t(t.number);
    t = lex.Next();
    if (!is_word(t, "BY")) break;
    t = lex.Next();
  }
  grid->ranks = ranks;
  if (!is_word(t, "ITEMS") || !is_char(lex.Next(), '(') || !is_word(lex.Next(), "HEIGHT"))
    return false;
  t = lex.Next();
  if (t.kind != Token::kNumber || t.number > INT16_MAX) return false;
  grid->item_height = int32_t(std::max<int64_t>(t.number, -1));
  if (!is_char(lex.Next(), ',') || !is_word(lex.Next(), "WIDTH")) return false;
  t = lex.Next();
  if (t.kind != Token::kNumber || t.number > INT16_MAX) return false;
  grid->item_width = int32_t(std::max<int64_t>(t.number, -1));
  return is_char(lex.Next(), ')') && lex.Next().kind == Token::kEnd;
}

void set_grid(const NozzleGrid& g, int32_t picture_width, int32_t picture_height) {
  NozzleState& n = current_nozzle();
  n.item_width = int16_t(g.item_width);
  n.item_height = int16_t(g.item_height);
  n.ranks = int16_t(g.ranks);
  for (int i = 0; i < 3; ++i) n.rank_items[i] = int16_t(g.counts[i]);
  n.columns = int16_t(g.item_width > 0 ? picture_width / g.item_width : 0);
  n.rows = int16_t(g.item_height > 0 ? picture_height / g.item_height : 0);
}

int32_t width_of(const picture* p) {
  return p->bounds.right - p->bounds.left;
}
int32_t height_of(const picture* p) {
  return p->bounds.bottom - p->bounds.top;
}

std::string system_name(const TVXStringUTF8& s) {
  return WStringToSystemString(UTF8ToWString(s.UTF8CString()));
}

std::string title_of(const picture* p) {
  if (const canvas* c = document_canvas(p)) return c->file_name.UTF8CString();
  return p->name.UTF8CString();
}

// The palettes read the text when told; `now` only says how soon.
void publish_name(const std::string& name, bool now) {
  publish_data_source_text(kDataSourceNozzleName, name);
  if (now) notify_data_source_flag(kDataSourceNozzleName, true);
}

// Row buffers of the item width, the painting positions back at 0.
bool allocate_buffers() {
  CurrentNozzle& c = nozzle();
  const int16_t w = current_nozzle().item_width;
  if (w <= 0) return false;
  try {
    for (auto& row : c.record->row_buffers) row.assign(size_t(w), 0);
  } catch (const std::bad_alloc&) {
    for (auto& row : c.record->row_buffers) row = {};
    return false;
  }
  c.record->row_capacity = w;
  c.buffer_item_width = w;
  std::fill(std::begin(c.record->rank_counters), std::end(c.record->rank_counters), int16_t(0));
  return true;
}

std::string nozzle_file_path(const canvas* c) {
  std::string folder = c->folder.UTF8CString();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + c->file_name.UTF8CString();
}

// The definition as stored: eight big-endian 16-bit fields.
bool read_definition(int16_t fork, NozzleGrid* grid) {
  uint8_t bytes[kDefinitionBytes] = {};
  if (fork <= 0 || !read_resource_by_id(fork, kDefinitionBytes, bytes, kNozzleDefinitionType, 0))
    return false;
  grid->item_width = int16_t(bp::LoadBE16(bytes));
  grid->item_height = int16_t(bp::LoadBE16(bytes + 2));
  grid->ranks = int16_t(bp::LoadBE16(bytes + 4));
  for (int i = 0; i < 3; ++i) grid->counts[i] = int16_t(bp::LoadBE16(bytes + 6 + 2 * size_t(i)));
  return true;
}

void write_definition(int16_t fork, const NozzleGrid& g, int32_t pw, int32_t ph) {
  uint8_t bytes[kDefinitionBytes];
  const int16_t fields[8] = {int16_t(g.item_width),      int16_t(g.item_height),
                             int16_t(g.ranks),           int16_t(g.counts[0]),
                             int16_t(g.counts[1]),       int16_t(g.counts[2]),
                             int16_t(pw / g.item_width), int16_t(ph / g.item_height)};
  for (int i = 0; i < 8; ++i) bp::StoreBE16(bytes + 2 * size_t(i), uint16_t(fields[i]));
  int16_t id = 0;
  write_resource_bytes(fork, kDefinitionBytes, bytes, kNozzleDefinitionType, &id,
                       "Structured Clone Data", true);
}

// Dialog 160: the grid typed, held to every rule; false when cancelled or
// no dialog can be shown (`missing` then says which).
bool ask_definition(int32_t pw, int32_t ph, NozzleGrid* grid, bool* missing) {
  *missing = false;
  bp::ModalDialog dialog;
  dialog.resource_id = kNozzleDefinitionDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  const std::string initial[6] = {std::to_string(pw), std::to_string(ph), "1", "1", "1", "1"};
  for (int16_t i = 0; i < 6; ++i) {
    bp::DialogItem field =
        bp::make_dialog_item(int16_t(3 + i), bp::DialogItemKind::kEditText, initial[i]);
    field.select_text = i == 0;
    dialog.items.push_back(field);
  }
  for (;;) {
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    if (result == bp::ModalDialogResult::kUnavailable) {
      *missing = true;
      return false;
    }
    if (result != bp::ModalDialogResult::kConfirmed) return false;
    int32_t v[6] = {};
    bool numbers = true;
    for (int16_t i = 0; i < 6; ++i) {
      const char* c = dialog.Find(int16_t(3 + i))->text.c_str();
      skip_blanks(&c);
      numbers = numbers && scan_int32(&c, &v[i]) == ScanResult::kOk;
    }
    NozzleGrid g;
    g.item_width = v[0];
    g.item_height = v[1];
    g.ranks = v[2];
    g.counts[0] = v[3];
    g.counts[1] = v[4];
    g.counts[2] = v[5];
    if (numbers && nozzle_grid_acceptable(g, pw, ph)) {
      *grid = g;
      return true;
    }
    Beep(1);
  }
}

// --- The "load_nozzle" and "use_brush_grid" commands

constexpr size_t kHeaderBytes = 8;

bool parse_load_nozzle(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* start = line->line.c_str();
  const char* c = start + line->cursor;
  skip_blanks(&c);
  std::string name;
  if (at_line_end(c)) return fail_script_line(line, ScriptTextError::kNoString);
  if (!scan_quoted_string(&c, &name)) return fail_script_line(line, ScriptTextError::kBadString);
  skip_blanks(&c);
  if (!at_line_end(c)) return fail_script_line(line, ScriptTextError::kTextLeft);
  if (name.find('\0') != std::string::npos)
    return fail_script_line(line, ScriptTextError::kBadString);
  const size_t n = name.size() + ((name.size() & 1) != 0 ? 1 : 2);
  std::vector<uint8_t> r(kHeaderBytes + n, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordLoadNozzle));
  bp::StoreBE32(r.data() + 4, uint32_t(r.size()));
  std::memcpy(r.data() + kHeaderBytes, name.data(), name.size());
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool read_load_nozzle(const uint8_t* bytes, size_t size, std::string* name) {
  if (bytes == nullptr || size <= kHeaderBytes || bp::LoadBE32(bytes + 4) != size) return false;
  const auto* text = reinterpret_cast<const char*>(bytes + kHeaderBytes);
  const size_t n = strnlen(text, size - kHeaderBytes);
  if (n == size - kHeaderBytes) return false;
  name->assign(text, n);
  return true;
}

bool print_load_nozzle(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string name;
  if (!read_load_nozzle(bytes, size, &name) || name.find_first_of("\"\r\n") != std::string::npos)
    return false;
  lines->push_back("load_nozzle \"" + name + "\"");
  return true;
}

bool play_load_nozzle(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  std::string name;
  if (!read_load_nozzle(bytes, size, &name)) return false;
  const Status loaded = load_nozzle_by_file_name(name);
  if (!loaded.ok() && !loaded.cancelled()) report_failure(loaded);
  return loaded.ok();
}

bool play_use_brush_grid(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size != kHeaderBytes + 2) return false;
  set_nozzle_use_brush_grid(bp::LoadBE16(bytes + kHeaderBytes) != 0 ? 1 : 0);
  return true;
}

// Read, printed and recorded as use_brush_grid is; playing it changes
// nothing (the switch it stood for is gone).
bool play_add_to_mask(const uint8_t*, size_t size, const ScriptPlayback&) {
  return size == kHeaderBytes + 2;
}

constexpr ScriptField kUseBrushGridFields[] = {{.type = ScriptFieldType::kCheck, .label = 232}};
constexpr ScriptField kAddToMaskFields[] = {{.type = ScriptFieldType::kCheck, .label = 266}};

constexpr ScriptCommandDecl kLoadNozzle[] = {script_command(kRecordLoadNozzle)};
constexpr int16_t kUseBrushGridParameter = 55;
constexpr ScriptCommandDecl kUseBrushGrid[] = {
    parameter_command(kUseBrushGridParameter, kUseBrushGridFields)};
constexpr ScriptCommandDecl kAddToMask[] = {parameter_command(56, kAddToMaskFields)};

}  // namespace nozzles_detail

using namespace nozzles_detail;

bool parse_nozzle_description(const std::string& name, int32_t picture_width,
                              int32_t picture_height) {
  NozzleState& n = current_nozzle();
  n.rank_items[0] = n.rank_items[1] = n.rank_items[2] = 1;
  if (name.empty()) return false;
  NozzleGrid g;
  if (!read_description(name, &g)) return false;
  set_grid(g, picture_width, picture_height);
  if (g.item_width <= 0 || g.item_height <= 0) return false;
  const int64_t columns = picture_width / g.item_width, rows = picture_height / g.item_height;
  if (columns <= 0 || rows <= 0) return false;
  const int64_t items = int64_t(g.counts[0]) * g.counts[1] * g.counts[2];
  return columns * rows >= items;
}

bool parse_nozzle_description(const std::string& name, const picture* p) {
  return p != nullptr && parse_nozzle_description(name, width_of(p), height_of(p));
}

bool nozzle_grid_acceptable(const NozzleGrid& g, int32_t pw, int32_t ph) {
  if (g.item_width <= 0 || g.item_height <= 0 || pw % g.item_width != 0 ||
      ph % g.item_height != 0 || g.ranks < 1 || g.ranks > 3)
    return false;
  for (int32_t count : g.counts)
    if (count < 1 || count > kLargestDialogRankCount) return false;
  const int64_t cells = int64_t(pw / g.item_width) * (ph / g.item_height);
  int64_t items = 1;
  for (int32_t i = 0; i < g.ranks; ++i) items *= g.counts[i];
  return items <= cells;
}

bool nozzle_loaded() {
  return nozzle().sheet != nullptr;
}

nozzle_record* current_nozzle_record() {
  CurrentNozzle& c = nozzle();
  if (c.sheet == nullptr) return nullptr;
  const NozzleState& n = current_nozzle();
  nozzle_record& r = *c.record;
  r.columns = n.columns;
  r.element_width = n.item_width;
  r.element_height = n.item_height;
  r.rank_count = std::clamp<int16_t>(n.ranks, 1, 3);
  for (int i = 0; i < 3; ++i) r.rank_counts[i] = i < r.rank_count ? n.rank_items[i] : 1;
  r.grid_align = n.use_brush_grid;
  r.sheet = c.sheet;
  r.mip = c.from_library ? layer_mip_map(c.sheet) : nullptr;
  r.mip_enabled = r.mip != nullptr ? 1 : 0;
  return &r;
}

picture* current_nozzle_picture() {
  return nozzle().sheet;
}

void release_current_nozzle() {
  CurrentNozzle& c = nozzle();
  if (c.sheet != nullptr && !c.from_library &&
      c.sheet != static_cast<picture*>(get_library_nozzle_picture())) {
    if (canvas* document = document_canvas(c.sheet))
      bw::fileio::forget_document_file_state(document);
    release_picture(c.sheet);
  }
  c.sheet = nullptr;
  c.from_library = false;
  for (auto& row : c.record->row_buffers) row = {};
  c.record->row_capacity = 0;
  c.record->sheet = nullptr;
  c.record->mip = nullptr;
  c.buffer_item_width = 0;
}

Status use_library_nozzle(picture* p) {
  release_current_nozzle();
  if (p == nullptr) return Status::from_code(kVXErrParameter);
  CurrentNozzle& c = nozzle();
  c.sheet = p;
  c.from_library = true;
  if (!allocate_buffers()) {
    release_current_nozzle();
    return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  }
  return Status::success();
}

void forget_library_nozzle(const cruiser* p) {
  if (p != nullptr && nozzle().from_library && static_cast<const cruiser*>(nozzle().sheet) == p)
    release_current_nozzle();
}

Status load_nozzle_file() {
  release_current_nozzle();
  std::string path;
  bw::fileio::OpenDocumentOptions options;
  options.image_hose = true;
  canvas* document = bw::fileio::DoOpenDocument(&path, options, nullptr, nullptr);
  if (document == nullptr) {
    publish_name({}, true);
    return Status::from_code(kVXErrUserCancelled);
  }
  CurrentNozzle& c = nozzle();
  c.sheet = document;
  const int32_t pw = width_of(document), ph = height_of(document);
  if (!parse_nozzle_description(system_name(document->name), document)) {
    const std::string file = nozzle_file_path(document);
    const int16_t fork =
        open_resource_file_at(TVXStringUTF8(file.c_str()), kResourceReadWrite, false, false);
    const auto close_fork = [fork] {
      if (fork > 0) CloseResFile(fork);
    };
    NozzleGrid g;
    if (!read_definition(fork, &g)) {
      bool missing = false;
      if (!ask_definition(pw, ph, &g, &missing)) {
        close_fork();
        release_current_nozzle();
        if (missing) return Status::alert(kNozzleDialogMissingMessage, kVXErrNotFound);
        return Status::from_code(kVXErrUserCancelled);
      }
      if (fork > 0) write_definition(fork, g, pw, ph);
    }
    set_grid(g, pw, ph);
    const NozzleState& n = current_nozzle();
    const std::string name =
        nozzle_checkout_name(n.ranks, n.rank_items, n.item_height, n.item_width);
    // The grid goes into the picture's name for this load only: no file
    // format here keeps a picture's name, so writing the file again would
    // encode it once more (a JPEG with loss) and, with its definition taken
    // away, lose the grid. The file and its definition stay as they are.
    document->name = TVXStringUTF8(WStringToUTF8(SystemStringToWString(name)).c_str());
    close_fork();
  }
  if (!allocate_buffers()) {
    release_current_nozzle();
    publish_name({}, true);
    return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  }
  publish_name(title_of(document), false);
  record_load_nozzle();
  return Status::success();
}

Status load_nozzle_by_file_name(const std::string& name) {
  release_current_nozzle();
  // A recorded name is a file inside the folder, never a path out of it.
  std::string path;
  const std::string folder = WStringToUTF8(bw::fileio::ImageHoseLocation().GetPath());
  if (!folder.empty() && material_scripts::is_plain_file_name(name))
    path = folder + (folder.back() == '/' ? "" : "/") + name;
  canvas* document = nullptr;
  for (;;) {
    if (!path.empty()) {
      bw::fileio::OpenDocumentOptions options;
      options.image_hose = true;
      std::string opening = path;
      document = bw::fileio::DoOpenDocument(&opening, options, nullptr, nullptr);
      if (document != nullptr) break;
    }
    bw::fileio::OpenDialogSetup setup;
    setup.title = GetIndString(1, kNozzleOpenTitle);
    setup.types = {0x52494646};  // 'RIFF'
    setup.file_type = 0x52494646;
    setup.folder = folder;
    setup.location_key = bw::fileio::ImageHoseLocation().GetKey();
    std::vector<std::string> chosen;
    if (bw::fileio::run_open_dialog(setup, &chosen) != bp::FileDialogOutcome::kChosen ||
        chosen.empty())
      return Status::alert(kNozzleNotChosenMessage, kVXErrUserCancelled, name);
    path = chosen.front();
  }
  CurrentNozzle& c = nozzle();
  c.sheet = document;
  if (!parse_nozzle_description(system_name(document->name), document)) {
    release_current_nozzle();
    return Status::alert(kNotANozzleMessage, kVXErrParameter, name);
  }
  if (!allocate_buffers()) {
    release_current_nozzle();
    publish_name({}, true);
    return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  }
  publish_name(title_of(document), true);
  record_load_nozzle();
  return Status::success();
}

Result<canvas*> make_nozzle_from_group(cruiser* group) {
  if (group == nullptr || child_list(group) == nullptr) return Status::from_code(kVXErrParameter);
  std::vector<cruiser*> members;
  for (cruiser* m = first_child(group); m != nullptr; m = next_floater(m, child_list(group))) {
    if (m->kind == kFloaterGroup) return Status::alert(kNozzleGroupInGroupMessage, kVXErrParameter);
    members.push_back(m);
  }
  const auto count = int32_t(members.size());
  if (count == 0) return Status::from_code(kVXErrUserCancelled);
  int32_t cw = 0, ch = 0;
  for (cruiser* m : members)
    if (m->kind == kFloaterPixel) {
      cw = std::max(cw, m->bounds.right - m->bounds.left);
      ch = std::max(ch, m->bounds.bottom - m->bounds.top);
    }
  int32_t cells = count, c = 1;
  for (;;) {
    c = 1;
    while ((c + 1) * (c + 1) <= cells) ++c;
    while (cells % c != 0) --c;
    if (cells / (c * c) < 3) break;
    ++cells;
  }
  const int32_t columns = cells / c;
  const int64_t height = int64_t(c) * ch, width = int64_t(columns) * cw;
  if (height <= 0 || width <= 0 || height > INT16_MAX || width > INT16_MAX)
    return Status::from_code(kVXErrParameter);
  canvas* document = new_item_document(int16_t(height), int16_t(width));
  if (document == nullptr) return Status::from_code(kVXErrNoMemory);
  std::vector<uint32_t> row;
  try {
    row.assign(size_t(std::max<int64_t>(width, cw)), 0xFF000000u);
  } catch (const std::bad_alloc&) {
    release_picture(document);
    return Status::from_code(kVXErrNoMemory);
  }
  TilePicture* plane = colour_plane_of(document);
  for (int32_t y = 0; y < height; ++y)
    PutPictureRow(plane, int16_t(document->content_v + y), document->content_h, int16_t(width),
                  row.data());
  int32_t k = 0;
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if ((*it)->kind != kFloaterPixel) continue;
    auto* layer_picture = static_cast<picture*>(*it);
    const int32_t w = width_of(layer_picture), h = height_of(layer_picture);
    const int32_t x = (k % columns) * cw + (cw - w) / 2;
    const int32_t y = (k / columns) * ch + (ch - h) / 2;
    for (int32_t r = 0; r < h; ++r) {
      if (!GetPictureRow(colour_plane_of(layer_picture), int16_t(layer_picture->content_v + r),
                         layer_picture->content_h, int16_t(w), row.data()))
        continue;
      PutPictureRow(plane, int16_t(document->content_v + y + r), int16_t(document->content_h + x),
                    int16_t(w), row.data());
    }
    ++k;
  }
  bw::views::open_document_window(document, nullptr);
  // The new document starts with nothing selected, whatever the window
  // that was current had.
  clear_marquee_and_friskets(document);
  document->paper_colour = 0xFFFFFFFFu;
  MarkDocumentChanged(document, true);
  document->marquee_rect = {0, 0, int16_t(height), int16_t(width)};
  const int16_t one[3] = {int16_t(count), 1, 1};
  const std::string name = nozzle_checkout_name(1, one, int16_t(ch), int16_t(cw));
  document->name = TVXStringUTF8(name.c_str());
  rebuild_channel_list(document);
  update_layer_commands(true);
  Quarn::Brushwerk::Menus::update_menus();
  return document;
}

void set_nozzle_use_brush_grid(uint8_t flag) {
  current_nozzle().use_brush_grid = flag != 0 ? 1 : 0;
  record_command_int16(kNozzleParameterUseBrushGrid, int16_t(current_nozzle().use_brush_grid));
  notify_data_source(kDataSourceNozzleUseBrushGrid, current_nozzle().use_brush_grid, false);
}

void record_load_nozzle() {
  const picture* p = nozzle().sheet;
  const canvas* document = p != nullptr ? document_canvas(p) : nullptr;
  if (document == nullptr) return;
  record_string(kRecordLoadNozzle, system_name(document->file_name).c_str());
}

void record_load_nozzle_to_session(record_stream* stream) {
  const picture* p = nozzle().sheet;
  const canvas* document = p != nullptr ? document_canvas(p) : nullptr;
  if (stream == nullptr || document == nullptr) return;
  stream_string(stream, kRecordLoadNozzle, system_name(document->file_name).c_str());
}

void write_nozzle_state_records(record_stream* stream) {
  if (stream == nullptr) return;
  const CurrentNozzle& c = nozzle();
  if (c.sheet != nullptr) {
    // A nozzle opened from its own file is found again by that file's
    // name; one from a library by the library and item.
    if (!c.from_library)
      record_load_nozzle_to_session(stream);
    else if (!get_current_nozzle_name().empty())
      write_nozzle_change_record(stream, get_nozzle_library_path(), get_current_nozzle_name());
  }
  stream_command_int16(stream, kUseBrushGridParameter, int16_t(current_nozzle().use_brush_grid));
}

void register_nozzle_commands() {
  register_script_commands(
      kLoadNozzle,
      {.parse = &parse_load_nozzle, .print = &print_load_nozzle, .play = &play_load_nozzle});
  register_script_commands(kUseBrushGrid, {.play = &play_use_brush_grid});
  register_script_commands(kAddToMask, {.play = &play_add_to_mask});
}

void reset_current_nozzle_for_tests() {
  release_current_nozzle();
  nozzle().record = std::make_unique<nozzle_record>();
}
