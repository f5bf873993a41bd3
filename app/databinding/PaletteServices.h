// What the data-binding layer needs of the older palette layer and of the
// subsystems above it that serve palette objects.
//
// PaletteValueObject is the value face of an older palette object: the
// operations through which the older layer reads and publishes a control's
// value (16.16 fixed, short, bool, length-prefixed string). The older
// palette object derives from it, and so does the data-binding layer's proxy
// (PaletteObjectProxy.h), so that the older layer can treat the proxy like
// any of its controls.
//
// The services below belong to subsystems above this layer (menu commands,
// toolbox double-click actions, the numeric data-source ids of the older
// layer, the keyboard state). Each installs its table at start-up; until it
// does, the call does nothing and reports false (or -1 / no modifiers).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/seams.h"

struct radio_group;

namespace Quarn::Brushwerk::DataBinding {

class PaletteValueObject {
 public:
  PaletteValueObject() = default;
  PaletteValueObject(const PaletteValueObject&) = delete;
  PaletteValueObject& operator=(const PaletteValueObject&) = delete;
  virtual ~PaletteValueObject() = default;

  virtual bool HasFixedValue() { return false; }
  virtual bool HasShortValue() { return false; }
  virtual bool HasBoolValue() { return false; }
  virtual bool HasStringValue() { return false; }
  // -1.0 in 16.16.
  virtual int32_t GetFixedValue() { return -65536; }
  virtual int16_t GetShortValue() { return -1; }
  virtual bool GetBoolValue() { return false; }
  // `out` is a 256-byte length-prefixed buffer.
  virtual void GetStringValue(unsigned char* out) {
    if (out != nullptr) out[0] = 0;
  }
  // Each setter takes the value and the extra word the publisher passes.
  virtual void SetBoolValue(bool, int32_t) {}
  virtual void SetShortValue(int16_t, int32_t) {}
  virtual void SetFixedValue(int32_t, int32_t) {}
  // `text` is a length-prefixed string in the system encoding.
  virtual void SetStringValue(const unsigned char*, int32_t) {}

  // ---- What the numbered data-source bridge asks of an older palette object ----
  // The base versions are those of an object that draws nothing and has no
  // place of its own: the proxy keeps them. `now` draws at once; otherwise
  // the object's place is invalidated for its window's next update.
  virtual void Refresh(bool /*now*/) {}
  virtual void SetEnabled(bool /*enable*/, bool /*now*/) {}
  // A number the object shows through its own format (text objects).
  virtual void SetNumberValue(int32_t /*value*/, bool /*now*/) {}
  // The object's kind code (8 text, 9 pop-up, 12 command button of a custom
  // palette, 20 and 23 lists); 0 for an object of no older kind.
  virtual int16_t ObjectKind() const { return 0; }
  // The left edge of the object's rectangle, and a move of its rectangles.
  virtual int16_t LeftEdge() const { return 0; }
  virtual void Offset(int16_t /*dh*/, int16_t /*dv*/) {}
  // The page of its palette the object lies on (0: the first).
  virtual int16_t PageNumber() const { return 0; }
  // A command button's menu key (length-prefixed); null for other objects.
  virtual const unsigned char* CommandKey() const { return nullptr; }
  // A pop-up's items (UTF-8), replacing those it had.
  virtual void SetMenuItems(const std::vector<std::string>& /*items*/) {}
  // Text objects: the text shown, set and drawn; or only stored.
  virtual void SetObjectText(const unsigned char* /*text*/) {}
  virtual void StoreObjectText(const unsigned char* /*text*/) {}

