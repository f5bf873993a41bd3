// What the document model needs of the menus and command states, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/memory.h"
#include "platform/seams.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class canvas;
class cruiser;
class cruiser_plugin;
class layer;
class picture;
class shape;
class text_cruiser;
class base_undo_stack_entry;
class undo_stack_entry;
class TilePictureRef;
class palette_object;
struct palette_record;
struct AutoPaintObject;
struct ChannelEntryView;
struct ColourManagement;
struct DocumentWindow;
struct EditArea;
struct FileFormatRecord;
struct FrameStack;
struct FrameStackTitleState;
struct Guide;
struct GuideSettings;
struct ImagePyramid;
struct ImpastoMap;
struct ImpastoShading;
struct LayerMask;
struct LayerMaskPlane;
struct RgbaImage;
struct ScriptFieldDescription;
struct SelectionObject;
struct TextAttributes;
struct TextLayerAttributes;
struct TextTransform;
struct ThumbnailCache;
struct TilePicture;
struct UndoPluginRecord;
struct UndoTransformRecord;
struct WetPaintRecord;
struct layer_transform;
namespace Renderer {
class CEmap;
}
namespace bw::platform {
class ColourProfile;
class ColourTransform;
class Surface;
}  // namespace bw::platform
namespace Quarn::Brushwerk::DataBinding {
template <typename T>
class DataSource;
}  // namespace Quarn::Brushwerk::DataBinding

// What the document model and its commands needs of the menus and command states.
struct DocumentMenuServices {
  void (*update_menus)() = nullptr;
  // A command's menu item and controls follow a switch.
  void (*update_command_controls)(int32_t command, bool on) = nullptr;
  // The menus disabled (false) or enabled again (true) around a dialog.
  void (*enable_menus)(bool enabled) = nullptr;
  // Sets the Undo and Redo item texts from the first entries of the
  // current canvas's lists.
  void (*update_edit_menu)() = nullptr;
  // Enables Cut, Copy and Paste by the current state.
  void (*update_clipboard_commands)() = nullptr;
  // A command's availability: 1 available, 0 not, 2 undecided. Null: 0.
  // Used for the layer-count commands 1, 17 and 28.
  int16_t (*command_availability)(int16_t command) = nullptr;
  // Switches the menu bars off (true) or back on (false) around the dialog.
  void (*disable_menus)(bool off) = nullptr;
  // Broadcasts a command state.
  void (*ruler_update_command_controls)(int32_t state, int32_t value) = nullptr;
};
BW_SEAM_TABLE(DocumentMenuServices, update_menus, update_command_controls, enable_menus,
              update_edit_menu, update_clipboard_commands, command_availability, disable_menus,
              ruler_update_command_controls)
inline const DocumentMenuServices& document_menu_services() {
  return bw::seams::current<DocumentMenuServices>();
}
