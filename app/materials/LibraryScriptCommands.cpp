#include "app/materials/LibraryScriptCommands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/document/layers/LayerAttributes.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/SelectionState.h"
#include "app/formats/LibraryItemDialog.h"
#include "app/formats/MovieCloneSource.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace ms = material_scripts;

namespace library_commands_detail {

constexpr ms::LibraryNamePair kPatternNames{39, 40, true};
constexpr ms::LibraryNamePair kNozzleNames{41, 42, false};
constexpr int16_t kPatternScaleParameter = 76;
constexpr int16_t kNozzleScaleParameter = 75;
constexpr int16_t kImageGroupAlert = 543;
constexpr int16_t kPatternItemCode = 9;
constexpr int16_t kNozzleItemCode = 10;
constexpr int32_t kLargestBodySide = 32767;
// The string-substitution tables whose texts name items of each kind.
constexpr int16_t kPatternNamesTable = 17001;
constexpr int16_t kNozzleNamesTable = 17000;
constexpr int16_t kImageNamesTable = 17601;

enum class Kind { kPattern, kNozzle, kImage };

std::string canonical_pattern(const std::string& n) {
  return ms::canonical_name(kPatternNames, n);
}
std::string canonical_nozzle(const std::string& n) {
  return ms::canonical_name(kNozzleNames, n);
}
// The portfolio's own file name is its canonical name.
std::string canonical_image(const std::string& n) {
  return n;
}

std::vector<unsigned char> pascal(const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 255);
  std::vector<unsigned char> p(n + 1);
  p[0] = uint8_t(n);
  std::memcpy(p.data() + 1, name.data(), n);
  return p;
}

void put_word(std::vector<uint8_t>* body, size_t word, uint32_t value) {
  bp::StoreBE32(body->data() + 4 * word, value);
}
uint32_t word_at(const std::vector<uint8_t>& body, size_t word) {
  return bp::LoadBE32(body.data() + 4 * word);
}

size_t header_bytes(Kind kind) {
  return kind == Kind::kPattern  ? kPatternBodyHeaderBytes
         : kind == Kind::kNozzle ? kNozzleBodyHeaderBytes
                                 : kImageBodyHeaderBytes;
}

// The body's height and width when its size agrees with them.
bool body_size(Kind kind, const std::vector<uint8_t>& body, int32_t* height, int32_t* width) {
  const size_t header = header_bytes(kind);
  if (body.size() < header) return false;
  const auto h = int32_t(word_at(body, 0)), w = int32_t(word_at(body, 1));
  if (h <= 0 || w <= 0 || h > kLargestBodySide || w > kLargestBodySide) return false;
  if (body.size() != header + size_t(h) * size_t(w) * 4) return false;
  *height = h;
  *width = w;
  return true;
}

LibraryRecordFile* kind_file(Kind kind, bool user) {
  if (kind == Kind::kImage) return get_image_portfolio_file();
  PortfolioFolder& pair =
      portfolio_pair(kind == Kind::kPattern ? PortfolioKind::kPatterns : PortfolioKind::kNozzles);
  return user ? pair.GetSecondFile() : pair.GetFirstFile();
}

// The item by name: the first library, then the user's (which is current
// afterwards when it holds it).
bool find_in_pair(Kind kind, const std::string& name, RecordLocation* key,
                  LibraryRecordFile** file) {
  const auto p = pascal(name);
  for (bool user : {false, true}) {
    LibraryRecordFile* f = kind_file(kind, user);
    if (f != nullptr && find_item_location(*f, p.data(), key)) {
      *file = f;
      return true;
    }
  }
  return false;
}

