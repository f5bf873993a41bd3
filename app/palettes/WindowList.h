// The window objects of the older user interface: a record of slots and
// fields hung on each platform window through its reference constant, and
// the circular list of all of them that the event loop walks for cursor
// regions and the palette code walks to hide and show palettes.
//
// A kind is a bit of `flags`; a kind's set-up runs its base kind's set-up
// first and then replaces some slots, so one mask test asks for any kind in
// an object's ancestry. Only the six creatable kinds may be passed to
// init_window_kind; the bases (wk_window, wk_palette, wk_dialog_palette)
// exist only as ancestors.
//
// The list order: non-document windows first, then the documents from front
// to back. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

struct window_object;

// Kind bits.
inline constexpr uint32_t wk_list = 1;
inline constexpr uint32_t wk_window = 2;
inline constexpr uint32_t wk_palette = 4;
inline constexpr uint32_t wk_document = 8;
inline constexpr uint32_t wk_dialog_palette = 16;
inline constexpr uint32_t wk_popup_host = 0x100;
inline constexpr uint32_t wk_color_set = 0x20000;
inline constexpr uint32_t wk_frame_stack = 0x100000;
inline constexpr uint32_t wk_compiled_palette = 0x80000000u;

using EventRecord = bw::platform::EventRecord;

// The drop-down control a pop-up host forwards to: draws, clicks, keys
// (true when it took the key), pointer tracking, activation.
class PopupControl {
 public:
  virtual ~PopupControl() = default;
  virtual void Draw(const EventRecord& event) = 0;
  virtual void Click(const EventRecord& event) = 0;
  virtual bool Key(const EventRecord& event) = 0;
  virtual void Track(const EventRecord& event) = 0;
  virtual void Activate(const EventRecord& event) = 0;
};

struct window_object {
  // The list node.
  window_object* next = nullptr;
  window_object* prev = nullptr;
  uint32_t flags = 0;
  void (*insert_after)(window_object* self, window_object* after, window_object* node) = nullptr;
  window_object* (*unlink)(window_object* self, window_object* node) = nullptr;
  void (*make_empty)(window_object* self, window_object* node) = nullptr;
  bool (*is_empty)(window_object* self, window_object* head) = nullptr;
  int32_t (*count)(window_object* self, window_object* head) = nullptr;
  // The window.
  bw::platform::WindowRef window = nullptr;
  // The reference constant from before attach; for the pop-up host its
  // drop-down control (a PopupControl).
  void* child = nullptr;
  bool shown = false;
  void (*attach)(window_object* self, bw::platform::WindowRef window) = nullptr;
  void (*detach)(window_object* self) = nullptr;
  void (*update)(window_object* self, const EventRecord& event) = nullptr;
  void (*activate)(window_object* self, const EventRecord& event) = nullptr;
  void (*click)(window_object* self, const EventRecord& event) = nullptr;
  void (*mouse_up)(window_object* self, const EventRecord& event) = nullptr;
  void (*adjust_cursor)(window_object* self, const EventRecord& event) = nullptr;
  // 0 or less: nothing; 1: `region` (local) joins the cursor regions; 2:
  // `region` alone is the mouse region.
  int16_t (*cursor_region)(window_object* self, int32_t h, int32_t v, bool mouse_in_window,
                           bw::platform::Region* region) = nullptr;
  void (*close)(window_object* self) = nullptr;
  void (*drag)(window_object* self, const EventRecord& event) = nullptr;
  void (*grow)(window_object* self, const EventRecord& event) = nullptr;
  void (*zoom)(window_object* self, bool zoom_out) = nullptr;
  // Palettes: the item in the Window menu (0 none). The pop-up host keeps
  // its owner word here.
  int32_t menu_item = 0;
  bool open = false;
  bool reshow = false;
  void* menu = nullptr;
  void (*show_hide)(window_object* self, bool show) = nullptr;
  bool (*toggle_open)(window_object* self) = nullptr;
  void (*item_hit)(window_object* self, int16_t item, const EventRecord& event) = nullptr;
  // Compiled palettes: their palette record.
  void* palette = nullptr;
};

// Sets flags to 0, then runs the set-up of `kind` when it is one of the six
// creatable kinds (1, 8, 0x100, 0x20000, 0x100000, 0x80000000); any other
// value leaves the object with flags 0 and its slots untouched.
void init_window_kind(window_object* object, uint32_t kind);

bool window_has_flags(const window_object* object, uint32_t bits);

// The object of a window, found through its reference constant: null for a
// null window, a system window (negative kind), or a reference constant
// that is not a live window object attached to this very window. Looked up
// in the list, never trusted as a pointer.
window_object* get_window_object(bw::platform::WindowRef window);

bool is_palette_window(bw::platform::WindowRef window);

// The list head, made on first use; null-safe to walk.
window_object* window_list();
// The object that received the last content click.
window_object*& current_click_object();

// Tests: an empty list, no click object.
void reset_window_list_for_tests();
