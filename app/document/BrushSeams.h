// What the document model needs of the brush variants and models, in tables that owner installs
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

// What the document model and its commands needs of the brush variants and models.
struct DocumentBrushServices {
  // The brush models reinstall the plotting procedures of the current
  // variant.
  void (*select_dab_method)() = nullptr;
  // The current brush variant: its method (0..26), second method value and
  // stroke mode code (0..9); whether the effective variant (the temporary
  // swap variant or the current one) shows its optional controls.
  int16_t (*brush_method)() = nullptr;
  int16_t (*brush_second_method)() = nullptr;
  int16_t (*brush_mode_code)() = nullptr;
  bool (*variant_has_optional_controls)() = nullptr;
};
BW_SEAM_TABLE(DocumentBrushServices, select_dab_method, brush_method, brush_second_method,
              brush_mode_code, variant_has_optional_controls)
inline const DocumentBrushServices& document_brush_services() {
  return bw::seams::current<DocumentBrushServices>();
}