// The item's pixels after the header: row by row, big-endian words.
bool copy_pixels_out(picture* p, int32_t h, int32_t w, std::vector<uint8_t>* body, size_t at) {
  std::vector<uint32_t> row(size_t(w), 0);
  for (int32_t y = 0; y < h; ++y) {
    if (!GetPictureRow(colour_plane_of(p), int16_t(p->content_v + y), p->content_h, int16_t(w),
                       row.data()))
      return false;
    for (int32_t x = 0; x < w; ++x)
      bp::StoreBE32(body->data() + at + 4 * size_t(x), row[size_t(x)]);
    at += 4 * size_t(w);
  }
  return true;
}

void copy_pixels_in(const std::vector<uint8_t>& body, size_t at, int32_t h, int32_t w, picture* p) {
  std::vector<uint32_t> row(size_t(w), 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) row[size_t(x)] = bp::LoadBE32(body.data() + at + 4 * size_t(x));
    PutPictureRow(colour_plane_of(p), int16_t(p->content_v + y), p->content_h, int16_t(w),
                  row.data());
    at += 4 * size_t(w);
  }
}

std::optional<std::vector<uint8_t>> make_body(Kind kind, const std::string& name,
                                              RecordLocation key) {
  LibraryRecordFile* file = nullptr;
  if (kind == Kind::kImage) {
    file = get_image_portfolio_file();
    const auto p = pascal(name);
    if (file == nullptr || (key.none() && !find_item_location(*file, p.data(), &key)))
      return std::nullopt;
  } else if (key.none()) {
    if (!find_in_pair(kind, name, &key, &file)) return std::nullopt;
  } else {
    file = kind == Kind::kPattern ? get_current_pattern_library_file()
                                  : get_current_nozzle_library_file();
  }
  if (file == nullptr) return std::nullopt;
  // Loading a nozzle item sets the current grid from it: the grid painting
  // now comes back whatever happens.
  const NozzleState saved = current_nozzle();
  Result<cruiser*> loaded = load_floater_record(*file, key, true, 1, true, nullptr);
  const NozzleState item_grid = current_nozzle();
  current_nozzle() = saved;
  if (!loaded.ok()) return std::nullopt;
  cruiser* item = loaded.value();
  if (item->kind == kFloaterGroup) {
    if (kind == Kind::kImage) show_alert(kImageGroupAlert);
    release_cruiser(item);
    return std::nullopt;
  }
  auto* p = static_cast<picture*>(item);
  const int32_t h = p->bounds.bottom - p->bounds.top, w = p->bounds.right - p->bounds.left;
  const size_t header = header_bytes(kind);
  std::vector<uint8_t> body;
  try {
    body.assign(header + size_t(std::max(h, 0)) * size_t(std::max(w, 0)) * 4, 0);
  } catch (const std::bad_alloc&) {
    release_cruiser(item);
    return std::nullopt;
  }
  put_word(&body, 0, uint32_t(h));
  put_word(&body, 1, uint32_t(w));
  if (kind == Kind::kPattern) {
    put_word(&body, 2, uint32_t(int32_t(p->wrap_mode)));
    put_word(&body, 3, uint32_t(int32_t(p->wrap_shift)));
    put_word(&body, 4, uint32_t(int32_t(p->wrap_values[0])));
    put_word(&body, 5, uint32_t(int32_t(p->wrap_values[1])));
  } else if (kind == Kind::kNozzle) {
    const NozzleState& n = item_grid;
    const int16_t words[] = {n.item_width,    n.item_height,   n.ranks,   n.rank_items[0],
                             n.rank_items[1], n.rank_items[2], n.columns, n.rows};
    for (size_t i = 0; i < std::size(words); ++i)
      put_word(&body, 2 + i, uint32_t(int32_t(words[i])));
    put_word(&body, 10, n.use_brush_grid != 0 ? 1 : 0);
  } else {
    auto* l = static_cast<layer*>(p);
    put_word(&body, 2, l->masking_options[1] != 0 ? 1 : 0);
    put_word(&body, 3, l->masking_options[0] != 0 ? 1 : 0);
    put_word(&body, 4, l->layer_value_set != 0 ? 1 : 0);
    put_word(&body, 5, l->layer_opacity);
    put_word(&body, 6, uint32_t(l->layer_value));
    put_word(&body, 7, uint32_t(int32_t(l->composite_method)));
  }
  const bool copied = copy_pixels_out(p, h, w, &body, header);
  release_cruiser(item);
  if (!copied) return std::nullopt;
  return body;
}

