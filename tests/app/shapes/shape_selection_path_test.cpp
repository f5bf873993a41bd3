#include "app/shapes/ShapeSelectionPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeSelectionConversion.h"
#include "app/shapes/shapes_wiring.h"
#include "app/tools/DocEventContext.h"
#include "shape_fixture.h"
#include "support/described_fields.h"

using namespace bw::scriptcore;

namespace shape_selection_path_test {

using doctest::add_group;
using doctest::add_layer;
using shapes_test::polygon;

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> shown;
  return shown;
}

// Every piece written to the recording: its swap kind and bytes.
struct Piece {
  int16_t kind;
  std::vector<uint8_t> bytes;
};
std::vector<Piece>& pieces() {
  static std::vector<Piece> written;
  return written;
}
void keep_piece(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  pieces().push_back({kind, std::vector<uint8_t>(p, p + size)});
}

constexpr int32_t kBoth = kPointSelected | kPointHandlesShown;

class SelectionPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    alerts().clear();
    pieces().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
    install_seam_member(&DocumentScriptServices::write_script_field, &keep_piece);
    register_shape_layer_kind();
    register_selection_path_commands();
  }
  void TearDown() override {
    set_shown_message_watcher(nullptr);
    reset_script_command_specs_for_tests();
    reset_shapes_for_tests();
  }
  // A closed square of four points, unselected, as the last child.
  shape* square(cruiser_group* parent, double x = 10, double y = 10) {
    auto s = polygon({{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}}, false);
    shape* raw = s.release();
    append_child(parent, raw);
    compute_shape_bounds(raw);
    return raw;
  }
  static void mark(shape* s, std::initializer_list<int32_t> bits) {
    int i = 0;
    for (int32_t b : bits) shape_points(s)[i++].flags |= b;
    rewrite_closing_copy(s);
  }
  static std::string digits(shape* s) {
    std::string out;
    for (int16_t i = 0; i < s->point_count; ++i) {
      const int32_t f = shape_points(s)[i].flags;
      out += char('0' + ((f & kPointSelected) != 0) + 2 * ((f & kPointHandlesShown) != 0));
    }
    return out;
  }

  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(SelectionPathTest, FullPathsPrintSelectedLayersPointsAndMembers) {
  EXPECT_EQ(build_full_selection_path(), "~~");

  shape* first = square(c);
  mark(first, {kBoth, kBoth, kBoth, kBoth});
  EXPECT_EQ(build_full_selection_path(), "(0*{all+})~~");
  first->selected = 1;
  EXPECT_EQ(build_full_selection_path(), "(0{all+})~");

  // Only the second of three points selected; a member of a shape in a
  // group holds the selected handles.
  first->selected = 0;
  deselect_all_shape_points();
  cruiser_group* g = add_group(c, "g", true);
  add_layer(g, "pixels");
  shape* three = polygon({{0, 0}, {10, 0}, {5, 8}}, false).release();
  append_child(g, three);
  mark(three, {0, kPointSelected, 0});
  shapes_test::add_member(three, polygon({{1, 1}, {2, 1}, {2, 2}}, false));
  shape* member = static_cast<shape*>(queue_of(three->compound_members.next));
  mark(member, {kPointHandlesShown, 0, 0});
  EXPECT_EQ(build_full_selection_path(), "(1*(1*{010}[0*{200}]))~~");
}

