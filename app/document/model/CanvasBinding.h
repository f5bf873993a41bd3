// What ties a canvas to the window and edit area that show it: the window
// title and refresh, view invalidation, the file name, folder and path, the
// window's bounds as text, the paper handle, duplication through the native
// format, an image of the canvas, the list of selected floaters, and the
// undo groups that make several undo entries one.
//
// The window side is reached through CanvasBindingServices; without a
// window system those members stay null and the operations that need a
// window or edit area do nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/EditCommands.h"
#include "app/document/model/Picture.h"

class base_undo_stack_entry;

EditArea* get_picture_edit_area(const canvas* document);
// The title of the canvas's window: for a canvas that plays a frame stack,
// string 368 of table 1 with "%s" the stack's name, "%d" the current frame
// counted from 1 and "%ld" the frame count (one more at the position after
// the last frame); otherwise string 369 of table 1 with "{percent}" the zoom
// and "{name}" the document name shortened to 25 characters.
TVXStringUTF8 picture_window_title(const canvas* document);
// The zoom of a 16.16 view scale as the title shows it: its whole part
// ("100%", "12%"), trailing zeros and the user's decimal point dropped.
std::string zoom_percent_text(int32_t view_scale);
// The name with its middle replaced by "..." when it is longer than
// `longest` characters.
std::string shorten_name_middle(const std::string& name, int32_t longest);
// Sets the title when the canvas has an edit area.
void update_picture_window_title(canvas* document);
void refresh_picture_window(canvas* document);
void inval_view_rect(canvas* document, const QDRect& rect);
void inval_picture_view(canvas* document);

void set_picture_name(canvas* document, const TVXStringUTF8& name);
// A length-prefixed name (first byte the length).
void set_picture_name_pascal(canvas* document, const uint8_t* name);
TVXStringUTF8 get_picture_folder(const canvas* document);
TVXStringUTF8 get_picture_full_path(const canvas* document);
// Stores the folder ending in "/"; a text shorter than 2 characters is
// stored empty.
void set_picture_folder(canvas* document, const std::string& folder);
// A colon-separated folder path, converted to a POSIX one first.
void set_picture_folder_hfs(canvas* document, const std::string& folder);
// Folder and file name from a full path; a path without "/" is both.
void set_picture_path(canvas* document, const std::string& path);

// "left top right bottom" of the window's structure bounds; "0,0,0,0"
// without a window.
std::string get_window_bounds_text(const canvas* document);
// Reads four numbers "%d %d %d %d"; anything else returns {0,0,0,0} and
// moves nothing.
QDRect apply_window_bounds_text(canvas* document, const std::string& text);
void replace_picture_aux_handle(canvas* document, bw::platform::Handle handle);

// A new document with the canvas's content through the native format.
canvas* duplicate_picture(canvas* document);
// The composite of the picture, its centre when larger than the limits;
// false on failure.
bool picture_to_native_picture(picture* p, int32_t largest_width, int32_t largest_height,
                               RgbaImage* out);

void collect_selected_floaters(canvas* document);

// Undo groups. Open returns the new depth (0 on failure).
int16_t open_undo_group(canvas* document, const std::string& section, const std::string& key);
int16_t open_numbered_undo_group(canvas* document, int16_t number);
// Opens an unnamed group whose first member is `entry`, taken off the front
// of the undo list, so that the entries pushed until the group closes undo
// and redo with it as one step. False, with nothing changed, when a group is
// open already or `entry` is not the newest entry of the undo list.
bool open_undo_group_joining(canvas* document, base_undo_stack_entry* entry);
// The outermost close puts the group entry at the front of the undo list
// (commit). Closed without commit, a group that saved nothing is freed, and
// one that holds changes still goes on the undo list, as one entry without
// a name, so that what it changed can be undone. A committed group's members are labelled with the
// group's name (the "section" / "key" text of the string tables, or entry `number` of numbered
// table 17) when the name is shorter than 512 characters.
void close_undo_group(canvas* document, bool commit);
// Closes the group like an abandoned one, but drops it with whatever it
// saved: for a caller that has put every change back itself, so that
// nothing is left to undo.
void discard_undo_group(canvas* document);
ListLinks* current_undo_list(canvas* document);
ListLinks* current_redo_list(canvas* document);
// The newest undo (redo) entry, a group's newest member in its place; null
// when the list is empty.
base_undo_stack_entry* latest_undo_entry(canvas* document);
base_undo_stack_entry* latest_redo_entry(canvas* document);
