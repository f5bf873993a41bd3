#include "app/palettes/CustomPalettes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/fileio/FileHelpers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/IconText.h"
#include "app/menus/MenuModel.h"
#include "app/palettes/PaletteTextFont.h"
#include "app/palettes/PaletteWindows.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/ContentFolders.h"
#include "app/services/PoofAnimation.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace cmd = Quarn::Brushwerk::Commands;
namespace pf = bw::platform;

namespace custom_palettes_detail {
namespace {

constexpr size_t kCardLineMost = 511;
constexpr char kFileName[] = "CustomPalettes.pal";
constexpr char kToggleKey[] = "MenuWindow|ToggleCustomPalette";
constexpr int16_t kFramePadding = 5;
constexpr int16_t kPlaceholderIconSide = 32;
// The room a text button's title takes beside its text.
constexpr int32_t kTextButtonPadding = 12;

struct State {
  // Palettes without a window record are held here until the layout gives
  // them one (or they are deleted).
  std::map<int16_t, std::unique_ptr<score_card_object>> windowless;
  pf::MenuRef menu = nullptr;
  uint16_t menu_base_count = 0;
  std::string path_for_tests;
  // The workspace's palettes were read at its start, and whether its file
  // was there then.
  bool read_at_start = false;
  bool file_at_start = false;
};

State& state() {
  static State s;
  return s;
}

int16_t next_free_id() {
  int32_t id = std::max<int32_t>(int32_t(legacy_palette_entries().size()), kCustomPaletteFirstId);
  while (legacy_palette_entry(id) != nullptr) ++id;
  return int16_t(id);
}

std::string base_name(int16_t id) {
  std::string base = localized_system_string(kCustomPaletteNameTable, kCustomPaletteNameEntry);
  if (base.empty()) base = "Custom Palette";
  base = base.substr(0, 29) + " " + std::to_string(id - (kCustomPaletteFirstId - 1));
  return base.substr(0, kCustomNameMost);
}

void set_counted(uint8_t* field, size_t capacity, std::string_view text) {
  const size_t n = std::min(text.size(), capacity - 1);
  field[0] = uint8_t(n);
  std::memcpy(field + 1, text.data(), n);
}

cmd::CCustomPalCommand* command_of(const palette_obj_base* child) {
  return child != nullptr ? child->attached_command.get() : nullptr;
}

QDRect handle_rect(pf::Handle h) {
  int16_t header[4] = {0, 0, 0, 0};
  if (h != nullptr && *h != nullptr && pf::GetHandleSize(h) >= 8) std::memcpy(header, *h, 8);
  return QDRect{header[0], header[1], header[2], header[3]};
}

// The icon in a white frame 5 pixels wide; its pixels' top byte cleared.
pf::Handle framed_icon(pf::Handle icon) {
  const QDRect r = handle_rect(icon);
  const int32_t height = icon != nullptr ? r.bottom - r.top : kPlaceholderIconSide;
  const int32_t width = icon != nullptr ? r.right - r.left : kPlaceholderIconSide;
  if (height <= 0 || width <= 0) return nullptr;
  const int32_t fh = height + 2 * kFramePadding, fw = width + 2 * kFramePadding;
  pf::Handle framed = pf::NewHandle(8 + 4 * fh * fw);
  if (framed == nullptr) return nullptr;
  const int16_t header[4] = {0, 0, int16_t(fh), int16_t(fw)};
  std::memcpy(*framed, header, 8);
  auto* out = reinterpret_cast<uint8_t*>(*framed) + 8;
  std::fill(out, out + size_t(4 * fh * fw), uint8_t(0xFF));
  if (icon != nullptr && pf::GetHandleSize(icon) >= 8 + 4 * height * width) {
    const auto* in = reinterpret_cast<const uint8_t*>(*icon) + 8;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        uint32_t p = 0;
        std::memcpy(&p, in + 4 * size_t(y * width + x), 4);
        p &= 0x00FFFFFFu;
        std::memcpy(out + 4 * size_t((y + kFramePadding) * fw + x + kFramePadding), &p, 4);
      }
    }
  }
  return framed;
}

