#include "app/materials/LibraryFileDialog.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/brushes/LooksLibrary.h"
#include "app/databinding/FileTypes.h"
#include "app/fileio/SavedDialogFolders.h"
#include "app/formats/pict/PictFiles.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/PatternLibraries.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "platform/os/url.h"
#include "platform/toolbox/cell_grid.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/file_dialog.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace {

std::string system_to_utf8(const std::string& text) {
  return WStringToUTF8(SystemStringToWString(text));
}

constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// A file without a type of its own (or a row's unused second type).
constexpr uint32_t kNoFileType = 0;
constexpr uint32_t kPresetsType = fourcc("QPRE");
// The session data files' own type: a library the dialog makes must be one
// it lists.
constexpr uint32_t kScriptRecordsType = fourcc("K4SD");
constexpr uint32_t kLibraryCreatorCode = fourcc("QZPC");
constexpr int16_t kTitleTable = 400;
constexpr int16_t kPromptTable = 1;
constexpr int16_t kDefaultNameEntry = 6;
constexpr int16_t kWebAddressEntry = 155;
constexpr int16_t kCannotOpenAlert = 19;

struct KindRow {
  uint32_t types[2];
  int16_t title;
  uint32_t new_type;
  int16_t prompt;
  bool record_file;
  uint32_t item_type;
};

// Kinds 1 to 10, in order.
constexpr KindRow kKinds[] = {
    {{fourcc("QZPP"), 0}, 148, fourcc("QZPP"), 141, false, fourcc("QZPG")},
    {{fourcc("QZPF"), 0}, 149, fourcc("QZPF"), 142, false, fourcc("QZKT")},
    {{fourcc("QZBL"), kPresetsType}, 143, fourcc("QZBL"), 204, false, fourcc("BLKS")},
    {{kScriptRecordsType, fourcc("VURE")}, 151, kScriptRecordsType, 205, true, fourcc("RECS")},
    {{kImagePortfolioKind, 0}, 144, kImagePortfolioKind, 237, true, kFloaterRecordType},
    {{fourcc("QZGZ"), kPresetsType}, 145, fourcc("QZGZ"), 323, false, fourcc("QZRI")},
    {{fourcc("QZWZ"), kPresetsType}, 152, fourcc("QZWZ"), 322, false, fourcc("QZWI")},
    {{fourcc("QZLZ"), kPresetsType}, 146, fourcc("QZLZ"), 321, false, fourcc("LITE")},
    {{kPatternLibraryKind, 0}, 150, kPatternLibraryKind, 489, true, kFloaterRecordType},
    {{kNozzleLibraryKind, 0}, 147, kNozzleLibraryKind, 490, true, kFloaterRecordType},
};

const KindRow* row_of(int16_t kind) {
  if (kind < kFirstLibraryKind || kind > kLastLibraryKind) return nullptr;
  return &kKinds[kind - 1];
}

std::string table_text(int16_t table, int16_t entry) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, entry)) return {};
  return text.UTF8CString();
}

std::string dialog_folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

uint32_t own_type(const std::string& path) {
  bp::FinderInfo info;
  return bp::ReadFinderInfo(path, &info) == 0 ? info.type : 0;
}

// The file's type: its own, else the one its extension gives.
uint32_t type_of(const std::string& path) {
  uint32_t type = own_type(path);
  if (type == kNoFileType) db::file_type_from_extension(bp::NameOfPath(path), &type);
  return type;
}

bool extension_matches(const std::string& name, uint32_t type) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
  const std::string extension = name.substr(dot + 1);
  for (bool long_form : {false, true}) {
    const std::string known = db::extension_for_type(type, long_form);
    if (!known.empty() && ::strcasecmp(known.c_str(), extension.c_str()) == 0) return true;
  }
  return false;
}

// The button titles of the custom area's item list; none without it.
std::vector<std::string> custom_button_titles() {
  std::vector<std::string> titles;
  bp::Handle list = GetResource(fourcc("DITL"), kLibraryDialogItemList);
  if (list == nullptr) return titles;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*list);
  const size_t size = bp::GetHandleSize(list);
  if (size >= 2) {
    const int count = (bytes[0] << 8 | bytes[1]) + 1;
    size_t at = 2;
    for (int n = 0; n < count && at + 14 <= size; ++n) {
      const size_t length = bytes[at + 13];
      if (at + 14 + length > size) break;
      titles.push_back(
          system_to_utf8(std::string(reinterpret_cast<const char*>(bytes + at + 14), length)));
      at += 14 + length + (length & 1);
    }
  }
  ReleaseResource(list);
  return titles;
}

