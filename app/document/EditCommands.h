// The program's clipboard and the Edit commands: Cut, Copy, Copy Merged,
// Paste (positioned, in place, centred), Paste In New Image and Clear, with
// their script records; the system clipboard served lazily with image
// flavours rendered on request; foreign images taken back from it into a
// layer; and the "enable-cut", "enable-copy" and "enable-paste" states.
//
// The clipboard holds one floater (usually a layer made from the selection)
// together with the document it came from and copies of that document's
// colour-management object and impasto lighting. It is replaced only when a
// new content is ready: a copy that fails leaves the old content in place.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/LayerCreation.h"
#include "app/document/LayerScripts.h"
#include "app/document/Picture.h"

namespace Renderer {
class CEmap;
}

// An owning RGBA picture (straight alpha, 8 bits a component, rows packed
// top-down), the image handed to the clipboard's encoders.
struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4
};

// --- Services from the subsystems above (installed by their owners) ---
struct EditServices {
  // A command's availability: 1 available, 0 not, 2 undecided. Null: 0.
  // Used for the layer-count commands 1, 17 and 28.
  int16_t (*command_availability)(int16_t command) = nullptr;
  // True while a text layer is being edited with the text tool; the text
  // engine then runs the command on its own selected text.
  bool (*text_editing)() = nullptr;
  void (*text_edit_command)(int16_t command) = nullptr;  // kEditCut..kEditClear
  // The length of the clipboard's text when a text layer would take it.
  // Null: the UTF-8 text flavour's size.
  int32_t (*pasteboard_text_length)() = nullptr;
  // A copy of a colour-management object; null on failure.
  ColourManagement* (*copy_colour_management)(const ColourManagement* cm) = nullptr;
  // Removes the floater from its document, undoably; false on failure.
  bool (*delete_floater)(canvas* document, cruiser* floater) = nullptr;
  // Clear on a floater that is not a pixel layer with a selection: the
  // current tool decides (shape points, friskets, or the Delete command).
  void (*clear_floater)(canvas* document, cruiser* floater) = nullptr;
  // Encodes the picture in a PDF or TIFF flavour; false when it cannot.
  // Null: PDF is written by the platform's PDF writer, TIFF is refused.
  bool (*encode_native_picture)(const RgbaImage& picture, uint32_t flavor,
                                std::vector<uint8_t>* out) = nullptr;
  // Page 1 of a PDF document: its media box size in pixels; then drawn into
  // an RGBA picture of that size. False when the data cannot be read.
  // Null: the platform's PDF page reader.
  bool (*pdf_page_size)(const uint8_t* data, size_t size, double* width, double* height) = nullptr;
  bool (*draw_pdf_page)(const uint8_t* data, size_t size, RgbaImage* out) = nullptr;
  // The interface's "ClipboardWithAlphaTransparency" option. Null: on.
  bool (*alpha_option)() = nullptr;

  // --- Selections, masks and friskets ---
  // The current paint target's selection is a plain rectangle (a
  // rectangular marquee). Null: shaped; the canvas mask then decides pixel
  // by pixel, which gives a rectangle's result for a rectangle.
  bool (*selection_is_rectangle)(canvas* document) = nullptr;
  // Copies of the document's selected friskets appended to the copy's
  // frisket list (not moved yet); false when they cannot be made.
  bool (*copy_selected_friskets)(picture* copy, canvas* document) = nullptr;
  // The document's current channel entry: 0 the canvas itself, 1 a layer's
  // own transparency, 2 a mask channel, 3 a layer-bound channel, 4 a layer
  // mask. Null: 0.
  int16_t (*current_channel_kind)(canvas* document) = nullptr;
  // Clears the current channel entry (kinds 2 to 4) over the rectangle.
  void (*clear_current_channel)(canvas* document, const QDRect& rect) = nullptr;
  // Merges the layer into the picture beneath it, with undo.
  void (*drop_layer)(canvas* document, cruiser* floater) = nullptr;
  // Recomputes the selection bounds from the mask.
  void (*update_marquee_bounds)(canvas* document) = nullptr;

  // --- Application settings ---
  // Cut and Clear fill a pixel layer's selection with the paper colour
  // instead of making it transparent. Null: transparent.
  bool (*clear_fills_with_paper)() = nullptr;

