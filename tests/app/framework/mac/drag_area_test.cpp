#include "app/framework/mac/DragArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/GroupPeer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/ImageList.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "peer_test_host.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/tablet.h"

namespace dragareatest {

using namespace peertest;
namespace bp = bw::platform;
namespace dd = Quarn::Brushwerk::Framework::DragDrop;
namespace ddm = Quarn::Brushwerk::Framework::DragDrop::Mac;
namespace db = Quarn::Brushwerk::DataBinding;

using ut_picture = Quarn::Brushwerk::Utility::NativePicture;

constexpr uint32_t kProbeType = 0x50524245;  // 'PRBE'

// Four bytes of one number.
class Number : public dd::IData {
 public:
  explicit Number(uint32_t value = 0) : value(value) {}
  size_t GetSize() const override { return 4; }
  void WriteTo(uint8_t* buffer) const override { std::memcpy(buffer, &value, 4); }
  void ReadFrom(const uint8_t* buffer) override { std::memcpy(&value, buffer, 4); }
  uint32_t GetType() const override { return kProbeType; }
  void MarkDropped() override { dropped = true; }
  bool WasDropped() const override { return dropped; }
  uint32_t value;
  bool dropped = false;
};

// Records what it is told; accepts or marks as it is set up to.
class Probe : public dd::ITarget {
 public:
  bool CanAccept(dd::IData* data) override {
    auto* n = dynamic_cast<Number*>(data);
    heard.push_back(n != nullptr ? "accept " + std::to_string(n->value) : "accept null");
    return n != nullptr && accepts;
  }
  bool DragOver(const fw::Point& p) override {
    heard.push_back("over " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (bp::DragRef drag = bp::tracking_drag())
      image_alpha = drag->image.IsEmpty() ? -1 : int(drag->image.pixels[0] >> 24);
    return true;
  }
  void Drop(const fw::Point& p, dd::IData* data) override {
    auto* n = dynamic_cast<Number*>(data);
    heard.push_back("drop " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                    (n != nullptr ? std::to_string(n->value) : "null"));
    if (n != nullptr && marks) n->MarkDropped();
  }
  dd::IData* CreateData() override { return new Number; }
  bool accepts = true;
  bool marks = true;
  int image_alpha = -2;
  std::vector<std::string> heard;
};

class Source : public dd::ISource {
 public:
  bool StartDrag(dd::IData* data, const ut_picture* image) override {
    return ddm::DoDrag(this, data, image);
  }
  void DragFailed(dd::IData*) override { ++ended; }
  int ended = 0;
};

void Drag(int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = bp::kMouseDragged;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

void Release(int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = bp::kMouseUp;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

class DragAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    box =
        Make<mac::GroupBox>(&host, {{"x", "20"}, {"y", "30"}, {"width", "100"}, {"height", "60"}});
    box->SetPosition(20, 30);
  }
  void TearDown() override { Destroy(box); }

  // One control drag event of `kind` with the drag; its answer and whether
  // it came back saying the control would accept.
  bp::OSStatus Send(uint32_t kind, bp::DragRef drag, bool* would = nullptr) {
    bp::EventRef e = nullptr;
    bp::CreateEvent(bp::kEventClassControl, kind, &e);
    bp::SetEventParameter(e, bp::kEventParamDragRef, bp::typeDragRef, drag);
    const bp::OSStatus status =
        bp::SendEventToEventTarget(e, bp::GetControlEventTarget(box->GetControl()));
    if (would != nullptr) {
      uint8_t yes = 0;
      *would = bp::GetEventParameter(e, bp::kEventParamControlWouldAcceptDrop, bp::typeBoolean,
                                     nullptr, 1, nullptr, &yes) == bp::kNoErr &&
               yes != 0;
    }
    bp::ReleaseEvent(e);
    return status;
  }

  bp::DragRef NewDragOf(std::vector<std::vector<uint8_t>> items, int32_t h = 0, int32_t v = 0) {
    bp::DragRef drag = nullptr;
    bp::NewDrag(&drag);
    uint32_t ref = 1;
    for (const auto& bytes : items)
      bp::AddDragItemFlavor(drag, ref++, kProbeType, bytes.data(), bytes.size(), 0);
    drag->h = h;
    drag->v = v;
    return drag;
  }

  Host host;
  mac::GroupBox* box = nullptr;
  Probe probe;
};

std::vector<uint8_t> Bytes(uint32_t value) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &value, 4);
  return b;
}

