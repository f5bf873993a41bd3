// What the document model needs of the image effects and transforms, in tables that owner installs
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

// What the document model and its commands needs of the image effects and transforms.
struct DocumentImageEffectServices {
  // Shrinks the floater (a group: each member) to its painted area.
  void (*trim_layer)(void* edit_area, cruiser* floater) = nullptr;
  // Scales a layer by the factor (0 < s < 1) about its bounds (the image
  // effects' layer resizing).
  void (*resize_layer)(layer* l, float scale) = nullptr;
  // The document model's other part: a layer of the current document over
  // the picture's planes; null on failure.
  layer* (*layer_from_picture)(picture* p) = nullptr;
};
BW_SEAM_TABLE(DocumentImageEffectServices, trim_layer, resize_layer, layer_from_picture)
inline const DocumentImageEffectServices& document_image_effect_services() {
  return bw::seams::current<DocumentImageEffectServices>();
}
