// What a native document stores of the selection: each picture's friskets as
// a 'QZKT' block, its mask channels and its layer mask. The native document
// writer and reader (app/fileio) call these.
//
// Mask channels are named by their 0-based place in the owner's (the
// document's or a layer's) list. Channel rows are read and written in the
// channel's own pixels and byte sense; bytes outside the channel read as 0
// and are not written. Layer-mask rows are numbered from the top of the
// mask's rectangle and span its whole width.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"

class picture;
class canvas;
class layer;

// A mask channel's attributes as its 'MASK' record keeps them.
struct NativeChannelAttributes {
  uint8_t view_masked = 0;  // 0: the stored rows are the channel's bytes inverted
  uint8_t visible = 0;
  uint16_t opacity = 0;
  uint32_t colour = 0;  // red, green and blue in the low 24 bits
  TVXStringUTF8 name;
};

// A layer mask as its section keeps it: the rectangle in document
// coordinates, the default byte outside it and the two flags.
struct NativeLayerMaskInfo {
  QDRect rect{0, 0, 0, 0};
  uint8_t default_byte = 255;
  uint8_t state_flag = 0;
  uint8_t enabled = 0;
};

// The picture's friskets (all of them, curved ones by their control points)
// as the stored 'QZKT' block, empty when it has none; a stored block added
// to the picture's friskets, selected (false, nothing added, when the block
// is damaged).
std::vector<uint8_t> pack_native_friskets(picture* p);
bool read_native_friskets(picture* p, const std::vector<uint8_t>& stored);

int32_t native_channel_count(picture* owner);
bool native_channel_attributes(picture* owner, int32_t index, NativeChannelAttributes* out);
bool read_native_channel_row(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                             uint8_t* bytes);
// Appends a channel of the owner's size named `name` (a default name when it
// is empty); false when the owner has its 32 channels or memory runs out.
bool add_native_channel(canvas* document, picture* owner, const TVXStringUTF8& name);
bool write_native_channel_row(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                              const uint8_t* bytes);
// Sets everything but the name.
bool set_native_channel_attributes(picture* owner, int32_t index,
                                   const NativeChannelAttributes& attributes);

// False when the layer has no mask.
bool native_layer_mask_info(layer* l, NativeLayerMaskInfo* out);
bool read_native_layer_mask_row(layer* l, int32_t row, uint8_t* bytes);
// Gives the layer a mask over info.rect united with `also`, filled with the
// default byte, with the two flags; false when the layer has one or memory
// runs out. Its rectangle is then read back through native_layer_mask_info.
bool create_native_layer_mask(layer* l, const NativeLayerMaskInfo& info, const QDRect& also);
bool write_native_layer_mask_row(layer* l, int32_t row, int32_t x, int32_t count,
                                 const uint8_t* bytes);
