#include "app/services/InterfaceState.h"
#include "app/shell/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/Formatters.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/Object.h"
#include "app/framework/PresetsSerializer.h"
#include "app/framework/mac/MaskedEditPeer.h"
#include "app/framework/mac/peer_test_host.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/WindowList.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/Quit.h"
#include "app/shell/Startup.h"
#include "app/shell/TileFileError.h"
#include "app/shell/shell_wiring.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/views_wiring.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/os/system.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "rip/PicDB.h"
#include "support/content_folders.h"
#include "support/test_env.h"

namespace {

namespace pf = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

struct Record {
  int idle_passes = 0;
};
Record& rec() {
  static Record r;
  return r;
}

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    rec() = Record{};
    pf::SetVirtualTickCount(1000);
    set_loop_idle_hook([](LoopState*) { ++rec().idle_passes; });
  }
  void TearDown() override { pf::ClearVirtualTickCount(); }

  // A script of no records, playing until an idle pass finds its end.
  static bool start_empty_script() {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    finish_record_stream(s);
    const std::vector<uint8_t> bytes = record_stream_bytes(s);
    close_record_stream(s);
    delete s;
    return start_interactive_playback(open_memory_record_stream(bytes));
  }
  static pf::EventRecord key(char c, uint16_t modifiers = 0) {
    pf::EventRecord e;
    e.what = pf::kKeyDownEvent;
    e.message = uint8_t(c);
    e.modifiers = modifiers;
    return e;
  }
};

TEST_F(Loop, ANullEventBeforeTheSleepEndsWaitsForTheRest) {
  LoopState state;
  state.wait_start_tick = 1000;
  state.last_sleep = 30;
  pf::SetVirtualTickCount(1010);
  EXPECT_EQ(get_main_dispatcher().Dispatch(pf::EventRecord{}, &state), 1);
  EXPECT_EQ(state.sleep, 20u);
  EXPECT_EQ(rec().idle_passes, 0);
  // Once the sleep has run out the idle work runs, and the next sleep is 30.
  pf::SetVirtualTickCount(1030);
  EXPECT_EQ(get_main_dispatcher().Dispatch(pf::EventRecord{}, &state), 0);
  EXPECT_EQ(rec().idle_passes, 1);
  EXPECT_EQ(state.sleep, 30u);
}

TEST_F(Loop, IdleAfter150TicksWithoutActivity) {
  LoopState state;
  pf::EventRecord down;
  down.what = pf::kMouseDownEvent;
  down.h = down.v = 500;  // no window there
  get_main_dispatcher().Dispatch(down, &state);
  EXPECT_EQ(state.last_activity_tick, 1000u);
  // The first idle pass after the click still counts as activity.
  for (uint32_t t : {1100u, 1200u, 1250u}) {
    pf::SetVirtualTickCount(t);
    state.wait_start_tick = t;
    state.last_sleep = 0;
    get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
    EXPECT_FALSE(state.idle) << t;
  }
  pf::SetVirtualTickCount(1251);
  state.wait_start_tick = 1251;
  get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
  EXPECT_TRUE(state.idle);
  get_main_dispatcher().Dispatch(down, &state);
  EXPECT_FALSE(state.idle);
}

// A preset snapshot taken while the user drags a control is written once
// the loop goes idle, not at every step of the drag.
TEST_F(Loop, AnIdlePassWritesThePresetFilesChangedWhileBusy) {
  namespace fs = std::filesystem;
  const fs::path resources = bwtest::FreshDir("loop-presets-resources");
  fs::create_directories(resources / "Support");
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});
  db::DataSource<int32_t> size("loop-preset-size", 4, false);
  fw::Object member(nullptr);
  std::map<std::string, std::string> attributes{{"data-source", "loop-preset-size"},
                                                {"presetID", "loop"}};
  member.ReadLayoutAttributes(attributes);
  member.Create();
  member.ApplyInitialState();
  fw::PresetsSerializer* presets = fw::GetFrameworkPresetsSerializer("loop");
  presets->SavePreset(L"Snapshot");
  const fs::path file = folders.user_folder() / "Presets" / "loop.xml";

  LoopState state;
  state.last_activity_tick = 1000;
  state.wait_start_tick = 1000;
  get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
  EXPECT_FALSE(state.idle);
  EXPECT_TRUE(presets->HasUnsavedChanges());
  EXPECT_FALSE(fs::exists(file));
  pf::SetVirtualTickCount(1200);
  state.wait_start_tick = 1200;
  get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
  EXPECT_TRUE(state.idle);
  EXPECT_FALSE(presets->HasUnsavedChanges());
  EXPECT_NE(bwtest::ReadFileBytes(file).find("loop-preset-size"), std::string::npos);
  fw::ReleasePresetsSerializers();
}