TEST_F(SelectionPathTest, AFullPathReadsBackToTheSameSelection) {
  shape* a = square(c);
  cruiser_group* g = add_group(c, "g", true);
  shape* b = square(g, 40, 40);
  shapes_test::add_member(b, polygon({{41, 41}, {45, 41}, {45, 45}}, false));
  shape* member = static_cast<shape*>(queue_of(b->compound_members.next));
  mark(a, {kPointSelected, 0, kBoth, kPointHandlesShown});
  mark(member, {kBoth, kBoth, kBoth});
  member->selected = 1;
  g->selected = 1;
  const std::string text = build_full_selection_path();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.size() % 2, 0u);

  deselect_all_shape_points();
  g->selected = 0;
  member->selected = 0;
  ASSERT_TRUE(apply_full_selection_path(text));
  EXPECT_EQ(digits(a), "1032");
  EXPECT_EQ(digits(b), "0000");
  EXPECT_EQ(digits(member), "333");
  EXPECT_EQ(member->selected, 1);
  EXPECT_EQ(g->selected, 1);
  EXPECT_EQ(a->selected, 0);
  // The closing copy follows record 0.
  EXPECT_EQ(shape_points(a)[4].flags, shape_points(a)[0].flags);
  EXPECT_EQ(build_full_selection_path(), text);
  EXPECT_TRUE(alerts().empty());

  // "~" selects nothing; "all" without "+" selects without the handles.
  ASSERT_TRUE(apply_full_selection_path("~~"));
  EXPECT_EQ(digits(a), "0000");
  EXPECT_EQ(g->selected, 0);
  ASSERT_TRUE(apply_full_selection_path("(0*{all}, 1)~~"));
  EXPECT_EQ(digits(a), "1111");
  EXPECT_EQ(g->selected, 1);
}

TEST_F(SelectionPathTest, BadFullPathsShowTheirAlertAndFail) {
  square(c);
  struct Case {
    const char* text;
    int16_t alert;
  };
  const Case cases[] = {
      {"(0", kAlertUnreadableLayerPath},
      {"(0)", kAlertUnreadableLayerPath},         // no terminator
      {"(0*{1x})~~", kAlertUnreadableLayerPath},  // not a point digit
      {"(0*{all+)~~", kAlertUnreadableLayerPath},
      {"0)~~", kAlertUnreadableLayerPath},
      {"(5)~~", kAlertNoSuchLayer},
      {"(0*{11111})~", kAlertNoSuchLayer},  // five digits, four points
      {"(0*[0])~~", kAlertNoSuchLayer},     // no member
  };
  for (const Case& k : cases) {
    alerts().clear();
    EXPECT_FALSE(apply_full_selection_path(k.text)) << k.text;
    EXPECT_EQ(alerts(), std::vector<int16_t>{k.alert}) << k.text;
  }
}

TEST_F(SelectionPathTest, ItemPathsSkipPlugInsAndMarkTheCurrentLayer) {
  EXPECT_EQ(build_item_selection_path(), "~~");
  add_layer(c, "a");
  cruiser_group* open = add_group(c, "open", true);
  auto* plugin = doctest::add_item<cruiser_plugin>(c, "plug", true);
  plugin->kind = kFloaterPlugin;
  shape* s = square(c);
  cruiser_group* closed = add_group(c, "closed", false);
  add_layer(closed, "inner", true);
  layer* deep = add_layer(open, "deep", true);
  s->selected = 1;
  // The current layer is reached only through "*".
  c->current_floater = open;
  EXPECT_EQ(build_item_selection_path(), "(1*#(0),3)~~");
  closed->selected = 1;
  c->current_floater = deep;
  EXPECT_EQ(build_item_selection_path(), "(1*(0#),3,4)~~");
  set_current_picture(nullptr);
  EXPECT_EQ(build_item_selection_path(), "");
  set_current_picture(c);
}

TEST_F(SelectionPathTest, ApplyingAnItemPathSelectsLayersAndTheCurrentOne) {
  layer* a = add_layer(c, "a");
  a->masking_options[0] = 1;
  a->masking_options[1] = 1;
  shape* direct = square(c);
  cruiser_group* g = add_group(c, "g", true);
  shape* inside = square(g);

  ASSERT_TRUE(apply_item_selection_path("(0*,1,2)~~", true));
  EXPECT_EQ(digits(direct), "1111");      // selected directly: its points too
  EXPECT_EQ(digits(inside), "0000");      // only inside a selected group
  EXPECT_EQ(c->current_floater, direct);  // the first selected
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(g->selected, 1);

  ASSERT_TRUE(apply_item_selection_path("(0#,1)~~", false));
  EXPECT_EQ(c->current_floater, a);
  EXPECT_EQ(c->current_layer_options[0], 1);
  EXPECT_EQ(c->current_layer_options[1], 1);
  EXPECT_EQ(direct->selected, 1);
  EXPECT_EQ(digits(direct), "1111");  // without all_cpts the points stay

  alerts().clear();
  EXPECT_FALSE(apply_item_selection_path("(7)~~", false));
  EXPECT_FALSE(apply_item_selection_path("(0#", false));
  EXPECT_EQ(alerts(), (std::vector<int16_t>{kAlertNoSuchLayer, kAlertUnreadableLayerPath}));
}