// What the grid shows and holds open while the dialog runs.
struct GridState {
  int16_t kind = 0;
  bp::PictureCellGrid grid;
  std::string shown_path;
  uint32_t shown_type = 0;
  // A resource file the grid opened itself (-1: none, or one the
  // application keeps open).
  int16_t opened_resource_file = -1;
  std::unique_ptr<LibraryRecordFile> opened_record_file;
  int32_t builds = 0;

  void Release() {
    if (opened_resource_file >= 0 && !is_library_res_file(opened_resource_file))
      CloseResFile(opened_resource_file);
    opened_resource_file = -1;
    if (opened_record_file != nullptr) delete_library_file(std::move(opened_record_file));
  }
};

int32_t& last_builds() {
  static int32_t n = 0;
  return n;
}

std::vector<bp::PictureCell> record_cells(LibraryRecordFile& f) {
  std::vector<bp::PictureCell> cells;
  rewind_library_file(f);
  uint32_t type = 0;
  RecordLocation at;
  std::vector<uint8_t> body;
  while (next_floater_record(f, &type, &at, &body)) {
    if ((floater_record_flags(body) & kTopLevelItemFlag) == 0) continue;
    bp::PictureCell cell;
    cell.name = system_to_utf8(floater_record_name(body));
    uint32_t thumb_type = 0;
    std::vector<uint8_t> thumb;
    constexpr size_t kThumbBytes = size_t(kThumbnailSide) * kThumbnailSide * 4;
    if (read_library_record(f, floater_thumbnail_location(body), &thumb_type, &thumb) &&
        thumb_type == kThumbnailRecordType && thumb.size() >= kThumbBytes) {
      cell.pixels.resize(size_t(kThumbnailSide) * kThumbnailSide);
      std::memcpy(cell.pixels.data(), thumb.data(), kThumbBytes);
      cell.picture_width = cell.picture_height = kThumbnailSide;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

// The gradient and weave libraries list their stored icons, which are the
// cells' pictures: {0, 0, side, side}, then side x side big-endian pixels.
bool lists_stored_icons(uint32_t item_type) {
  return item_type == fourcc("QZRI") || item_type == fourcc("QZWI");
}

void read_stored_icon(const TVXResource& r, bp::PictureCell* cell) {
  const auto* bytes = static_cast<const uint8_t*>(r.Data());
  if (bytes == nullptr || r.Size() < 8) return;
  const int32_t height = int16_t(bp::LoadBE16(bytes + 4)) - int16_t(bp::LoadBE16(bytes));
  const int32_t width = int16_t(bp::LoadBE16(bytes + 6)) - int16_t(bp::LoadBE16(bytes + 2));
  // A damaged icon leaves the cell grey rather than reading past its data.
  if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
      r.Size() < 8 + uint32_t(width * height) * 4)
    return;
  cell->pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < cell->pixels.size(); ++i)
    cell->pixels[i] = bp::LoadBE32(bytes + 8 + 4 * i) & 0xFFFFFF;
  cell->picture_width = width;
  cell->picture_height = height;
}

// A script's stored preview: 64 x 64 pixels (the older 16-bit form too).
void read_script_preview(const TVXResource& r, bp::PictureCell* cell) {
  std::vector<uint32_t> pixels;
  if (!read_stored_preview(static_cast<const uint8_t*>(r.Data()), r.Size(), &pixels)) return;
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  cell->pixels = std::move(pixels);
  cell->picture_width = cell->picture_height = kPreviewSide;
}

// A picture larger than the cell's square shrinks to it, each cell pixel
// the average of the pixels it covers, so that the whole picture shows.
void shrink_to_cell(bp::PictureCell* cell) {
  constexpr int32_t kSide = 30;
  const int32_t w = cell->picture_width, h = cell->picture_height;
  if (w <= kSide && h <= kSide) return;
  const int32_t cw = std::min(w, kSide), ch = std::min(h, kSide);
  std::vector<uint32_t> out(size_t(cw) * size_t(ch));
  for (int32_t y = 0; y < ch; ++y) {
    const int32_t y0 = y * h / ch, y1 = std::max(y0 + 1, (y + 1) * h / ch);
    for (int32_t x = 0; x < cw; ++x) {
      const int32_t x0 = x * w / cw, x1 = std::max(x0 + 1, (x + 1) * w / cw);
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = cell->pixels[size_t(sy) * size_t(w) + size_t(sx)];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
          ++n;
        }
      out[size_t(y) * size_t(cw) + size_t(x)] =
          (r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n;
    }
  }
  cell->pixels = std::move(out);
  cell->picture_width = cw;
  cell->picture_height = ch;
}

// A look's stored picture: 65 x 64 pixels, shrunk to the cell.
void read_look_picture(const TVXResource& r, bp::PictureCell* cell) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kLookPixelCount));
  if (!decode_look_pixels(static_cast<const uint8_t*>(r.Data()), r.Size(), pixels.data())) return;
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  cell->pixels = std::move(pixels);
  cell->picture_width = kLookPictureWidth;
  cell->picture_height = kLookPictureHeight;
  shrink_to_cell(cell);
}