// A window of the framework's peers (no older window object) takes its
// presses as mouse events: the standard handler clicks its controls, and
// the press's drags and release reach it wherever the pointer goes.
TEST_F(Loop, APeersWindowTakesItsPressesDragsAndReleases) {
  struct Seen {
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> clicks;
    int hits = 0;
  };
  static Seen seen;
  seen = Seen{};
  pf::WindowRef window = pf::NewWindow({100, 100, 300, 200}, "peers", true, 0, true, true, 0);
  ASSERT_EQ(get_window_object(window), nullptr);
  const QDRect bounds{10, 10, 30, 80};
  pf::ControlRef button = nullptr;
  const std::wstring title = L"OK";
  ASSERT_EQ(pf::CreatePushButtonControl(window, &bounds, &title, &button), pf::kNoErr);
  pf::ShowControl(button);
  const pf::EventTypeSpec mouse[] = {{pf::kEventClassMouse, pf::kEventMouseDown},
                                     {pf::kEventClassMouse, pf::kEventMouseDragged},
                                     {pf::kEventClassMouse, pf::kEventMouseUp}};
  pf::InstallEventHandler(
      pf::GetWindowEventTarget(window),
      [](pf::EventHandlerCallRef, pf::EventRef event, void*) -> pf::OSStatus {
        seen.kinds.push_back(pf::GetEventKind(event));
        uint32_t clicks = 0;
        pf::GetEventParameter(event, pf::kEventParamClickCount, pf::typeUInt32, &clicks);
        seen.clicks.push_back(clicks);
        return pf::kEventNotHandledErr;  // the standard handler goes on
      },
      3, mouse, nullptr, nullptr);
  const pf::EventTypeSpec hit{pf::kEventClassControl, pf::kEventControlHit};
  pf::InstallEventHandler(
      pf::GetControlEventTarget(button),
      [](pf::EventHandlerCallRef, pf::EventRef, void*) -> pf::OSStatus {
        ++seen.hits;
        return pf::kNoErr;
      },
      1, &hit, nullptr, nullptr);

  pf::EventRecord down;
  down.what = pf::kMouseDownEvent;
  down.h = 100 + 40;
  down.v = 100 + 20;  // bounds are the content's
  down.when = 1000;
  get_main_dispatcher().Dispatch(down, nullptr);
  EXPECT_EQ(seen.hits, 1);  // pressed and released over the button
  pf::EventRecord moved;
  moved.what = pf::kOSEvent;
  moved.message = pf::os_event_message(pf::kMouseMovedMessage, 0);
  moved.h = 500;
  moved.v = 500;
  get_main_dispatcher().Dispatch(moved, nullptr);
  pf::EventRecord up = moved;
  up.what = pf::kMouseUpEvent;
  get_main_dispatcher().Dispatch(up, nullptr);
  get_main_dispatcher().Dispatch(moved, nullptr);  // no press: nothing
  down.when = 1010;                                // within the double-click time
  get_main_dispatcher().Dispatch(down, nullptr);
  EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{pf::kEventMouseDown, pf::kEventMouseDragged,
                                               pf::kEventMouseUp, pf::kEventMouseDown}));
  EXPECT_EQ(seen.clicks, (std::vector<uint32_t>{1, 1, 1, 2}));
  pf::DisposeWindow(window);
  up.when = 1020;
  get_main_dispatcher().Dispatch(up, nullptr);  // its window went: nothing
  EXPECT_EQ(seen.kinds.size(), 4u);
}

// With no press held, a move over such a window reaches it, followed by its
// cursor-change event at the content point, so its controls set the cursor.
TEST_F(Loop, AMoveOverAPeersWindowAsksItForTheCursor) {
  static std::vector<std::pair<uint32_t, QDPoint>> seen;
  seen.clear();
  pf::WindowRef window = pf::NewWindow({100, 100, 300, 200}, "peers", true, 0, true, true, 0);
  const pf::EventTypeSpec types[] = {{pf::kEventClassMouse, pf::kEventMouseMoved},
                                     {pf::kEventClassWindow, pf::kEventWindowCursorChange}};
  pf::InstallEventHandler(
      pf::GetWindowEventTarget(window),
      [](pf::EventHandlerCallRef, pf::EventRef event, void*) -> pf::OSStatus {
        QDPoint where{};
        pf::GetEventParameter(event, pf::kEventParamWindowMouseLocation, pf::typeQDPoint, &where);
        seen.push_back({pf::GetEventKind(event), where});
        return pf::kNoErr;
      },
      2, types, nullptr, nullptr);
  pf::EventRecord moved;
  moved.what = pf::kOSEvent;
  moved.message = pf::os_event_message(pf::kMouseMovedMessage, 0);
  moved.h = 100 + 40;
  moved.v = 100 + 20;
  get_main_dispatcher().Dispatch(moved, nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, pf::kEventMouseMoved);
  EXPECT_EQ(seen[1].first, pf::kEventWindowCursorChange);
  EXPECT_EQ(seen[1].second, (QDPoint{20, 40}));
  moved.h = 500;  // off every window: nothing
  get_main_dispatcher().Dispatch(moved, nullptr);
  EXPECT_EQ(seen.size(), 2u);
  pf::DisposeWindow(window);
}