// The command as a palette command; none (and it destroyed) otherwise.
std::unique_ptr<cmd::CCustomPalCommand> as_palette_command(std::unique_ptr<cmd::CCommand> command) {
  if (dynamic_cast<cmd::CCustomPalCommand*>(command.get()) == nullptr) return nullptr;
  return std::unique_ptr<cmd::CCustomPalCommand>(
      static_cast<cmd::CCustomPalCommand*>(command.release()));
}

void attach_child(score_card_object* palette, std::unique_ptr<palette_obj_base> child) {
  child->attach(palette->palette());
  child->state_id = 0;
  palette->children.push_back(std::move(child));
}

// The text of the card line, or false when the line has another form.
bool scan_card_line(const std::string& line, int32_t* id, int32_t* height, std::string* name) {
  constexpr std::string_view open = "<card>", close = "</card>";
  if (!line.starts_with(open) || !line.ends_with(close)) return false;
  const char* p = line.data() + open.size();
  const char* end = line.data() + line.size() - close.size();
  auto number = [&](int32_t* out) {
    const auto [next, error] = std::from_chars(p, end, *out);
    if (error != std::errc() || next == end || *next != ',') return false;
    p = next + 1;
    return true;
  };
  if (!number(id) || !number(height)) return false;
  const std::string_view rest(p, size_t(end - p));
  // The name runs to the first "<"; it must hold a character.
  if (rest.empty() || rest.find('<') != std::string_view::npos) return false;
  *name = std::string(rest.substr(0, kCustomNameMost));
  return true;
}

void write_file_type(const std::string& path) {
  bw::fileio::set_file_type_creator(path, pf::FourCC("PALF"), pf::FourCC("QZPC"));
}

bool write_palettes(const std::string& path, const std::vector<score_card_object*>& palettes,
                    bool with_id) {
  cmd::CommandTextOutput out;
  for (const score_card_object* p : palettes) WritePalette(p, out, with_id);
  if (!pf::WriteFileAtomically(path, out.Text().data(), out.Text().size())) return false;
  write_file_type(path);
  return true;
}

}  // namespace

// The card shows: not hidden, in a window that is visible.
bool custom_palette_shown(const score_card_object* p) {
  const legacy_palette* record = p->palette();
  return !p->hidden && record != nullptr && record->window != nullptr &&
         pf::IsWindowVisible(record->window);
}

}  // namespace custom_palettes_detail

score_card_object* custom_palette_of_button(const palette_obj_base* button) {
  if (button == nullptr) return nullptr;
  for (score_card_object* card : custom_palettes())
    for (const auto& child : card->children)
      if (child.get() == button) return card;
  return nullptr;
}

