// What the document model needs of the shell (cursors, feature switches, events), in tables that
// owner installs with one bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it does then. Main thread
// only, unless a member says otherwise.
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

// What the document model and its commands needs of the shell.
struct DocumentShellServices {
  // 4 busy, -1 the standard arrow.
  void (*set_cursor_by_id)(int16_t cursor) = nullptr;
  // True when the named feature switch is on.
  bool (*feature_switch_on)(const char* name) = nullptr;
  // A waiting mouse-down or key-down; space bar presses are reported as
  // `space` and consumed by the caller's rules.
  bool (*next_input_event)(bool* space) = nullptr;
  // The system double-click time in ticks (1/60 s).
  uint32_t (*double_click_ticks)() = nullptr;
};
BW_SEAM_TABLE(DocumentShellServices, set_cursor_by_id, feature_switch_on, next_input_event,
              double_click_ticks)
inline const DocumentShellServices& document_shell_services() {
  return bw::seams::current<DocumentShellServices>();
}
