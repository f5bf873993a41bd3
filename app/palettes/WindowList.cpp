#include "app/palettes/WindowList.h"

#include "app/menus/CommandTable.h"
#include "app/palettes/PaletteWindows.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"

namespace {

using bw::platform::WindowRef;

struct WindowListState {
  window_object head;
  bool made = false;
  window_object* click_object = nullptr;
};

WindowListState& list_state() {
  static WindowListState s;
  return s;
}

// ---- wk_list ---------------------------------------------------------------

void list_insert_after(window_object*, window_object* after, window_object* node) {
  window_object* old_next = after->next;
  node->next = old_next;
  node->prev = after;
  after->next = node;
  old_next->prev = node;
}

window_object* list_unlink(window_object*, window_object* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  return node->prev;
}

void list_make_empty(window_object*, window_object* node) {
  node->next = node->prev = node;
}

bool list_is_empty(window_object*, window_object* head) {
  return head->next == head;
}

int32_t list_count(window_object*, window_object* head) {
  int32_t n = 0;
  for (window_object* o = head->next; o != head; o = o->next) ++n;
  return n;
}

void setup_list(window_object* o) {
  o->insert_after = &list_insert_after;
  o->unlink = &list_unlink;
  o->make_empty = &list_make_empty;
  o->is_empty = &list_is_empty;
  o->count = &list_count;
  o->flags |= wk_list;
}

// Moves the object behind the list's first node (second place), as a drag
// or a click that brings a window forward does.
void move_behind_first(window_object* self) {
  window_object* head = window_list();
  self->unlink(self, self);
  self->insert_after(self, head->next, self);
}

// ---- wk_window ---------------------------------------------------------------

void bind_window(window_object* self, WindowRef window) {
  self->window = window;
  self->shown = false;
  self->child = reinterpret_cast<void*>(bw::platform::GetWRefCon(window));
  bw::platform::SetWRefCon(window, reinterpret_cast<uintptr_t>(self));
}

void window_attach(window_object* self, WindowRef window) {
  bind_window(self, window);
  window_object* head = window_list();
  self->insert_after(self, head->prev, self);
}

void window_detach(window_object* self) {
  self->unlink(self, self);
  self->next = self->prev = self;
  if (list_state().click_object == self) list_state().click_object = nullptr;
}

void window_update(window_object* self, const EventRecord&) {
  bw::platform::BeginUpdate(self->window);
  bw::platform::EndUpdate(self->window);
}

void nothing_event(window_object*, const EventRecord&) {}
void nothing(window_object*) {}
void nothing_zoom(window_object*, bool) {}
void arrow_cursor(window_object*, const EventRecord&) {}

int16_t no_cursor_region(window_object*, int32_t, int32_t, bool, bw::platform::Region*) {
  return 0;
}

void window_drag(window_object* self, const EventRecord&) {
  // The headless windows are not dragged by the user; the order changes.
  bw::platform::SelectWindow(self->window);
  move_behind_first(self);
}

// The event slots every window kind starts from: nothing happens, and the
// event loop may call any of them.
void setup_window_events(window_object* o) {
  o->update = &window_update;
  o->activate = &nothing_event;
  o->click = &nothing_event;
  o->mouse_up = &nothing_event;
  o->adjust_cursor = &arrow_cursor;
  o->cursor_region = &no_cursor_region;
  o->close = &nothing;
  o->drag = &window_drag;
  o->grow = &nothing_event;
  o->zoom = &nothing_zoom;
}

void setup_window(window_object* o) {
  setup_list(o);
  setup_window_events(o);
  o->attach = &window_attach;
  o->detach = &window_detach;
  o->flags |= wk_window;
}

// ---- wk_palette ----------------------------------------------------------------

void palette_attach(window_object* self, WindowRef window) {
  window_attach(self, window);
  self->menu_item = 0;
  self->open = false;
}

void palette_close(window_object* self) {
  // The Window menu's check mark goes with the menus; only the window here.
  if (self->shown) bw::platform::ShowHide(self->window, false);
  self->open = false;
  self->shown = false;
}

void palette_show_hide(window_object* self, bool show) {
  bw::platform::ShowHide(self->window, show);
}

bool palette_toggle_open(window_object* self) {
  if (bw::platform::IsWindowVisible(self->window)) {
    self->close(self);
    return true;
  }
  // Opening one palette while all are hidden ends the hidden state; the
  // others the hide-palettes command put away stay closed.
  if (Quarn::Brushwerk::Menus::menu_flags().palettes_hidden) leave_palettes_hidden();
  bw::platform::SelectWindow(self->window);
  move_behind_first(self);
  bw::platform::ShowHide(self->window, true);
  self->open = true;
  self->shown = true;
  return true;
}

void setup_palette(window_object* o) {
  setup_window(o);
  o->reshow = true;
  o->attach = &palette_attach;
  o->close = &palette_close;
  o->show_hide = &palette_show_hide;
  o->toggle_open = &palette_toggle_open;
  o->flags |= wk_palette;
}

// ---- wk_dialog_palette -----------------------------------------------------------

void dialog_palette_click(window_object* self, const EventRecord& event) {
  if (event.what == bw::platform::kMouseDownEvent &&
      (event.modifiers & bw::platform::kModifierCommand) != 0) {
    bw::platform::SelectWindow(self->window);
    move_behind_first(self);
  }
}

void no_item_hit(window_object*, int16_t, const EventRecord&) {}

void setup_dialog_palette(window_object* o) {
  setup_palette(o);
  o->click = &dialog_palette_click;
  o->item_hit = &no_item_hit;
  o->flags |= wk_dialog_palette;
}

// ---- wk_document ---------------------------------------------------------------

// Documents go in front of the other documents; with none, at the end.
void document_attach(window_object* self, WindowRef window) {
  bind_window(self, window);
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next) {
    if (window_has_flags(o, wk_document)) {
      self->insert_after(self, o->prev, self);
      return;
    }
  }
  self->insert_after(self, head->prev, self);
}

