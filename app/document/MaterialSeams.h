// What the document model needs of the art-material libraries, in tables that owner installs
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

// What the document model and its commands needs of the art-material libraries.
struct DocumentMaterialServices {
  // Makes the current pattern picture the clone source, if there is one.
  void (*use_pattern_as_clone_source)() = nullptr;
  // The image portfolio of the art-material libraries.
  void* (*get_image_portfolio)() = nullptr;
  bool (*portfolio_has_name)(void* portfolio, const TVXStringUTF8& name) = nullptr;
  // Stores the floater (handed over on success) under the name; false
  // when storing failed (the floater is then still the caller's).
  bool (*portfolio_add_floater)(void* portfolio, cruiser* floater,
                                const TVXStringUTF8& name) = nullptr;
  void (*refresh_image_portfolio_list)() = nullptr;
  // The current pattern picture, or null.
  picture* (*current_pattern)() = nullptr;
};
BW_SEAM_TABLE(DocumentMaterialServices, use_pattern_as_clone_source, get_image_portfolio,
              portfolio_has_name, portfolio_add_floater, refresh_image_portfolio_list,
              current_pattern)
inline const DocumentMaterialServices& document_material_services() {
  return bw::seams::current<DocumentMaterialServices>();
}