const std::string& pair_file_name(Kind kind) {
  return kind == Kind::kPattern ? get_pattern_library_path() : get_nozzle_library_path();
}

void refresh_kind(Kind kind) {
  if (kind == Kind::kPattern)
    refresh_pattern_selector();
  else if (kind == Kind::kNozzle)
    refresh_nozzle_selector();
  else
    refresh_image_portfolio_list();
}

// The two ways a script may name an item whose name is a text of its
// kind's substitution table: the name as recorded first, then the other
// form (a reference's text, or a text's reference). One form only when the
// name is neither, or no substitution file is open.
std::vector<std::string> item_name_forms(Kind kind, const std::string& item) {
  std::vector<std::string> forms{item};
  CStringSubstitution* strings = GetStringSubstitution();
  if (strings == nullptr || !strings->IsFileOpen()) return forms;
  const int16_t table = kind == Kind::kPattern  ? kPatternNamesTable
                        : kind == Kind::kNozzle ? kNozzleNamesTable
                                                : kImageNamesTable;
  int16_t t = 0, index = 0;
  if (CStringSubstitution::ParseReference(item, &t, &index)) {
    unsigned char text[256] = {0};
    // The table's own text, not a rename the user gave the item.
    if (t == table && strings->GetIndexedPString(t, index, nullptr, text) && text[0] != 0)
      forms.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  } else if (std::string reference; FindStringTableReference(*strings, item, table, &reference)) {
    forms.push_back(reference);
  }
  return forms;
}

bool ensure_item(Kind kind, bool check_only, const std::string& recorded, const std::string& item,
                 const std::vector<uint8_t>* body);

// The form of the item's name that the library holds it under; the name as
// recorded when it holds neither.
std::string held_item_name(Kind kind, const std::string& library, const std::string& item) {
  const std::vector<std::string> forms = item_name_forms(kind, item);
  if (forms.size() == 1) return item;
  for (const std::string& name : forms)
    if (ensure_item(kind, true, library, name, nullptr)) return name;
  return item;
}

