// The layer attributes dialogs over a real picture and the shipped dialog
// layouts: what OK changes (undoably, recorded), what a refused value and
// Cancel leave, and how the dialog follows its own items.
#include "app/menus/LayerAttributesDialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/DialogPopup.h"
#include "app/services/StringTables.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/CompositeMethods.h"
#include "support/app_alerts.h"
#include "support/recorded_field_bytes.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace layer_attributes_dialogs_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

// One run of the dialog: texts typed into items, then items clicked (a
// check box or radio button toggles first, as the runners do), then how it
// ends.
struct Reply {
  std::vector<std::pair<int16_t, std::string>> texts;
  std::vector<int16_t> clicks;
  bp::ModalDialogResult result = bp::ModalDialogResult::kConfirmed;
};
std::deque<Reply>& replies() {
  static std::deque<Reply> r;
  return r;
}
// The dialog as each run opened and as it was when the run ended.
std::vector<bp::ModalDialog>& opened() {
  static std::vector<bp::ModalDialog> d;
  return d;
}
std::vector<bp::ModalDialog>& ended() {
  static std::vector<bp::ModalDialog> d;
  return d;
}

bp::ModalDialogResult Answer(bp::ModalDialog& d) {
  opened().push_back(d);
  if (replies().empty()) return bp::ModalDialogResult::kCancelled;
  const Reply r = replies().front();
  replies().pop_front();
  for (const auto& [item, text] : r.texts) {
    d.Find(item)->text = text;
    bp::NotifyDialogItemHit(d, item);
  }
  for (int16_t item : r.clicks) {
    bp::DialogItem* i = d.Find(item);
    if (i->kind == bp::DialogItemKind::kCheckBox) i->checked = !i->checked;
    bp::NotifyDialogItemHit(d, item);
  }
  ended().push_back(d);
  return r.result;
}

std::vector<uint8_t>& recorded() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
void capture(const void* data, int32_t size, int16_t kind) {
  bwtest::AppendRecordedFieldBytes(&recorded(), data, size, kind);
}

class LayerAttributesDialogs : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    install_document_services();
    reset_undo_state_for_tests();
    bp::SetModalDialogRunner(&Answer);
    replies().clear();
    opened().clear();
    ended().clear();
    recorded().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &capture);
    doc_ = Doc(60, 80, 0x00FFFFFF);
    ASSERT_NE(doc_, nullptr);
    sky_ = doctest::add_layer(doc_, "Sky", true);
    doctest::set_bounds(sky_, 10, 20, 30, 60);
    doc_->current_floater = sky_;
    MarkDocumentChanged(doc_, false);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    if (resources_ > 0) CloseResFile(resources_);
    PictureTest::TearDown();
  }
  size_t undo_entries() const {
    size_t n = 0;
    for (const ListLinks* l = doc_->undo_list.next; l != &doc_->undo_list; l = l->next) ++n;
    return n;
  }

  ResFileRefNum resources_ = 0;
  canvas* doc_ = nullptr;
  layer* sky_ = nullptr;
  bwtest::AppAlerts alerts_;
};

TEST_F(LayerAttributesDialogs, OkRenamesMovesAndLinksInOneUndoableStepAndRecordsIt) {
  replies().push_back({{{3, "Clouds"}, {4, "7"}, {5, "25"}, {6, "http://example.org/"}}, {7, 9}});
  ASSERT_TRUE(menus::run_layer_attributes(doc_, sky_));
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].resource_id, menus::kLayerAttributesDialog);
  EXPECT_EQ(sky_->name.ToStdString(), "Clouds");
  EXPECT_EQ(sky_->bounds.top, 7);
  EXPECT_EQ(sky_->bounds.left, 25);
  EXPECT_EQ(sky_->url.ToStdString(), "http://example.org/");
  EXPECT_EQ(sky_->flags & kFloaterMapBits, kFloaterInImageMap | kFloaterMapOval);
  EXPECT_TRUE(DocumentIsChanged(doc_));
  EXPECT_EQ(undo_entries(), 1u);
  // Record 91: moved down by -3 and right by 5, composite mode 0, the name
  // as a counted text padded to even.
  const std::vector<uint8_t> want = {0x00, 0x5B, 0, 0, 0,   0,   0,   22,  0xFF, 0xFD, 0,
                                     5,    0,    0, 6, 'C', 'l', 'o', 'u', 'd',  's',  0};
  EXPECT_EQ(recorded(), want);

  undo_command(false);
  EXPECT_EQ(sky_->name.ToStdString(), "Sky");
  EXPECT_EQ(sky_->bounds.top, 10);
  EXPECT_EQ(sky_->bounds.left, 20);
  EXPECT_EQ(sky_->url.ToStdString(), "");
  EXPECT_EQ(sky_->flags & kFloaterMapBits, 0u);
  redo_command();
  EXPECT_EQ(sky_->url.ToStdString(), "http://example.org/");
  EXPECT_EQ(sky_->flags & kFloaterMapBits, kFloaterInImageMap | kFloaterMapOval);
}