// A picture resource (no file header) drawn at its frame's size on white,
// shrunk to the cell; one that cannot be drawn leaves the cell grey.
void read_picture_resource(const TVXResource& r, bp::PictureCell* cell) {
  const auto* bytes = static_cast<const uint8_t*>(r.Data());
  if (bytes == nullptr || r.Size() < 10) return;
  const int32_t height = int16_t(bp::LoadBE16(bytes + 6)) - int16_t(bp::LoadBE16(bytes + 2));
  const int32_t width = int16_t(bp::LoadBE16(bytes + 8)) - int16_t(bp::LoadBE16(bytes + 4));
  // The previews are small: a frame beyond a screen's size is damage.
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x00FFFFFFu);
  if (!draw_pict_band(bytes, r.Size(), 0, height, pixels.data(), width)) return;
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  cell->pixels = std::move(pixels);
  cell->picture_width = width;
  cell->picture_height = height;
  shrink_to_cell(cell);
}

// A picture kept as PNG bytes (the lighting presets' thumbnails), over
// white.
void read_png_resource(const TVXResource& r, bp::PictureCell* cell) {
  const auto* bytes = static_cast<const uint8_t*>(r.Data());
  if (bytes == nullptr) return;
  const bp::cg::ArgbImage image = bp::cg::DecodePngBytes(bytes, r.Size());
  if (image.IsEmpty() || image.width > 1024 || image.height > 1024) return;
  cell->pixels = bp::cg::PixelsOverWhite(image);
  cell->picture_width = image.width;
  cell->picture_height = image.height;
  shrink_to_cell(cell);
}

// Where an item's picture is kept beside it, by the item's type, in the
// order tried: the papers' icon of the same name, the stored selections'
// and the scripts' preview of the same id, the looks' picture of the same
// name (its older picture form when it has none), and the lighting
// presets' picture of the same name (PNG, else the older picture form).
struct ItemPicture {
  uint32_t item_type;
  uint32_t picture_type;
  bool by_name;
  void (*read)(const TVXResource& r, bp::PictureCell* cell);
};
constexpr ItemPicture kItemPictures[] = {
    {fourcc("QZPG"), fourcc("QZPI"), true, &read_stored_icon},
    {fourcc("QZKT"), fourcc("QZPI"), false, &read_stored_icon},
    {fourcc("RECS"), fourcc("SESP"), false, &read_script_preview},
    {kLookScriptType, kLookPixelsType, true, &read_look_picture},
    {kLookScriptType, kLookPictureType, true, &read_picture_resource},
    {fourcc("LITE"), fourcc("LITP"), true, &read_png_resource},
    {fourcc("LITE"), fourcc("LITP"), true, &read_picture_resource},
};

void read_item_picture(TVXResourceMap* map, const TVXResource& item, bp::PictureCell* cell) {
  for (const ItemPicture& row : kItemPictures) {
    if (row.item_type != item.Type()) continue;
    TVXResource* picture = nullptr;
    const int32_t found = row.by_name
                              ? map->GetByName(row.picture_type, item.Name(), &picture, true)
                              : map->Get(row.picture_type, item.Id(), &picture, true);
    if (found != kVXNoErr || picture == nullptr) continue;
    row.read(*picture, cell);
    picture->Release();
    if (!cell->pixels.empty()) return;
  }
}

std::vector<bp::PictureCell> resource_cells(int16_t file, uint32_t item_type) {
  std::vector<bp::PictureCell> cells;
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return cells;
  const int32_t count = map->CountOf(item_type);
  const bool icons = lists_stored_icons(item_type);
  for (int32_t i = 1; i <= count; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(item_type, i, &r, icons) != kVXNoErr || r == nullptr) continue;
    bp::PictureCell cell;
    const TVXString255& name = r->Name();
    cell.name = system_to_utf8(std::string(name.Buffer(), name.ByteLength()));
    if (icons)
      read_stored_icon(*r, &cell);
    else
      read_item_picture(map, *r, &cell);
    r->Release();
    cells.push_back(std::move(cell));
  }
  return cells;
}

