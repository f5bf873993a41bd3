// The one palette text field that has the keyboard. A click elsewhere (a
// palette, a document, the menu bar) ends its editing first.
//
// Main thread only.
#pragma once

struct legacy_palette;
class palette_obj_base;

// Makes the object the field with the keyboard; a text field switches the
// keyboard to Roman while it has it.
void activate_legacy_text_field(palette_obj_base* object);
palette_obj_base* active_legacy_text_field();
// Ends the active field's editing: an edit field (kind 27) keeps its text,
// another runs its command by name (a document control's field, kind 31,
// with the front document window made active first); then it is redrawn
// and none is active.
void commit_active_edit_field();
// A palette going away takes its active field with it (nothing committed).
void forget_active_field_of(const legacy_palette* palette);
void reset_active_field_for_tests();
