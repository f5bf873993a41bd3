#include "app/shell/EventLoop.h"

#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/UpdateFlags.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/brushes/VariantFiles.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/render/MarqueeAnts.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/framework/PresetsSerializer.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EditMenu.h"
#include "app/menus/MenuDispatch.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/WindowList.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/FunctionKeys.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/PaletteTooltips.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/TileFileError.h"
#include "app/shell/WindowMouse.h"
#include "app/text/FontMenu.h"
#include "app/text/TextToolClicks.h"
#include "app/tools/PenMemory.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocRedraw.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowFit.h"
#include "app/wetmedia/WaterColorIdle.h"
#include "app/windows/PopupWindow.h"
#include "foundation/VXTablet.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/keyboard_events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/Tiles.h"

namespace {

namespace pf = bw::platform;

constexpr uint32_t kDefaultSleep = 30;
constexpr uint32_t kIdleAfterTicks = 150;

struct LoopExtras {
  HighLevelEventHandler high_level = nullptr;
  LoopIdleHook idle_hook = nullptr;
  pf::WindowRef window_under_mouse = nullptr;
  // The palettes' updates a playing script's passes asked for and the loop
  // has not drawn yet, joined per window (global coordinates).
  std::vector<std::pair<pf::WindowRef, pf::Region>> held_palette_updates;
};

LoopExtras& extras() {
  static LoopExtras e;
  return e;
}

bool is_active_event(const pf::EventRecord& e) {
  return e.what != pf::kNullEvent && !pf::is_mouse_moved_event(e);
}

// Command-period: the period key with the Command key.
bool is_command_period(const pf::EventRecord& e) {
  return (e.modifiers & pf::kModifierCommand) != 0 && (e.message & 0xFF) == '.';
}

bool is_user_cancel_key(const pf::EventRecord& e) {
  if (e.what != pf::kKeyDownEvent && e.what != pf::kAutoKeyEvent) return false;
  const uint8_t c = uint8_t(e.message & 0xFF);
  if (c == 0x1B) return true;  // Escape
  return c == '.' && (e.modifiers & (pf::kModifierCommand | pf::kModifierControl)) != 0;
}

pf::WindowRef event_window(const pf::EventRecord& e) {
  return reinterpret_cast<pf::WindowRef>(e.message);
}

void update_clipboard_commands_now() {
  update_clipboard_commands();
}

// One time step of the current picture's wet watercolour layer when it is
// due (WaterColorIdle.h), shown in the picture's views.
void spread_current_watercolor_layer() {
  canvas* document = get_current_picture();
  QDRect changed{0, 0, 0, 0};
  if (!run_pending_watercolor_step(document, &changed)) return;
  if (auto* tool = Quarn::Brushwerk::Tools::get_current_tool_object())
    tool->HideFeedback(current_edit_area(), false);
  inval_picture_rect(document, changed);
}

// A palette's update while a script plays through the loop waits for the
// document window's next showing (pace_script_display): each played colour,
// variant or layer change would otherwise draw the palettes again before the
// next record. True when the update was held.
bool hold_palette_update(window_object* o, pf::WindowRef window) {
  if (window == nullptr || window->update_region.empty() || compiled_palette_of(o) == nullptr ||
      !script_display_held())
    return false;
  auto& held = extras().held_palette_updates;
  auto it =
      std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.first == window; });
  if (it == held.end())
    held.emplace_back(window, window->update_region);
  else
    it->second.union_with(window->update_region);
  return true;
}

