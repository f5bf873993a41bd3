// The script commands of channels and layer masks: new_mask, delete_mask,
// load_selection, save_selection, copy_mask, copy_mask_to_floater,
// select_mask, mask_attributes, the four layer-mask commands and
// load_selection_from_layer. A channel is named by its entry's kind
// (mask_type: 0 composite, 1 layer transparency, 2 document channel, 3
// layer channel, 4 layer mask) and its 1-based index within the kind; values
// beyond a field's range are held to it when a line is read.
//
// Registered from the document's install function. Main thread only.
#pragma once

#include <cstdint>

class canvas;
struct channel_entry;

void register_channel_script_commands();

// Appends select_mask or mask_attributes for the entry to the script being
// recorded (the current document only, and only an entry in the list).
// mask_attributes takes colour, opacity and view_masked from a document or
// layer channel, colour, opacity and enabled from a layer mask, and 0xFFFF0000,
// 0, -1 and 1 otherwise.
void record_select_mask(canvas* document, const channel_entry* entry);
void record_mask_attributes(canvas* document, const channel_entry* entry);
// What the channel operations record once they have succeeded: a header-only
// record (the layer-mask commands, copy_mask_to_floater), new_mask or
// delete_mask for the entry, and copy_mask (a null destination: a new
// channel, index 0).
void record_channel_command(int16_t type);
void record_channel_entry_command(canvas* document, int16_t type, const channel_entry* entry);
void record_copy_mask(canvas* document, const channel_entry* source,
                      const channel_entry* destination);

// A row of the Channels palette clicked: on the eye the entry's visibility
// flips; elsewhere an entry not yet selected is shown (a hidden document
// channel or the composite first hides every document channel, and a
// document channel hides the composite, so that it is seen alone) and
// selected. Each records its command.
void channel_row_clicked(canvas* document, channel_entry* entry, bool on_eye);