TEST_F(Loop, KeysDuringPlaybackBeepOrAbort) {
  static int clicks;
  clicks = 0;
  window_object o;
  init_window_kind(&o, wk_compiled_palette);
  o.attach(&o, pf::NewWindow({100, 100, 200, 200}, "p", true, 0, true, true, 0));
  o.click = [](window_object*, const pf::EventRecord&) { ++clicks; };
  ASSERT_TRUE(start_empty_script());
  ASSERT_TRUE(script_is_playing());
  const uint32_t beeps = BeepCount();
  get_main_dispatcher().Dispatch(key('a'), nullptr);
  EXPECT_EQ(BeepCount(), beeps + 1);
  // A click while the script plays reaches no window.
  pf::EventRecord click;
  click.what = pf::kMouseDownEvent;
  click.h = click.v = 150;
  get_main_dispatcher().Dispatch(click, nullptr);
  EXPECT_EQ(clicks, 0);
  // Command-period cancels the playback without a beep.
  get_main_dispatcher().Dispatch(key('.', pf::kModifierCommand), nullptr);
  EXPECT_FALSE(script_is_playing());
  EXPECT_NE(player_state().playback_failed, 0);  // stopped, not finished
  EXPECT_EQ(BeepCount(), beeps + 1);
  get_main_dispatcher().Dispatch(key('a'), nullptr);
  EXPECT_EQ(BeepCount(), beeps + 1);
  get_main_dispatcher().Dispatch(click, nullptr);
  EXPECT_EQ(clicks, 1);
  o.detach(&o);
}

// Typed keys travel the queue to the front window's focused field with
// their 16-bit characters; once Return has committed and left the field,
// keys take the window road again and the field keeps its text.
TEST_F(Loop, QueuedKeysReachTheFocusedFieldOfTheFrontWindow) {
  fw::RegisterDefaultFormatterSources();
  db::DataSource<std::wstring> name("loop-test-name", L"", false);
  peertest::Host host;
  auto* field = peertest::Make<fw::Mac::MaskedEdit>(
      &host, {{"keyboard-focus", "true"}, {"data-source", "loop-test-name"}});
  ASSERT_NE(field->GetControl(), nullptr);
  ASSERT_EQ(pf::FrontWindow(), host.window);
  const auto typed = [](uintptr_t message, uint16_t unicode) {
    pf::EventRecord e = key(0);
    e.message = message;
    e.unicode = unicode;
    return e;
  };
  const auto drain = [] {
    pf::EventRecord e;
    while (pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &e))
      get_main_dispatcher().Dispatch(e, nullptr);
  };
  pf::PostEvent(key('o'));
  pf::PostEvent(typed(0, 0x010D));  // no byte: only the Unicode character says what was typed
  pf::PostEvent(typed('l' | (37 << 8), 'l'));
  drain();
  EXPECT_EQ(field->GetText(), L"o\u010Dl");
  EXPECT_EQ(name.GetValue(), L"");
  pf::PostEvent(typed('\r' | (36 << 8), '\r'));
  pf::PostEvent(key('x'));
  drain();
  EXPECT_EQ(name.GetValue(), L"o\u010Dl");
  EXPECT_EQ(field->GetText(), L"o\u010Dl");
  pf::ControlRef focus = field->GetControl();
  pf::GetKeyboardFocus(host.window, &focus);
  EXPECT_EQ(focus, nullptr);
}

TEST_F(Loop, UpdatesOfDocumentsDrawUntilQuitIsDecided) {
  pf::WindowRef w = pf::NewWindow({0, 40, 100, 140}, "doc", true, 8, true, true, 0);
  window_object doc;
  init_window_kind(&doc, wk_document);
  doc.update = [](window_object* self, const pf::EventRecord&) {
    pf::BeginUpdate(self->window);
    pf::EndUpdate(self->window);
  };
  doc.attach(&doc, w);
  pf::EventRecord update;
  update.what = pf::kUpdateEvent;
  update.message = reinterpret_cast<uintptr_t>(w);
  get_main_dispatcher().Dispatch(update, nullptr);
  EXPECT_EQ(w->begin_update_count, 2u);  // the loop's and the object's
  // Once quitting is decided, updates draw nothing.
  loop_globals().quit_flag = true;
  get_main_dispatcher().Dispatch(update, nullptr);
  EXPECT_EQ(w->begin_update_count, 3u);
  doc.detach(&doc);
}

