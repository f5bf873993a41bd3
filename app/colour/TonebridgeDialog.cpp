#include "app/colour/TonebridgeDialog.h"

#include <algorithm>

#include "app/colour/TonebridgeCommands.h"
#include "app/colour/TonebridgePresets.h"
#include "app/colour/TonebridgePreview.h"
#include "app/document/model/Picture.h"
#include "app/services/StringTables.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"

namespace tonebridge_dialog_detail {

namespace pf = bw::platform;

constexpr int16_t kNameTable = 13;
// Items of dialog 185 with an action.
enum : int16_t {
  kHelpItem = 3,
  kSavePresetItem = 4,
  kLoadPresetItem = 5,
  kApplyItem = 6,
  kPreviewItem = 28,
};
constexpr int16_t kHelpTables[2] = {14, 15};
constexpr int16_t kLastHelpNumber = 103;

// Built-in names of the entries of table 13, by entry.
constexpr const char* kNames[] = {
    "",         "Red",     "Green",    "Blue",      "Alpha",    "Hue",      "Sat",    "Light",
    "Cyan",     "Magenta", "Yellow",   "Black",     "Red2",     "Green2",   "Blue2",  "Alpha2",
    "Hue2",     "Sat2",    "Light2",   "Cyan2",     "Magenta2", "Yellow2",  "Black2", "ColRed",
    "ColGreen", "ColBlue", "ColAlpha", "ColHue",    "ColSat",   "ColLight", "BgRed",  "BgGreen",
    "BgBlue",   "BgAlpha", "BgHue",    "BgSat",     "BgLight",  "",         "=",      "+",
    "-",        "*",       "/",        "+=",        "-=",       "*=",       "/=",     ";",
    ",",        "(",       ")",        "x",         "y",        "random",   "noise",  "rowrandom",
    "min",      "max",     "pow",      "ln",        "exp",      "sin",      "cos",    "mix",
    "swap",     "sqrt",    "sinwave",  "coswave",   "step",     "atan2",    "clamp",  "angle",
    "average",  "abs",     "0",        "1",         "0.5",      "1/3",      "2/3",    "0.25",
    "0.75",     "0.1",     "0.2",      "0.3",       "0.4",      "0.6",      "0.7",    "0.8",
    "0.9",      "grain",   "distance", "direction", "2",        "3",        "4",      "a",
    "b",        "c",       "d",        "e",         "f",        "g",        "h",      "i",
    "frac",
};
static_assert(std::size(kNames) == 105);

// Names of the codes no palette offers (they come only from presets).
struct UnlistedName {
  int16_t code;
  const char* name;
};
constexpr UnlistedName kUnlistedNames[] = {
    {20, "InvRed"},     {21, "InvGreen"}, {22, "InvBlue"},    {34, "InvRed2"},
    {35, "InvGreen2"},  {36, "InvBlue2"}, {48, "ColInvRed"},  {49, "ColInvGreen"},
    {50, "ColInvBlue"}, {58, "BgInvRed"}, {59, "BgInvGreen"}, {60, "BgInvBlue"},
};

const char* unlisted_name(int16_t code) {
  for (const UnlistedName& u : kUnlistedNames)
    if (u.code == code) return u.name;
  return "";
}

struct NumberToken {
  int16_t text;
  int16_t value;
};
constexpr NumberToken kNumbers[] = {{74, 0},    {75, 4096}, {92, 8192}, {93, 12288}, {94, 16384},
                                    {76, 2048}, {77, 1365}, {78, 2731}, {79, 1024},  {80, 3072},
                                    {81, 410},  {82, 819},  {83, 1229}, {84, 1638},  {85, 2458},
                                    {86, 2867}, {87, 3277}, {88, 3686}};

std::string message_text(int16_t n) {
  return tonebridge_message_text(n);
}

struct Session {
  TonebridgeEditor editor{4};
  std::string message;
  // The user cancelled a preview or an apply: the dialog ends as cancelled.
  bool cancelled = false;
  // The press the dialog is handling: with Shift, and where it was (global
  // and as the modifiers of a pointer event); tracking follows it from there.
  bool shift_click = false;
  int32_t down_h = 0, down_v = 0;
  uint32_t down_modifiers = 0;
  // The token the shown compile error stopped at.
  int32_t error_token = 0;
};
// The token names' and the hint's size in the formula area, and the
// hint's line height there.
constexpr int16_t kFormulaTextSize = 9;
constexpr int32_t kHintTextHeight = 12;

struct DialogState {
  bool open = false;
  Session* session = nullptr;
};
DialogState& dialog_state() {
  static DialogState s;
  return s;
}

std::string formula_text(const TonebridgeFormula& f) {
  std::string out;
  for (const TonebridgeToken& t : f) {
    if (t.code == kToneEnd) break;
    if (!out.empty()) out += ' ';
    out += t.name;
  }
  return out;
}

// The formula's text and the error line; the hint is the formula area's
// own (draw_formula).
void refresh(pf::ModalDialog& dialog, Session& s) {
  if (pf::DialogItem* item = dialog.Find(kTonebridgeFormulaItem))
    item->text = formula_text(s.editor.formula);
  if (pf::DialogItem* item = dialog.Find(kTonebridgeMessageItem)) item->text = s.message;
}

// Compiles for Preview and Apply; errors go to the message line.
TonebridgeProgram compile_in_dialog(Session& s) {
  TonebridgeFormula terminated = s.editor.formula;
  tonebridge_terminate_formula(&terminated);
  TonebridgeProgram program = tonebridge_compile(terminated);
  if (!program.ok)
    tonebridge_show_errors(program);
  else
    tonebridge_history_push(s.editor.formula);
  return program;
}

// Editor x (the editor's area starts at its own left edge, 4) from the
// formula area's.
constexpr int kEditorOffset = 4;

// The formula area (item 7): grey, framed, each token a box of its name's
// width, darker when selected; under the tokens the compile error at the
// token it stopped at, or else the hint at the token it is about.
void draw_formula(void* data, pf::ModalDialog&, int16_t, pf::DialogCanvas& canvas) {
  const Session& s = *static_cast<const Session*>(data);
  const pf::RegionRect& r = canvas.bounds;
  pf::FillDialogRect(canvas, r, 0xE0E0E0);
  pf::FrameDialogRect(canvas, r, 0x000000);
  int x = r.left + 4;
  for (const TonebridgeToken& t : s.editor.formula) {
    if (t.code == kToneEnd) break;
    const int w = tonebridge_token_width(t.name);
    pf::FillDialogRect(canvas, {x, r.top + 1, x + w + 1, r.top + 14},
                       t.selected != 0 ? 0x9494D2 : 0xC6C6E8);
    pf::DrawDialogText(canvas, t.name, x + 1, r.top + 2, 0x000000, kFormulaTextSize);
    x += w + 1;
  }
  const int32_t line_top = r.bottom - 2 - kHintTextHeight;
  if (!s.message.empty()) {
    const size_t at = size_t(std::max<int32_t>(0, s.error_token));
    pf::DrawDialogText(canvas, s.message, r.left + s.editor.token_x(at) - kEditorOffset, line_top,
                       0x000000, kFormulaTextSize);
    return;
  }
  if (std::optional<TonebridgeHint> hint = s.editor.check_hints())
    pf::DrawDialogText(canvas, message_text(hint->number), r.left + hint->x - kEditorOffset,
                       line_top, 0x000000, kFormulaTextSize);
}

// Follows the pressed mouse to its release: where it went up, in the
// dialog's content coordinates, and the modifiers then. The press's own
// place when no tracking input comes (a scripted hit).
struct Release {
  int32_t h = 0, v = 0;
  uint32_t modifiers = 0;
};
Release follow_to_release(const Session& s, const pf::ModalDialog& dialog) {
  pf::MouseTrack t;
  t.h = s.down_h;
  t.v = s.down_v;
  t.modifiers = s.down_modifiers;
  while (pf::track_mouse_location(&t) && !t.released) {
  }
  return {t.h - s.down_h + dialog.click_h, t.v - s.down_v + dialog.click_v, t.modifiers};
}

// A click on the formula selects the token under it alone, or with Shift
// adds it to the selection or takes it out. Without Shift the token is
// dragged: released inside the area it moves to the insertion place (with
// Option a copy goes there), released elsewhere it stays.
void formula_click(Session& s, const pf::ModalDialog& dialog, bool shift) {
  const pf::DialogItem* area = dialog.Find(kTonebridgeFormulaItem);
  if (area == nullptr) return;
  const int hit = s.editor.formula_hit(dialog.click_h - area->bounds.left + kEditorOffset);
  if (!shift)
    for (TonebridgeToken& t : s.editor.formula) t.selected = 0;
  if (hit >= 0) s.editor.toggle_selection(size_t(hit));
  if (shift || hit < 0) return;
  const Release up = follow_to_release(s, dialog);
  const pf::RegionRect& r = area->bounds;
  if (up.h < r.left || up.h >= r.right || up.v < r.top || up.v >= r.bottom) return;
  const TonebridgeEditor::Insertion at = s.editor.insert_position(up.h - r.left + kEditorOffset);
  s.editor.formula_drop(size_t(hit), at.index, (up.modifiers & pf::kModifierOption) != 0);
}

// The palettes' panes (user items 8, 11 ...), their scroll bars right of
// them (9, 12 ...) and their captions above them (10, 13 ...), in a row
// under the formula area.
constexpr int32_t kMargin = 16;
constexpr int32_t kFormulaHeight = 48;
constexpr int32_t kCaptionHeight = 16;
constexpr int32_t kPaneWidth = 72;
constexpr int32_t kScrollBarWidth = 12;
constexpr int32_t kPaneGap = 6;
constexpr int32_t kPaneRows = 12;
constexpr int32_t kPaneTop = kMargin + kFormulaHeight + kPaneGap + kCaptionHeight;
constexpr int32_t kPaneHeight = kPaneRows * kTonebridgeRowHeight + 2;
// Captions: entries of numbered table 12.
constexpr int16_t kCaptionTable = 12;
constexpr int16_t kCaptionEntries[kTonebridgePalettes] = {15, 16, 17, 18, 20};
constexpr const char* kCaptionNames[kTonebridgePalettes] = {"Channels", "Operators", "Functions",
                                                            "Numbers", "Variables"};

pf::RegionRect pane_bounds(int p) {
  const int32_t left = kMargin + p * (kPaneWidth + kScrollBarWidth + kPaneGap);
  return {left, kPaneTop, left + kPaneWidth, kPaneTop + kPaneHeight};
}

pf::RegionRect scroll_bar_bounds(int p) {
  const pf::RegionRect pane = pane_bounds(p);
  return {pane.right, pane.top, pane.right + kScrollBarWidth, pane.bottom};
}

int palette_of_item(int16_t item) {
  for (int p = 0; p < kTonebridgePalettes; ++p)
    if (item == kTonebridgePaletteItems[p] || item == kTonebridgePaletteItems[p] + 1) return p;
  return -1;
}

void draw_palette(void* data, pf::ModalDialog&, int16_t item, pf::DialogCanvas& canvas) {
  const Session& s = *static_cast<const Session*>(data);
  const int p = palette_of_item(item);
  if (p < 0) return;
  const pf::RegionRect& r = canvas.bounds;
  const TonebridgeFormula& list = s.editor.palettes[size_t(p)];
  pf::FrameDialogRect(canvas, r, 0x000000);
  for (int row = 0; row < s.editor.visible_rows(p); ++row) {
    const int32_t top = r.top + 1 + row * kTonebridgeRowHeight;
    const int first = s.editor.top_row[size_t(p)];
    const size_t index = size_t(first) + size_t(row);
    const bool selected = index < list.size() && list[index].selected != 0;
    pf::FillDialogRect(canvas, {r.left + 1, top, r.right - 1, top + kTonebridgeRowHeight},
                       selected ? 0xC0C0C0 : 0xE0E0E0);
    if (row > 0) pf::FillDialogRect(canvas, {r.left + 1, top, r.right - 1, top + 1}, 0xA0A0A0);
    if (index < list.size())
      pf::DrawDialogText(canvas, list[index].name, r.left + 4, top, 0x000000, kFormulaTextSize);
  }
}

// A scroll bar: its arrows at the ends, the thumb between them where the
// top row stands (none while all rows fit).
void draw_scroll_bar(void* data, pf::ModalDialog&, int16_t item, pf::DialogCanvas& canvas) {
  const Session& s = *static_cast<const Session*>(data);
  const int p = palette_of_item(item);
  if (p < 0) return;
  const pf::RegionRect& r = canvas.bounds;
  pf::FillDialogRect(canvas, r, 0xD8D8D8);
  pf::FrameDialogRect(canvas, r, 0x000000);
  const uint32_t arrow = s.editor.scroll_enabled(p) ? 0x404040 : 0xA0A0A0;
  pf::FillDialogRect(canvas, {r.left + 3, r.top + 4, r.right - 3, r.top + 8}, arrow);
  pf::FillDialogRect(canvas, {r.left + 3, r.bottom - 8, r.right - 3, r.bottom - 4}, arrow);
  if (!s.editor.scroll_enabled(p)) return;
  const int32_t room = r.bottom - r.top - 3 * kScrollBarWidth;
  const int32_t thumb =
      r.top + kScrollBarWidth + room * s.editor.top_row[size_t(p)] / s.editor.scroll_maximum(p);
  pf::FillDialogRect(canvas, {r.left + 1, thumb, r.right - 1, thumb + kScrollBarWidth}, 0x909090);
}

// Up and down arrows move the top row by 1, the areas between by 2.
void scroll_bar_click(Session& s, const pf::ModalDialog& dialog, int p) {
  const pf::RegionRect r = scroll_bar_bounds(p);
  const int32_t v = dialog.click_v;
  if (!s.editor.scroll_enabled(p)) return;
  const int32_t room = r.bottom - r.top - 3 * kScrollBarWidth;
  const int32_t thumb =
      r.top + kScrollBarWidth + room * s.editor.top_row[size_t(p)] / s.editor.scroll_maximum(p);
  if (v < r.top + kScrollBarWidth)
    s.editor.scroll_palette(p, -1);
  else if (v >= r.bottom - kScrollBarWidth)
    s.editor.scroll_palette(p, 1);
  else
    s.editor.scroll_palette(p, v < thumb ? -2 : 2);
}

// A press on a palette row selects its token; a second one on the same
// row soon after and close by opens the token's help; with Option the
// token is appended to the formula at once, otherwise it is dragged, and a
// copy goes to the insertion place of the formula area it is released
// over (released anywhere else, nothing is inserted).
void palette_pane_click(Session& s, pf::ModalDialog& dialog, int p) {
  const pf::RegionRect pane = pane_bounds(p);
  const int32_t offset = dialog.click_v - pane.top - 1;
  const int row = offset < 0 ? -1 : offset / kTonebridgeRowHeight;
  const bool option = (s.down_modifiers & pf::kModifierOption) != 0;
  const bool double_click = s.editor.palette_click(p, row, pf::TickCount(), dialog.click_h,
                                                   dialog.click_v, option, pf::GetDblTime());
  const TonebridgeToken* token = s.editor.current_palette_token();
  if (token == nullptr) return;
  if (double_click) {
    tonebridge_token_help_dialog(tonebridge_help_number(*token));
    return;
  }
  if (option) return;
  const TonebridgeToken dragged = *token;
  const Release up = follow_to_release(s, dialog);
  const pf::DialogItem* area = dialog.Find(kTonebridgeFormulaItem);
  if (area == nullptr) return;
  const pf::RegionRect& r = area->bounds;
  if (up.h < r.left || up.h >= r.right || up.v < r.top || up.v >= r.bottom) return;
  TonebridgeToken copy = dragged;
  copy.selected = 0;
  s.editor.insert_token(copy, s.editor.insert_position(up.h - r.left + kEditorOffset).index);
}

void item_hit(void* data, pf::ModalDialog& dialog, int16_t item) {
  Session& s = *static_cast<Session*>(data);
  s.message.clear();
  for (int p = 0; p < kTonebridgePalettes; ++p) {
    if (item == kTonebridgePaletteItems[p]) palette_pane_click(s, dialog, p);
    if (item == kTonebridgePaletteItems[p] + 1) scroll_bar_click(s, dialog, p);
  }
  switch (item) {
    case kTonebridgeFormulaItem:
      formula_click(s, dialog, s.shift_click);
      break;
    case kHelpItem:
      if (const TonebridgeToken* t = s.editor.current_palette_token())
        tonebridge_token_help_dialog(tonebridge_help_number(*t));
      break;
    case kSavePresetItem:
      tonebridge_save_preset_dialog(s.editor.formula);
      break;
    case kLoadPresetItem:
      tonebridge_load_preset_dialog(&s.editor.formula);
      break;
    case kApplyItem: {
      const TonebridgeProgram program = compile_in_dialog(s);
      if (program.ok && tonebridge_apply_to_current(program) == TonebridgeApplyResult::kCancelled)
        s.cancelled = true;
      break;
    }
    case kPreviewItem: {
      const TonebridgeProgram program = compile_in_dialog(s);
      if (program.ok && !tonebridge_render_current_preview(program) &&
          tonebridge_preview().last_outcome() == TonebridgeOutcome::kCancelled)
        s.cancelled = true;
      break;
    }
    default:
      break;
  }
  refresh(dialog, s);
}

// The dialog's keys: Backspace or Delete removes the selected formula
// tokens, Return or Enter is OK, Tab recalls the next older formula of the
// history.
bool tonebridge_dialog_filter(void* data, pf::ModalDialog& dialog, const pf::EventRecord& event,
                              int16_t* item) {
  constexpr uint8_t kBackspace = 8, kTab = 9, kReturn = 13, kEnter = 3, kDelete = 127;
  Session& s = *static_cast<Session*>(data);
  if (event.what == pf::kMouseDownEvent) {
    s.shift_click = (event.modifiers & pf::kModifierShift) != 0;
    s.down_h = event.h;
    s.down_v = event.v;
    s.down_modifiers = event.modifiers;
    return false;
  }
  if (event.what != pf::kKeyDownEvent && event.what != pf::kAutoKeyEvent) return false;
  const auto c = uint8_t(event.message & 0xFF);
  if (c == kBackspace || c == kDelete) {
    s.message.clear();
    s.editor.delete_selected();
    refresh(dialog, s);
    return true;
  }
  if (event.what != pf::kKeyDownEvent) return false;
  if (c == kReturn || c == kEnter) {
    *item = 1;
    return true;
  }
  if (c == kTab) {
    s.message.clear();
    tonebridge_history_recall(&s.editor.formula);
    refresh(dialog, s);
    return true;
  }
  return false;
}

void report_in_dialog(const TonebridgeCompileError& e) {
  Session* s = dialog_state().session;
  if (s != nullptr && s->message.empty()) {
    s->message = message_text(e.number);
    s->error_token = e.token;
  }
}

struct HelpState {
  int16_t current = 1;
};
HelpState& help_state() {
  static HelpState h;
  return h;
}

// Items 2, 3 and 4: the name and the two help texts of the help number.
void fill_help(pf::ModalDialog& dialog) {
  const int16_t n = help_state().current;
  const int16_t tables[3] = {kNameTable, kHelpTables[0], kHelpTables[1]};
  for (int k = 0; k < 3; ++k) {
    pf::DialogItem* item = dialog.Find(int16_t(2 + k));
    const char* fallback = k == 0 && n < int16_t(std::size(kNames)) ? kNames[n] : "";
    if (item != nullptr) item->text = localized_string_or(tables[k], n, fallback).UTF8CString();
  }
}

}  // namespace tonebridge_dialog_detail

