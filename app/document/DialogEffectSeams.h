// What the document model needs of the effects with dialogs (mosaic), in tables that owner installs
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

// What the document model and its commands needs of the effects with dialogs.
struct DocumentDialogEffectServices {
  void (*free_mosaic_lists)(canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentDialogEffectServices, free_mosaic_lists)
inline const DocumentDialogEffectServices& document_dialog_effect_services() {
  return bw::seams::current<DocumentDialogEffectServices>();
}

// What undo needs of the effects with dialogs.
struct UndoDialogEffectServices {
  // Kind 24/25: takes the records out of the mosaic (remembering their
  // places) or puts them back; answers the union of their rectangles.
  QDRect (*unlink_records)(canvas* document, ListLinks* records) = nullptr;
  QDRect (*relink_records)(canvas* document, ListLinks* records) = nullptr;
  QDRect (*swap_colours)(canvas* document, ListLinks* changes) = nullptr;
  void (*redraw_rect)(canvas* document, const QDRect& rect) = nullptr;
  // Frees a list of records (owned = the records themselves too).
  void (*free_records)(ListLinks* records, bool owned) = nullptr;
};
BW_SEAM_TABLE(UndoDialogEffectServices, unlink_records, relink_records, swap_colours, redraw_rect,
              free_records)
inline const UndoDialogEffectServices& undo_dialog_effect_services() {
  return bw::seams::current<UndoDialogEffectServices>();
}