TEST_F(DragAreas, TheFourEventsReachTheTargetInTheOwnersCoordinates) {
  box->SetTarget(&probe);
  EXPECT_TRUE(bp::IsControlDragTrackingEnabled(box->GetControl()));
  EXPECT_TRUE(bp::IsAutomaticControlDragTrackingEnabledForWindow(host.window));
  // The box's client origin is its place in the window (20, 30).
  bp::DragRef drag = NewDragOf({Bytes(7)}, kContentLeft + 25, kContentTop + 40);
  bool would = false;
  EXPECT_EQ(Send(bp::kEventControlDragEnter, drag, &would), bp::kNoErr);
  EXPECT_TRUE(would);
  EXPECT_EQ(Send(bp::kEventControlDragWithin, drag), bp::kNoErr);
  EXPECT_EQ(Send(bp::kEventControlDragLeave, drag), bp::kNoErr);
  EXPECT_EQ(Send(bp::kEventControlDragReceive, drag), bp::kNoErr);
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"accept 7", "over 5,10",
                                                   "over -2147483648,-2147483648", "drop 5,10 7"}));
  // The target marked its copy: the drag says it was dropped.
  uint32_t action = 0;
  bp::GetDragDropAction(drag, &action);
  EXPECT_NE(action, bp::kDragActionNothing);

  probe.heard.clear();
  probe.accepts = false;
  EXPECT_EQ(Send(bp::kEventControlDragEnter, drag, &would), bp::kNoErr);
  EXPECT_FALSE(would) << "a declining enter leaves the parameter unset";
  bp::DisposeDrag(drag);
}

TEST_F(DragAreas, OnlyTheRightTypeAndExactSizeMatchAndTheLastMatchWins) {
  box->SetTarget(&probe);
  bp::DragRef drag = NewDragOf({{1, 2, 3}});
  Send(bp::kEventControlDragEnter, drag);
  bp::DragRef two = NewDragOf({Bytes(11), Bytes(22)});
  Send(bp::kEventControlDragEnter, two);
  bp::DragRef other = nullptr;
  bp::NewDrag(&other);
  const std::vector<uint8_t> four = Bytes(5);
  bp::AddDragItemFlavor(other, 1, 0x54455854, four.data(), 4, 0);  // another type
  Send(bp::kEventControlDragEnter, other);
  EXPECT_EQ(probe.heard, (std::vector<std::string>{"accept null", "accept 22", "accept null"}));
}

TEST_F(DragAreas, UnreadableDragsAndANullTargetReachNobody) {
  box->SetTarget(nullptr);
  EXPECT_FALSE(bp::IsControlDragTrackingEnabled(box->GetControl()));
  box->EnableDragTracking(true);  // tracking without a target: events are left alone
  bp::DragRef drag = NewDragOf({Bytes(1)});
  EXPECT_EQ(Send(bp::kEventControlDragReceive, drag), bp::kEventNotHandledErr);
  box->SetTarget(&probe);
  // A drag whose mouse cannot be read is no drop at the origin.
  EXPECT_EQ(Send(bp::kEventControlDragReceive, nullptr), bp::kEventNotHandledErr);
  EXPECT_EQ(Send(bp::kEventControlDragWithin, nullptr), bp::kEventNotHandledErr);
  EXPECT_TRUE(probe.heard.empty());
}

TEST_F(DragAreas, SwitchingTrackingOffKeepsTheWindowsAutomaticTracking) {
  box->SetTarget(&probe);
  const size_t with = bp::event_handler_type_count(box->ControlHandler());
  box->EnableDragTracking(false);
  EXPECT_EQ(bp::event_handler_type_count(box->ControlHandler()), with - 4);
  EXPECT_FALSE(bp::IsControlDragTrackingEnabled(box->GetControl()));
  EXPECT_TRUE(bp::IsAutomaticControlDragTrackingEnabledForWindow(host.window));
  bp::DragRef drag = NewDragOf({Bytes(1)});
  EXPECT_EQ(Send(bp::kEventControlDragEnter, drag), bp::kEventNotHandledErr);
  EXPECT_TRUE(probe.heard.empty());
}