bool drag_custom_palette_button(palette_obj_base* button, int32_t h, int32_t v) {
  score_card_object* card = custom_palette_of_button(button);
  cmd::CCustomPalCommand* command = button != nullptr ? button->attached_command.get() : nullptr;
  if (card == nullptr || command == nullptr) return false;
  pf::WindowRef window = button->palette() != nullptr ? button->palette()->window : nullptr;
  const auto global = [window](QDRect r) {
    int32_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    if (window != nullptr) {
      pf::LocalToGlobal(window, &left, &top);
      pf::LocalToGlobal(window, &right, &bottom);
    }
    return QDRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  };
  // The card's title strip and, while open, its body.
  const QDRect card_area{card->bounds_.top, card->bounds_.left,
                         int16_t(card->bounds_.top + card->stacked_height()), card->bounds_.right};
  LongPoint moved{0, 0};
  const int16_t answer = palettes::track_item_drag(
      global(button->frame), QDPoint{int16_t(v), int16_t(h)}, kCustomDragSlop, &moved, window);
  if (answer == palettes::kNoDrag) return false;
  if (answer == palettes::kDragDroppedBack) {
    card->redraw(false);
    return true;
  }
  // The drop point in the window's coordinates and on the screen.
  const int32_t drop_h = h + moved.x, drop_v = v + moved.y;
  int32_t screen_h = drop_h, screen_v = drop_v;
  if (window != nullptr) pf::LocalToGlobal(window, &screen_h, &screen_v);
  if (!pf::qd_rect_contains(card_area, drop_h, drop_v)) {
    auto it = std::find_if(card->children.begin(), card->children.end(),
                           [button](const auto& child) { return child.get() == button; });
    // The button stops following its command and its source as it goes.
    if (it != card->children.end()) card->children.erase(it);
    show_poof_animation(screen_h, screen_v, kCustomPoofSize);
    relayout_custom_palette(card);
    card->redraw(false);
    return true;
  }
  command->row = command->column = -1;
  const int32_t grid_left = card->bounds_.left + kCustomCellInset;
  const int32_t grid_top = card->bounds_.bottom + kCustomCellInset;
  const auto row = int16_t(std::max(0, (drop_v - grid_top) / kCustomCellSize));
  auto column = int16_t(std::max(0, (drop_h - grid_left) / kCustomCellSize));
  while (!IsCellRunFree(card, column, row, 1)) ++column;
  command->row = row;
  command->column = column;
  relayout_custom_palette(card);
  card->redraw(false);
  return true;
}

// ---- The table's custom palettes ------------------------------------------

bool is_custom_palette(const palette_object* object) {
  const auto* card = dynamic_cast<const score_card_object*>(object);
  return card != nullptr && (card->flags() & kCustomPaletteFlag) != 0;
}

std::vector<score_card_object*> custom_palettes() {
  std::vector<score_card_object*> out;
  const auto& entries = legacy_palette_entries();
  for (size_t id = kCustomPaletteFirstId; id < entries.size(); ++id) {
    if (is_custom_palette(entries[id])) out.push_back(static_cast<score_card_object*>(entries[id]));
  }
  return out;
}

legacy_palette* new_palette_record(const QDRect& rect, int16_t id) {
  using namespace custom_palettes_detail;
  // The scroll bar goes beside the cards, not over their right edge, where
  // the title bars keep their menu triangles and the grid its last column.
  const pf::RegionRect bounds{rect.left, rect.top, rect.right + kPaletteScrollBarWidth,
                              rect.bottom};
  auto record = std::make_unique<legacy_palette>();
  record->id = id;
  record->flags = kPaletteHasPanels;
  record->content = std::make_unique<compiled_palette>();
  record->content->header.id = id;
  if (get_palette_record(id) != nullptr) return nullptr;
  record->window = new_palette_window(bounds, true, false);
  if (record->window == nullptr) return nullptr;
  record->visible = pf::IsWindowVisible(record->window);
  pf::WindowRef window = record->window;
  legacy_palette* added = add_legacy_palette(std::move(record));
  if (added == nullptr) {
    pf::DisposeWindow(window);
    return nullptr;
  }
  // A drawer like the others: its cards scroll when the window cannot
  // show them all.
  add_palette_scroll_bar(added);
  palette_record_made(added);
  return added;
}

void dispose_palette_record(legacy_palette* record) {
  if (record == nullptr) return;
  // Its cards outlive it: the menus still name them. A custom palette waits
  // windowless, as one read without a place does, for its menu item.
  for (std::unique_ptr<score_card_object>& card : take_palette_cards(record)) {
    if (!is_custom_palette(card.get())) {
      hold_palette_card(std::move(card));
      continue;
    }
    card->attach_to_window(nullptr);
    card->hidden = true;
    const int16_t id = card->card_id;
    custom_palettes_detail::state().windowless[id] = std::move(card);
  }
  remove_legacy_palette(record->id);
}

void relayout_custom_palette(score_card_object* palette) {
  if (palette == nullptr) return;
  layout_custom_palette(palette);
  legacy_palette* record = palette->palette();
  if (record == nullptr) return;
  if (!relayout_palette_window(record, true)) {
    dispose_palette_record(record);
    return;
  }
  resize_palette_window(record);
  update_palette_scroll_bar(record, true);
  if (record->window != nullptr)
    pf::InvalWindowRegion(record->window, pf::Region(record->window->bounds));
}