  // ---- What the bridge's palette walks ask of an older palette object ----
  // The base versions are those of an object in no palette: no children, no
  // neighbours, no radio group.
  // A palette's root object: the palette shows only its title bar.
  virtual bool PaletteCollapsed() const { return false; }
  // The child after `after` (the first with null); null at the end.
  virtual PaletteValueObject* NextChild(PaletteValueObject* /*after*/) { return nullptr; }
  // The objects of the palette that holds this one, in order: the one after
  // `after` (the first with null); null at the end or when this one lies in
  // no palette.
  virtual PaletteValueObject* NextInPalette(PaletteValueObject* /*after*/) { return nullptr; }
  // The flag word of the palette that holds this one.
  virtual uint16_t PaletteFlags() const { return 0; }
  // A radio button's fields: its item id, its selected and disabled bytes,
  // its group and (icon radio buttons) the second group it may hold.
  virtual int16_t ItemId() const { return 0; }
  virtual void SetSelected(bool /*selected*/) {}
  virtual bool IsDisabled() const { return false; }
  virtual void SetDisabled(bool /*disabled*/) {}
  virtual radio_group* RadioGroup() const { return nullptr; }
  virtual radio_group* SecondRadioGroup() const { return nullptr; }

  // ---- What the command conditions ask of a control bound to a command ----
  // (enabling it is SetEnabled, drawn with its window's next update). The
  // base versions keep the label and carry no command.
  // A new name (at most 63 bytes) and short label (at most 31 bytes), drawn.
  virtual void SetCommandLabel(const std::string& /*name*/, const std::string& /*short_label*/) {}
  // The command name the control carries.
  virtual std::string CommandName() const { return {}; }

  // The object is shown on the screen and holds the global point (h, v):
  // a loop that takes no events (a running auto-painting) finds out whether
  // the pointer presses it. The base lies in no window.
  virtual bool ShownAtGlobalPoint(int32_t /*h*/, int32_t /*v*/) const { return false; }
};

}  // namespace Quarn::Brushwerk::DataBinding

// The record that ties older radio buttons together (the numbered data-source
// bridge selects and enables them: app/services/DataSourceBridge.h).
struct radio_group {
  int16_t current_item = 0;   // the selected item
  int16_t first_item_id = 0;  // plus an item number: the item id of its button
  uint16_t flags = 0;         // kRadioGroupButtons, kRadioGroupEmbedded
  Quarn::Brushwerk::DataBinding::PaletteValueObject* selected = nullptr;
};

namespace Quarn::Brushwerk::DataBinding {

// ---- Menu commands (installed by the menus) ----

struct MenuCommandServices {
  // Runs the menu command `name` (length-prefixed, at most 255 bytes) for
  // the calling palette object; `menu` holds the menu id in the high half
  // and the item in the low half.
  void (*execute_command_by_name)(const unsigned char* name, PaletteValueObject* sender,
                                  int32_t menu, int16_t modifiers);
};
BW_SEAM_TABLE(MenuCommandServices, execute_command_by_name)

// False when no menu commands are installed or `name` is null.
bool RunMenuCommandByName(const unsigned char* name, PaletteValueObject* sender, int32_t menu,
                          int16_t modifiers);

// ---- Toolbox double-click actions (installed by the tools) ----

struct ToolDoubleClickServices {
  void (*double_click_tool_by_id)(int16_t number);
  void (*double_click_tool_by_name)(const unsigned char* name);
};
BW_SEAM_TABLE(ToolDoubleClickServices, double_click_tool_by_id, double_click_tool_by_name)

bool RunToolDoubleClickById(int16_t number);
bool RunToolDoubleClickByName(const unsigned char* name);

// ---- Numeric data-source ids of the older palette layer (installed by it) ----

struct LegacyDataSourceIdServices {
  // The id of an older data-source name; -1 for a name it does not list.
  int16_t (*name_to_id)(const char* name);
  // Adds the object to (or removes it from) the listeners of the id; the id
  // -1 is ignored.
  void (*register_listener)(bool add, int16_t id, PaletteValueObject* object);
};
BW_SEAM_TABLE(LegacyDataSourceIdServices, name_to_id, register_listener)

// -1 when no ids are installed.
int16_t LegacyDataSourceNameToId(const char* name);
bool RegisterLegacyDataSourceListener(bool add, int16_t id, PaletteValueObject* object);

// ---- Keyboard state ----

// The keyboard modifiers held now, as the event queue last saw them.
int16_t CurrentKeyModifiers();

// Tests: empty every table.
void reset_palette_services_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
