#include "app/colour/ColorSetCommands.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/colour/ColorSet.h"
#include "app/colour/ColorSetFile.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/ColourHelpers.h"
#include "app/colour/ColourPaletteMenuCommands.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/HiddenCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace color_set_commands_detail {

namespace menus = Quarn::Brushwerk::Menus;
using bw::platform::LoadBE16;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr size_t kHeaderBytes = 8;
constexpr int16_t kColorSetLockCondition = 68;
constexpr int16_t kColorSetGridCondition = 172;
constexpr int16_t kColorSetNamesCondition = 173;

constexpr ScriptField kSquareStoreFields[] = {{.name = "index",
                                               .type = ScriptFieldType::kInt16,
                                               .minimum = 0,
                                               .maximum = 255,
                                               .refuse = true,
                                               .label = 70}};
constexpr ScriptField kOpenFields[] = {{.type = ScriptFieldType::kString, .label = 38}};

constexpr ScriptCommandDecl kColorSetCommands[] = {
    script_command(kRecordPosterizeColorSet),
    script_command(kRecordOpenColorSet, kOpenFields),
    script_command(kRecordNewColorSet),
    script_command(kRecordAddColor),
    script_command(kRecordColorSetSquareStore, kSquareStoreFields),
};

std::vector<uint8_t> header(int16_t type, size_t length) {
  std::vector<uint8_t> out(length, 0);
  StoreBE16(out.data(), uint16_t(type));
  StoreBE16(out.data() + 2, 0);
  StoreBE32(out.data() + 4, uint32_t(length));
  return out;
}

void write_record(const std::vector<uint8_t>& record) {
  auto write = document_script_services().write_script_field;
  if (write != nullptr) write(record.data(), int32_t(record.size()), 0);
}

bool play_open(const uint8_t* bytes, size_t size) {
  if (size < kHeaderBytes + 1 || kHeaderBytes + 1 + bytes[kHeaderBytes] > size) return false;
  const std::string name(reinterpret_cast<const char*>(bytes + kHeaderBytes + 1),
                         bytes[kHeaderBytes]);
  std::string path;
  if (!color_set_record_path(name, &path)) return false;
  // A set that cannot be opened is told, and the script goes on.
  const Status opened = OpenColorSetFile(path);
  report_unless_cancelled(opened);
  if (opened.ok()) record_open_color_set_command();
  return true;
}

bool play_color_set(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < kHeaderBytes) return false;
  switch (int16_t(LoadBE16(bytes))) {
    case kRecordNewColorSet:
      NewEmptyColorSet();
      return true;
    case kRecordAddColor:
      AddCurrentColorToColorSet();
      return true;
    case kRecordOpenColorSet:
      return play_open(bytes, size);
    case kRecordPosterizeColorSet:
      PosterizeUsingColorSet();
      return true;
    case kRecordColorSetSquareStore: {
      if (size != kHeaderBytes + 2) return false;
      const int16_t index = int16_t(LoadBE16(bytes + kHeaderBytes));
      if (index < 0 || index > 255) return false;
      StoreColorInSquare(index);
      return true;
    }
    default:
      return false;
  }
}

int16_t holds(bool yes) {
  return yes ? menus::kConditionHolds : menus::kConditionFails;
}

// The posterize region: the current layer's planes, or the canvas.
struct PosterizeTarget {
  canvas* document = nullptr;
  picture* target = nullptr;
  layer* as_layer = nullptr;
  QDRect region{0, 0, 0, 0};
};

bool posterize_target(PosterizeTarget* t) {
  t->document = get_current_picture();
  if (t->document == nullptr) return false;
  cruiser* paint = get_paint_target();
  t->as_layer = dynamic_cast<layer*>(paint);
  // Layers that draw themselves or refer to other pictures hold no pixels
  // of their own to map.
  if (t->as_layer != nullptr && (t->as_layer->kind != 0 || t->as_layer->reference_kind != 0))
    return false;
  t->target = t->as_layer != nullptr ? static_cast<picture*>(t->as_layer) : t->document;
  t->region = {0, 0, t->target->height, t->target->width};
  return t->target->colour_plane.GetPicture() != nullptr && t->target->width > 0 &&
         t->target->height > 0;
}

std::string progress_title() {
  TVXStringUTF8 title;
  if (!LoadIndexedStringWide(title, 1, 272)) return {};
  const char* text = title.UTF8CString();
  return text != nullptr ? text : "";
}

}  // namespace color_set_commands_detail

using namespace color_set_commands_detail;

