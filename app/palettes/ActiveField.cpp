#include "app/palettes/ActiveField.h"

#include <string>

#include "app/menus/CommandTable.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/WindowList.h"
#include "app/services/InterfaceState.h"
#include "app/text/FontMenu.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

struct ActiveField {
  palette_obj_base* field = nullptr;
  // The keyboard script before a text field took the keyboard; 0 for none
  // saved.
  int16_t saved_script = 0;
};

ActiveField& active() {
  static ActiveField a;
  return a;
}

window_object* front_document_object() {
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next)
    if (window_has_flags(o, wk_document)) return o;
  return nullptr;
}

}  // namespace

void activate_legacy_text_field(palette_obj_base* object) {
  active().field = object;
  int16_t previous = 0;
  if (object != nullptr && object->is_text_field() && force_roman_keyboard(&previous))
    active().saved_script = previous;
}

palette_obj_base* active_legacy_text_field() {
  return active().field;
}

void commit_active_edit_field() {
  palette_obj_base* field = active().field;
  if (field == nullptr) return;
  active().field = nullptr;
  if (field->kind == kEditTextKind) {
    field->end_text_editing(true);
  } else {
    // A document control's field acts on the document in front: its window
    // is made active before the command runs.
    if (field->kind == kDocumentControlKind)
      if (window_object* document = front_document_object()) pf::SelectWindow(document->window);
    const std::string command = field->CommandName();
    if (!command.empty()) menus::execute_command_by_name(command, field, 0, 0);
    field->end_text_editing(true);
  }
  field->redraw(false);
  if (active().saved_script != 0) {
    restore_keyboard_script(active().saved_script);
    active().saved_script = 0;
  }
  // The keyboard script may have changed while the field was edited.
  Quarn::Brushwerk::Text::build_font_menu();
}

void forget_active_field_of(const legacy_palette* palette) {
  if (active().field != nullptr && active().field->palette() == palette) active().field = nullptr;
}

void reset_active_field_for_tests() {
  active() = ActiveField{};
}