using namespace tonebridge_dialog_detail;

std::string tonebridge_token_name(int16_t code, int16_t value) {
  const TonebridgeCodeInfo* info = tonebridge_code_info(code);
  if (info == nullptr) return {};
  int16_t text = info->text;
  if (code == kToneNumber)
    for (const NumberToken& n : kNumbers)
      if (n.value == value) text = n.text;
  if (text <= 0 || text >= int16_t(std::size(kNames))) return unlisted_name(code);
  return localized_string_or(kNameTable, text, kNames[text]).UTF8CString();
}

TonebridgeFormula tonebridge_build_palette(int index) {
  TonebridgeFormula out;
  auto add = [&](int16_t code, int16_t value, int16_t text) {
    TonebridgeToken t;
    t.palette = uint8_t(index);
    t.code = code;
    t.value = value;
    t.name = localized_string_or(kNameTable, text, kNames[text]).UTF8CString();
    out.push_back(std::move(t));
  };
  if (index == 3) {
    for (const NumberToken& n : kNumbers) add(kToneNumber, n.value, n.text);
  } else if (index == 4) {
    for (int16_t text = 95; text <= 103; ++text) add(kToneVariable, 0, text);
  } else {
    for (int16_t code = 0; code <= kToneLastCode; ++code) {
      const TonebridgeCodeInfo* info = tonebridge_code_info(code);
      if (info->palette == index) add(code, 0, info->text);
    }
  }
  return out;
}

