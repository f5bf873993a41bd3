// What the native document writer and reader need of the areas above them
// for the records they own: a table each owner installs from its
// install_<area>_services() with one bw::seams::install(...). A member left
// null means that record is not in this process: the writer stores nothing
// for it and the reader skips it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/seams.h"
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

// The selection area: a picture's friskets as the stored 'QZKT' block (empty
// when it has none), and a stored block added to a picture's friskets,
// selected (false, nothing added, when the block is damaged).
//
// Mask channels are named by their 0-based place in the owner's (the
// document's or a layer's) list. Channel rows are read and written in the
// channel's own pixels and byte sense; bytes outside the channel read as 0
// and are not written. Layer-mask rows are numbered from the top of the
// mask's rectangle and span its whole width.
struct NativeSelectionRecordServices {
  std::vector<uint8_t> (*pack_friskets)(picture* p) = nullptr;
  bool (*read_friskets)(picture* p, const std::vector<uint8_t>& stored) = nullptr;

  int32_t (*channel_count)(picture* owner) = nullptr;
  bool (*channel_attributes)(picture* owner, int32_t index, NativeChannelAttributes* out) = nullptr;
  bool (*read_channel_row)(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                           uint8_t* bytes) = nullptr;
  // Appends a channel of the owner's size named `name` (a default name when
  // it is empty); false when the owner has its 32 channels or memory runs
  // out.
  bool (*add_channel)(canvas* document, picture* owner, const TVXStringUTF8& name) = nullptr;
  bool (*write_channel_row)(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                            const uint8_t* bytes) = nullptr;
  // Sets everything but the name.
  bool (*set_channel_attributes)(picture* owner, int32_t index,
                                 const NativeChannelAttributes& attributes) = nullptr;

  // False when the layer has no mask.
  bool (*layer_mask_info)(layer* l, NativeLayerMaskInfo* out) = nullptr;
  bool (*read_layer_mask_row)(layer* l, int32_t row, uint8_t* bytes) = nullptr;
  // Gives the layer a mask over info.rect united with `also`, filled with
  // the default byte, with the two flags; false when the layer has one or
  // memory runs out. Its rectangle is then read back through layer_mask_info.
  bool (*create_layer_mask)(layer* l, const NativeLayerMaskInfo& info,
                            const QDRect& also) = nullptr;
  bool (*write_layer_mask_row)(layer* l, int32_t row, int32_t x, int32_t count,
                               const uint8_t* bytes) = nullptr;
};
BW_SEAM_TABLE(NativeSelectionRecordServices, pack_friskets, read_friskets, channel_count,
              channel_attributes, read_channel_row, add_channel, write_channel_row,
              set_channel_attributes, layer_mask_info, read_layer_mask_row, create_layer_mask,
              write_layer_mask_row)
inline const NativeSelectionRecordServices& native_selection_record_services() {
  return bw::seams::current<NativeSelectionRecordServices>();
}
