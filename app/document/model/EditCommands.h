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

#include "app/services/Status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"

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

// Text commands handed to the text engine.
constexpr int16_t kEditCut = 0;
constexpr int16_t kEditCopy = 1;
constexpr int16_t kEditPaste = 2;
constexpr int16_t kEditClear = 3;

// The text layer's editor while a text layer is being edited with the text
// tool: the text code sets it when its editor opens and clears it when it
// closes. Cut, Copy, Paste and Clear then go to it, on its own selected text.
class TextLayerEditor {
 public:
  virtual ~TextLayerEditor() = default;
  virtual void edit_command(int16_t command) = 0;  // kEditCut..kEditClear
};
// Not owned; null: no text layer is being edited (the start).
void set_open_text_editor(TextLayerEditor* editor);
TextLayerEditor* open_text_editor();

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
// Empties the clipboard, the system clipboard and the commands' state, and
// puts the options back to their defaults.
void reset_edit_commands_for_tests();

// --- The interface's options for the Edit commands ---
// The interface sets them from its settings; until it does, these hold.
struct EditOptions {
  // "ClipboardWithAlphaTransparency": copies carry the layer's transparency.
  bool clipboard_with_alpha = true;
  // Cut and Clear fill a pixel layer's selection with the paper colour
  // instead of making it transparent.
  bool clear_fills_with_paper = false;
};
EditOptions& edit_options();

// --- Helpers used by layer and fill code ---
// Clips a copy of *width x *height from (sx, sy) to (dx, dy) so that both
// ends stay inside [0, limit): negative positions move both sides, sizes
// never go below 0.
void clip_copy_rects(int16_t* sx, int16_t* sy, int16_t* dx, int16_t* dy, int16_t* width,
                     int16_t* height, int16_t source_width, int16_t source_height,
                     int16_t destination_width, int16_t destination_height);
// Within the rectangle (layer plane pixels) clipped to the layer, every
// colour pixel's transparency byte becomes 255. False when a row cannot be
// had (kAlertOutOfMemory).
bool make_rect_transparent(layer* l, const QDRect& rect);

// --- The system clipboard ---
// Synchronises with the system clipboard before a use.
void sync_pasteboard();
// Empties the system clipboard; false (kAlertClipboardClearFailed) when the system refused.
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
// it cannot read leaves the program's clipboard empty. Succeeds when a
// layer was taken in; a picture that cannot be read answers alert 64 for
// the caller to show (cancelled() when nothing was there to take).
Status import_pasteboard_image();
// The items of the system clipboard that carry an image another program put
// there which this program can take in (0 or 1: the clipboard holds one
// item); always 0 in the Scriblo interface.
int32_t count_pasteable_items();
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

// A new layer (a paste, a placed portfolio item) linked just above the
// current layer, which is deselected; on top of the document without one. A
// pixel layer inside another pixel layer takes it into itself: the new layer,
// named by string 115 of table 400, is linked after it and the current layer
// is then merged down.
void link_new_layer(canvas* document, cruiser* layer);

// --- The commands ---
bool copy_command();
bool copy_merged_command();
bool cut_command();
bool paste_command(bool positioned, int16_t left, int16_t top);
bool paste_in_place_command();
bool paste_into_new_picture();
bool clear_command(bool interactive);

// --- Script records ---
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
// Paste's declaration: "paste", or "paste left %d top %d" with the values
// held to -32000..32000 (the position labelled as the layer position's).
bw::scriptcore::ScriptCommandDecl paste_decl();
// "cut", "copy", "copy_merged", "paste_into_new_picture", "clear", and
// paste as its declaration reads and prints it.
ScriptLineError parse_edit_line(const std::string& line, EditRecord* out);
std::string print_edit_record(const EditRecord& r);
bool play_edit_record(const EditRecord& r);
// The script editor's view of a stored record starting at stream position
// `base_position`: a positioned paste describes its left and top (the
// labels of the layer position fields); the others have no fields. False
// for a malformed record (nothing described).
bool list_edit_record(const uint8_t* bytes, size_t size, int32_t base_position);
// The menu commands "MenuEdit|Cut", "MenuEdit|Copy", "MenuEdit|Copy_Merged",
// "MenuEdit|Paste", "MenuEdit|Paste_In_Place", "MenuEdit|Paste_In_New_Image"
// and "MenuEdit|Clear"; false for another key or when the command did nothing.
bool run_edit_menu_command(const std::string& key);
