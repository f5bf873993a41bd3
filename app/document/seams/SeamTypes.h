// The types the document model's seam tables name: the headers they need
// and forward declarations of the classes and records they pass by pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/memory.h"
#include "platform/os/seams.h"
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
struct ColourManagement;
struct DocumentWindow;
struct EditArea;
struct FileFormatRecord;
struct Guide;
struct GuideSettings;
struct ImagePyramid;
struct ImpastoMap;
struct ImpastoShading;
struct LayerMask;
struct RgbaImage;
struct SelectionObject;
struct TextAttributes;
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

// A channel entry as the display reads it: an 8-bit plane (960 bytes a tile
// row) in canvas coordinates, its visible and applies bytes, overlay colour
// and 16-bit opacity.
struct ChannelEntryView {
  TilePicture* plane = nullptr;
  uint8_t visible = 0;
  uint8_t applies = 0;
  uint16_t opacity = 0;
  uint32_t colour = 0;
};

// The enabled layer mask of a floater: one byte per pixel, its pixel (0, 0)
// at canvas point (h, v).
struct LayerMaskPlane {
  TilePicture* plane = nullptr;
  int16_t h = 0;
  int16_t v = 0;
};

// The tool chosen after a layer is pasted or a reference layer is made.
constexpr int16_t kLayerAdjusterTool = 2;