// Draws the held palette updates now, each with what its window asks for
// since; a window gone or hidden since is skipped, and once quitting is
// decided nothing is drawn (as the loop's own updates).
void show_held_palette_updates() {
  std::vector<std::pair<pf::WindowRef, pf::Region>> held;
  held.swap(extras().held_palette_updates);
  if (loop_globals().quit_flag) return;
  const std::vector<pf::WindowRef>& order = pf::WindowOrder();
  for (const auto& [window, region] : held) {
    if (std::find(order.begin(), order.end(), window) == order.end() || !window->visible) continue;
    window_object* o = get_window_object(window);
    if (o == nullptr) continue;
    pf::InvalWindowRegion(window, region);
    pf::EventRecord update;
    update.what = pf::kUpdateEvent;
    update.message = reinterpret_cast<uintptr_t>(window);
    update.when = TickCount();
    pf::BeginUpdate(window);
    o->update(o, update);
    pf::EndUpdate(window);
  }
}

// The display of a script's pass: the document windows' held updates (at
// their interval and when the script ends), and the palettes' with them.
void pace_script_displays(bool playing) {
  if (pace_script_display(playing) || (!playing && !extras().held_palette_updates.empty()))
    show_held_palette_updates();
}

// The background work of an idle pass.
void idle_part_b(const pf::EventRecord& event, LoopState* state) {
  LoopGlobals& g = loop_globals();
  if (!g.quit_in_progress && g.app_in_front) {
    const uint16_t allowed = idle_adjust_cursor(event);
    if (state != nullptr) state->sleep = std::min<uint32_t>(state->sleep, allowed);
  }
  // Errors the tile store reported from its threads.
  show_pending_tile_file_errors();
  // The water of the current wet watercolour layer spreads on.
  if (!g.hold_idle_painting) spread_current_watercolor_layer();
  // Each change is seen once per pass; what shows the art materials
  // (their selectors and previews) is not built yet, so nothing else
  // follows from the bits.
  take_update_flags();
  if (state != nullptr && g.app_in_front) {
    if (TickCount() > state->last_activity_tick + kIdleAfterTicks) state->idle = true;
    if (state->idle) {
      // Two and a half seconds without activity: one dirty tile buffer to
      // the scratch file per pass, without sleeping while there are more.
      if (TileManager* tiles = GetTileManager()) {
        if (write_dirty_buffer(tiles)) state->sleep = 0;
      }
      // Preset snapshots taken while a control was dragged reach their
      // files once the user pauses.
      Quarn::Brushwerk::Framework::FlushPresetsSerializers();
    }
  }
  // The brush categories' current variants a paused (or stopped) script
  // chose reach their records.
  if (!script_is_playing()) write_held_category_data();
  // Thumbnails dropped by changes are shown again once the button is up.
  refresh_thumbnails_when_idle(pf::IsMouseButtonDown());
  // A drawer whose last card was dragged out goes once the press is over.
  dispose_emptied_drawers();
  // The marquee's dashes move while the front view's selection is active.
  EditArea* area = current_edit_area();
  if (area != nullptr && has_active_selection(area->document, nullptr)) animate_marquee(area, true);
  // The caret of the text layer the text tool edits blinks.
  if (area != nullptr) blink_text_caret(area->document);
  if (extras().idle_hook != nullptr) extras().idle_hook(state);
}

// 1 when a null event ended the wait early (the loop waits again for the
// rest of the sleep), else 0.
int idle_part_a(const pf::EventRecord& event, LoopState* state) {
  if (state != nullptr) state->sleep = kDefaultSleep;
  if (script_is_playing()) {
    if (!play_next_records(player_state().current_playback)) end_playback(true);
    finish_playback_step();
    pace_script_displays(script_is_playing());
    if (state != nullptr) state->sleep = 0;
    return 0;
  }
  // A script stopped or paused from elsewhere shows what its play held.
  pace_script_displays(false);
  if (state != nullptr) {
    const uint32_t now = TickCount();
    const uint32_t planned_end = state->wait_start_tick + state->last_sleep;
    if (now < planned_end) {
      state->sleep = planned_end - now;
      return 1;
    }
    state->sleep = kDefaultSleep;
  }
  idle_part_b(event, state);
  return 0;
}

