#include "app/document/selection/SelectionDrawModes.h"

#include <algorithm>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

namespace draw_modes {
namespace {

constexpr int16_t kUndoClearAllFriskets = 142;
constexpr int16_t kUndoDeleteFriskets = 251;
using bw::scriptcore::kRecordParameter32;
// Labels of the script editor.
constexpr int16_t kDrawModeLabel = 114;
constexpr int16_t kTransparentMaskLabel = 132;
constexpr int16_t kMaskColourLabel = 133;

struct DrawModeState {
  int32_t feather = 0;
  uint32_t mask_colour = 0x00FF0000;
};

DrawModeState& draw_mode_state() {
  static DrawModeState s;
  return s;
}

bool script_playing() {
  const auto playing = document_script_services().script_playing;
  return playing != nullptr && playing();
}

canvas* current_document() {
  EditArea* view = current_edit_area();
  return view != nullptr ? view->document : nullptr;
}

void feather_paths(frisket* f, int32_t feather) {
  if (f->group == 0) f->feather_radius = feather;
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    if (f->group != 0) feather_paths(frisket_of(l), feather);
}

int feather_active_row(frisket* f, int32_t, int16_t, void* context) {
  if ((f->flags & kFrisketActive) != 0 && f->group == 0)
    f->feather_radius = *static_cast<int32_t*>(context);
  return 1;
}

// The selected top-level friskets, and the selected members of groups,
// unlinked and freed; a group left empty goes too.
bool delete_selected(ListLinks* list) {
  bool any = false;
  for_each_frisket_backwards(list, [&](frisket* f) {
    if ((f->flags & kFrisketSelected) == 0) {
      if (f->group != 0 && delete_selected(&f->children)) {
        any = true;
        if (list_is_empty(&f->children)) {
          list_remove(f);
          free_frisket(f);
        }
      }
      return;
    }
    list_remove(f);
    free_frisket(f);
    any = true;
  });
  return any;
}

// --- Script commands

bool play_draw_mode(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < 10) return false;
  set_frisket_draw_mode(std::clamp<int16_t>(int16_t(LoadBE16(bytes + 8)), 0, 2));
  return true;
}

bool play_clear_friskets(const uint8_t*, size_t, const ScriptPlayback&) {
  return clear_current_friskets();
}

bool play_transparent_mask(const uint8_t*, size_t size, const ScriptPlayback&) {
  // The value is read and has no effect: the mask is always shown opaque.
  return size >= 10;
}

bool play_mask_colour(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < 12) return false;
  set_mask_colour(LoadBE32(bytes + 8) & 0x00FFFFFFu);
  return true;
}

constexpr ScriptField kDrawModeFields[] = {
    {.name = nullptr,
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 2,
     .label = kDrawModeLabel,
     .shown = ScriptFieldShown::kChoices,
     .choices = 3},
};
constexpr ScriptField kTransparentMaskFields[] = {
    {.name = nullptr, .type = ScriptFieldType::kCheck, .label = kTransparentMaskLabel},
};
constexpr ScriptField kMaskColourFields[] = {
    {.name = nullptr, .type = ScriptFieldType::kColour, .label = kMaskColourLabel},
};

}  // namespace
}  // namespace draw_modes

using namespace draw_modes;

int16_t current_frisket_draw_mode() {
  const canvas* c = get_current_picture();
  if (c == nullptr || c->selection_draw_mode == 0) return 0;
  return c->draw_inside != 0 ? 2 : 1;
}

void set_frisket_draw_mode(int16_t mode) {
  set_frisket_draw_mode(current_document(), mode);
}

void set_frisket_draw_mode(canvas* c, int16_t mode) {
  if (c != nullptr)
    apply_frisket_draw_mode(c, mode);
  else
    set_layer_data_source(kDrawModeDataSource, current_frisket_draw_mode());
  if (auto write = document_script_services().write_script_field) {
    write_script_record_header(kRecordFrisketDrawMode, 0, 10);
    write(&mode, 2, 1);
  }
}

void reset_draw_mode_if_no_selection(bool check) {
  if (script_playing() || !check) return;
  EditArea* view = current_edit_area();
  canvas* c = view != nullptr ? view->document : nullptr;
  if (c == nullptr || !list_is_empty(&c->friskets)) return;
  if (c->selection_draw_mode != 0) apply_frisket_draw_mode(c, 0);
  set_marquee_visible(view, false);
}