int tonebridge_token_width(const std::string& name) {
  int chars = 0;
  for (unsigned char c : name) chars += (c & 0xC0) != 0x80 ? 1 : 0;
  return chars * kTonebridgeCharAdvance;
}

int16_t tonebridge_help_number(const TonebridgeToken& token) {
  if (token.code == kToneVariable || token.code == kToneNumber) return 0;
  const TonebridgeCodeInfo* info = tonebridge_code_info(token.code);
  return info == nullptr || info->palette < 0 ? int16_t(0) : info->text;
}

TonebridgeEditor::TonebridgeEditor(int area_left) : area_left_(area_left) {
  for (int p = 0; p < kTonebridgePalettes; ++p) palettes[size_t(p)] = tonebridge_build_palette(p);
}

int TonebridgeEditor::token_x(size_t index) const {
  int x = area_left_ + 4;
  for (size_t i = 0; i < index && i < formula.size(); ++i)
    x += tonebridge_token_width(formula[i].name) + 1;
  return x;
}

TonebridgeEditor::Insertion TonebridgeEditor::insert_position(int mouse_x) const {
  int x = area_left_ + 4;
  for (size_t i = 0; i < formula.size(); ++i) {
    const int w = tonebridge_token_width(formula[i].name);
    if (x + w / 2 >= mouse_x) return {x - 1, i};
    x += w + 1;
  }
  return {x - 1, formula.size()};
}