TEST_F(SelectionPathTest, PointReferencesNameShapesAndMembersInTheTree) {
  add_layer(c, "a");
  cruiser_group* g = add_group(c, "g", false);
  add_layer(g, "b");
  shape* s = square(g);
  shapes_test::add_member(s, polygon({{1, 1}, {2, 1}, {2, 2}}, false));
  shapes_test::add_member(s, polygon({{3, 1}, {4, 1}, {4, 2}}, false));
  shape* second = static_cast<shape*>(queue_of(s->compound_members.previous));

  struct Case {
    shape* target;
    int16_t a, b;
    const char* text;
  };
  const Case cases[] = {
      {s, 3, 2, "/1/1;3.2~~"},
      {second, 0, -1, "/1/1:1;0.-1~"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(build_point_reference(k.target, k.a, k.b), k.text);
    shape* found = nullptr;
    int16_t a = 0, b = 0;
    ASSERT_TRUE(resolve_point_reference(k.text, &found, &a, &b)) << k.text;
    EXPECT_EQ(found, k.target);
    EXPECT_EQ(a, k.a);
    EXPECT_EQ(b, k.b);
  }
  shape outside;
  EXPECT_EQ(build_point_reference(&outside, 0, 0), "");

  const struct {
    const char* text;
    int16_t alert;
  } bad[] = {
      {"/1/1;3~~", kAlertUnreadableLayerPath},
      {"1;3.2~~", kAlertUnreadableLayerPath},
      {"/1/1;3.2", kAlertUnreadableLayerPath},
      {"/1/9;3.2~~", kAlertNoSuchLayer},
      {"/1/1:2;3.2~~", kAlertNoSuchLayer},
      {"/0;3.2~~", kAlertNoSuchLayer},  // a layer, not a shape
  };
  for (const auto& k : bad) {
    alerts().clear();
    shape* found = s;
    int16_t a = 0, b = 0;
    EXPECT_FALSE(resolve_point_reference(k.text, &found, &a, &b)) << k.text;
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(alerts(), std::vector<int16_t>{k.alert}) << k.text;
  }
}

// Compound members can nest without limit through shape data records; a
// shape deeper than the reference's steps gets no reference rather than a
// write past them.
TEST_F(SelectionPathTest, APointReferenceTooDeepIsNotBuilt) {
  shape* top = square(c);
  shape* at = top;
  for (int depth = 1; depth < kPointReferenceLevels + 10; ++depth) {
    shapes_test::add_member(at, polygon({{1, 1}, {2, 1}, {2, 2}}, false));
    at = static_cast<shape*>(queue_of(at->compound_members.next));
    if (depth == kPointReferenceLevels - 1) {
      EXPECT_FALSE(build_point_reference(at, 0, 0).empty());
    }
  }
  EXPECT_EQ(build_point_reference(at, 0, 0), "");
}

TEST_F(SelectionPathTest, LongRecordsGoInPiecesAndStringDataLines) {
  std::string text(70000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('0' + i % 10);
  write_selection_path_record(nullptr, text, kRecordFullSelectionPath, false);
  ASSERT_EQ(pieces().size(), 5u);
  EXPECT_EQ(pieces()[0].kind, 6);
  EXPECT_EQ(pieces()[1].kind, 3);
  EXPECT_EQ(pieces()[1].bytes.size(), 4u);
  EXPECT_EQ(pieces()[2].bytes.size(), 32000u);
  EXPECT_EQ(pieces()[3].bytes.size(), 32000u);
  EXPECT_EQ(pieces()[4].bytes.size(), 6000u);
  EXPECT_EQ(pieces()[4].kind, 0);

  std::vector<uint8_t> stored;
  write_selection_path_record(&stored, text, kRecordFullSelectionPath, false);
  ASSERT_EQ(stored.size(), 70012u);
  const ScriptCommandDecl* decl = script_command_decl_named("full_selection_path");
  ASSERT_NE(decl, nullptr);
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(stored.data(), stored.size(), &lines));
  ASSERT_EQ(lines.size(), 1u + (70000 + 63) / 64);
  EXPECT_EQ(lines[0], "full_selection_path size 70000");
  EXPECT_EQ(lines[1], "  string_data  " + text.substr(0, 64));
  EXPECT_EQ(lines.back(), "  string_data  " + text.substr(69952));

  // The lines read back to the same record, each handed over with its CR.
  ScriptLineContext context;
  context.line = lines[0] + "\r";
  context.cursor = std::strlen("full_selection_path");
  size_t next = 1;
  context.next_line = [&](std::string* l) {
    if (next >= lines.size()) return false;
    *l = lines[next++] + "\r";
    return true;
  };
  std::vector<uint8_t> parsed;
  ASSERT_TRUE(decl->entries.parse(&context, 0, &parsed)) << context.error;
  EXPECT_EQ(parsed, stored);
}

TEST_F(SelectionPathTest, TheScriptListShowsTheSizeAndTwentyCharacterPieces) {
  static std::vector<ScriptFieldDescription> fields;
  fields.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { fields.push_back(f); });
  std::vector<uint8_t> stored;
  write_selection_path_record(&stored, std::string(44, '1') + "~~", kRecordItemSelectionPath, true);
  const ScriptCommandDecl* item = script_command_decl_named("item_selection_path");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->entries.describe(stored.data(), stored.size(), 100));
  struct Want {
    int16_t kind, label;
    int32_t position, size;
  };
  const Want want[] = {{kFieldInteger32, 349, 108, 4},
                       {kFieldBlock, 350, 112, 20},
                       {kFieldBlock, 350, 132, 20},
                       {kFieldBlock, 350, 152, 6}};
  ASSERT_EQ(fields.size(), std::size(want));
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].kind, want[i].kind) << i;
    EXPECT_EQ(fields[i].label, want[i].label) << i;
    EXPECT_EQ(fields[i].position, want[i].position) << i;
    EXPECT_EQ(fields[i].size, want[i].size) << i;
  }
  EXPECT_EQ(fields[0].maximum, 100000000);
}

