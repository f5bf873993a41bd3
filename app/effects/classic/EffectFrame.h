// The shape every classic effect follows, and the helpers the effects
// share.
//
// An effect's entry (its menu handler's call, or its script record played
// back) resolves the paint target with resolve_effect_target, asks for its
// values (a modal dialog, unless replaying), then runs its row routine over
// the target with run_effect_kernel and, when that succeeded, writes one
// script record. The kernel works one row at a time through the tile store
// under one undo entry and progress:
//
//   - the target is the current layer (its own plane coordinates) or the
//     canvas; a layer group is never a target, and a layer that draws
//     itself is turned into pixels first (asked, unless replaying);
//   - the current channel entry chooses what is adjusted: the colour bytes
//     0..2 (the composite), byte 3 of the layer (its transparency), or a
//     mask channel's 8-bit samples carried in byte lane 0;
//   - with a mask selection limiting the target, each processed row is
//     mixed with the unprocessed one by the selection mask
//     (blend_row_in_selection), so unselected pixels keep their value and
//     the soft edge is mixed by the mask byte;
//   - a cancel during progress undoes the rows done (the entry is
//     consumed), redraws and marks the document changed, and the caller
//     records nothing and clears the cancel request.
//
// A kernel that cannot get its row buffers or its undo entry, or whose rows
// the tile store cannot serve, changes nothing it can avoid changing and
// answers a failure, so that its caller records nothing: a replayed script
// never "succeeds" without its effect.
//
// Main thread only; no kernel runs off it.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;
class layer;
class picture;
struct TilePicture;

namespace bw::effectsclassic {

// --- Helpers shared by the effects --------------------------------------------

// A tablet pointer record as the tablet event reader fills it while a modal
// dialog runs: 12 bytes, byte 3 the pointer kind.
inline constexpr int kTabletPointerStateSize = 12;
inline constexpr uint8_t kTabletNoPointer = 7;
// Clears the record: byte 3 = kTabletNoPointer, every other byte 0.
void init_tablet_pointer_state(uint8_t record[kTabletPointerStateSize]);

// The length byte of a length-prefixed string (0 for none).
inline uint8_t pstring_length(const unsigned char* text) {
  return text != nullptr ? text[0] : 0;
}

// --- The paint target -----------------------------------------------------------

enum class ChannelMode : uint8_t {
  kColour,        // bytes 0..2 of the target's pixels
  kTransparency,  // byte 3 of the current layer's pixels
  kChannel,       // a mask channel's samples, in byte lane 0
};

struct EffectTarget {
  canvas* document = nullptr;
  picture* target = nullptr;  // the layer or the canvas
  layer* as_layer = nullptr;  // the layer when the target is one
  // No mask selection limits the rows (the whole target or a rectangle).
  bool whole = true;
  // The rows, in the target's own plane coordinates (clipped to it).
  QDRect rect{0, 0, 0, 0};
  // The same rectangle on the canvas.
  QDRect canvas_rect{0, 0, 0, 0};
  ChannelMode mode = ChannelMode::kColour;
  // Channel mode: the channel's byte plane and its origin in the target's
  // coordinates.
  TilePicture* channel_plane = nullptr;
  int32_t channel_h = 0;
  int32_t channel_v = 0;
};

// Alert shown when a replayed record's layer cannot be turned into pixels.
inline constexpr int16_t kAlertLayerNotConverted = 573;

// Resolves where the current document's effect writes. False ends the
// command: no document, a layer group, a layer that draws itself and was
// not allowed to be converted (`ask`: the user is asked; a script's replay
// converts without asking) or could not be (*status says so, alert 573),
// or no pixels to work on. A conversion is an undo entry that the effect's
// kernel takes into its own, so that one Undo gives the layer back.
bool resolve_effect_target(bool ask, EffectTarget* out, Status* status);

// Turns the document's current floater into pixels through the plug-in
// host, as resolve_effect_target does, for a command with its own rule of
// which layers need it: asked first with `ask` (`what` names the layer in
// the question), alert 573 in *status when a replay's layer stays as it was.
// The conversion's undo entry is kept for join_pending_conversion.
bool convert_floater_for_effect(canvas* document, bool ask, Status* status,
                                const std::string& what = {});

// A command that opens its own undo entry rather than running
// run_effect_kernel calls this just before it: when the last resolution
// converted `document`'s layer and that conversion is still the newest undo
// entry, an undo group is opened holding it and true answered. The caller
// then pushes its entry, and closes the group (close_undo_group(document,
// true)) before it finishes or undoes that entry, so that one Undo gives
// the layer back as it was before the conversion. The conversion is
// forgotten either way.
bool join_pending_conversion(canvas* document);

// The undo step of an effect that runs its own pass over the target rather
// than run_effect_kernel: the conversion its resolution made joined first
// (join_pending_conversion), then the entry over `rect` (the layer's own
// coordinates, else the canvas's; `mask` keeps the current mask channel's
// samples). finish() keeps the step; undo() puts back what the pass did,
// the conversion with it. Left without either, the step is kept.
class EffectUndoStep {
 public:
  EffectUndoStep() = default;
  EffectUndoStep(const EffectUndoStep&) = delete;
  EffectUndoStep& operator=(const EffectUndoStep&) = delete;
  ~EffectUndoStep() { finish(); }

  // False when no entry could be made while the document keeps undo: the
  // caller ends the command (alert 249) with nothing changed.
  bool open(const EffectTarget& t, const QDRect& rect, bool mask, int16_t kind);
  void finish();
  void undo();

 private:
  void close_join();
  canvas* document_ = nullptr;
  bool opened_ = false;
  bool joined_ = false;
};

// --- The kernel ------------------------------------------------------------------

// A pixel routine over one row of `count` pixels in the target's mode.
struct EffectRowRoutine {
  void (*apply)(void* data, uint32_t* row, int32_t count, ChannelMode mode) = nullptr;
  void* data = nullptr;
  // Routines that weigh a pixel by what lies under it (paper grain, the
  // clone source, a channel) are also told where the row starts, in the
  // target's own coordinates; when set it is called instead of `apply`.
  void (*apply_at)(void* data, uint32_t* row, int32_t count, ChannelMode mode, int16_t y,
                   int16_t x) = nullptr;
  // The routine works on the colour bytes whatever channel entry is
  // current (the colour model effects, for which a mask has no hue).
  bool colour_only = false;
};

// Runs the routine over the current paint target. `undo_kind` is the
// command's record type, the undo entry's operation kind; 0 opens no undo
// entry and shows no progress. `progress_entry` is the progress message's
// entry in string table 1. Success; cancelled() after a cancel (the rows
// undone, user_cancelled() still set for the caller to clear); or the
// failure (alert 11 no memory or rows not served, 249 no undo entry), with
// the document as before wherever the undo entry could restore it (a
// cancelled or failed run also gives back the layer converted for it).
Status run_effect_kernel(int16_t undo_kind, int16_t progress_entry,
                         const EffectRowRoutine& routine);

// Writes one record (its 8-byte header and `payload`, already in stored
// order) to every recording session.
void write_effect_record(int16_t type, const uint8_t* payload, int32_t size);

}  // namespace bw::effectsclassic