TEST_F(LayerAttributesDialogs, ALongNameOrABadPositionKeepsTheDialogAndCancelChangesNothing) {
  const std::string long_name(32, 'n');
  replies().push_back({{{3, long_name}}, {}});
  replies().push_back({{{3, std::string(31, 'n')}, {4, "4.5"}}, {}});
  replies().push_back({{{4, "40000"}}, {}});
  replies().push_back({{{4, "12"}}, {}, bp::ModalDialogResult::kCancelled});
  EXPECT_FALSE(menus::run_layer_attributes(doc_, sky_));
  EXPECT_EQ(opened().size(), 4u) << "the dialog stayed until cancelled";
  EXPECT_EQ(alerts_.run_ids(), std::vector<int16_t>{kAlertNameTooLong});
  // A field refused gets the keyboard back.
  EXPECT_EQ(opened()[2].focus, 4);
  EXPECT_EQ(sky_->name.ToStdString(), "Sky");
  EXPECT_EQ(sky_->bounds.top, 10);
  EXPECT_EQ(undo_entries(), 0u);
  EXPECT_TRUE(recorded().empty());
  EXPECT_FALSE(DocumentIsChanged(doc_));
}

TEST_F(LayerAttributesDialogs, TheDialogFollowsItsNameAndRegionItems) {
  sky_->flags |= kFloaterMapPolygon;  // a shape once out of the map
  replies().push_back({{{3, ""}}, {7, 8}, bp::ModalDialogResult::kCancelled});
  menus::run_layer_attributes(doc_, sky_);
  const bp::ModalDialog& first = opened()[0];
  EXPECT_EQ(first.Find(3)->text, "Sky");
  EXPECT_TRUE(first.Find(3)->select_text);
  EXPECT_EQ(first.Find(4)->text, "10");
  EXPECT_EQ(first.Find(5)->text, "20");
  EXPECT_TRUE(first.Find(10)->checked) << "the layer's shape is chosen on opening";
  EXPECT_FALSE(first.Find(8)->enabled) << "no region: no shapes";
  EXPECT_EQ(first.Find(14)->text, localized_string_or(25, 9, "").ToStdString());
  EXPECT_FALSE(first.Find(18)->enabled) << "no layer mask: no mask modes";
  const bp::ModalDialog& last = ended()[0];
  EXPECT_FALSE(last.Find(1)->enabled) << "OK waits for a name";
  EXPECT_TRUE(last.Find(8)->checked);
  EXPECT_FALSE(last.Find(10)->checked) << "the shapes are one choice";
  EXPECT_TRUE(last.Find(9)->enabled);
  EXPECT_FALSE(last.Find(10)->enabled) << "a polygon only for a shape";
  EXPECT_EQ(last.Find(14)->text, localized_string_or(25, 10, "").ToStdString());
}

TEST_F(LayerAttributesDialogs, TheEntryPointsOpenTheDialogOfTheKind) {
  menus::register_layer_attribute_dialogs();
  cruiser_group* group = doctest::add_group(doc_, "Group", false);
  menus::EntryArguments arguments;
  arguments.document = doc_;
  arguments.layer = group;
  EXPECT_EQ(menus::run_named_entry_point("run_layer_attributes", arguments),
            std::optional<int32_t>(menus::kEntryCancelled));
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].resource_id, menus::kLayerAttributesDialog);
  // The liquid-ink dialog refuses any other layer without showing.
  arguments.layer = sky_;
  menus::run_named_entry_point("run_liquid_ink_layer_attributes", arguments);
  EXPECT_EQ(opened().size(), 1u);
}

}  // namespace
// The composite-method menu of the Layers palette and the attribute
// dialogs: item n + 1 is method n; a method without a kernel (its layer
// would not be drawn) is a divider nothing chooses, not an item to pick.
TEST_F(LayerAttributesDialogs, TheCompositeMenuOffersOnlyMethodsThatDraw) {
  bp::MenuRef menu = load_menu_resource(132);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(bp::CountMenuItems(menu), 26);
  for (int16_t method = 0; method < 26; ++method) {
    const auto item = uint16_t(method + 1);
    CompositeRow row{};
    const bool draws = CompositeMethodRow(method, true, &row);
    EXPECT_EQ(bp::IsMenuItemSeparator(menu, item), !draws) << method;
    EXPECT_EQ(bp::IsMenuItemEnabled(menu, item), draws) << method;
  }
  EXPECT_EQ(bp::GetMenuItemTextWide(menu, 12), L"Multiply");
  EXPECT_EQ(bp::GetMenuItemTextWide(menu, 26), L"Dye Blend");
  bp::DisposeMenu(menu);
}

}  // namespace layer_attributes_dialogs_test