score_card_object* CreateCustomPalette(const QDRect& rect, int16_t id, const std::string& name,
                                       int16_t height, bool with_window) {
  using namespace custom_palettes_detail;
  if (id < kCustomPaletteFirstId || legacy_palette_entry(id) != nullptr) id = next_free_id();
  legacy_palette* record = nullptr;
  if (with_window) {
    record = new_palette_record(rect, id);
    if (record == nullptr) return nullptr;
  }
  auto card = std::make_unique<score_card_object>();
  card->set_flags(kCustomPaletteFlagWord);
  card->bounds_ = card->frame = QDRect{0, 0, kCustomTitleHeight, kCustomCardWidth};
  const std::string title = name.empty() ? base_name(id) : name.substr(0, kCustomNameMost);
  card->title = title;
  set_counted(card->name, sizeof card->name, title);
  card->card_id = id;
  card->body_height = height;
  card->collapsed = false;
  card->hidden = false;
  score_card_object* made = card.get();
  set_legacy_palette_entry(uint32_t(id), made);
  if (record != nullptr) {
    // The title bar names the palette, as it does the others.
    record->window->title = title;
    card->window_id = record->id;
    card->palette_obj_base::attach(record);
    card->id = int16_t(record->content->objects.size());
    record->content->objects.push_back(std::move(card));
    relayout_custom_palette(made);
    RebuildCustomPaletteMenu();
    update_palette_menu_check(id);
  } else {
    card->window_id = -1;
    state().windowless[id] = std::move(card);
  }
  return made;
}

// ---- Buttons ---------------------------------------------------------------

CustomCell FindLastOccupiedCell(const score_card_object* palette) {
  using namespace custom_palettes_detail;
  CustomCell cell;
  if (palette == nullptr) return cell;
  for (const auto& child : palette->children) {
    const cmd::CCustomPalCommand* c = command_of(child.get());
    if (c == nullptr) continue;
    const auto last = int16_t(c->column + c->span - 1);
    if (c->row > cell.row || (c->row == cell.row && last > cell.column)) cell = {c->row, last};
  }
  return cell;
}

bool IsCellRunFree(const score_card_object* palette, int16_t column, int16_t row, int16_t span) {
  using namespace custom_palettes_detail;
  if (palette == nullptr) return true;
  for (const auto& child : palette->children) {
    const cmd::CCustomPalCommand* c = command_of(child.get());
    if (c == nullptr || c->row != row) continue;
    if (c->column >= column && c->column < column + span) return false;
  }
  return true;
}

void layout_custom_palette(score_card_object* palette) {
  using namespace custom_palettes_detail;
  if (palette == nullptr) return;
  const int16_t left = palette->bounds_.left;
  const int16_t grid_top = int16_t(palette->bounds_.bottom + kCustomCellInset);
  int32_t rows = 0;
  for (const auto& child : palette->children) {
    const cmd::CCustomPalCommand* c = command_of(child.get());
    if (c == nullptr || c->row < 0 || c->column < 0) continue;
    const int32_t w = child->bounds_.right - child->bounds_.left;
    const int32_t h = child->bounds_.bottom - child->bounds_.top;
    const int32_t n = std::max<int32_t>(1, (w + kCustomCellSize - 1) / kCustomCellSize);
    const int32_t x =
        left + kCustomCellInset + kCustomCellSize * c->column + (kCustomCellSize * n - w) / 2;
    int32_t y = grid_top + kCustomCellSize * c->row;
    if (h < kCustomCellSize) y += (kCustomCellSize - h) / 2;
    child->offset(int16_t(x - child->bounds_.left), int16_t(y - child->bounds_.top));
    rows = std::max<int32_t>(rows, c->row + 1);
  }
  const auto needed = int16_t(2 * kCustomCellInset + kCustomCellSize * rows - kCustomCellInset);
  if (rows > 0 && palette->body_height < needed) palette->body_height = needed;
}