std::vector<uint8_t> encode_square_store_record(int16_t index) {
  std::vector<uint8_t> out = header(kRecordColorSetSquareStore, kHeaderBytes + 2);
  StoreBE16(out.data() + kHeaderBytes, uint16_t(index));
  return out;
}

std::vector<uint8_t> encode_open_color_set_record(const std::string& name) {
  const size_t length = std::min<size_t>(name.size(), 255);
  size_t payload = 1 + length;
  payload += payload & 1;
  std::vector<uint8_t> out = header(kRecordOpenColorSet, kHeaderBytes + payload);
  out[kHeaderBytes] = uint8_t(length);
  std::copy_n(name.begin(), length, out.begin() + std::ptrdiff_t(kHeaderBytes + 1));
  return out;
}

void record_new_color_set_command() {
  write_record(header(kRecordNewColorSet, kHeaderBytes));
}

void record_add_color_command() {
  write_record(header(kRecordAddColor, kHeaderBytes));
}

void record_square_store_command(int16_t index) {
  write_record(encode_square_store_record(index));
}

void record_open_color_set_command() {
  std::string name;
  if (GetDefaultColorSetName(&name)) write_record(encode_open_color_set_record(name));
}

uint32_t PosterizeCache::Nearest(uint32_t colour) {
  colour &= 0x00ffffffu;
  for (Pair& p : pairs_)
    if (p.used && p.colour == colour) {
      ++p.hits;
      return p.nearest;
    }
  const int32_t index = NearestColorSetIndex(colour, nullptr);
  const uint32_t nearest = index >= 0 ? color_set_entry(index)->colour : colour;
  Pair* slot = &pairs_[0];
  for (Pair& p : pairs_) {
    if (!p.used) {
      slot = &p;
      break;
    }
    if (p.hits < slot->hits) slot = &p;
  }
  *slot = {colour, nearest, 1, true};
  return nearest;
}

void posterize_row(uint32_t* row, int32_t count, PosterizeCache* cache) {
  for (int32_t x = 0; x < count; ++x)
    row[x] = (row[x] & 0xff000000u) | (cache->Nearest(row[x]) & 0x00ffffffu);
}

bool PosterizeUsingColorSet() {
  if (!color_set_exists()) return false;
  PosterizeTarget t;
  if (get_current_picture() == nullptr) return false;
  if (color_set_count() == 0) {
    show_alert(kColorSetEmptyAlert);
    return false;
  }
  if (!posterize_target(&t)) return false;
  TilePicture* plane = t.target->colour_plane.GetPicture();
  const int32_t width = t.region.right - t.region.left;
  std::vector<uint32_t> row, old_row;
  try {
    row.resize(size_t(width));
    old_row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    report_failure(Status::alert(kColorSetNoMemoryAlert));
    return false;
  }
  void* mark = current_undo_mark();
  if (t.as_layer != nullptr)
    save_layer_rect_for_undo(t.document, t.as_layer, nullptr, false, kRecordPosterizeColorSet);
  else
    save_rect_for_undo(t.document, t.region, kRecordPosterizeColorSet);
  begin_progress(progress_title());
  PosterizeCache cache;
  const int32_t rows = t.region.bottom - t.region.top;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = t.region.top + i;
    if (ReadPictureRow(plane, y, t.region.left, width, row.data())) {
      old_row = row;
      posterize_row(row.data(), width, &cache);
      // Through the selection: unselected pixels keep their colour.
      put_layer_row_in_selection(t.target, int16_t(y), t.region.left, int16_t(width), row.data(),
                                 old_row.data());
    }
    if (update_progress(float(i + 1) / float(rows))) {
      end_progress();
      finish_undo_entry();
      revert_to_undo_mark(mark);
      inval_picture_rect(t.document, t.region);
      return false;
    }
  }
  end_progress();
  finish_undo_entry();
  inval_picture_rect(t.document, t.region);
  MarkDocumentChanged(t.document, true);
  write_record(header(kRecordPosterizeColorSet, kHeaderBytes));
  menus::update_menus();
  return true;
}

bool color_set_partner(uint32_t rgb, uint32_t* partner) {
  const std::optional<ColorSetEntry> e = FindColorSetEntryByColor(rgb);
  if (!e || e->alternate == kNoAlternateColour) return false;
  *partner = e->alternate & 0x00ffffffu;
  return true;
}

bool color_set_record_path(const std::string& name, std::string* path) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return false;
  std::string folder;
  if (!GetColorSetFolder(&folder)) return false;
  *path = folder + name;
  return true;
}