void TonebridgeEditor::insert_token(const TonebridgeToken& token, size_t index) {
  tonebridge_clear_selection(&formula);
  TonebridgeToken copy = token;
  copy.selected = 1;
  formula.insert(formula.begin() + std::ptrdiff_t(std::min(index, formula.size())), copy);
}

bool TonebridgeEditor::palette_click(int palette, int row, uint32_t ticks, int h, int v,
                                     bool option, uint32_t double_click_ticks) {
  if (palette < 0 || palette >= kTonebridgePalettes) return false;
  const TonebridgeFormula& list = palettes[size_t(palette)];
  const int index = top_row[size_t(palette)] + row;
  if (row < 0 || index >= int(list.size())) {
    selected_palette_ = selected_row_ = -1;
    for (TonebridgeFormula& p : palettes) tonebridge_clear_selection(&p);
    return false;
  }
  if (selected_palette_ != palette || selected_row_ != index) {
    for (TonebridgeFormula& p : palettes) tonebridge_clear_selection(&p);
    palettes[size_t(palette)][size_t(index)].selected = 1;
    selected_palette_ = palette;
    selected_row_ = index;
  }
  const bool double_click = clicked_before_ && ticks - last_ticks_ < double_click_ticks &&
                            std::abs(h - last_h_) < 3 && std::abs(v - last_v_) < 3 &&
                            last_row_ == index && last_palette_ == palette;
  clicked_before_ = true;
  last_ticks_ = ticks;
  last_h_ = h;
  last_v_ = v;
  last_row_ = index;
  last_palette_ = palette;
  if (option) {
    TonebridgeToken copy = list[size_t(index)];
    copy.selected = 0;
    insert_token(copy, formula.size());
  }
  return double_click;
}