bool clear_current_friskets() {
  canvas* c = current_document();
  if (c == nullptr) return false;
  if (c->frisket_outlines_shown != 0) {
    if (prepare_undo(kUndoClearAllFriskets, c) != nullptr)
      save_rect_for_undo_ex(c, QDRect{0, 0, c->height, c->width}, true, kUndoClearAllFriskets);
    clear_marquee_and_friskets(c);
    update_marquee_bounds(c, nullptr);
    c->frisket_outlines_shown = 0;
    if (const auto record = document_script_services().record_simple_command)
      record(kRecordClearFriskets);
  } else {
    if (prepare_undo(kUndoDeleteFriskets, c) != nullptr)
      save_rect_for_undo_ex(c, c->marquee_rect, true, kUndoDeleteFriskets);
    delete_selected(&c->friskets);
  }
  mark_document_changed(c);
  return true;
}

void clear_friskets_command() {
  canvas* c = current_document();
  if (c != nullptr) {
    clear_current_friskets();
    if (!has_selected_frisket(c)) apply_frisket_draw_mode(c, 0);
  }
  reset_draw_mode_if_no_selection(true);
  update_document_menus();
}

void set_frisket_feather(picture* p, int32_t feather) {
  if (p == nullptr) return;
  for (ListLinks* l = p->friskets.next; l != &p->friskets; l = l->next)
    feather_paths(frisket_of(l), feather);
}

int32_t frisket_feather_amount() {
  return draw_mode_state().feather;
}

void set_frisket_feather_amount(int32_t amount) {
  draw_mode_state().feather = amount;
  set_layer_data_source(kFeatherAmountDataSource, amount);
  canvas* c = current_document();
  if (c == nullptr) return;
  if (c->frisket_outlines_shown != 0) {
    report_failure(Status::alert(kAlertFeatherWhileOutlined));
    draw_mode_state().feather = 0;
    set_layer_data_source(kFeatherAmountDataSource, 0);
    return;
  }
  walk_frisket_rows(c, &feather_active_row, 0, &draw_mode_state().feather);
  update_mask_from_friskets(c);
}

void refresh_selection_state() {
  if (script_playing()) return;
  reset_draw_mode_if_no_selection(true);
  update_document_menus();
  set_layer_data_source(kFeatherAmountDataSource, draw_mode_state().feather);
  set_layer_data_source(kDrawModeDataSource, current_frisket_draw_mode());
  SelectDabMethod();
}

uint32_t mask_colour() {
  return draw_mode_state().mask_colour;
}

void set_mask_colour(uint32_t colour) {
  draw_mode_state().mask_colour = colour & 0x00FFFFFFu;
  notify_layer_data_source(kMaskColourDataSource, int32_t(draw_mode_state().mask_colour), 1);
  if (canvas* c = get_current_picture())
    invalidate_picture_rect(c, QDRect{0, 0, c->height, c->width});
  if (auto write = document_script_services().write_script_field) {
    const int32_t value = int32_t(draw_mode_state().mask_colour);
    write_script_record_header(kRecordParameter32, kParameterMaskColour, 12);
    write(&value, 4, 2);
  }
}

bool choose_mask_colour() {
  const uint32_t now = draw_mode_state().mask_colour;
  bw::platform::RGBColor16 colour = bw::platform::rgb16_from_rgb(now);
  const std::string prompt =
      localized_string_or(kGeneralMessages, kMaskColourPromptEntry, "Mask colour:").UTF8String();
  if (bw::platform::PickColor(prompt, colour) != bw::platform::PickerOutcome::kChosen) return false;
  set_mask_colour(bw::platform::rgb_from_rgb16(colour));
  return true;
}

int32_t selection_list_scroll_value(int16_t part, int32_t value, int32_t maximum,
                                    int32_t visible_rows) {
  const int32_t page = std::max(2, std::min(visible_rows, maximum / 2));
  switch (part) {
    case bw::platform::kControlUpButtonPart:
      --value;
      break;
    case bw::platform::kControlDownButtonPart:
      ++value;
      break;
    case bw::platform::kControlPageUpPart:
      value -= page;
      break;
    case bw::platform::kControlPageDownPart:
      value += page;
      break;
    default:
      break;
  }
  return std::clamp(value, 0, std::max(0, maximum));
}

void register_draw_mode_commands() {
  ScriptCommandDecl mode = script_command(kRecordFrisketDrawMode, kDrawModeFields);
  mode.entries.play = &play_draw_mode;
  register_script_command_decl(mode);
  ScriptCommandDecl clear = script_command(kRecordClearFriskets);
  clear.entries.play = &play_clear_friskets;
  register_script_command_decl(clear);
  ScriptCommandDecl colour = parameter_command(kParameterMaskColour, kMaskColourFields);
  colour.entries.play = &play_mask_colour;
  register_script_command_decl(colour);
  ScriptCommandDecl transparent =
      parameter_command(kParameterTransparentMask, kTransparentMaskFields);
  transparent.entries.play = &play_transparent_mask;
  register_script_command_decl(transparent);
}

void reset_selection_draw_modes_for_tests() {
  draw_mode_state() = DrawModeState{};
}