// A key goes to the front window's focused control (an edit field of a
// palette or dialog) before any window's own key handling; a document
// window keeps its own road to the current tool.
bool route_key_to_focus(const pf::EventRecord& event) {
  pf::WindowRef front = pf::FrontWindow();
  if (front == nullptr || FindDocWindow(front) != nullptr) return false;
  pf::ControlRef focus = nullptr;
  if (pf::GetKeyboardFocus(front, &focus) != pf::kNoErr || focus == nullptr) return false;
  // The control's key filter may block the key after acting on it (a
  // commit on Return): the key was the control's either way.
  pf::HandleControlKey(focus, int16_t((event.message >> 8) & 0xFF), pf::key_character(event),
                       event.modifiers);
  return true;
}

// The palette text field that has the keyboard, as the document keys'
// road asks for it.
const bw::views::PaletteFieldOffer& legacy_palette_field() {
  static const bw::views::PaletteFieldOffer offer{
      [] { return active_legacy_text_field() != nullptr; }, &commit_active_edit_field,
      [](const pf::EventRecord& e) {
        palette_obj_base* field = active_legacy_text_field();
        return field != nullptr && field->key_down(e);
      }};
  return offer;
}

void route_key(const pf::EventRecord& event) {
  if (script_is_playing()) {
    if (is_command_period(event)) {
      post_user_cancel();
      // A script the user stopped did not run to its end: its caller (the
      // runner's exit status among them) must not take it for a success.
      player_state().playback_failed = 1;
      end_playback(true);
    } else {
      Beep(1);
    }
    return;
  }
  const uint32_t key_code = uint32_t(event.message >> 8) & 0xFF;
  if ((event.modifiers & pf::kModifierCommand) != 0 ||
      ((event.message & 0xFF) == 0x10 && key_code == 0x76))
    update_clipboard_commands_now();
  if (pf::IsWindowVisible(popup_window())) {
    window_object* host = get_window_object(popup_window());
    if (host != nullptr && host->child != nullptr &&
        static_cast<PopupControl*>(host->child)->Key(event))
      return;
  }
  if (run_function_key_event(event)) return;
  // A held key repeats to the tool only: one press, one command.
  if (event.what == pf::kKeyDownEvent && (event.modifiers & pf::kModifierCommand) != 0) {
    // The items' enabled states must be those of this moment, as when the
    // menu is pulled down.
    Quarn::Brushwerk::Menus::update_menus();
    if (const int32_t choice = pf::MenuKey(uint8_t(event.message & 0xFF), event.modifiers);
        choice != 0) {
      Quarn::Brushwerk::Menus::handle_menu_selection(choice, event.modifiers);
      return;
    }
  }
  if (route_key_to_focus(event)) return;
  DocWindowKey(event, &legacy_palette_field());
}

void route_os_event(const pf::EventRecord& event, LoopState* state) {
  LoopGlobals& g = loop_globals();
  const uint8_t selector = pf::os_event_selector(event.message);
  if (selector == pf::kSuspendResumeMessage) {
    if ((event.message & pf::kResumeFlag) != 0) {
      g.app_in_front = true;
      if ((event.message & pf::kConvertClipboardFlag) != 0) import_pasteboard();
      show_floating_palettes(false);
      application_delegate().applicationDidBecomeActive();
      return;
    }
    // Contents promised to the system but not handed over yet keep the
    // application in front.
    if (get_clipboard().own_content_promised && clipboard_conversion_allowed()) return;
    g.app_in_front = false;
    hide_floating_palettes(false);
    application_delegate().applicationDidResignActive();
    return;
  }
  if (selector == pf::kModifiersChangedMessage) {
    if (!script_is_playing()) DocWindowModifiersChanged(event);
    return;
  }
  if (selector == pf::kMouseMovedMessage) {
    if (!script_is_playing()) DocWindowMouseMoved(event);
    if (!Quarn::Brushwerk::Shell::send_window_mouse_dragged(event))
      Quarn::Brushwerk::Shell::send_window_mouse_moved(event);
    if (state != nullptr) {
      if (state->last_sleep == 0) {
        idle_part_a(event, state);
        return;
      }
      state->sleep = kDefaultSleep;
    }
    idle_part_b(event, state);
  }
}

}  // namespace