TEST_F(DragAreas, ADropOnTheAreaIsASuccessAndADropElsewhereFails) {
  box->SetTarget(&probe);
  Source source;
  bp::set_last_mouse_location(kContentLeft + 200, kContentTop + 200);
  Drag(kContentLeft + 30, kContentTop + 40);
  Drag(kContentLeft + 35, kContentTop + 45);
  Release(kContentLeft + 35, kContentTop + 45);
  Number data(42);
  auto picture = std::unique_ptr<ut_picture>(ut_picture::FromImage(
      bp::cg::ArgbImage{2, 2, {0xFF102030, 0xFF102030, 0x80102030, 0x00000000}}));
  EXPECT_TRUE(ddm::DoDrag(&source, &data, picture.get()));
  EXPECT_EQ(source.ended, 0);
  EXPECT_TRUE(data.WasDropped());
  ASSERT_FALSE(probe.heard.empty());
  EXPECT_EQ(probe.heard.front(), "accept 42");
  EXPECT_EQ(probe.heard.back(), "drop 15,15 42");
  EXPECT_EQ(probe.image_alpha, 128) << "the picture travels at half opacity";
  EXPECT_EQ(bp::CurrentCursorId(), -1);
  EXPECT_EQ(bp::tracking_drag(), nullptr);

  // Over the area and off to the empty desktop: the source hears it once.
  probe.heard.clear();
  Drag(kContentLeft + 30, kContentTop + 40);
  Release(900, 900);
  Number lost(3);
  ut_picture empty;
  EXPECT_FALSE(ddm::DoDrag(&source, &lost, &empty));
  EXPECT_EQ(source.ended, 1);
  EXPECT_EQ(probe.image_alpha, -1) << "a picture without an image drags without one";
  EXPECT_EQ(probe.heard.back(), "over -2147483648,-2147483648");

  // A target that takes the drop but does not mark it: no success.
  probe.marks = false;
  Drag(kContentLeft + 30, kContentTop + 40);
  Release(kContentLeft + 30, kContentTop + 40);
  Number kept(4);
  EXPECT_FALSE(ddm::DoDrag(&source, &kept, &empty));
  EXPECT_EQ(source.ended, 2);
}

TEST_F(DragAreas, TheFrameworkDragRunsOverTheToolboxOnceInstalled) {
  install_frameworkmac_services();
  box->SetTarget(&probe);
  Source source;
  Drag(kContentLeft + 30, kContentTop + 40);
  Release(kContentLeft + 30, kContentTop + 40);
  Number data(9);
  EXPECT_TRUE(dd::DoDrag(&source, &data, nullptr));
  EXPECT_EQ(source.ended, 0);
}

class Keeper : public Quarn::Brushwerk::Utility::NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring& key) override { return key; }

 protected:
  ut_picture* CreatePicture(const std::wstring&) override { return nullptr; }
};

using Promises = std::vector<Quarn::Brushwerk::Utility::NativePicturePromise>;

// The picture list's own drag, end to end: its group box peer is the drop
// area, and the drag runs over the toolbox.
TEST_F(DragAreas, AnImageListEntryDroppedOnItsOwnListMoves) {
  install_frameworkwidgets_services();
  install_frameworkmac_services();
  Keeper keeper;
  db::DataSource<Promises> content("drag-area-test-content",
                                   {{L"k0", &keeper}, {L"k1", &keeper}, {L"k2", &keeper}}, false);
  db::DataSource<TVXStringUTF8> selected("drag-area-test-selected", TVXStringUTF8(), false);
  db::EventResponder clicks("drag-area-test-click");
  fw::LayoutAttributes attributes{{"content-source", "drag-area-test-content"},
                                  {"data-source", "drag-area-test-selected"},
                                  {"onClick", "event-responder:drag-area-test-click"},
                                  {"numCols", "1"},
                                  {"drag-drop", "1768711268"}};
  auto* list = dynamic_cast<fw::ImageListControl*>(
      fw::ObjectFactory().CreateChildObjects("imagelist", &host, attributes));
  ASSERT_NE(list, nullptr);
  list->SetBounds(200, 10, 40, 3 * 38 + 4);
  ASSERT_EQ(list->EntryButtons().size(), 3u);
  auto* box = dynamic_cast<mac::GroupBox*>(list->GetGroupBox());
  ASSERT_NE(box, nullptr) << "the list's box is the native drop area";
  EXPECT_EQ(box->GetTarget(), list);
  auto* last = dynamic_cast<mac::IMacObject*>(list->EntryButtons()[2]);
  ASSERT_NE(last, nullptr);
  QDRect cell{};
  bp::GetControlBounds(last->GetControl(), &cell);
  const int32_t h = kContentLeft + (cell.left + cell.right) / 2;
  const int32_t v = kContentTop + (cell.top + cell.bottom) / 2;

  Source source;
  Drag(h, v);
  Release(h, v);
  fw::ImageListControl::ImageListDragDropData data(list->EntryButtons()[0], 1768711268);
  EXPECT_TRUE(ddm::DoDrag(&source, &data, nullptr));
  EXPECT_EQ(source.ended, 0) << "a drop that happened is no failure";
  std::vector<std::wstring> keys;
  for (const auto& promise : content.GetValue()) keys.push_back(promise.GetKey());
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"k1", L"k2", L"k0"}));

  // Dropped on the empty desktop: the list hears of it once.
  Drag(h, v);
  Release(2000, 2000);
  fw::ImageListControl::ImageListDragDropData lost(list->EntryButtons()[0], 1768711268);
  EXPECT_FALSE(ddm::DoDrag(&source, &lost, nullptr));
  EXPECT_EQ(source.ended, 1);
  host.RemoveChild(list);
  delete list;
}