push_btn_object* AddTextButton(score_card_object* palette,
                               std::unique_ptr<cmd::CCustomPalCommand> command) {
  using namespace custom_palettes_detail;
  if (palette == nullptr || command == nullptr) return nullptr;
  auto button = std::make_unique<push_btn_object>();
  push_btn_object* made = button.get();
  button->id = int16_t(palette->children.size());
  button->kind = kPushButtonKind;
  button->set_flags(kCustomTextButtonFlagWord);
  button->bounds_ = button->frame = QDRect{10, 10, 50, 50};
  set_counted(button->name, sizeof button->name, command->name);
  set_counted(button->help_text, sizeof button->help_text, command->label);
  if (const auto* menu = dynamic_cast<const cmd::CCmdMenuCmd*>(command.get()))
    set_counted(button->command_, sizeof button->command_, menu->menu_key);
  // The button takes its title's width; more than one cell spans two.
  unsigned char title[256];
  title[0] = uint8_t(std::min<size_t>(command->name.size(), 255));
  std::memcpy(title + 1, command->name.data(), title[0]);
  const int32_t width = palette_text_width(title) + kTextButtonPadding;
  const int16_t span = width > kCustomCellSize ? 2 : 1;
  command->span = span;
  button->bounds_.right = button->frame.right =
      int16_t(button->bounds_.left + kCustomCellSize * span);
  cmd::CCustomPalCommand* c = command.get();
  button->attached_command = std::move(command);
  attach_child(palette, std::move(button));
  c->AddListener(made);
  relayout_custom_palette(palette);
  return made;
}

rect_picture_object* AddIconButton(score_card_object* palette,
                                   std::unique_ptr<cmd::CCustomPalCommand> command) {
  using namespace custom_palettes_detail;
  if (palette == nullptr || command == nullptr) return nullptr;
  pf::Handle picture = framed_icon(command->GetIcon());
  if (picture == nullptr) return nullptr;
  auto button = std::make_unique<rect_picture_object>();
  rect_picture_object* made = button.get();
  button->id = int16_t(palette->children.size());
  button->picture.adopt(picture, -1);
  const QDRect r = handle_rect(picture);
  const auto dh = int16_t(palette->bounds_.left + kCustomCellInset);
  const auto dv = int16_t(palette->bounds_.bottom + kCustomCellInset);
  button->bounds_ = button->frame = QDRect{int16_t(r.top + dv), int16_t(r.left + dh),
                                           int16_t(r.bottom + dv), int16_t(r.right + dh)};
  button->help_label = command->label;
  cmd::CCustomPalCommand* c = command.get();
  button->attached_command = std::move(command);
  attach_child(palette, std::move(button));
  c->AddListener(made);
  relayout_custom_palette(palette);
  return made;
}

push_btn_object* AddMenuCommandButton(score_card_object* palette, const std::string& name,
                                      const std::string& label, const std::string& key) {
  if (palette == nullptr || name.empty() || key.empty()) return nullptr;
  auto command = std::make_unique<cmd::CCmdMenuCmd>(name, label, key);
  const CustomCell last = FindLastOccupiedCell(palette);
  command->row = last.column < 0 ? 0 : last.row;
  command->column = last.column < 0 ? 0 : int16_t(last.column + 1);
  return AddTextButton(palette, std::move(command));
}