// A script session file's scripts in use, each with its stored preview. A
// file the application holds open is read where it is and left open.
std::vector<bp::PictureCell> session_cells(const std::string& path) {
  std::vector<bp::PictureCell> cells;
  const std::vector<SessionDataFile*>& pool = session_file_pool();
  const bool held = std::any_of(pool.begin(), pool.end(),
                                [&](const SessionDataFile* f) { return f->path == path; });
  SessionDataFile* file = open_session_data_file(path, SessionAccess::kRead);
  if (file == nullptr) return cells;
  const int16_t count = session_entry_count(file);
  for (int16_t n = 0; n < count; ++n) {
    const int16_t index = session_entry_by_number(file, n);
    uint8_t stored[32] = {};
    if (index < 0 || !get_session_entry_name(file, index, stored)) continue;
    bp::PictureCell cell;
    cell.name = system_to_utf8(
        std::string(reinterpret_cast<const char*>(stored + 1), std::min<size_t>(stored[0], 31)));
    SessionPreview preview;
    if (session_entry_has_preview(file, index) && read_session_preview(file, index, &preview)) {
      cell.pixels.assign(preview.pixels.begin(), preview.pixels.end());
      for (uint32_t& p : cell.pixels) p &= 0xFFFFFF;
      cell.picture_width = cell.picture_height = 64;
    }
    cells.push_back(std::move(cell));
  }
  if (!held) close_session_data_file(file);
  return cells;
}

int16_t open_library_resource_file_at(const std::string& path) {
  const TVXStringUTF8 p(path.c_str());
  if (const int16_t open = FindOpenResFile(p, true); open >= 0) return open;
  int16_t ref = open_resource_file(p, true);
  if (ref < 0) ref = open_resource_file(p, false);
  return ref;
}

// Shows the file at `path` in the grid, unless it is the one shown.
void show_in_grid(GridState& s, const std::string& path) {
  const uint32_t type = path.empty() ? 0 : type_of(path);
  if (path == s.shown_path && type == s.shown_type) return;
  s.Release();
  s.shown_path = path;
  s.shown_type = type;
  std::vector<bp::PictureCell> cells;
  const KindRow& row = *row_of(s.kind);
  const bool record =
      row.record_file && (s.kind != kLibraryKindScripts || type == kScriptRecordsType);
  if (!path.empty() && type != kNoFileType && !(std::filesystem::is_directory(path))) {
    if (record && type != kScriptRecordsType) {
      // A library the application holds open is read where it is: a second
      // object on the same file would see neither's later changes.
      LibraryRecordFile* f = find_open_record_library(path);
      if (f == nullptr) {
        s.opened_record_file = open_library_file(path);
        f = s.opened_record_file.get();
      }
      if (f == nullptr)
        show_alert(kCannotOpenAlert);
      else
        cells = record_cells(*f);
    } else if (record) {
      cells = session_cells(path);
    } else {
      const int16_t ref = open_library_resource_file_at(path);
      if (ref < 0) {
        show_alert(kCannotOpenAlert);
      } else {
        s.opened_resource_file = ref;
        cells = resource_cells(ref, row.item_type);
      }
    }
  }
  bp::grid_set_cells(s.grid, std::move(cells));
  ++s.builds;
}

bool make_library(int16_t kind, const std::string& path) {
  const KindRow& row = *row_of(kind);
  if (kind == kLibraryKindScripts) return create_session_data_file(path);
  if (row.record_file) return create_library_file(path, row.new_type);
  // A new resource library replaces a file of that name.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return create_resource_file(TVXStringUTF8(path.c_str()), row.new_type, kLibraryCreatorCode);
}

void fill_choice(const std::string& path, LibraryFileChoice* out) {
  if (out == nullptr) return;
  const bw::fileio::DialogLocation at = bw::fileio::dialog_location_of(dialog_folder_of(path));
  out->name = bp::NameOfPath(path);
  out->volume = at.volume;
  out->folder = int32_t(at.directory);
  out->path = path;
}

void remember_folder(int16_t kind, const std::string& path) {
  bw::fileio::SavedSFState* state = bw::fileio::get_saved_sf_state();
  const int16_t slot = bw::fileio::library_kind_folder_slot(state, kind);
  if (state != nullptr && slot >= 0 && slot < bw::fileio::kSavedDialogSlots)
    state->slots[slot] = bw::fileio::dialog_location_of(dialog_folder_of(path));
}