bool ensure_item(Kind kind, bool check_only, const std::string& recorded, const std::string& item,
                 const std::vector<uint8_t>* body) {
  const bool ignore_case = kind != Kind::kNozzle;
  const std::string library = kind == Kind::kPattern  ? ms::local_name(kPatternNames, recorded)
                              : kind == Kind::kNozzle ? ms::local_name(kNozzleNames, recorded)
                                                      : recorded;
  const auto p = pascal(item);
  RecordLocation at;
  LibraryRecordFile* file = nullptr;
  std::unique_ptr<LibraryRecordFile> opened;
  const std::string current =
      kind == Kind::kImage ? bp::NameOfPath(get_image_portfolio_path()) : pair_file_name(kind);
  if (!current.empty() && ms::names_equal(library, current, ignore_case)) {
    if (kind == Kind::kImage) {
      file = get_image_portfolio_file();
      if (file != nullptr && find_item_location(*file, p.data(), &at)) return true;
    } else if (find_in_pair(kind, item, &at, &file)) {
      return true;
    }
    // Made in the user's library of the pair.
    if (kind != Kind::kImage) file = kind_file(kind, true);
    if (file == nullptr) return false;
  } else {
    // Only a file inside the folder of the kind is ever opened or made.
    if (!ms::is_plain_file_name(library)) return false;
    const std::string folder = kind == Kind::kPattern ? get_user_pattern_folder()
                               : kind == Kind::kNozzle
                                   ? get_user_nozzle_folder()
                                   : bp::FolderPartOfPath(get_image_portfolio_path());
    if (folder.empty()) return false;
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + library;
    if (LibraryRecordFile* held = find_open_record_library(path)) {
      file = held;
    } else {
      opened = open_library_file(path);
      if (opened == nullptr) {
        if (check_only) return false;
        const uint32_t type = kind == Kind::kPattern  ? kPatternLibraryKind
                              : kind == Kind::kNozzle ? kNozzleLibraryKind
                                                      : kImagePortfolioKind;
        if (!create_library_file(path, type)) return false;
        opened = open_library_file(path);
        if (opened == nullptr) return false;
      }
      file = opened.get();
    }
    if (find_item_location(*file, p.data(), &at)) return true;
  }
  if (check_only || body == nullptr) return false;
  int32_t h = 0, w = 0;
  if (!body_size(kind, *body, &h, &w)) return false;
  layer* made = new_layer(h, w, 0);
  if (made == nullptr) return false;
  made->bounds = {0, 0, int16_t(h), int16_t(w)};
  const NozzleState saved = current_nozzle();
  if (kind == Kind::kPattern) {
    made->wrap_on = 1;
    made->wrap_mode = int16_t(word_at(*body, 2));
    made->wrap_shift = int16_t(word_at(*body, 3));
    made->wrap_values[0] = int16_t(word_at(*body, 4));
    made->wrap_values[1] = int16_t(word_at(*body, 5));
  } else if (kind == Kind::kNozzle) {
    // The writer stores the current grid with a nozzle item.
    NozzleState& n = current_nozzle();
    n.item_width = int16_t(word_at(*body, 2));
    n.item_height = int16_t(word_at(*body, 3));
    n.ranks = int16_t(word_at(*body, 4));
    for (size_t i = 0; i < 3; ++i) n.rank_items[i] = int16_t(word_at(*body, 5 + i));
    n.columns = int16_t(word_at(*body, 8));
    n.rows = int16_t(word_at(*body, 9));
    n.use_brush_grid = word_at(*body, 10) != 0 ? 1 : 0;
  } else {
    made->masking_options[1] = word_at(*body, 2) != 0 ? 1 : 0;
    made->masking_options[0] = word_at(*body, 3) != 0 ? 1 : 0;
    made->layer_value_set = word_at(*body, 4) != 0 ? 1 : 0;
    made->layer_opacity = uint16_t(word_at(*body, 5));
    made->layer_value = int32_t(word_at(*body, 6));
    made->composite_method = int16_t(word_at(*body, 7));
  }
  copy_pixels_in(*body, header_bytes(kind), h, w, made);
  const Result<RecordLocation> added = add_floater_record(*file, made, item, true, 0, 0);
  current_nozzle() = saved;
  release_cruiser(made);
  if (!added.ok()) return false;
  const bool current_library =
      kind == Kind::kImage ? file == get_image_portfolio_file()
                           : portfolio_pair(kind == Kind::kPattern ? PortfolioKind::kPatterns
                                                                   : PortfolioKind::kNozzles)
                                 .SelectByFile(file);
  if (current_library) refresh_kind(kind);
  return true;
}

void record_choice(Kind kind, const std::string& library, const std::string& item) {
  const int16_t choice = kind == Kind::kPattern ? kRecordPatternChange : kRecordNozzleChange;
  const int16_t body_type = kind == Kind::kPattern ? kRecordPatternBody : kRecordNozzleBody;
  const std::string canonical =
      kind == Kind::kPattern ? canonical_pattern(library) : canonical_nozzle(library);
  if (recording_item_bodies()) {
    std::optional<std::vector<uint8_t>> body = make_body(kind, item, kNoRecord);
    // A choice whose item cannot travel with it is not recorded at all.
    if (!body || !ms::write_body_record(body_type, canonical, item, *body)) return;
  }
  ms::write_choice_record(nullptr, choice, canonical, item);
}

