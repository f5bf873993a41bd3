// Layer paths (written and read over a nested tree), the script commands
// that play them, and selection by name.
#include "app/document/layers/LayerPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/tree_fixture.h"
#include "app/services/Alerts.h"

using namespace doctest;

namespace {

std::vector<uint8_t> path_bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// a, g1 (b, g2 (c)), d, then eight more top-level layers: eleven in all at
// the top, so that one index has two digits.
struct PathTree : Document {
  PathTree() {
    a = add_layer(doc, "a");
    g1 = add_group(doc, "g1", true);
    b = add_layer(g1, "b");
    g2 = add_group(g1, "g2", false);
    c = add_layer(g2, "c");
    d = add_layer(doc, "d");
    for (int i = 0; i < 8; ++i) last = add_layer(doc, ("e" + std::to_string(i)).c_str());
  }
  layer* a;
  cruiser_group* g1;
  layer* b;
  cruiser_group* g2;
  layer* c;
  layer* d;
  layer* last;
};

TEST(LayerPaths, WrittenPathsReadBackToTheirFloater) {
  PathTree t;
  struct Case {
    cruiser* floater;
    bool list_head;
    std::string text;
  };
  const std::vector<Case> cases = {
      {t.doc, false, "^~"},         {t.doc, true, "@~"},      {t.a, false, "(0)~"},
      {t.g1, false, "(1)~"},        {t.b, false, "(1*(0))~"}, {t.g2, false, "(1*(1))~"},
      {t.c, false, "(1*(1*(0)))~"}, {t.d, false, "(2)~"},     {t.last, false, "(10)~~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> path = write_layer_path(t.doc, c.floater, c.list_head);
    EXPECT_EQ(path, path_bytes(c.text));
    bool head = !c.list_head;
    int16_t alert = -1;
    EXPECT_EQ(resolve_layer_path(t.doc, path.data(), path.size(), &head, &alert), c.floater);
    EXPECT_EQ(head, c.list_head);
    EXPECT_EQ(alert, 0);
  }
  // A floater outside the document has no path.
  layer outside;
  EXPECT_TRUE(write_layer_path(t.doc, &outside).empty());
}

TEST(LayerPaths, ReaderTakesTheWholeNotationAndRefusesTheRest) {
  PathTree t;
  struct Case {
    std::string text;
    cruiser* floater;
    int16_t alert;
  };
  const std::vector<Case> cases = {
      // Ancestors marked with "*", a list per level, blanks after commas,
      // trailing zero bytes of a stored block, the bare single characters.
      {"(1*(0), 2*)~", t.b, 0},
      {"(0*,1*(1*(0)))~", t.c, 0},
      {std::string("(2)~\0\0", 6), t.d, 0},
      {"^", t.doc, 0},
      // Unreadable.
      {"", nullptr, kAlertUnreadableLayerPath},
      {"(", nullptr, kAlertUnreadableLayerPath},
      {"(x)~", nullptr, kAlertUnreadableLayerPath},
      {"(0)", nullptr, kAlertUnreadableLayerPath},
      {"(0)~x", nullptr, kAlertUnreadableLayerPath},
      {"(0,,1)~", nullptr, kAlertUnreadableLayerPath},
      {"(0, 1)~", nullptr, kAlertUnreadableLayerPath},  // two floaters meant
      {"(99999999999)~", nullptr, kAlertUnreadableLayerPath},
      {"^x", nullptr, kAlertUnreadableLayerPath},
      // Readable, but naming nothing.
      {"(11)~", nullptr, kAlertNoSuchLayer},
      {"(0*(0))~", nullptr, kAlertNoSuchLayer},  // a has no children
      {"(1*(5))~", nullptr, kAlertNoSuchLayer},
      {"(1*)~", nullptr, kAlertNoSuchLayer},  // only ancestors
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool head = true;
    int16_t alert = -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text.data());
    EXPECT_EQ(resolve_layer_path(t.doc, bytes, c.text.size(), &head, &alert), c.floater);
    EXPECT_EQ(alert, c.alert);
    EXPECT_FALSE(head);
  }
}

// PathPlayback of the two path commands and of "floating_select", with a
// recorder.
struct PathPlayback {
  static inline std::vector<int16_t> alerts;
  static inline std::vector<uint8_t> recorded;
  explicit PathPlayback(PathTree*) {
    alerts.clear();
    recorded.clear();
    record_script_into(&recorded);
    set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
  }
  static bool play(const std::vector<std::string>& lines) {
    size_t at = 1;
    std::vector<uint8_t> record;
    const LayerScriptError error = parse_layer_script_line(
        lines[0],
        [&](std::string* line) {
          if (at >= lines.size()) return false;
          *line = lines[at++];
          return true;
        },
        &record);
    EXPECT_EQ(error, LayerScriptError::kNone);
    return play_layer_script_record(record.data(), record.size(), LayerScriptPlayback{});
  }
};

std::vector<std::string> path_move_lines(const std::string& item, const std::string& to) {
  return {"floater_move item_size " + std::to_string(item.size()), "  string_data  " + item,
          "  floater_move2 to_size " + std::to_string(to.size()), "  string_data  " + to};
}

TEST(LayerPaths, FloaterMovePlaysItsPathsAndRefusesBadOnes) {
  PathTree t;
  PathPlayback p(&t);
  // "@" as the destination: the item becomes the bottom floater and no
  // group grows.
  ASSERT_TRUE(PathPlayback::play(path_move_lines("(1*(0))~", "@~")));
  EXPECT_EQ(first_child(t.doc), t.b);
  EXPECT_EQ(names(children(t.g1)), "g2");
  EXPECT_FALSE(PathPlayback::recorded.empty());
  EXPECT_TRUE(PathPlayback::alerts.empty());

  // An unreadable path and one that names nothing: one alert each, nothing
  // moves, nothing is recorded.
  const std::string before = names(children(t.doc));
  for (const auto& [item, alert] : std::vector<std::pair<std::string, int16_t>>{
           {"(0*)(~", kAlertUnreadableLayerPath}, {"(42)~", kAlertNoSuchLayer}}) {
    SCOPED_TRACE(item);
    PathPlayback::alerts.clear();
    PathPlayback::recorded.clear();
    EXPECT_FALSE(PathPlayback::play(path_move_lines(item, "(0)~")));
    EXPECT_EQ(PathPlayback::alerts, std::vector<int16_t>{alert});
    EXPECT_EQ(names(children(t.doc)), before);
    EXPECT_TRUE(PathPlayback::recorded.empty());
  }

  // The list attributes reach a nested floater the same way.
  PathPlayback::alerts.clear();
  ASSERT_TRUE(PathPlayback::play(
      {"floater_list_attributes open 1 visible 1 item_size 8", "  string_data  (2*(0))~"}));
  EXPECT_EQ(t.g2->expanded, 1);
  EXPECT_FALSE(PathPlayback::play(
      {"floater_list_attributes open 1 visible 1 item_size 4", "  string_data  (9~~"}));
  EXPECT_EQ(PathPlayback::alerts, std::vector<int16_t>{kAlertUnreadableLayerPath});
}

TEST(LayerPaths, FloatingSelectMakesTheNamedFloaterTheOnlySelectedOne) {
  PathTree t;
  PathPlayback p(&t);
  t.a->selected = 1;
  t.d->selected = 1;
  t.doc->current_floater = t.a;
  ASSERT_TRUE(PathPlayback::play({"floating_select \"c\""}));
  EXPECT_EQ(t.doc->current_floater, t.c);
  int selected = 0;
  for_each_layer_and_group(t.doc, [&](cruiser* f) { selected += f->selected; });
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(t.c->selected, 1);
  EXPECT_FALSE(PathPlayback::recorded.empty());

  // An unknown name fails, changes nothing and records nothing.
  PathPlayback::recorded.clear();
  EXPECT_FALSE(PathPlayback::play({"floating_select \"nobody\""}));
  EXPECT_EQ(t.doc->current_floater, t.c);
  EXPECT_EQ(t.c->selected, 1);
  EXPECT_TRUE(PathPlayback::recorded.empty());

  // An empty name leaves nothing selected.
  EXPECT_TRUE(select_layer_by_name(TVXStringUTF8("")));
  EXPECT_EQ(t.doc->current_floater, nullptr);
  EXPECT_EQ(t.c->selected, 0);
}

}  // namespace