const TonebridgeToken* TonebridgeEditor::current_palette_token() const {
  if (selected_palette_ < 0) return nullptr;
  return &palettes[size_t(selected_palette_)][size_t(selected_row_)];
}

void TonebridgeEditor::formula_drop(size_t from, size_t to, bool option) {
  if (from >= formula.size()) return;
  to = std::min(to, formula.size());
  const TonebridgeToken token = formula[from];
  const bool own_place = to == from || to == from + 1;
  if (option) {
    insert_token(token, to);
    return;
  }
  if (own_place) return;
  formula.erase(formula.begin() + std::ptrdiff_t(from));
  insert_token(token, to > from ? to - 1 : to);
}

int TonebridgeEditor::formula_hit(int x) const {
  int left = area_left_ + 4;
  for (size_t i = 0; i < formula.size(); ++i) {
    const int w = tonebridge_token_width(formula[i].name);
    if (x >= left && x < left + w + 1) return int(i);
    left += w + 1;
  }
  return -1;
}

void TonebridgeEditor::toggle_selection(size_t index) {
  if (index < formula.size()) formula[index].selected ^= 1;
}

void TonebridgeEditor::set_pane_height(int palette, int pane_height) {
  if (palette < 0 || palette >= kTonebridgePalettes) return;
  visible_rows_[size_t(palette)] = std::max(0, (pane_height - 1) / kTonebridgeRowHeight);
  int& top = top_row[size_t(palette)];
  top = std::clamp(top, 0, scroll_maximum(palette));
}