score_card_object* AddMenuCommandToPalette(int32_t menu_item, score_card_object* palette) {
  namespace menus = Quarn::Brushwerk::Menus;
  const auto menu_id = int16_t(uint32_t(menu_item) >> 16);
  const auto item = uint16_t(menu_item & 0xFFFF);
  pf::MenuRef menu = pf::GetMenuHandle(menu_id);
  if (menu == nullptr) return nullptr;
  // The item names its command by the record's number, which stays valid
  // however often the menu data are reloaded.
  uint8_t bytes[4] = {0, 0, 0, 0};
  uint32_t actual = 0;
  if (pf::GetMenuItemProperty(menu, item, menus::kCommandPropertyCreator,
                              menus::kCommandPropertyTag, bytes, &actual) != 0 ||
      actual != 4)
    return nullptr;
  const uint32_t number =
      uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  const menus::CommandRecord* record = menus::find_command_record_by_number(number);
  if (record == nullptr) return nullptr;
  std::wstring text;
  std::string name;
  if (menus::get_menu_text(std::string(record->key), text)) {
    unsigned char counted_name[256];
    wide_to_pascal_string(counted_name, text);
    name.assign(reinterpret_cast<const char*>(counted_name + 1), counted_name[0]);
  }
  if (name.empty()) name = pf::GetMenuItemText(menu, item);
  name = name.substr(0, 31);
  if (palette == nullptr)
    palette = CreateCustomPalette(QDRect{100, 100, 200, int16_t(100 + kCustomCardWidth)}, -1, "",
                                  kCustomBodyHeight, true);
  if (palette == nullptr) return nullptr;
  push_btn_object* button = AddMenuCommandButton(palette, name, name, std::string(record->key));
  if (button == nullptr) return nullptr;
  button->SetEnabled(pf::IsMenuItemEnabled(menu, 0) && pf::IsMenuItemEnabled(menu, item), false);
  button->word_a = button->word_b = -1;
  relayout_custom_palette(palette);
  return palette;
}

rect_picture_object* DropLibraryItemOnPalette(int32_t v, int32_t h,
                                              cmd::CDropDownListControl* selector, int32_t index) {
  if (selector == nullptr) return nullptr;
  if (index < 0) index = selector->SelectedIndex();
  if (index < 0 || index >= selector->GetItemCount()) return nullptr;
  score_card_object* target = nullptr;
  int16_t row = 0, column = 0;
  for (score_card_object* p : custom_palettes()) {
    legacy_palette* record = p->palette();
    if (record == nullptr || record->window == nullptr || !pf::IsWindowVisible(record->window))
      continue;
    int32_t lh = h, lv = v;
    pf::GlobalToLocal(record->window, &lh, &lv);
    if (!pf::qd_rect_contains(p->frame, lh, lv)) continue;
    target = p;
    // Rows are counted from the title strip's bottom, as the layout places them.
    column =
        int16_t(std::max<int32_t>(0, (lh - p->frame.left - kCustomCellInset) / kCustomCellSize));
    row = int16_t(
        std::max<int32_t>(0, (lv - p->bounds_.bottom - kCustomCellInset) / kCustomCellSize));
    while (!IsCellRunFree(target, column, row, 1)) ++column;
    break;
  }
  if (target == nullptr) {
    const QDRect rect{int16_t(v - 48), int16_t(h - 16), int16_t(v - 48 + 64),
                      int16_t(h - 16 + 200)};
    target = CreateCustomPalette(rect, -1, "", kCustomBodyHeight, true);
    if (target == nullptr) return nullptr;
  }
  std::unique_ptr<cmd::CCustomPalCommand> owned =
      custom_palettes_detail::as_palette_command(selector->MakeItemCommand(index));
  if (owned == nullptr) return nullptr;
  owned->column = column;
  owned->row = row;
  owned->span = 1;
  return AddIconButton(target, std::move(owned));
}

// ---- Files -----------------------------------------------------------------

std::string GetCustomPalettesPath() {
  using namespace custom_palettes_detail;
  if (!state().path_for_tests.empty()) return state().path_for_tests;
  TVXStringUTF8 folder;
  if (!GetContentFolders().GetFolderPath(kFolderWorkspace, folder)) return {};
  return folder.UTF8String() + kFileName;
}

void WritePalette(const score_card_object* palette, cmd::CommandTextOutput& out, bool with_id) {
  using namespace custom_palettes_detail;
  if (palette == nullptr) return;
  out.WriteLine("<card>" + std::to_string(with_id ? palette->card_id : -1) + "," +
                std::to_string(palette->body_height) + "," + palette->title + "</card>");
  for (const auto& child : palette->children)
    if (const cmd::CCustomPalCommand* c = command_of(child.get())) c->Write(out);
  out.WriteLine("");
}