void register_color_set_script_commands() {
  register_script_commands(kColorSetCommands, {.play = &play_color_set});
}

void register_color_set_menu_commands() {
  using menus::EntryArguments;
  const auto bind = [](std::string_view name, auto run) {
    menus::register_named_entry_point(
        name, [run](const EntryArguments& a) -> int32_t { return run(a) ? 1 : 0; });
  };
  bind("new_empty_color_set", [](const EntryArguments&) { return NewEmptyColorSet(); });
  bind("open_color_set_file", [](const EntryArguments&) {
    const Status opened = OpenColorSetFile({});
    report_unless_cancelled(opened);
    if (!opened.ok()) return false;
    record_open_color_set_command();
    return true;
  });
  bind("append_color_set_file", [](const EntryArguments&) {
    const Status appended = ReadColorSetFile({});
    report_unless_cancelled(appended);
    return appended.ok();
  });
  bind("WriteColorSetText", [](const EntryArguments&) { return WriteColorSetText(false); });
  bind("run_find_swatch_dialog", [](const EntryArguments&) { return FindSwatchDialog(); });
  bind("toggle_color_set_grid", [](const EntryArguments&) {
    ToggleColorSetGrid();
    return true;
  });
  bind("toggle_color_set_names", [](const EntryArguments&) {
    ToggleColorSetNames();
    return true;
  });
  bind("add_color_to_color_set", [](const EntryArguments&) {
    AddCurrentColorToColorSet();
    return true;
  });
  bind("posterize_to_color_set_command",
       [](const EntryArguments&) { return PosterizeUsingColorSet(); });
  bind("set_color_set_swatch_size", [](const EntryArguments& a) {
    SetColorSetSquareSize(int16_t(a.number(0, 16)), int16_t(a.number(1, 16)));
    return true;
  });
  bind("run_swatch_size_dialog", [](const EntryArguments&) { return RunColorSetSizeDialog(); });
  // The sort menu has tested the lock (condition 68) and published the order.
  bind("sort_color_set_entries", [](const EntryArguments& a) {
    SortColorSet(int16_t(a.number(0)));
    return true;
  });
  menus::set_condition_provider(kColorSetLockCondition,
                                [] { return holds(color_set_exists() && color_set_locked()); });
  menus::set_condition_provider(kColorSetGridCondition,
                                [] { return holds(color_set_shows_grid()); });
  menus::set_condition_provider(kColorSetNamesCondition,
                                [] { return holds(color_set_shows_names()); });
  menus::set_colour_set_partner_lookup(
      [](uint32_t rgb, uint32_t* partner) { return color_set_partner(rgb, partner); });

  using Value = menus::PaletteControlValue;
  menus::register_palette_control_case("Toggle Color Set Lock",
                                       [](const Value&) { ToggleColorSetLock(); });
  menus::register_palette_control_case("Delete Color From Color Set",
                                       [](const Value&) { DeleteSelectedColorSetEntry(); });
  menus::register_palette_control_case("Set Color Set Sort Type",
                                       [](const Value& v) { sort_color_set(v.index); });
  menus::register_palette_control_case("Toggle Display Color Set Grid",
                                       [](const Value& v) { SetColorSetShowGrid(v.state); });
  menus::register_palette_control_case("Toggle Display Color Set Text",
                                       [](const Value& v) { SetColorSetShowNames(v.state); });
  struct Step {
    const char* name;
    bool rows;
    int32_t (*next)(int32_t);
  };
  static constexpr Step kSteps[] = {
      {"Increment Color Set Cols By One", false, [](int32_t v) { return v + 1; }},
      {"Decrement Color Set Cols By One", false, [](int32_t v) { return v - 1; }},
      {"Double Color Set Cols", false, [](int32_t v) { return v * 2; }},
      {"Halve Color Set Cols", false, [](int32_t v) { return v / 2; }},
      {"Increment Color Set Rows By One", true, [](int32_t v) { return v + 1; }},
      {"Decrement Color Set Rows By One", true, [](int32_t v) { return v - 1; }},
      {"Double Color Set Rows", true, [](int32_t v) { return v * 2; }},
      {"Halve Color Set Rows", true, [](int32_t v) { return v / 2; }},
  };
  for (const Step& s : kSteps)
    menus::register_palette_control_case(s.name, [s](const Value&) {
      const ColorSetLayout l = color_set_layout();
      SetColorSetDimension(s.rows, s.next(s.rows ? l.rows : l.columns));
    });
}