// --- Handlers

bool read_choice(const uint8_t* bytes, size_t size, ms::LibraryChoice* out) {
  return ms::read_choice_record(bytes, size, out);
}

bool movie_playback() {
  const PlaybackState* playback = player_state().current_playback;
  return playback != nullptr && playback->kind == PlaybackKind::kMovie;
}

bool scaled_playback(const ScriptPlayback& playback) {
  return playback.map_coordinates && playback.scale_h != 0x10000 && playback.scale_h > 0;
}

// The refusals of playback stop the script where it stands.
bool stop_playback() {
  post_user_cancel();
  return false;
}

bool play_choice(Kind kind, const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  ms::LibraryChoice c;
  if (!read_choice(bytes, size, &c)) return false;
  c.item = held_item_name(kind, c.library, c.item);
  const bool pattern = kind == Kind::kPattern;
  if (!ensure_item(kind, true, c.library, c.item, nullptr) &&
      !confirm_library_item_dialog(pattern ? kPatternItemCode : kNozzleItemCode, c.item, 0))
    return stop_playback();
  const std::string library =
      pattern ? ms::local_name(kPatternNames, c.library) : ms::local_name(kNozzleNames, c.library);
  if (!ms::names_equal(library, pair_file_name(kind), true)) {
    if (!ms::is_plain_file_name(library)) return stop_playback();
    const std::string folder = pattern ? get_user_pattern_folder() : get_user_nozzle_folder();
    auto object = pattern ? new_pattern_library_object(folder, "", library)
                          : new_nozzle_library_object(folder, "", library);
    if (object == nullptr) return stop_playback();
    portfolio_pair(pattern ? PortfolioKind::kPatterns : PortfolioKind::kNozzles)
        .SetSecondFile(std::move(object));
    refresh_kind(kind);
  }
  if (pattern) {
    picture* current = get_current_pattern_picture();
    const bool already = get_current_pattern_name() == c.item && current != nullptr &&
                         document_canvas(current) == nullptr;
    const bool keep = movie_playback() && movie_clone_source();
    if (!already) {
      const Status chosen = select_pattern_by_name(c.item, keep);
      if (!chosen.ok()) return stop_playback();
    }
    if (scaled_playback(playback)) {
      set_pattern_scale(playback.scale_h);
      RecordLocation key = kNoRecord;
      if (!load_library_pattern(c.item, &key, keep).ok()) return stop_playback();
    }
  } else {
    if (get_current_nozzle_name() != c.item || get_library_nozzle_picture() == nullptr) {
      if (!select_nozzle_by_name(c.item).ok()) return stop_playback();
    }
    if (scaled_playback(playback)) {
      set_nozzle_scale(playback.scale_h);
      RecordLocation key = kNoRecord;
      if (!load_library_nozzle(c.item, &key).ok()) return stop_playback();
    }
  }
  return true;
}

bool play_body(Kind kind, const uint8_t* bytes, size_t size) {
  ms::LibraryBody b;
  if (!ms::read_body_record(bytes, size, &b)) return false;
  return ensure_item(kind, false, b.library, held_item_name(kind, b.library, b.item), &b.body);
}

bool play_portfolio_change(const uint8_t* bytes, size_t size) {
  if (size < 9 || bp::LoadBE32(bytes + 4) != size) return false;
  size_t at = 8;
  std::string name;
  if (!ms::read_string_field(bytes, size, &at, &name)) return false;
  const std::string& path = get_image_portfolio_path();
  if (!ms::names_equal(name, bp::NameOfPath(path), true)) {
    if (!ms::is_plain_file_name(name) || path.empty()) return false;
    const std::string folder = bp::FolderPartOfPath(path);
    if (!open_image_portfolio(folder + (folder.back() == '/' ? "" : "/") + name)) return false;
  }
  record_portfolio_change(bp::NameOfPath(get_image_portfolio_path()));
  refresh_image_portfolio_list();
  return true;
}