LoopGlobals& loop_globals() {
  static LoopGlobals g;
  return g;
}

void set_high_level_event_handler(HighLevelEventHandler handler) {
  extras().high_level = handler;
}

void set_loop_idle_hook(LoopIdleHook hook) {
  extras().idle_hook = hook;
}

void make_loop_regions() {
  LoopGlobals& g = loop_globals();
  g.cursor_union_region.set_empty();
  g.mouse_region.set_empty();
  g.scratch_region.set_empty();
  g.regions_made = true;
}

void dispose_loop_regions() {
  LoopGlobals& g = loop_globals();
  g.cursor_union_region.set_empty();
  g.mouse_region.set_empty();
  g.scratch_region.set_empty();
  g.regions_made = false;
}

void ComputeCursorRegion(int32_t h, int32_t v) {
  LoopGlobals& g = loop_globals();
  pf::WindowRef under = nullptr;
  pf::FindWindow(h, v, &under);
  g.cursor_union_region.set_empty();
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next) {
    g.scratch_region = pf::window_visible_region(o->window);
    if (g.scratch_region.empty() || o->cursor_region == nullptr) continue;
    int32_t lh = h, lv = v;
    pf::GlobalToLocal(o->window, &lh, &lv);
    g.mouse_region.set_empty();
    const int16_t result = o->cursor_region(o, lh, lv, o->window == under, &g.mouse_region);
    if (result <= 0) continue;
    g.mouse_region.offset(o->window->bounds.left, o->window->bounds.top);
    if (result == 2) return;
    g.cursor_union_region.union_with(g.mouse_region);
  }
  g.mouse_region.set_rect(pf::DesktopBounds());
  g.mouse_region.subtract(g.cursor_union_region);
}

MainDispatcher& get_main_dispatcher() {
  static MainDispatcher dispatcher;
  return dispatcher;
}

namespace {

// The application's event handlers hear every key that goes up, as a raw
// key-up event (the welcome dialog closes on Escape and starts File New on
// Return).
void send_key_up_to_application(const pf::EventRecord& event) {
  pf::EventRef raw = nullptr;
  if (pf::CreateEvent(pf::kEventClassKeyboard, pf::kEventRawKeyUp, &raw) != pf::kNoErr) return;
  const char character = char(event.message & 0xFF);
  const uint32_t code = uint32_t((event.message >> 8) & 0xFF);
  const uint32_t modifiers = event.modifiers;
  pf::SetEventParameter(raw, pf::kEventParamKeyMacCharCodes, pf::typeChar, character);
  pf::SetEventParameter(raw, pf::kEventParamKeyCode, pf::typeUInt32, code);
  pf::SetEventParameter(raw, pf::kEventParamKeyModifiers, pf::typeUInt32, modifiers);
  pf::SendEventToEventTarget(raw, pf::GetApplicationEventTarget());
  pf::ReleaseEvent(raw);
}

// The text tool's font menu follows the keyboard script, after any event.
void follow_keyboard_script() {
  if (Quarn::Brushwerk::Text::font_menu_script_changed()) Quarn::Brushwerk::Text::build_font_menu();
}

}  // namespace