TEST_F(SelectionPathTest, TextLinesThatCannotBeARecordAreRefused) {
  const ScriptCommandDecl* item = script_command_decl_named("item_selection_path");
  ASSERT_NE(item, nullptr);
  struct Case {
    const char* first;
    std::vector<std::string> data;
    int16_t error;  // 0: read
  };
  const Case cases[] = {
      {" all_cpts size 4\r", {"  string_data  (0)~\r"}, 0},
      {" size 5\r", {"  string_data  (0\r", "  string_data  )~~\r"}, 0},
      {" size 4\r", {"  string_data\r"}, 22},            // an empty data line
      {" size 4\r", {"  string_data  (0\x01)~\r"}, 22},  // a control character
      {" size 4\r", {"  other  (0)~\r"}, 20},            // another keyword
      {" size 4\r", {"  string_data  (0)~~\r"}, 12},     // a character too many
      {" size 4\r", {}, 19},                             // the script ends
      {" size 100000001\r", {}, 13},
  };
  for (const Case& k : cases) {
    ScriptLineContext context;
    context.line = std::string("item_selection_path") + k.first;
    context.cursor = std::strlen("item_selection_path");
    size_t next = 0;
    context.next_line = [&](std::string* l) {
      if (next >= k.data.size()) return false;
      *l = k.data[next++];
      return true;
    };
    std::vector<uint8_t> records;
    EXPECT_EQ(item->entries.parse(&context, 0, &records), k.error == 0) << k.first;
    EXPECT_EQ(context.error, k.error) << k.first;
    if (k.error == 0 && next == 1) {
      // all_cpts is header bit 0.
      ASSERT_EQ(records.size(), 16u);
      EXPECT_EQ(records[3], 1);
    }
  }
}