int TonebridgeEditor::scroll_maximum(int palette) const {
  if (palette < 0 || palette >= kTonebridgePalettes) return 0;
  const int tokens = int(palettes[size_t(palette)].size());
  const int rows = visible_rows_[size_t(palette)];
  return tokens > rows ? tokens - rows : 0;
}

void TonebridgeEditor::scroll_palette(int palette, int rows) {
  if (palette < 0 || palette >= kTonebridgePalettes) return;
  int& top = top_row[size_t(palette)];
  top = std::clamp(top + rows, 0, scroll_maximum(palette));
}

bool TonebridgeEditor::delete_selected() {
  const size_t before = formula.size();
  std::erase_if(formula, [](const TonebridgeToken& t) { return t.selected != 0; });
  return formula.size() != before;
}

std::optional<TonebridgeHint> TonebridgeEditor::check_hints() const {
  int x = area_left_ + 4;
  for (size_t i = 0; i < formula.size(); ++i) {
    const TonebridgeToken& t = formula[i];
    if (t.code == kToneEnd) break;
    const int w = tonebridge_token_width(t.name);
    const bool opener = t.code == kToneOpen || t.code == kToneArgument;
    if (opener && i + 1 == formula.size())
      return TonebridgeHint{t.code == kToneOpen ? kToneHintOpenAtEnd : kToneHintSeparatorAtEnd,
                            t.code == kToneOpen ? x : x + w + 1};
    if (opener) {
      int16_t hint = 0;
      switch (formula[i + 1].code) {
        case kToneClose:
          hint = kToneHintCloseAfterOpen;
          break;
        case kToneAdd:
          hint = kToneHintAddAfterOpen;
          break;
        case kToneMultiply:
          hint = kToneHintMultiplyAfterOpen;
          break;
        case kToneDivide:
          hint = kToneHintDivideAfterOpen;
          break;
        case kToneAssign:
          hint = kToneHintAssignAfterOpen;
          break;
        case kToneAddAssign:
          hint = kToneHintAddAssignAfterOpen;
          break;
        case kToneSubtractAssign:
          hint = kToneHintSubtractAssignAfterOpen;
          break;
        case kToneMultiplyAssign:
          hint = kToneHintMultiplyAssignAfterOpen;
          break;
        case kToneDivideAssign:
          hint = kToneHintDivideAssignAfterOpen;
          break;
        default:
          break;
      }
      if (hint != 0) return TonebridgeHint{hint, x + w + 1};
    }
    x += w + 1;
  }
  return std::nullopt;
}