int MainDispatcher::Dispatch(const pf::EventRecord& event, LoopState* state) {
  LoopGlobals& g = loop_globals();
  g.loop_waiting = false;
  if (state != nullptr) {
    state->sleep = 0;
    const bool active = is_active_event(event);
    if (active || state->last_event_active) {
      state->idle = false;
      state->marquee_drawn = false;
      state->last_activity_tick = TickCount();
    }
    state->last_event_active = active;
  }
  dispatch_tablet_proximity(event);
  switch (event.what) {
    case pf::kNullEvent: {
      const int waited = idle_part_a(event, state);
      follow_keyboard_script();
      return waited;
    }
    case pf::kMouseDownEvent:
      // A click while a script plays is dropped: no window takes clicks
      // during playback.
      if (!script_is_playing()) handle_mouse_down_event(event);
      break;
    case pf::kMouseUpEvent:
      if (window_object* o = current_click_object())
        o->mouse_up(o, event);
      else
        Quarn::Brushwerk::Shell::send_window_mouse_up(event);
      break;
    case pf::kKeyDownEvent:
    case pf::kAutoKeyEvent:
      route_key(event);
      break;
    case pf::kKeyUpEvent:
      send_key_up_to_application(event);
      if (!script_is_playing()) DocWindowKey(event);
      break;
    case pf::kUpdateEvent: {
      pf::WindowRef window = event_window(event);
      window_object* o = get_window_object(window);
      const pf::Region invalid = window != nullptr ? window->update_region : pf::Region();
      // A long run's own events (no loop state) draw as they come, and
      // what the loop held first.
      if (state == nullptr && !extras().held_palette_updates.empty()) show_held_palette_updates();
      const bool held = o != nullptr && state != nullptr && hold_palette_update(o, window);
      pf::BeginUpdate(window);
      if (o != nullptr && !held && !g.quit_flag) o->update(o, event);
      pf::EndUpdate(window);
      // A document window draws after the update region is emptied, so
      // that what it defers to a later update stays invalid.
      if (o == nullptr && !g.quit_flag) DocWindowDraw(window, invalid);
      break;
    }
    case pf::kActivateEvent: {
      pf::WindowRef window = event_window(event);
      if (!DocWindowActivate(window, event))
        if (window_object* o = get_window_object(window)) o->activate(o, event);
      Quarn::Brushwerk::Menus::update_menus();
      break;
    }
    case pf::kOSEvent:
      route_os_event(event, state);
      break;
    case pf::kHighLevelEvent:
      if (extras().high_level != nullptr) extras().high_level(event);
      break;
    default:
      break;
  }
  follow_keyboard_script();
  return 0;
}

void dispatch_tablet_proximity(const pf::EventRecord& event) {
  TVXTabletProximity proximity;
  if (!GetTabletProximity(event.what, event.message, &proximity)) return;
  Quarn::Brushwerk::Tools::tablet_proximity_changed(
      Quarn::Brushwerk::Tools::pen_proximity_report(proximity));
}

void handle_mouse_down_event(const pf::EventRecord& event) {
  pf::WindowRef window = nullptr;
  const pf::WindowPart part = pf::FindWindow(event.h, event.v, &window);
  current_click_object() = nullptr;
  window_object* o = get_window_object(window);
  if (o != nullptr && !window_has_flags(o, wk_popup_host) && pf::IsWindowVisible(popup_window()))
    pf::HideWindow(popup_window());
  switch (part) {
    case pf::kInMenuBar:
      set_arrow_cursor();
      update_clipboard_commands_now();
      Quarn::Brushwerk::Menus::update_edit_menu();
      // A palette field's text is the value a menu command may read.
      commit_active_edit_field();
      if (const int32_t choice = pf::MenuSelect(event.h, event.v); choice != 0)
        Quarn::Brushwerk::Menus::handle_menu_selection(choice, event.modifiers);
      return;
    case pf::kInSystemWindow:
    case pf::kInNoWindow:
      return;
    default:
      break;
  }
  if (part == pf::kInContent && DocWindowClick(window, event)) return;
  if (part == pf::kInGrow && DocWindowGrow(window, event)) return;
  if (part == pf::kInDrag && DocWindowDrag(window, event)) return;
  if ((part == pf::kInZoomIn || part == pf::kInZoomOut) && DocWindowZoom(window, part)) return;
  if (part == pf::kInGoAway && DocWindowClose(window)) {
    set_arrow_cursor();
    return;
  }
  if (o == nullptr) {
    // A window of the framework's peers takes the press as a mouse event;
    // in its frame the standard window handler drags, resizes or closes it.
    if (part == pf::kInContent || part == pf::kInDrag || part == pf::kInGrow ||
        part == pf::kInGoAway)
      Quarn::Brushwerk::Shell::send_window_mouse_down(window, event);
    if (part == pf::kInGoAway) set_arrow_cursor();
    return;
  }
  switch (part) {
    case pf::kInContent: {
      pf::EventRecord local = event;
      pf::GlobalToLocal(window, &local.h, &local.v);
      current_click_object() = o;
      o->click(o, local);
      break;
    }
    case pf::kInDrag:
      o->drag(o, event);
      break;
    case pf::kInGrow:
      o->grow(o, event);
      break;
    case pf::kInGoAway:
      set_arrow_cursor();
      o->close(o);
      break;
    case pf::kInZoomIn:
    case pf::kInZoomOut:
      set_arrow_cursor();
      o->zoom(o, part == pf::kInZoomOut);
      break;
    default:
      break;
  }
}