// A palette's updates while a script plays through the loop are held and
// drawn with the document windows' showing when the script ends; the
// palette then shows what it showed when each update was drawn as it came.
// A long run's own events (no loop state) draw at once, the held ones with
// them.
TEST_F(Loop, APlayingScriptsPaletteUpdatesDrawWhenTheDisplayShows) {
  wire_application();
  measure_window_frames();
  legacy_palette* p = new_compiled_palette(6, {100, 100, 200, 150}, false);
  ASSERT_NE(p, nullptr);
  p->content = std::make_unique<compiled_palette>();
  auto owned = std::make_unique<push_btn_object>();
  owned->kind = kPushButtonKind;
  owned->bounds_ = owned->frame = QDRect{10, 10, 30, 70};
  push_btn_object* button = owned.get();
  p->content->objects.push_back(std::move(owned));
  button->attach(p);
  set_palette_record_visible(p, true, true, false);
  const auto pixels = [&] {
    return std::vector<uint32_t>(
        p->surface->pixels(),
        p->surface->pixels() + size_t(p->surface->width()) * size_t(p->surface->height()));
  };
  pf::EventRecord update;
  update.what = pf::kUpdateEvent;
  update.message = reinterpret_cast<uintptr_t>(p->window);
  LoopState state;
  // Each change drawn as its update comes: the pictures to match.
  get_main_dispatcher().Dispatch(update, &state);
  const std::vector<uint32_t> enabled = pixels();
  enable_palette_object(false, button, false);
  get_main_dispatcher().Dispatch(update, &state);
  const std::vector<uint32_t> disabled = pixels();
  ASSERT_NE(disabled, enabled);
  enable_palette_object(true, button, false);
  get_main_dispatcher().Dispatch(update, &state);
  ASSERT_EQ(pixels(), enabled);

  for (const bool long_run : {false, true}) {
    SCOPED_TRACE(long_run ? "a long run's update" : "the script's end");
    ASSERT_TRUE(start_empty_script());
    pace_script_display(true);  // as the loop's first pass of the script
    ASSERT_TRUE(script_display_held());
    // Two changes while the script plays: nothing drawn, nothing left to draw.
    enable_palette_object(false, button, false);
    get_main_dispatcher().Dispatch(update, &state);
    enable_palette_object(true, button, false);
    enable_palette_object(false, button, false);
    get_main_dispatcher().Dispatch(update, &state);
    EXPECT_EQ(pixels(), enabled);
    EXPECT_TRUE(p->window->update_region.empty());
    if (long_run) {
      // A long run's update of another part draws the held one with it.
      pf::InvalWindowRegion(p->window, pf::Region(pf::RegionRect{100, 160, 110, 170}));
      get_main_dispatcher().Dispatch(update, nullptr);
    } else {
      // The pass that finds the script's end draws it.
      get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
      EXPECT_FALSE(script_is_playing());
    }
    EXPECT_EQ(pixels(), disabled);
    EXPECT_TRUE(p->window->update_region.empty());
    enable_palette_object(true, button, false);
    stop_playback();
    pace_script_display(false);
    get_main_dispatcher().Dispatch(update, &state);
    ASSERT_EQ(pixels(), enabled);
  }
  dispose_legacy_palettes();
}