bool tonebridge_run_dialog(TonebridgeFormula* formula) {
  Session session;
  tonebridge_reset_history_cursor();
  pf::ModalDialog dialog;
  dialog.resource_id = kTonebridgeDialog;
  pf::DialogItem text;
  text.number = kTonebridgeFormulaItem;
  text.kind = pf::DialogItemKind::kUserItem;
  text.draw = &draw_formula;
  const pf::RegionRect last_pane = scroll_bar_bounds(kTonebridgePalettes - 1);
  text.bounds = {kMargin, kMargin, last_pane.right, kMargin + kFormulaHeight};
  dialog.items.push_back(text);
  for (int p = 0; p < kTonebridgePalettes; ++p) {
    const int16_t number = kTonebridgePaletteItems[p];
    session.editor.set_pane_height(p, kPaneHeight);
    pf::DialogItem pane;
    pane.number = number;
    pane.kind = pf::DialogItemKind::kUserItem;
    pane.draw = &draw_palette;
    pane.bounds = pane_bounds(p);
    dialog.items.push_back(pane);
    pf::DialogItem bar = pane;
    bar.number = int16_t(number + 1);
    bar.draw = &draw_scroll_bar;
    bar.bounds = scroll_bar_bounds(p);
    dialog.items.push_back(bar);
    pf::DialogItem caption;
    caption.number = int16_t(number + 2);
    caption.text =
        localized_string_or(kCaptionTable, kCaptionEntries[p], kCaptionNames[p]).UTF8CString();
    caption.bounds = {pane.bounds.left, kPaneTop - kCaptionHeight, bar.bounds.right, kPaneTop};
    dialog.items.push_back(caption);
  }
  // The error's text, which the formula area draws.
  text = pf::DialogItem{};
  text.number = kTonebridgeMessageItem;
  text.hidden = true;
  dialog.items.push_back(text);
  // The buttons' captions are the dialog resource's; this layer draws its
  // own.
  const struct {
    int16_t number;
    const char* caption;
  } buttons[] = {{kHelpItem, "Help"},
                 {kSavePresetItem, "Save..."},
                 {kLoadPresetItem, "Load..."},
                 {kPreviewItem, "Preview"},
                 {kApplyItem, "Apply"}};
  for (const auto& b : buttons)
    dialog.items.push_back(pf::make_dialog_item(b.number, pf::DialogItemKind::kButton, b.caption));
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &session;
  dialog.filter = &tonebridge_dialog_filter;
  DialogState& state = dialog_state();
  state.open = true;
  state.session = &session;
  set_tonebridge_error_reporter(&report_in_dialog);
  const pf::ModalDialogResult result = pf::RunModalDialog(dialog);
  // Closing forgets the dialog: later errors are alerts again.
  set_tonebridge_error_reporter(nullptr);
  state = DialogState{};
  if (result != pf::ModalDialogResult::kConfirmed || session.cancelled) return false;
  *formula = std::move(session.editor.formula);
  tonebridge_terminate_formula(formula);
  return true;
}

bool tonebridge_dialog_open() {
  return dialog_state().open;
}

void tonebridge_token_help_dialog(int16_t n) {
  help_state().current = std::clamp<int16_t>(n, 1, kLastHelpNumber);
  pf::ModalDialog dialog;
  dialog.resource_id = kTonebridgeHelpDialog;
  for (int16_t k = 2; k <= 4; ++k) {
    pf::DialogItem item;
    item.number = k;
    dialog.items.push_back(item);
  }
  fill_help(dialog);
  dialog.item_hit = [](void*, pf::ModalDialog& d, int16_t item) {
    int16_t& current = help_state().current;
    if (item == 5) current = std::max<int16_t>(1, int16_t(current - 1));
    if (item == 6) current = std::min<int16_t>(kLastHelpNumber, int16_t(current + 1));
    fill_help(d);
  };
  pf::RunModalDialog(dialog);
}