// A picture list that counts the drags it was told failed.
class CountingList : public fw::ImageListControl {
 public:
  using ImageListControl::ImageListControl;
  void EndDrag(dd::IData* data) override {
    ++failed;
    ImageListControl::EndDrag(data);
  }
  int failed = 0;
};
fw::ObjectCreator<CountingList> counting_list_creator;

// Two lists of the same pictures (as a palette and its drawer show them):
// an entry of the first dropped on the second one's group box moves there,
// and the first list, whose drag succeeded, shows no drag any more.
TEST_F(DragAreas, AnEntryDroppedOnASecondListsBoxMovesAndItsSourceEndsItsDrag) {
  install_frameworkwidgets_services();
  install_frameworkmac_services();
  fw::RegisterObjectCreator("imagelist", &counting_list_creator);
  Keeper keeper;
  db::DataSource<Promises> content("drag-area-test-shared",
                                   {{L"k0", &keeper}, {L"k1", &keeper}, {L"k2", &keeper}}, false);
  db::DataSource<TVXStringUTF8> selected("drag-area-test-shared-selected", TVXStringUTF8(), false);
  db::EventResponder clicks("drag-area-test-shared-click");
  const auto make = [&](int32_t x) {
    fw::LayoutAttributes attributes{{"content-source", "drag-area-test-shared"},
                                    {"data-source", "drag-area-test-shared-selected"},
                                    {"onClick", "event-responder:drag-area-test-shared-click"},
                                    {"numCols", "1"},
                                    {"drag-drop", "1768711268"}};
    auto* list = dynamic_cast<CountingList*>(
        fw::ObjectFactory().CreateChildObjects("imagelist", &host, attributes));
    EXPECT_NE(list, nullptr);
    if (list != nullptr) list->SetBounds(x, 10, 40, 3 * 38 + 4);
    return list;
  };
  CountingList* from = make(200);
  CountingList* onto = make(300);
  ASSERT_TRUE(from != nullptr && onto != nullptr);
  ASSERT_EQ(onto->EntryButtons().size(), 3u);
  auto* last = dynamic_cast<mac::IMacObject*>(onto->EntryButtons()[2]);
  ASSERT_NE(last, nullptr);
  QDRect cell{};
  bp::GetControlBounds(last->GetControl(), &cell);
  const int32_t h = kContentLeft + (cell.left + cell.right) / 2;
  const int32_t v = kContentTop + (cell.top + cell.bottom) / 2;

  Drag(h, v);
  Release(h, v);
  fw::ImageListControl::ImageListDragDropData data(from->EntryButtons()[0], 1768711268);
  EXPECT_TRUE(from->StartDrag(&data, nullptr));
  std::vector<std::wstring> keys;
  for (const auto& promise : content.GetValue()) keys.push_back(promise.GetKey());
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"k1", L"k2", L"k0"}));
  EXPECT_EQ(from->failed, 0);
  EXPECT_EQ(onto->failed, 0);
  EXPECT_FALSE(from->IsDragging()) << "the source's drag marks went with the drag";
  EXPECT_EQ(from->GetInsertionIndex(), -1);
  EXPECT_FALSE(onto->IsDragging());
  for (fw::Button* button : from->EntryButtons()) EXPECT_TRUE(button->IsVisible());

  // Dropped on the empty desktop: the source hears of it once.
  Drag(h, v);
  Release(2000, 2000);
  fw::ImageListControl::ImageListDragDropData lost(from->EntryButtons()[0], 1768711268);
  EXPECT_FALSE(from->StartDrag(&lost, nullptr));
  EXPECT_EQ(from->failed, 1);
  EXPECT_FALSE(from->IsDragging());
  for (CountingList* list : {from, onto}) {
    host.RemoveChild(list);
    delete list;
  }
  install_frameworkwidgets_services();
}

}  // namespace dragareatest