// A document's own handling is the views' (app/views/DocWindow.h), which
// the event loop asks first; its object only answers the loop's calls.
void setup_document(window_object* o) {
  setup_list(o);
  setup_window_events(o);
  o->detach = &window_detach;
  o->attach = &document_attach;
  o->flags |= wk_document;
}

// ---- wk_popup_host -------------------------------------------------------------

PopupControl* popup_control(window_object* self) {
  return static_cast<PopupControl*>(self->child);
}

void popup_update(window_object* self, const EventRecord& event) {
  if (PopupControl* c = popup_control(self)) c->Draw(event);
}

void popup_activate(window_object* self, const EventRecord& event) {
  if ((event.modifiers & bw::platform::kActiveFlag) == 0) {
    bw::platform::HideWindow(self->window);
    self->menu_item = 0;
  }
  if (PopupControl* c = popup_control(self)) c->Activate(event);
}

void popup_click(window_object* self, const EventRecord& event) {
  bw::platform::SelectWindow(self->window);
  move_behind_first(self);
  auto& tools = Quarn::Brushwerk::Tools::GetToolManager();
  Quarn::Brushwerk::Tools::CTool* tool = tools.GetCurrentTool();
  if (tool != nullptr && !tool->Suspend()) return;
  // The suspension ends whatever the control does.
  struct Resume {
    Quarn::Brushwerk::Tools::CTool* tool;
    ~Resume() {
      if (tool != nullptr) tool->Resume();
    }
  } resume{tool};
  if (PopupControl* c = popup_control(self)) {
    c->Track(event);
    c->Click(event);
  }
}

void popup_adjust_cursor(window_object* self, const EventRecord& event) {
  if (PopupControl* c = popup_control(self)) c->Track(event);
}

void setup_popup_host(window_object* o) {
  setup_window(o);
  o->menu_item = 0;
  o->attach = &window_attach;
  o->update = &popup_update;
  o->activate = &popup_activate;
  o->click = &popup_click;
  o->adjust_cursor = &popup_adjust_cursor;
  o->flags |= wk_popup_host;
}

}  // namespace

void init_window_kind(window_object* object, uint32_t kind) {
  object->flags = 0;
  switch (kind) {
    case wk_list:
      setup_list(object);
      break;
    case wk_document:
      setup_document(object);
      break;
    case wk_popup_host:
      setup_popup_host(object);
      break;
    case wk_color_set:
      // The colour-set window's close and item slots come with its owner.
      setup_dialog_palette(object);
      object->flags |= wk_color_set;
      break;
    case wk_frame_stack:
      setup_dialog_palette(object);
      object->flags |= wk_frame_stack;
      break;
    case wk_compiled_palette:
      setup_dialog_palette(object);
      object->flags |= wk_compiled_palette;
      break;
    default:
      break;
  }
}

bool window_has_flags(const window_object* object, uint32_t bits) {
  return object != nullptr && (object->flags & bits) != 0;
}

window_object* window_list() {
  WindowListState& s = list_state();
  if (!s.made) {
    s.head = window_object{};
    init_window_kind(&s.head, wk_list);
    s.head.make_empty(&s.head, &s.head);
    s.made = true;
  }
  return &s.head;
}

window_object* get_window_object(WindowRef window) {
  if (window == nullptr || bw::platform::GetWindowKind(window) < 0) return nullptr;
  const uintptr_t refcon = bw::platform::GetWRefCon(window);
  if (refcon < 256) return nullptr;
  // The reference constant may be anyone's number: only an object of the
  // list that names this window counts.
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next)
    if (reinterpret_cast<uintptr_t>(o) == refcon) return o->window == window ? o : nullptr;
  return nullptr;
}

bool is_palette_window(WindowRef window) {
  return window_has_flags(get_window_object(window), wk_palette);
}

window_object*& current_click_object() {
  return list_state().click_object;
}

void reset_window_list_for_tests() {
  list_state().made = false;
  list_state().click_object = nullptr;
}