  // --- Wet media and impasto ---
  // A new impasto map with the lighting settings of `map` (packed, then
  // unpacked into it); null when it cannot be made.
  ImpastoMap* (*copy_impasto_map)(const ImpastoMap* map) = nullptr;
  // Gives the canvas an impasto map and a depth plane; false on failure.
  bool (*ensure_impasto_map)(canvas* document) = nullptr;
  // The lighting behind an impasto map, for exported rows. Null: exported
  // rows are not lit.
  Renderer::CEmap* (*impasto_lighting)(ImpastoMap* map) = nullptr;

  // --- Brush engine ---
  // Gives the picture a new wet-paint record computed from its wet-paint
  // planes; false when it cannot be made.
  bool (*new_wet_paint_record)(picture* p) = nullptr;

  // --- Text layers and plug-in layers ---
  // A pasted text layer's text engine bound to its new document.
  void (*bind_text_layer)(text_cruiser* text, canvas* document) = nullptr;
  // A pasted plug-in layer told its new document.
  void (*bind_plugin_layer)(cruiser* floater, canvas* document) = nullptr;

  // --- Document windows ---
  // Opens the new document's window and makes it current; false when it
  // cannot be opened.
  bool (*open_document_window)(canvas* document) = nullptr;
};
EditServices& edit_services();

// Text commands handed to the text engine.
constexpr int16_t kEditCut = 0;
constexpr int16_t kEditCopy = 1;
constexpr int16_t kEditPaste = 2;
constexpr int16_t kEditClear = 3;

// Alerts.
constexpr int16_t kAlertClipboardClearFailed = 18;
constexpr int16_t kAlertFlavorFailed = 63;
constexpr int16_t kAlertImportFailed = 64;
constexpr int16_t kAlertCopyLayerFailed = 249;
// The answer to a refused promise.
constexpr int32_t kBadFlavorStatus = -25131;

// The largest foreign image taken in, in pixels.
constexpr int64_t kMaxImportPixels = 64000000;

// --- The clipboard record ---
struct EditClipboard {
  cruiser* content = nullptr;                  // owned
  canvas* source_document = nullptr;           // not owned; null for imported content
  ColourManagement* colour_profile = nullptr;  // owned
  ImpastoMap* impasto_map = nullptr;           // owned
  // Set while flavours this program promised are on the system clipboard.
  bool own_content_promised = false;
  // Set only while Paste In Place runs.
  bool paste_in_place = false;
};
EditClipboard& get_clipboard();
// Releases the content, the colour profile and the impasto map.
void clear_clipboard(EditClipboard& clipboard);
// Replaces the colour profile by a copy of `cm` (nothing for null).
void set_clipboard_profile(EditClipboard& clipboard, const ColourManagement* cm);
// Empties the clipboard, the system clipboard and the commands' state.
void reset_edit_commands_for_tests();

// --- Helpers used by layer and fill code ---
// Clips a copy of *width x *height from (sx, sy) to (dx, dy) so that both
// ends stay inside [0, limit): negative positions move both sides, sizes
// never go below 0.
void clip_copy_rects(int16_t* sx, int16_t* sy, int16_t* dx, int16_t* dy, int16_t* width,
                     int16_t* height, int16_t source_width, int16_t source_height,
                     int16_t destination_width, int16_t destination_height);
// Within the rectangle (layer plane pixels) clipped to the layer, every
// colour pixel's transparency byte becomes 255. False when a row cannot be
// had (alert 11).
bool make_rect_transparent(layer* l, const QDRect& rect);

// --- The system clipboard ---
// Synchronises with the system clipboard before a use.
void sync_pasteboard();
// Empties the system clipboard; false (alert 18) when the system refused.
bool clear_pasteboard();
// Promises PDF, TIFF (only with the alpha option) and PICT and sets
// own_content_promised.
void publish_clipboard_promises();
// Renders the clipboard layer in the flavour and puts it: 0, or
// kBadFlavorStatus when refused (PICT always: it has no encoder here).
int32_t provide_clipboard_flavor(uint32_t flavor);
// The layer as an RGBA picture with straight alpha, lit by the impasto map
// when one is given and the layer has depth; false when the content is not
// a layer of kind 0, 3, 4 or 5 or memory is short.
// With `progress` each row advances the progress display.
bool render_clipboard_layer(layer* l, RgbaImage* out, ImpastoMap* impasto = nullptr,
                            bool progress = false);
