// What the document model needs of the classic effect commands, in tables that owner installs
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

// What the document model and its commands needs of the classic effect commands.
struct DocumentClassicEffectServices {
  void (*copy_layer_annotations)(picture* copy, const picture* source) = nullptr;
  void (*offset_layer_annotations)(picture* p, int16_t dh, int16_t dv) = nullptr;
  // Canvas Size; target 0 applies it to the current layer. False when
  // nothing changed (cancelled or refused).
  bool (*change_canvas_size)(int16_t target) = nullptr;
};
BW_SEAM_TABLE(DocumentClassicEffectServices, copy_layer_annotations, offset_layer_annotations,
              change_canvas_size)
inline const DocumentClassicEffectServices& document_classic_effect_services() {
  return bw::seams::current<DocumentClassicEffectServices>();
}