bool SaveCustomPalettes() {
  const std::string path = GetCustomPalettesPath();
  if (path.empty()) return false;
  // Every custom palette, shown or not: one read at workspace start that
  // the layout did not place is still the user's.
  return custom_palettes_detail::write_palettes(path, custom_palettes(), true);
}

bool ExportPalettes(const std::string& path, const std::vector<score_card_object*>& palettes) {
  if (path.empty()) return false;
  return custom_palettes_detail::write_palettes(path, palettes, false);
}

int32_t LoadCustomPalettes(const std::string& path) {
  using namespace custom_palettes_detail;
  const bool import = !path.empty();
  const std::string file = import ? path : GetCustomPalettesPath();
  int32_t made = 0;
  std::ifstream in(file, std::ios::binary);
  if (!file.empty() && in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cmd::CommandTextInput stream(std::move(text));
    QDRect rect{100, 100, 300, 164};
    while (!stream.Failed()) {
      std::string line;
      if (!stream.ReadLine(&line, kCardLineMost)) break;
      int32_t id = -1, height = 0;
      std::string name;
      if (!scan_card_line(line, &id, &height, &name)) break;
      if (id < INT16_MIN || id > INT16_MAX || height < 0 || height > INT16_MAX) break;
      score_card_object* palette =
          CreateCustomPalette(rect, int16_t(id), name, int16_t(height), import);
      if (palette == nullptr) break;
      ++made;
      rect = QDRect{int16_t(rect.top + 30), int16_t(rect.left + 30), int16_t(rect.bottom + 30),
                    int16_t(rect.right + 30)};
      for (;;) {
        std::unique_ptr<cmd::CCustomPalCommand> owned =
            as_palette_command(cmd::ReadPaletteCommand(stream));
        if (owned == nullptr) break;
        if (dynamic_cast<cmd::CCmdMenuCmd*>(owned.get()) != nullptr)
          AddTextButton(palette, std::move(owned));
        else
          AddIconButton(palette, std::move(owned));
      }
    }
  }
  RebuildCustomPaletteMenu();
  update_all_palette_menu_checks();
  return made;
}

void DeletePalettes(const std::vector<score_card_object*>& palettes) {
  using namespace custom_palettes_detail;
  for (score_card_object* palette : palettes) {
    if (palette == nullptr || !is_custom_palette(palette)) continue;
    palette->children.clear();
    const int16_t id = palette->card_id;
    legacy_palette* record = palette->palette();
    if (legacy_palette_entry(id) == palette) set_legacy_palette_entry(uint32_t(id), nullptr);
    if (record != nullptr && record->content != nullptr) {
      auto& list = record->content->objects;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [palette](const auto& held) { return held.get() == palette; }),
                 list.end());
      // A window left without palettes goes with the failing re-layout.
      if (!relayout_palette_window(record, true))
        dispose_palette_record(record);
      else if (record->window != nullptr)
        pf::InvalWindowRegion(record->window, pf::Region(record->window->bounds));
    } else {
      state().windowless.erase(id);
    }
  }
  RebuildCustomPaletteMenu();
}

void DeleteAllCustomPalettes() {
  const std::vector<score_card_object*> all = custom_palettes();
  if (!all.empty()) DeletePalettes(all);
}

// ---- The custom palette menu -----------------------------------------------

void set_custom_palette_menu(pf::MenuRef menu, uint16_t base_count) {
  auto& s = custom_palettes_detail::state();
  s.menu = menu;
  s.menu_base_count = base_count;
}