constexpr int16_t kImageItemCode = 5;
constexpr int32_t kFirstPortfolioPlaceVersion = 7;
constexpr size_t kPortfolioPlaceFixedBytes = 12;

bool play_portfolio_place(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < kPortfolioPlaceFixedBytes + 1 || bp::LoadBE32(bytes + 4) != size) return false;
  int32_t x = int16_t(bp::LoadBE16(bytes + 8)), y = int16_t(bp::LoadBE16(bytes + 10));
  size_t at = kPortfolioPlaceFixedBytes;
  std::string name;
  if (!ms::read_string_field(bytes, size, &at, &name)) return false;
  if (playback.map_coordinates) playback_transform_point(&x, &y);
  if (playback.version < kFirstPortfolioPlaceVersion) return stop_playback();
  if (!ensure_item(Kind::kImage, true, bp::NameOfPath(get_image_portfolio_path()), name, nullptr) &&
      !confirm_library_item_dialog(kImageItemCode, name, 0))
    return stop_playback();
  const QDPoint point{bp::clamp_to_int16(y), bp::clamp_to_int16(x)};
  const Status placed = place_portfolio_item(point, name, kNoRecord);
  if (!placed.ok() && !placed.cancelled()) report_failure(placed);
  return placed.ok();
}

bool play_scale(Kind kind, const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size != 12) return false;
  auto scale = int64_t(int32_t(bp::LoadBE32(bytes + 8)));
  if (scaled_playback(playback)) scale = scale * playback.scale_h / 65536;
  const auto value = int32_t(std::clamp<int64_t>(scale, 1, INT32_MAX));
  if (kind == Kind::kPattern) {
    set_pattern_scale(value);
    const Status done = rescale_current_pattern();
    if (!done.ok() && !done.cancelled()) report_failure(done);
  } else {
    set_nozzle_scale(value);
    const Status done = rescale_current_nozzle();
    if (!done.ok() && !done.cancelled()) report_failure(done);
  }
  return true;
}

bool play_library_command(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (bytes == nullptr || size < 8) return false;
  const auto type = int16_t(bp::LoadBE16(bytes));
  if (type == kRecordParameter || type == kRecordParameter32) {
    const int16_t parameter = int16_t(bp::LoadBE16(bytes + 2) & 0xFF);
    return play_scale(parameter == kPatternScaleParameter ? Kind::kPattern : Kind::kNozzle, bytes,
                      size, playback);
  }
  switch (type) {
    case kRecordPatternChange:
      return play_choice(Kind::kPattern, bytes, size, playback);
    case kRecordNozzleChange:
      return play_choice(Kind::kNozzle, bytes, size, playback);
    case kRecordPatternBody:
      return play_body(Kind::kPattern, bytes, size);
    case kRecordNozzleBody:
      return play_body(Kind::kNozzle, bytes, size);
    case kRecordFloaterBody:
      return play_body(Kind::kImage, bytes, size);
    case kRecordPortfolioChange:
      return play_portfolio_change(bytes, size);
    case kRecordPortfolioPlace:
      return play_portfolio_place(bytes, size, playback);
    case kRecordCheckOutPattern: {
      Result<canvas*> out = check_out_pattern();
      if (!out.ok() && !out.status().cancelled()) report_failure(out.status());
      return out.ok();
    }
    case kRecordCheckOutNozzle: {
      // Played at the checkout scale, without asking it again.
      Result<canvas*> out = check_out_nozzle_at(get_nozzle_checkout_scale());
      if (!out.ok() && !out.status().cancelled()) report_failure(out.status());
      return out.ok();
    }
    default:
      return false;
  }
}