uint16_t idle_adjust_cursor(const pf::EventRecord& event) {
  LoopExtras& x = extras();
  pf::WindowRef front = pf::FrontWindow();
  if (front != nullptr && pf::GetWindowKind(front) < 0 && front == x.window_under_mouse) return 100;
  uint16_t allowed = 100;
  pf::WindowRef window = nullptr;
  const pf::WindowPart part = pf::FindWindow(event.h, event.v, &window);
  LoopGlobals& g = loop_globals();
  g.last_mouse_h = event.h;
  g.last_mouse_v = event.v;
  if (part == pf::kInContent || part == pf::kInGrow) {
    if (window_object* o = get_window_object(window)) {
      pf::EventRecord local = event;
      pf::GlobalToLocal(window, &local.h, &local.v);
      o->adjust_cursor(o, local);
    } else {
      DocWindowAdjustCursor(window, event);
    }
  } else {
    set_arrow_cursor();
  }
  if (tooltips_enabled() && (window == nullptr || window != x.window_under_mouse))
    dispose_tooltip_window();
  x.window_under_mouse = window;
  return allowed;
}

void RunEventLoop(bool dispose_regions) {
  LoopGlobals& g = loop_globals();
  LoopState state;
  state.last_activity_tick = TickCount();
  MainDispatcher& dispatcher = get_main_dispatcher();
  while (!g.quit_flag) {
    if (script_is_playing()) state.sleep = 0;
    Quarn::Brushwerk::Menus::draw_menu_bar_if_dirty();
    if (!g.quit_in_progress && state.sleep > 0) ComputeCursorRegion(g.last_mouse_h, g.last_mouse_v);
    pf::EventRecord event;
    do {
      state.wait_start_tick = TickCount();
      state.last_sleep = state.sleep;
      g.loop_waiting = true;
      // A pending timer shortens the wait to its due time.
      pf::fire_due_event_loop_timers();
      const uint32_t sleep = std::min(state.sleep, pf::ticks_until_next_event_loop_timer());
      pf::wait_next_event(pf::kEveryEvent, sleep, &g.mouse_region, &event);
    } while (dispatcher.Dispatch(event, &state) == 1);
  }
  if (dispose_regions) dispose_loop_regions();
}

bool user_cancel_pending() {
  return pf::find_posted_event(&is_user_cancel_key);
}

void reset_event_loop_for_tests() {
  LoopGlobals& g = loop_globals();
  g.quit_flag = g.quit_in_progress = g.loop_waiting = g.quit_from_menu = false;
  g.hold_idle_painting = false;
  g.app_in_front = true;
  g.last_mouse_h = g.last_mouse_v = 0;
  dispose_loop_regions();
  extras() = LoopExtras{};
  popup_window() = nullptr;
}