void RebuildCustomPaletteMenu() {
  using namespace custom_palettes_detail;
  namespace menus = Quarn::Brushwerk::Menus;
  const State& s = state();
  if (s.menu == nullptr) return;
  while (pf::CountMenuItems(s.menu) > 0 &&
         int32_t(pf::CountMenuItems(s.menu)) > int32_t(s.menu_base_count) - 2)
    pf::DeleteMenuItem(s.menu, pf::CountMenuItems(s.menu));
  pf::AppendMenuItemText(s.menu, "(-");
  for (const score_card_object* p : custom_palettes()) {
    pf::AppendMenuItemText(s.menu, " ");
    const uint16_t item = pf::CountMenuItems(s.menu);
    pf::SetMenuItemText(s.menu, item, p->title);
    menus::tag_menu_item_with_command(s.menu, item, kToggleKey);
    pf::CheckMenuItem(s.menu, item, custom_palette_shown(p));
  }
}

void update_custom_palette_menu_check(int16_t id) {
  using namespace custom_palettes_detail;
  const State& s = state();
  if (s.menu == nullptr) return;
  const std::vector<score_card_object*> all = custom_palettes();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->card_id != id) continue;
    const auto item = uint16_t(s.menu_base_count + i);
    if (item <= pf::CountMenuItems(s.menu))
      pf::CheckMenuItem(s.menu, item, custom_palette_shown(all[i]));
    return;
  }
}

score_card_object* custom_palette_for_menu_item(uint16_t item) {
  const auto& s = custom_palettes_detail::state();
  if (s.menu == nullptr || item < s.menu_base_count) return nullptr;
  const std::vector<score_card_object*> all = custom_palettes();
  const size_t position = size_t(item - s.menu_base_count);
  return position < all.size() ? all[position] : nullptr;
}

void toggle_custom_palette(score_card_object* palette) {
  using namespace custom_palettes_detail;
  if (palette == nullptr || !is_custom_palette(palette)) return;
  legacy_palette* record = palette->palette();
  if (record == nullptr) {
    // A palette read at workspace start that the layout did not place.
    auto held = state().windowless.find(palette->card_id);
    if (held == state().windowless.end()) return;
    record = new_palette_record(QDRect{100, 100, 300, 300}, palette->card_id);
    if (record == nullptr) return;
    std::unique_ptr<score_card_object> card = std::move(held->second);
    state().windowless.erase(held);
    record->window->title = card->title;
    card->id = int16_t(record->content->objects.size());
    card->attach_to_window(record);
    record->content->objects.push_back(std::move(card));
    palette->hidden = false;
    relayout_custom_palette(palette);
    set_palette_record_visible(record, true, true, true);
  } else {
    const bool shown =
        !palette->hidden && record->window != nullptr && pf::IsWindowVisible(record->window);
    // A palette sharing its window with others goes alone; the last shown
    // one takes the window with it.
    if (shown && hide_card_in_shared_drawer(palette)) {
      RebuildCustomPaletteMenu();
      return;
    }
    if (!shown) reveal_card(record, palette);
    set_palette_record_visible(record, !shown, true, false);
  }
  RebuildCustomPaletteMenu();
}

int32_t start_workspace_custom_palettes() {
  using namespace custom_palettes_detail;
  DeleteAllCustomPalettes();
  const std::string path = GetCustomPalettesPath();
  std::error_code error;
  state().file_at_start = !path.empty() && std::filesystem::exists(path, error);
  state().read_at_start = true;
  return LoadCustomPalettes("");
}

bool save_custom_palettes_at_quit() {
  using namespace custom_palettes_detail;
  // Palettes never read would be written over the user's file; with no
  // palette and no file there is nothing to keep.
  if (!state().read_at_start) return true;
  if (custom_palettes().empty() && !state().file_at_start) return true;
  return SaveCustomPalettes();
}

void set_custom_palettes_path_for_tests(std::string path) {
  custom_palettes_detail::state().path_for_tests = std::move(path);
}

void reset_custom_palettes_for_tests() {
  using namespace custom_palettes_detail;
  for (score_card_object* p : custom_palettes()) {
    if (legacy_palette_entry(p->card_id) == p)
      set_legacy_palette_entry(uint32_t(p->card_id), nullptr);
  }
  state() = State{};
}