std::string starting_folder(int16_t kind) {
  bw::fileio::SavedSFState* state = bw::fileio::get_saved_sf_state();
  const int16_t slot = bw::fileio::library_kind_folder_slot(state, kind);
  if (state == nullptr || slot < 0 || slot >= bw::fileio::kSavedDialogSlots) return {};
  return bw::fileio::dialog_location_path(state->slots[slot]);
}

// The filter's kind: the dialog hands the filter its types only.
int16_t& filter_kind() {
  static int16_t kind = 0;
  return kind;
}

}  // namespace

uint32_t library_kind_item_type(int16_t kind) {
  const KindRow* row = row_of(kind);
  return row != nullptr ? row->item_type : 0;
}

uint32_t library_kind_new_file_type(int16_t kind) {
  const KindRow* row = row_of(kind);
  return row != nullptr ? row->new_type : 0;
}

bool library_kind_accepts(int16_t kind, const std::string& path) {
  const KindRow* row = row_of(kind);
  if (row == nullptr) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  const uint32_t own = own_type(path);
  const std::string name = bp::NameOfPath(path);
  for (uint32_t type : row->types) {
    if (type == kNoFileType) continue;
    if (own == type || extension_matches(name, type)) return true;
  }
  return false;
}

bool is_library_res_file(int16_t reference) {
  if (reference < 0) return false;
  ContentsManager& m = GetContentsManager();
  for (ResourceFile* item : {&m.GetPaperLibrary(), &m.GetSelectionLibrary(), &m.GetLookLibrary(),
                             &m.GetScriptLibrary(), &m.GetGradientLibrary(), &m.GetWeaveLibrary(),
                             &m.GetPrimaryResourceFile(), &m.GetSettingsFile()})
    if (item->GetRefNum() == reference) return true;
  return false;
}

bool new_library_file_dialog(int16_t kind, LibraryFileChoice* out) {
  const KindRow* row = row_of(kind);
  if (row == nullptr) return false;
  bp::FileDialogRequest request;
  request.kind = bp::FileDialogKind::kSave;
  request.title = table_text(kPromptTable, row->prompt);
  request.name = table_text(kPromptTable, kDefaultNameEntry);
  request.folder = starting_folder(kind);
  request.types = {row->new_type};
  request.selected_type = row->new_type;
  bp::FileDialogReply reply;
  if (bp::RunFileDialog(request, &reply) != bp::FileDialogOutcome::kChosen || reply.paths.empty())
    return false;
  const std::string& path = reply.paths.front();
  if (!make_library(kind, path)) {
    show_alert(kCannotOpenAlert);
    return false;
  }
  fill_choice(path, out);
  remember_folder(kind, path);
  return true;
}

bool choose_library_file(int16_t kind, LibraryFileChoice* out) {
  const KindRow* row = row_of(kind);
  if (row == nullptr) return false;
  GridState s;
  s.kind = kind;
  const int16_t outer_filter_kind = filter_kind();
  filter_kind() = kind;

  bp::FileDialogRequest request;
  request.kind = bp::FileDialogKind::kOpen;
  request.title = table_text(kTitleTable, row->title);
  request.folder = starting_folder(kind);
  for (uint32_t type : row->types)
    if (type != kNoFileType) request.types.push_back(type);
  request.filter = [](const std::string& path, const std::vector<uint32_t>&) {
    return library_kind_accepts(filter_kind(), path);
  };
  request.custom_buttons = custom_button_titles();
  int32_t pressed = -1;
  request.custom_button_hit = [&pressed](size_t index) {
    pressed = int32_t(index);
    return true;
  };
  request.selection_changed = [&s](const std::string& path) { show_in_grid(s, path); };
  request.grid = &s.grid;

  bp::FileDialogReply reply;
  const bp::FileDialogOutcome outcome = bp::RunFileDialog(request, &reply);
  s.Release();
  last_builds() = s.builds;
  filter_kind() = outer_filter_kind;

  if (pressed == 0) return new_library_file_dialog(kind, out);
  if (pressed == 1) {
    std::string address = table_text(kTitleTable, kWebAddressEntry);
    for (size_t at = address.find(' '); at != std::string::npos; at = address.find(' ', at))
      address.replace(at, 1, "%20");
    if (!address.empty()) bp::OpenURLWithDefaultApplication(address);
    return false;
  }
  if (outcome != bp::FileDialogOutcome::kChosen || reply.paths.empty()) return false;
  fill_choice(reply.paths.front(), out);
  remember_folder(kind, reply.paths.front());
  return true;
}

int32_t library_dialog_grid_builds() {
  return last_builds();
}