// Takes a foreign image (PDF) from the system clipboard into a new layer
// that becomes the clipboard's content. Nothing while the system clipboard
// still holds what this program promised (the program's own content is the
// richer one); once another program has taken the clipboard over, content
// it cannot read leaves the program's clipboard empty. Returns true when a
// layer was taken in.
bool import_pasteboard_image();
// import_pasteboard_image, then update_clipboard_commands.
void import_pasteboard();
// A foreign image's size in pixels taken in only when both sides lie in
// 1..16382 and their product is at most kMaxImportPixels.
bool import_size_acceptable(double width, double height, int32_t* w, int32_t* h);
// Whether the clipboard may be converted for other programs when the
// application is switched out: always.
bool clipboard_conversion_allowed();
// Makes room in the tile store for pasting the system clipboard's text
// (its length and 2 bytes) and tries one allocation of that size. 0.
int16_t check_pasteboard_text();
// The UTF-8 text on the system clipboard (without its NUL), and putting text.
// The length is 0 in the "Scriblo-UI" feature mode.
int32_t pasteboard_text_length();
// The text of the system clipboard (empty when none); its length.
int32_t copy_pasteboard_text(std::string* utf8);
bool put_pasteboard_text(const std::string& utf8);

// The number of the next new picture ("Untitled-3"), shared by the commands
// that name new pictures; each call takes one.
int16_t take_new_picture_number();

// --- The published states ---
void update_clipboard_commands();

// --- The commands ---
bool copy_command();
bool copy_merged_command();
bool cut_command();
bool paste_command(bool positioned, int16_t left, int16_t top);
bool paste_in_place_command();
bool paste_into_new_picture();
bool clear_command(bool interactive);

// --- Script records ---
constexpr int16_t kRecordCut = 37;
constexpr int16_t kRecordCopy = 38;
constexpr int16_t kRecordCopyMerged = 343;
constexpr int16_t kRecordPaste = 39;
constexpr int16_t kRecordPasteIntoNewPicture = 40;
constexpr int16_t kRecordClear = 41;
// Requirement flags of the records' handlers.
uint16_t edit_record_requirements(int16_t type);

struct EditRecord {
  int16_t type = 0;
  bool positioned = false;  // paste: left and top follow the header
  int16_t left = 0;
  int16_t top = 0;
};
// The stored record: {type, option (1 for paste_into_new_picture), length}
// big-endian, then for a positioned paste left and top (12 bytes).
std::vector<uint8_t> encode_edit_record(const EditRecord& r);
// False for another type, a wrong length, or a size that is not the length.
bool decode_edit_record(const uint8_t* bytes, size_t size, EditRecord* out);
// "cut", "copy", "copy_merged", "paste", "paste left %d top %d" (values
// clamped to -32000..32000), "paste_into_new_picture", "clear".
ScriptLineError parse_edit_line(const std::string& line, EditRecord* out);
std::string print_edit_record(const EditRecord& r);
bool play_edit_record(const EditRecord& r);
// The script editor's view of a stored record starting at stream position
// `base_position`: a positioned paste describes its left and top (the
// labels of the layer position fields); the others have no fields. False
// for a malformed record (nothing described).
bool list_edit_record(const uint8_t* bytes, size_t size, int32_t base_position);
// Hands each of the six script commands to the script code's registration:
// name, record type, requirement flags and record option.
using EditScriptRegistrar = void (*)(const char* name, int16_t type, uint16_t requirement_flags,
                                     uint8_t option);
void register_edit_script_commands(EditScriptRegistrar registrar);
// The menu commands "MenuEdit|Cut", "MenuEdit|Copy", "MenuEdit|Copy_Merged",
// "MenuEdit|Paste", "MenuEdit|Paste_In_Place", "MenuEdit|Paste_In_New_Image"
// and "MenuEdit|Clear"; false for another key or when the command did nothing.
bool run_edit_menu_command(const std::string& key);
