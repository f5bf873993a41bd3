#include "app/palettes/WindowList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace pf = bw::platform;

// The objects of the list, in list order.
std::vector<window_object*> listed() {
  std::vector<window_object*> out;
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next) out.push_back(o);
  return out;
}

pf::WindowRef new_window(int32_t left = 100) {
  return pf::NewWindow({left, 100, left + 200, 300}, "w", true, 0, true, true, 0);
}

TEST(WindowList, KindsBuildOnTheirBases) {
  window_object o;
  init_window_kind(&o, wk_palette);  // a base, not creatable
  EXPECT_EQ(o.flags, 0u);
  EXPECT_EQ(o.attach, nullptr);
  EXPECT_EQ(o.insert_after, nullptr);

  struct Case {
    uint32_t kind;
    uint32_t flags;
  };
  const Case cases[] = {
      {wk_list, 1},
      {wk_document, 8 | 1},
      {wk_popup_host, 0x100 | 2 | 1},
      {wk_color_set, 0x20000 | 16 | 4 | 2 | 1},
      {wk_frame_stack, 0x100000 | 16 | 4 | 2 | 1},
      {wk_compiled_palette, 0x80000017u},
  };
  for (const Case& c : cases) {
    window_object k;
    init_window_kind(&k, c.kind);
    EXPECT_EQ(k.flags, c.flags) << c.kind;
    EXPECT_EQ(window_has_flags(&k, wk_palette), (c.flags & 4) != 0) << c.kind;
  }
}

TEST(WindowList, ObjectsAreFoundOnlyThroughTheirOwnWindow) {
  pf::WindowRef a = new_window();
  pf::WindowRef b = new_window(400);
  window_object o;
  init_window_kind(&o, wk_compiled_palette);
  o.attach(&o, a);
  EXPECT_EQ(get_window_object(a), &o);
  EXPECT_TRUE(is_palette_window(a));
  // Small numbers and pointers at objects of another window are foreign.
  pf::SetWRefCon(b, 255);
  EXPECT_EQ(get_window_object(b), nullptr);
  pf::SetWRefCon(b, reinterpret_cast<uintptr_t>(&o));
  EXPECT_EQ(get_window_object(b), nullptr);
  // An address that is no object of the list is never read.
  int not_an_object = 0;
  pf::SetWRefCon(b, reinterpret_cast<uintptr_t>(&not_an_object));
  EXPECT_EQ(get_window_object(b), nullptr);
  EXPECT_EQ(get_window_object(nullptr), nullptr);
  pf::SetWindowKind(a, -1);
  EXPECT_EQ(get_window_object(a), nullptr);
  o.detach(&o);
}

TEST(WindowList, DocumentsGoInFrontOfTheOtherDocuments) {
  window_object palette, doc1, doc2;
  init_window_kind(&palette, wk_compiled_palette);
  init_window_kind(&doc1, wk_document);
  init_window_kind(&doc2, wk_document);
  doc1.attach(&doc1, new_window());  // no documents yet: at the end
  palette.attach(&palette, new_window());
  EXPECT_EQ(listed(), (std::vector<window_object*>{&doc1, &palette}));
  doc2.attach(&doc2, new_window());
  EXPECT_EQ(listed(), (std::vector<window_object*>{&doc2, &doc1, &palette}));
  // The object that took the last click gets no mouse-up once detached.
  current_click_object() = &doc2;
  doc2.detach(&doc2);
  EXPECT_EQ(current_click_object(), nullptr);
  EXPECT_EQ(window_list()->count(window_list(), window_list()), 2);
  doc1.detach(&doc1);
  // Dragging the first node makes it second.
  window_object other;
  init_window_kind(&other, wk_compiled_palette);
  other.attach(&other, new_window());
  EXPECT_EQ(listed(), (std::vector<window_object*>{&palette, &other}));
  palette.drag(&palette, pf::EventRecord{});
  EXPECT_EQ(listed(), (std::vector<window_object*>{&other, &palette}));
  other.detach(&other);
  palette.detach(&palette);
  EXPECT_TRUE(window_list()->is_empty(window_list(), window_list()));
}

TEST(WindowList, PaletteSlots) {
  window_object first, palette;
  init_window_kind(&first, wk_compiled_palette);
  init_window_kind(&palette, wk_compiled_palette);
  first.attach(&first, new_window());
  pf::WindowRef w = pf::NewWindow({0, 0, 10, 10}, "p", false, 0, true, true, 0);
  palette.attach(&palette, w);
  EXPECT_TRUE(palette.reshow);
  EXPECT_FALSE(palette.open);
  // Closing a palette that is not shown still clears open and shown.
  palette.open = true;
  pf::ShowWindow(w);
  palette.close(&palette);
  EXPECT_TRUE(pf::IsWindowVisible(w));
  EXPECT_FALSE(palette.open);
  pf::HideWindow(w);
  // Opening shows it and moves it behind the first node; toggling again
  // closes it.
  EXPECT_TRUE(palette.toggle_open(&palette));
  EXPECT_TRUE(pf::IsWindowVisible(w) && palette.open && palette.shown);
  EXPECT_EQ(listed(), (std::vector<window_object*>{&first, &palette}));
  EXPECT_TRUE(palette.toggle_open(&palette));
  EXPECT_FALSE(pf::IsWindowVisible(w) || palette.open || palette.shown);
  palette.show_hide(&palette, true);
  EXPECT_TRUE(pf::IsWindowVisible(w));
  palette.detach(&palette);
  first.detach(&first);
}

class FakePopup : public PopupControl {
 public:
  std::vector<char> calls;
  void Draw(const EventRecord&) override { calls.push_back('d'); }
  void Click(const EventRecord&) override { calls.push_back('c'); }
  bool Key(const EventRecord&) override {
    calls.push_back('k');
    return true;
  }
  void Track(const EventRecord&) override { calls.push_back('t'); }
  void Activate(const EventRecord&) override { calls.push_back('a'); }
};

TEST(WindowList, ThePopupHostForwardsToItsControl) {
  window_object host;
  init_window_kind(&host, wk_popup_host);
  pf::WindowRef w = pf::NewWindow({0, 0, 1, 1}, "", false, 1104, true, false, 0);
  host.attach(&host, w);
  FakePopup control;
  host.child = &control;
  host.menu_item = 7;  // the owner word
  pf::ShowWindow(w);
  host.update(&host, EventRecord{});
  host.click(&host, EventRecord{});
  host.adjust_cursor(&host, EventRecord{});
  EventRecord deactivate;
  host.activate(&host, deactivate);
  EXPECT_EQ(control.calls, (std::vector<char>{'d', 't', 'c', 't', 'a'}));
  EXPECT_FALSE(pf::IsWindowVisible(w));
  EXPECT_EQ(host.menu_item, 0);
  host.detach(&host);
}

}  // namespace