// The water a stroke left on the current watercolour layer spreads on in
// the idle passes, once the stroke's last update is half a second old, and
// the views are told what changed.
TEST_F(Loop, IdlePassesSpreadTheWaterOfTheCurrentWatercolourLayer) {
  canvas* picture = NewPicture(100, 100, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(picture, nullptr);
  canvas* kept_current = get_current_picture();
  set_current_picture(picture);
  water_color_layer* l = new_watercolor_layer_object(picture, nullptr);
  ASSERT_NE(l, nullptr);
  picture->current_floater = l;
  brush_variant wash;
  wash.evaporation_threshold = 0.2f;
  wash.dry_rate = 0.1f;
  wash.diffusion_amount = 0.5f;
  wash.delayed_diffuse = 1;
  brush_variant* wash_ptr = &wash;
  brush_variant** kept_variant = engine_state().globals.current_variant;
  engine_state().globals.current_variant = &wash_ptr;
  ASSERT_TRUE(
      push_floater_undo_entry(picture, l, false, bw::scriptcore::kRecordStrokeStart, nullptr));
  for (int16_t y = 40; y < 50; ++y)
    for (int16_t x = 40; x < 50; ++x) {
      const uint32_t water = std::bit_cast<uint32_t>(1.5f), pigment = 0x0C80C8C8u;
      ASSERT_TRUE(WritePictureRow(watercolor_water_plane(l), y, x, 1, &water));
      ASSERT_TRUE(WritePictureRow(watercolor_pigment_plane(l), y, x, 1, &pigment));
    }
  l->wet_rect = {40, 40, 50, 50};
  l->dry = 0;
  l->time_stamp = 1000;
  static std::vector<QDRect> shown;
  shown.clear();
  constexpr auto watch = [](canvas*, const QDRect& r) { shown.push_back(r); };
  picture_rect_invalidated.connect(watch);
  LoopState state;
  auto idle_pass = [&](uint32_t tick) {
    pf::SetVirtualTickCount(tick);
    state.wait_start_tick = tick;
    state.last_sleep = 0;
    get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
  };
  idle_pass(1030);
  EXPECT_EQ(l->wet_rect.top, 40) << "the stroke is not half a second old yet";
  EXPECT_TRUE(shown.empty());
  // While a script plays, its recorded steps are the steps: the player's
  // pass takes none of its own.
  ASSERT_TRUE(start_empty_script());
  idle_pass(1031);
  EXPECT_FALSE(script_is_playing());
  EXPECT_EQ(l->wet_rect.top, 40) << "a played script's pass spread the water";
  // Held (a screenshot to be written first), the passes leave it.
  loop_globals().hold_idle_painting = true;
  idle_pass(1032);
  loop_globals().hold_idle_painting = false;
  EXPECT_EQ(l->wet_rect.top, 40) << "a held pass spread the water";
  EXPECT_TRUE(shown.empty());
  idle_pass(1033);
  EXPECT_LT(l->wet_rect.top, 40) << "the water spread";
  ASSERT_FALSE(shown.empty());
  EXPECT_LE(shown.back().top, 40 + l->origin_v);
  EXPECT_GE(shown.back().bottom, 50 + l->origin_v);

  picture_rect_invalidated.disconnect(watch);
  engine_state().globals.current_variant = kept_variant;
  picture->current_floater = nullptr;
  release_cruiser(l);
  set_current_picture(kept_current);
  release_picture(picture);
  reset_pending_view_updates_for_tests();
}

TEST_F(Loop, AnUpdateOfAWindowWithADocumentRedrawsTheDocument) {
  canvas* picture = NewPicture(40, 60, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(picture, nullptr);
  pf::WindowRef w = pf::NewWindow({0, 40, 200, 240}, "doc", true, 0, true, true, 0);
  pf::Surface surface(200, 200);
  {
    BwrkEditArea area(LongRect{0, 0, 200, 200}, picture, w, false);
    area.surface = &surface;
    pf::EventRecord update;
    update.what = pf::kUpdateEvent;
    update.message = reinterpret_cast<uintptr_t>(w);
    get_main_dispatcher().Dispatch(update, nullptr);
    EXPECT_GT(surface.blit_count(), 0) << "the picture was drawn";
  }
  release_picture(picture);
  reset_pending_view_updates_for_tests();
}

// A document's object answers every call the loop makes with nothing, so a
// window that has one never reaches an empty slot.
TEST_F(Loop, ADocumentsObjectAnswersEveryEventOfTheLoop) {
  pf::WindowRef w = pf::NewWindow({0, 40, 100, 140}, "doc", true, 8, true, true, 0);
  window_object doc;
  init_window_kind(&doc, wk_document);
  for (const auto* slot :
       {reinterpret_cast<const void*>(doc.update), reinterpret_cast<const void*>(doc.activate),
        reinterpret_cast<const void*>(doc.click), reinterpret_cast<const void*>(doc.mouse_up),
        reinterpret_cast<const void*>(doc.adjust_cursor),
        reinterpret_cast<const void*>(doc.cursor_region), reinterpret_cast<const void*>(doc.close),
        reinterpret_cast<const void*>(doc.drag), reinterpret_cast<const void*>(doc.grow),
        reinterpret_cast<const void*>(doc.zoom)})
    EXPECT_NE(slot, nullptr);
  doc.attach(&doc, w);
  struct Case {
    uint16_t what;
    int32_t h, v;
  };
  // Update, activate, a click in the content, the grow box and the close
  // box, and the release.
  const Case cases[] = {{pf::kUpdateEvent, 0, 0},      {pf::kActivateEvent, 0, 0},
                        {pf::kMouseDownEvent, 50, 90}, {pf::kMouseDownEvent, 95, 135},
                        {pf::kMouseDownEvent, 5, 30},  {pf::kMouseUpEvent, 50, 90}};
  for (const Case& c : cases) {
    pf::EventRecord e;
    e.what = c.what;
    e.h = c.h;
    e.v = c.v;
    if (c.what == pf::kUpdateEvent || c.what == pf::kActivateEvent)
      e.message = reinterpret_cast<uintptr_t>(w);
    get_main_dispatcher().Dispatch(e, nullptr);
  }
  EXPECT_EQ(get_window_object(w), &doc);
  doc.detach(&doc);
  reset_window_list_for_tests();
  pf::reset_windows_for_tests();
}

// The loop's activate, grow, title bar and close box events reach the document window.
TEST_F(Loop, DocumentWindowsActivateResizeAndCloseThroughTheLoop) {
  install_views_services();
  NewDocumentSettings s;
  s.width = 120;
  s.height = 80;
  canvas* back = bw::views::create_document(s, 0xFFFFFFFFu, 0, "Back");
  canvas* front = bw::views::create_document(s, 0xFFFFFFFFu, 0, "Front");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(front, nullptr);
  pf::WindowRef back_window = AsBwrkEditArea(back->edit_area)->platform_window();
  pf::EventRecord activate;
  activate.what = pf::kActivateEvent;
  activate.message = reinterpret_cast<uintptr_t>(back_window);
  activate.modifiers = pf::kActiveFlag;
  get_main_dispatcher().Dispatch(activate, nullptr);
  EXPECT_EQ(get_current_picture(), back);
  EXPECT_EQ(pf::FrontWindow(), back_window);

  // The grow box dragged 40 pixels right and 30 down in the legacy layout,
  // where the window may be made larger than it opened.
  pf::SetUserDefaultBool("LegacyDocumentWindow", true);
  const pf::RegionRect b = back_window->bounds;
  pf::EventRecord grow;
  grow.what = pf::kMouseDownEvent;
  grow.h = b.right - 2;
  grow.v = b.bottom - 2;
  pf::PointerEvent up;
  up.kind = pf::kMouseUp;
  up.hasLocation = true;
  up.h = grow.h + 40;
  up.v = grow.v + 30;
  pf::PostPointerEvent(up);
  get_main_dispatcher().Dispatch(grow, nullptr);
  pf::SetUserDefaultBool("LegacyDocumentWindow", false);
  EXPECT_EQ(back_window->bounds.right, b.right + 40);
  EXPECT_EQ(back_window->bounds.bottom, b.bottom + 30);
  EXPECT_EQ(back->view_bounds.right, b.right + 40 - b.left - 15) << "the view follows";

  // The title bar dragged 25 pixels right and far up: the window moves
  // with it, live, and its title bar stops below the menu bar.
  const pf::RegionRect sized = back_window->bounds;
  pf::EventRecord drag;
  drag.what = pf::kMouseDownEvent;
  drag.h = sized.left + 40;
  drag.v = sized.top - 5;
  pf::PointerEvent moved;
  moved.kind = pf::kMouseDragged;
  moved.hasLocation = true;
  moved.h = drag.h + 10;
  moved.v = drag.v + 7;
  pf::PostPointerEvent(moved);
  up.h = drag.h + 25;
  up.v = drag.v - 1000;
  pf::PostPointerEvent(up);
  get_main_dispatcher().Dispatch(drag, nullptr);
  const int32_t top = std::min(sized.top, pf::kMenuBarHeight + pf::kTitleBarHeight);
  EXPECT_EQ(back_window->bounds, (pf::RegionRect{sized.left + 25, top, sized.right + 25,
                                                 sized.bottom + top - sized.top}));
  EXPECT_EQ(back->view_bounds.right, sized.right - sized.left - 15) << "the view keeps its size";

  pf::EventRecord close;
  close.what = pf::kMouseDownEvent;
  close.h = back_window->bounds.left + 3;
  close.v = back_window->bounds.top - 5;
  get_main_dispatcher().Dispatch(close, nullptr);
  EXPECT_EQ(bw::views::open_document_count(), 1);
  EXPECT_EQ(get_current_picture(), front);

  bw::views::reset_document_windows_for_tests();
  reset_views_for_tests();
  pf::reset_pointer_events_for_tests();
  pf::reset_events_for_tests();
  pf::reset_windows_for_tests();
}

TEST_F(Loop, ARegionOfTwoIsTheWholeMouseRegion) {
  struct Case {
    int16_t first, second;
    pf::RegionRect expect_bounds;
  };
  window_object a, b;
  init_window_kind(&a, wk_compiled_palette);
  init_window_kind(&b, wk_compiled_palette);
  a.attach(&a, pf::NewWindow({100, 100, 200, 200}, "a", true, 0, true, true, 0));
  b.attach(&b, pf::NewWindow({300, 100, 400, 200}, "b", true, 0, true, true, 0));
  static int16_t answer_a, answer_b;
  a.cursor_region = [](window_object*, int32_t, int32_t, bool, pf::Region* r) {
    r->set_rect({0, 0, 10, 10});
    return answer_a;
  };
  b.cursor_region = [](window_object*, int32_t, int32_t, bool, pf::Region* r) {
    r->set_rect({0, 0, 20, 20});
    return answer_b;
  };
  answer_a = 2;
  answer_b = 1;
  ComputeCursorRegion(105, 105);
  EXPECT_EQ(loop_globals().mouse_region, pf::Region({100, 100, 110, 110}));
  // Ones join the cursor regions; the mouse region is the rest of the desktop.
  answer_a = 1;
  ComputeCursorRegion(105, 105);
  pf::Region expected(pf::DesktopBounds());
  pf::Region joined({100, 100, 110, 110});
  joined.union_with(pf::RegionRect{300, 100, 320, 120});
  expected.subtract(joined);
  EXPECT_EQ(loop_globals().mouse_region, expected);
  a.detach(&a);
  b.detach(&b);
}

TEST_F(Loop, MouseDownsGoToTheObjectOfTheWindowPart) {
  static std::vector<char> calls;
  calls.clear();
  window_object o;
  init_window_kind(&o, wk_compiled_palette);
  pf::WindowRef w = pf::NewWindow({100, 100, 200, 200}, "p", true, 0, true, true, 0);
  o.attach(&o, w);
  o.click = [](window_object*, const pf::EventRecord& e) {
    calls.push_back('c');
    EXPECT_EQ(e.h, 10);  // local to the window
  };
  o.drag = [](window_object*, const pf::EventRecord&) { calls.push_back('d'); };
  o.grow = [](window_object*, const pf::EventRecord&) { calls.push_back('g'); };
  o.close = [](window_object*) { calls.push_back('x'); };
  o.mouse_up = [](window_object*, const pf::EventRecord&) { calls.push_back('u'); };
  pf::EventRecord down;
  down.what = pf::kMouseDownEvent;
  for (auto [h, v] : {std::pair{110, 150}, {150, 90}, {195, 195}, {105, 90}}) {
    down.h = h;
    down.v = v;
    get_main_dispatcher().Dispatch(down, nullptr);
  }
  pf::EventRecord up;
  up.what = pf::kMouseUpEvent;
  get_main_dispatcher().Dispatch(up, nullptr);  // the last click was not in the content
  EXPECT_EQ(calls, (std::vector<char>{'c', 'd', 'g', 'x'}));
  o.detach(&o);
}

TEST_F(Loop, RunsUntilQuitAndSleepsOnTheVirtualClock) {
  static int passes;
  passes = 0;
  set_loop_idle_hook([](LoopState*) {
    if (++passes == 3) loop_globals().quit_flag = true;
  });
  make_loop_regions();
  RunEventLoop(true);
  EXPECT_EQ(passes, 3);
  // Two 30-tick sleeps passed without waiting.
  EXPECT_GE(TickCount(), 1060u);
}

TEST(Events, TheModifierKeysReachThePaletteObjects) {
  wire_application();
  pf::PointerEvent down;
  down.kind = pf::kMouseDown;
  down.modifiers = pf::kModifierShift;
  pf::PostPointerEvent(down);
  pf::EventRecord e;
  ASSERT_TRUE(pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(Quarn::Brushwerk::DataBinding::CurrentKeyModifiers(), int16_t(pf::kModifierShift));
}

TEST(Events, PostedEventsComeFirstThenPointerInput) {
  pf::EventRecord key;
  key.what = pf::kKeyDownEvent;
  key.message = 'k';
  pf::PostEvent(key);
  pf::PointerEvent down;
  down.kind = pf::kMouseDown;
  down.hasLocation = true;
  down.h = 7;
  down.v = 9;
  pf::PostPointerEvent(down);
  pf::EventRecord e;
  ASSERT_TRUE(pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(e.what, pf::kKeyDownEvent);
  ASSERT_TRUE(pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(e.what, pf::kMouseDownEvent);
  EXPECT_EQ(e.h, 7);
  // A move leaving the mouse region wakes the loop as mouse-moved.
  pf::Region inside({0, 0, 50, 50});
  pf::PointerEvent move;
  move.kind = pf::kMouseMoved;
  move.hasLocation = true;
  move.h = move.v = 20;
  pf::PostPointerEvent(move);
  pf::SetVirtualTickCount(0);
  EXPECT_FALSE(pf::wait_next_event(pf::kEveryEvent, 30, &inside, &e));
  EXPECT_EQ(pf::TickCount(), 30u);
  move.h = 80;
  pf::PostPointerEvent(move);
  ASSERT_TRUE(pf::wait_next_event(pf::kEveryEvent, 30, &inside, &e));
  EXPECT_TRUE(pf::is_mouse_moved_event(e));
  pf::ClearVirtualTickCount();
}

}  // namespace

namespace {

TEST_F(Loop, SuspendKeepsTheApplicationInFrontWhileItsClipboardIsPromised) {
  pf::EventRecord suspend;
  suspend.what = pf::kOSEvent;
  suspend.message = pf::os_event_message(pf::kSuspendResumeMessage, 0);
  get_clipboard().own_content_promised = true;
  get_main_dispatcher().Dispatch(suspend, nullptr);
  EXPECT_TRUE(loop_globals().app_in_front);
  get_clipboard().own_content_promised = false;
  get_main_dispatcher().Dispatch(suspend, nullptr);
  EXPECT_FALSE(loop_globals().app_in_front);
  pf::EventRecord resume = suspend;
  resume.message = pf::os_event_message(pf::kSuspendResumeMessage, pf::kResumeFlag);
  get_main_dispatcher().Dispatch(resume, nullptr);
  EXPECT_TRUE(loop_globals().app_in_front);
}

TEST_F(Loop, QuitIsDecidedOnlyAtTheLoopsWait) {
  EXPECT_FALSE(request_quit());  // inside a nested loop: refused
  EXPECT_FALSE(loop_globals().quit_flag);
  loop_globals().loop_waiting = true;
  EXPECT_TRUE(request_quit());
  EXPECT_TRUE(loop_globals().quit_in_progress && loop_globals().quit_flag);
  // A second request succeeds at once.
  loop_globals().quit_flag = false;
  EXPECT_TRUE(request_quit());
  EXPECT_TRUE(loop_globals().quit_flag);
}

TEST_F(Loop, TileFileErrorsWaitForTheIdlePass) {
  // A silent run logs the alert instead of showing it.
  const std::filesystem::path log = bwtest::FreshDir("alerts") / "alert_log.txt";
  set_alert_log_path(log.string());
  set_silent_mode(true);
  ShowTileFileError(603);  // from a painting thread, say
  EXPECT_EQ(alert_log_line_count(), 0u);
  LoopState state;
  get_main_dispatcher().Dispatch(pf::EventRecord{}, &state);
  set_silent_mode(false);
  EXPECT_EQ(alert_log_line_count(), 1u);
  EXPECT_EQ(bwtest::ReadFileBytes(log),
            "Alert: " + WStringToSystemString(GetStringTables().Lookup(L"Str#", L"1_603")) + "\n");
}

}  // namespace

namespace {

TEST(Events, TrackingAnswersFromTheSameQueue) {
  struct Step {
    uint32_t kind;
    uint32_t modifiers;
    int16_t expect;
  };
  const Step steps[] = {
      {pf::kMouseDown, 0, pf::kMouseTrackPressed},
      {pf::kMouseDragged, 0, pf::kMouseTrackDragged},
      {pf::kMouseMoved, pf::kModifierShift, pf::kMouseTrackModifiersChanged},
      {pf::kMouseUp, pf::kModifierShift, pf::kMouseTrackReleased},
  };
  pf::SetMouseCoalescingEnabled(false);
  for (const Step& s : steps) {
    pf::PointerEvent e;
    e.kind = s.kind;
    e.modifiers = s.modifiers;
    e.hasLocation = true;
    e.h = 40;
    e.v = 50;
    pf::PostPointerEvent(e);
  }
  for (const Step& s : steps) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    EXPECT_EQ(pf::TrackMouseLocation(&h, &v, &modifiers), s.expect) << s.kind;
    EXPECT_EQ(h, 40);
    EXPECT_EQ(modifiers, s.modifiers);
  }
  // Nothing pending: released where it was, never waiting.
  EXPECT_EQ(pf::TrackMouseLocation(nullptr, nullptr, nullptr), pf::kMouseTrackReleased);
}

}  // namespace

// A long operation's cancel check looks into the queue without taking from
// it: Command- or Control-period and Escape are cancels, other keys and a
// period alone are not.
TEST_F(Loop, CancelKeysInTheQueueAreSeenAndLeftThere) {
  install_shell_services();
  clear_user_cancelled();
  pf::PostEvent(key('.'));
  pf::PostEvent(key('x', pf::kModifierCommand));
  EXPECT_FALSE(user_cancelled());
  for (const pf::EventRecord& cancel :
       {key('.', pf::kModifierCommand), key('.', pf::kModifierControl), key('\x1B')}) {
    pf::FlushEvents(pf::kEveryEvent);
    pf::PostEvent(key('a'));
    pf::PostEvent(cancel);
    clear_user_cancelled();
    EXPECT_TRUE(user_cancelled());
    EXPECT_EQ(pf::PendingEventCount(), 2u);
  }
  pf::FlushEvents(pf::kEveryEvent);
  clear_user_cancelled();
}