// Text lines.
bool parse_library_line(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const ScriptCommandDecl* decl = script_command_decl_named(line->line.substr(0, line->cursor));
  if (decl == nullptr) return fail_script_line(line, ScriptTextError::kUnknownCommand);
  switch (decl->type) {
    case kRecordPatternChange:
    case kRecordNozzleChange:
      return ms::parse_choice_line(line, decl->type, nullptr, records);
    case kRecordPatternBody:
      return ms::parse_body_line(line, decl->type, &canonical_pattern, records);
    case kRecordNozzleBody:
      return ms::parse_body_line(line, decl->type, &canonical_nozzle, records);
    case kRecordFloaterBody:
      return ms::parse_body_line(line, decl->type, &canonical_image, records);
    default:
      return fail_script_line(line, ScriptTextError::kUnknownCommand);
  }
}

bool print_library_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || size < 8) return false;
  const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(bytes)));
  if (decl == nullptr || decl->name == nullptr) return false;
  switch (decl->type) {
    case kRecordPatternChange:
    case kRecordNozzleChange:
      return ms::print_choice_line(decl->name, bytes, size, lines);
    case kRecordPatternBody:
    case kRecordNozzleBody:
    case kRecordFloaterBody:
      return ms::print_body_lines(decl->name, bytes, size, lines);
    default:
      return false;
  }
}

constexpr ScriptField kPortfolioFields[] = {{.type = ScriptFieldType::kString, .label = 233}};
// The line names the item first, the record keeps it after the point.
constexpr ScriptField kPortfolioPlaceFields[] = {
    {.name = "x",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = -32768,
     .maximum = 32767,
     .label = 188},
    {.name = "y",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = -32768,
     .maximum = 32767,
     .label = 189},
    {.type = ScriptFieldType::kString, .label = 233, .line_place = -1}};
constexpr ScriptField kPatternScaleFields[] = {{.type = ScriptFieldType::kParameterReal,
                                                .minimum = 0.25 * 65536,
                                                .maximum = 4.0 * 65536,
                                                .label = 342,
                                                .shown = ScriptFieldShown::kSlider,
                                                .step = 655}};
constexpr ScriptField kNozzleScaleFields[] = {{.type = ScriptFieldType::kParameterReal,
                                               .minimum = 0.25 * 65536,
                                               .maximum = 4.0 * 65536,
                                               .label = 339,
                                               .shown = ScriptFieldShown::kSlider,
                                               .step = 655}};

constexpr ScriptCommandDecl kTextCommands[] = {
    script_command(kRecordPatternChange), script_command(kRecordNozzleChange),
    script_command(kRecordPatternBody),   script_command(kRecordNozzleBody),
    script_command(kRecordFloaterBody),
};
constexpr ScriptCommandDecl kFieldCommands[] = {
    script_command(kRecordPortfolioChange, kPortfolioFields),
    script_command(kRecordPortfolioPlace, kPortfolioPlaceFields),
    script_command(kRecordCheckOutPattern),
    script_command(kRecordCheckOutNozzle),
    parameter_command(kPatternScaleParameter, kPatternScaleFields),
    parameter_command(kNozzleScaleParameter, kNozzleScaleFields),
};

}  // namespace library_commands_detail

using namespace library_commands_detail;

std::optional<std::vector<uint8_t>> make_pattern_body(const std::string& name, RecordLocation key) {
  return make_body(Kind::kPattern, name, key);
}
std::optional<std::vector<uint8_t>> make_nozzle_body(const std::string& name, RecordLocation key) {
  return make_body(Kind::kNozzle, name, key);
}
std::optional<std::vector<uint8_t>> make_image_body(const std::string& name, RecordLocation key) {
  return make_body(Kind::kImage, name, key);
}

bool ensure_pattern_in_library(bool check_only, const std::string& library, const std::string& item,
                               const std::vector<uint8_t>* body) {
  return ensure_item(Kind::kPattern, check_only, library, item, body);
}
bool ensure_nozzle_in_library(bool check_only, const std::string& library, const std::string& item,
                              const std::vector<uint8_t>* body) {
  return ensure_item(Kind::kNozzle, check_only, library, item, body);
}
bool ensure_image_in_portfolio(bool check_only, const std::string& library, const std::string& item,
                               const std::vector<uint8_t>* body) {
  return ensure_item(Kind::kImage, check_only, library, item, body);
}