TEST_F(SelectionPathTest, PlayingARecordRecordsItAgainAndApplies) {
  shape* s = square(c);
  std::vector<uint8_t> stored;
  write_selection_path_record(&stored, "(0{all+})~", kRecordFullSelectionPath, false);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordFullSelectionPath);
  ASSERT_NE(decl, nullptr);
  ASSERT_TRUE(decl->entries.play(stored.data(), stored.size(), ScriptPlayback{}));
  EXPECT_EQ(s->selected, 1);
  EXPECT_EQ(digits(s), "3333");
  ASSERT_EQ(pieces().size(), 3u);
  EXPECT_EQ(std::string(pieces()[2].bytes.begin(), pieces()[2].bytes.end()), "(0{all+})~");

  // A removal records the item path of what stays selected.
  pieces().clear();
  refresh_after_shape_removal();
  ASSERT_EQ(pieces().size(), 3u);
  EXPECT_EQ(std::string(pieces()[2].bytes.begin(), pieces()[2].bytes.end()), "(0#)~~");
}

class ConvertToSelectionTest : public SelectionPathTest {
 protected:
  void SetUp() override {
    SelectionPathTest::SetUp();
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    view.drawing = QDRect{0, 0, 48, 64};
    set_current_edit_area(&view);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    SelectionPathTest::TearDown();
  }
  EditArea view;
};

TEST_F(ConvertToSelectionTest, ClosedShapesBecomeFrisketsAndOpenOnesStay) {
  auto open_owned = polygon({{2, 2}, {10, 2}, {10, 10}}, true);
  shape* open = open_owned.release();
  append_child(c, open);
  compute_shape_bounds(open);
  shape* closed = square(c, 20, 10);
  open->selected = 1;
  closed->selected = 1;
  c->current_floater = closed;
  EXPECT_TRUE(count_selected_shape_layers());

  convert_shapes_to_selection();
  EXPECT_EQ(doctest::children(c), std::vector<cruiser*>{open});
  ASSERT_EQ(list_count(&c->friskets), 1);
  const frisket* f = frisket_of(c->friskets.next);
  EXPECT_NE(f->flags & kFrisketActive, 0);
  EXPECT_EQ(alerts(), std::vector<int16_t>{kAlertShapesLeftAsShapes});
  EXPECT_EQ(c->current_floater, nullptr);
  EXPECT_FALSE(count_selected_shape_layers());
  // Inside the square the mask selects.
  const uint32_t inside = GetPicturePixel(c->colour_plane.GetPicture(), int16_t(20), int16_t(30));
  EXPECT_LT(inside >> 24, 128u);
  // One record, the command's own.
  ASSERT_FALSE(pieces().empty());
  EXPECT_EQ(pieces().size(), 1u);

  undo_command(false);
  EXPECT_EQ(doctest::children(c), (std::vector<cruiser*>{open, closed}));
}

using SelectionClickTest = ConvertToSelectionTest;

TEST_F(SelectionClickTest, AClickRecordsTheScanAndThenTheFullPath) {
  shape* s = square(c, 10, 10);
  DocEventContext e;
  e.document = c;
  e.view = &view;
  e.picture_where = DocEventPosition{10, 30};  // v, h: the second anchor
  direct_selection_click(&e);
  ASSERT_EQ(digits(s), "0100");
  std::vector<int16_t> headers;
  for (const Piece& p : pieces())
    if (p.kind == 6) headers.push_back(int16_t(p.bytes[0] | p.bytes[1] << 8));
  EXPECT_EQ(headers, (std::vector<int16_t>{kRecordControlPointScan, kRecordFullSelectionPath}));
  EXPECT_EQ(std::string(pieces().back().bytes.begin(), pieces().back().bytes.end()), "(0{0100})~");
}

TEST_F(ConvertToSelectionTest, TheEnablerWantsASelectedClosedShape) {
  EXPECT_FALSE(count_selected_shape_layers());
  cruiser_group* g = add_group(c, "g", false, true);
  shape* s = square(g);
  c->current_floater = g;
  EXPECT_TRUE(count_selected_shape_layers());
  s->flags |= kShapeOpen;
  EXPECT_FALSE(count_selected_shape_layers());
}

}  // namespace shape_selection_path_test
