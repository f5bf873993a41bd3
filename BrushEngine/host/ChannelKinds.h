// The kinds of a channel entry (the channel list's numbering, which the
// channel entries store): the composite, a layer's transparency, a mask
// channel, a layer channel and a layer mask. The last three are masks, whose
// own one-byte plane is painted and sampled.
#pragma once

#include <cstdint>

enum : int8_t {
  kChannelCanvas = 0,
  kChannelLayerBound = 1,
  kChannelMask = 2,
  kChannelLayerBound2 = 3,
  kChannelLayerMask = 4,
};

constexpr bool is_mask_channel_kind(int32_t kind) {
  return kind == kChannelMask || kind == kChannelLayerBound2 || kind == kChannelLayerMask;
}