void record_pattern_choice(const std::string& library, const std::string& item) {
  record_choice(Kind::kPattern, library, item);
}
void record_nozzle_choice(const std::string& library, const std::string& item) {
  record_choice(Kind::kNozzle, library, item);
}
void record_portfolio_change(const std::string& file_name) {
  const std::vector<uint8_t> field = ms::string_field(file_name);
  std::vector<uint8_t> r(8, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordPortfolioChange));
  bp::StoreBE32(r.data() + 4, uint32_t(8 + field.size()));
  r.insert(r.end(), field.begin(), field.end());
  WriteScriptField(r.data(), int32_t(r.size()), kSwapRaw);
}

void record_portfolio_place(QDPoint point, const std::string& item) {
  const std::vector<uint8_t> field = ms::string_field(item);
  std::vector<uint8_t> r(kPortfolioPlaceFixedBytes, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordPortfolioPlace));
  bp::StoreBE32(r.data() + 4, uint32_t(kPortfolioPlaceFixedBytes + field.size()));
  bp::StoreBE16(r.data() + 8, uint16_t(point.h));
  bp::StoreBE16(r.data() + 10, uint16_t(point.v));
  r.insert(r.end(), field.begin(), field.end());
  WriteScriptField(r.data(), int32_t(r.size()), kSwapRaw);
}

bool record_image_body(const std::string& item) {
  if (!recording_item_bodies()) return true;
  std::optional<std::vector<uint8_t>> body = make_body(Kind::kImage, item, kNoRecord);
  if (!body) return false;
  return ms::write_body_record(
      kRecordFloaterBody, canonical_image(bp::NameOfPath(get_image_portfolio_path())), item, *body);
}

void write_pattern_change_record(record_stream* stream, const std::string& library,
                                 const std::string& item) {
  if (stream != nullptr)
    ms::write_choice_record(stream, kRecordPatternChange, canonical_pattern(library), item);
}
void write_nozzle_change_record(record_stream* stream, const std::string& library,
                                const std::string& item) {
  if (stream != nullptr)
    ms::write_choice_record(stream, kRecordNozzleChange, canonical_nozzle(library), item);
}
void write_portfolio_change_record(record_stream* stream, const std::string& file_name) {
  if (stream == nullptr) return;
  const std::vector<uint8_t> field = ms::string_field(file_name);
  std::vector<uint8_t> r(8, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordPortfolioChange));
  bp::StoreBE32(r.data() + 4, uint32_t(8 + field.size()));
  r.insert(r.end(), field.begin(), field.end());
  write_session_record(stream, r.data(), int32_t(r.size()), kSwapRaw);
}

Status rescale_current_pattern() {
  RecordLocation key = get_current_pattern_key();
  const bool keep = movie_playback() && movie_clone_source();
  Status loaded = load_library_pattern(get_current_pattern_name(), &key, keep);
  record_parameter_int32(kPatternScaleParameter, get_pattern_scale());
  notify_data_source(kDataSourcePatternScale, get_pattern_scale(), false);
  return loaded;
}

Status rescale_current_nozzle() {
  RecordLocation key = get_current_nozzle_key();
  Status loaded = load_library_nozzle(get_current_nozzle_name(), &key);
  record_parameter_int32(kNozzleScaleParameter, get_nozzle_scale());
  notify_data_source(kDataSourceNozzleScale, get_nozzle_scale(), false);
  return loaded;
}

void register_library_script_commands() {
  register_script_commands(kTextCommands, {.parse = &parse_library_line,
                                           .print = &print_library_record,
                                           .play = &play_library_command});
  register_script_commands(kFieldCommands, {.play = &play_library_command});
}
