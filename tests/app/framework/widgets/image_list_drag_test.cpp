// Reordering the picture list by drag and drop: the flat record a drag
// carries, the live preview, the drop written back into the content source,
// hovering over an arrow, and drops the list must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/DragDrop.h"
#include "app/framework/widgets/ImageList.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "foundation/TVXStringUTF8.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace dd = Quarn::Brushwerk::Framework::DragDrop;

namespace image_list_drag_test {
namespace {

class EntryButton : public fw::Button {
 public:
  explicit EntryButton(fw::IFrameworkObject* parent) : Button(parent) {}
  void StartHoldTimer() override { ++holdStarts; }
  void StopHoldTimer() override { ++holdStops; }
  void ApplyImage() override {}
  void EnableDragTracking() override { ++dragTrackings; }
  int holdStarts = 0, holdStops = 0, dragTrackings = 0;
};
fw::ObjectCreator<EntryButton> button_creator;

class Keeper : public ut::NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring& key) override { return key; }

 protected:
  ut::NativePicture* CreatePicture(const std::wstring&) override { return nullptr; }
};

class Nobody : public db::EventResponder {
 public:
  Nobody() : EventResponder("image-list-drag-test-click") {}
};

using Promises = std::vector<ut::NativePicturePromise>;

// What the platform's drag does over the list's group box: the area makes
// the target's data from the dragged record, moves over one point and drops.
struct Scripted {
  fw::ImageListControl* list = nullptr;
  fw::Point over{0, 0};
  bool drop = true;
  std::vector<int32_t> previewY;  // the window's button tops during the drag
  fw::Button* dragged = nullptr;
  std::wstring key;
};
Scripted script;

bool RunScripted(dd::ISource*, dd::IData* data, const ut::NativePicture*) {
  std::vector<uint8_t> record(data->GetSize());
  data->WriteTo(record.data());
  dd::IData* received = script.list->CreateData();
  received->ReadFrom(record.data());
  EXPECT_TRUE(script.list->CanAccept(received));
  script.list->DragOver(script.over);
  for (fw::Button* button : script.list->EntryButtons())
    script.previewY.push_back(button->IsVisible() ? button->GetBounds().y : -1);
  if (script.drop) {
    script.list->Drop(script.over, received);
    if (received->WasDropped()) data->MarkDropped();
  }
  EXPECT_TRUE(script.dragged->GetCompareText() == nullptr ||
              *script.dragged->GetCompareText() == script.key)
      << "the dragged button is still alive, holding no key of a replaced list";
  delete received;
  return true;
}

class ImageListDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("button", &button_creator);
    dd::SetDragRunner(&RunScripted);
    fw::LayoutAttributes attributes{{"content-source", "image-list-drag-test-content"},
                                    {"data-source", "image-list-drag-test-selected"},
                                    {"onClick", "event-responder:image-list-drag-test-click"},
                                    {"numCols", "1"},
                                    {"scrolling", "top"},
                                    {"numInView", "5"},
                                    {"drag-drop", "1768711268"}};
    list_ = dynamic_cast<fw::ImageListControl*>(
        fw::ObjectFactory().CreateChildObjects("imagelist", &palette_, attributes));
    a_ = list_->GetArrowHeight();
    list_->SetBounds(0, 0, 40, 2 * a_ + 2 + 5 * 38);
    script = Scripted{};
    script.list = list_;
  }
  void TearDown() override {
    dd::SetDragRunner(nullptr);
    reset_frameworkwidgets_for_tests();
  }
  std::vector<std::wstring> Keys() const {
    std::vector<std::wstring> out;
    for (const auto& promise : content_.GetValue()) out.push_back(promise.GetKey());
    return out;
  }
  // A point inside row `row` of the window.
  fw::Point Row(int32_t row) const { return {10, a_ + 1 + row * 38 + 10}; }
  void Drag(int32_t entry, fw::Point over) {
    script.over = over;
    script.dragged = list_->EntryButtons()[size_t(entry)];
    script.key = *script.dragged->GetCompareText();
    script.dragged->HandleDrag();
  }

  Keeper keeper_;
  Nobody nobody_;
  db::DataSource<Promises> content_{"image-list-drag-test-content",
                                    {{L"k0", &keeper_},
                                     {L"k1", &keeper_},
                                     {L"k2", &keeper_},
                                     {L"k3", &keeper_},
                                     {L"k4", &keeper_}},
                                    false};
  db::DataSource<TVXStringUTF8> selected_{"image-list-drag-test-selected", TVXStringUTF8(), false};
  fw::Object palette_{nullptr};
  fw::ImageListControl* list_ = nullptr;
  int32_t a_ = 0;
};

using KeyList = std::vector<std::wstring>;

}  // namespace

TEST_F(ImageListDragTest, TheRecordIsFlatAndFixed) {
  using Data = fw::ImageListControl::ImageListDragDropData;
  EXPECT_EQ(Data(0x696C6464).GetSize(), 2060u);
  std::vector<uint8_t> bytes(2060, 0xAB);
  Data data(list_->EntryButtons()[2], 0x696C6464);
  data.MarkDropped();
  data.WriteTo(bytes.data());
  uint32_t type = 0, first = 0, third = 1;
  std::memcpy(&type, bytes.data() + 4, 4);
  std::memcpy(&first, bytes.data() + 8, 4);
  std::memcpy(&third, bytes.data() + 16, 4);
  EXPECT_EQ(type, 0x696C6464u);
  EXPECT_EQ(first, uint32_t(L'k'));
  EXPECT_EQ(third, 0u) << "terminated and zero-filled";
  EXPECT_EQ(bytes[2056], 1);
  EXPECT_EQ(bytes[0] | bytes[2057] | bytes[2059], 0) << "no byte is left unwritten";
  Data back(0);
  back.ReadFrom(bytes.data());
  EXPECT_EQ(back.GetKey(), L"k2");
  EXPECT_TRUE(back.WasDropped());

  EntryButton long_key(nullptr);
  const std::wstring key(600, L'x');
  long_key.SetCompareText(&key);
  Data cut(&long_key, 1);
  EXPECT_EQ(cut.GetKey().size(), 511u);
  cut.WriteTo(bytes.data());
  std::memcpy(&third, bytes.data() + 8 + 4 * 511, 4);
  EXPECT_EQ(third, 0u);
}

TEST_F(ImageListDragTest, DraggingPreviewsAndDroppingMovesTheEntry) {
  const int32_t cell = 38;
  Drag(1, Row(3));
  const int32_t top = a_ + 2;
  EXPECT_EQ(script.previewY,
            (std::vector<int32_t>{top, -1, top + cell, top + 2 * cell, top + 4 * cell}))
      << "0, 2, 3, an empty cell, 4";
  EXPECT_EQ(Keys(), (KeyList{L"k0", L"k2", L"k3", L"k1", L"k4"}));
  EXPECT_FALSE(list_->IsDragging());
  EXPECT_EQ(list_->EntryButtons().size(), 5u);
  EXPECT_EQ(list_->GetGroupBox()->GetChildren().size(), 7u) << "5 entries and 2 arrows";
}

TEST_F(ImageListDragTest, EveryEntryAndArrowLetsDragsThroughOnce) {
  std::vector<fw::Button*> buttons = list_->EntryButtons();
  buttons.push_back(list_->GetScrollUpButton());
  buttons.push_back(list_->GetScrollDownButton());
  for (fw::Button* button : buttons) {
    auto* entry = dynamic_cast<EntryButton*>(button);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dragTrackings, 1);
  }
  // Without drag and drop no button asks for it.
  fw::LayoutAttributes plain{{"content-source", "image-list-drag-test-content"},
                             {"data-source", "image-list-drag-test-selected"},
                             {"onClick", "event-responder:image-list-drag-test-click"},
                             {"numCols", "1"},
                             {"scrolling", "top"},
                             {"numInView", "5"}};
  auto* still = dynamic_cast<fw::ImageListControl*>(
      fw::ObjectFactory().CreateChildObjects("imagelist", &palette_, plain));
  ASSERT_NE(still, nullptr);
  ASSERT_FALSE(still->EntryButtons().empty());
  for (fw::Button* button : still->EntryButtons())
    EXPECT_EQ(dynamic_cast<EntryButton*>(button)->dragTrackings, 0);
  EXPECT_EQ(dynamic_cast<EntryButton*>(still->GetScrollUpButton())->dragTrackings, 0);
}

TEST_F(ImageListDragTest, DropsThatMoveNothing) {
  const std::vector<fw::Button*> before = list_->EntryButtons();
  Drag(2, Row(2));
  EXPECT_EQ(Keys(), (KeyList{L"k0", L"k1", L"k2", L"k3", L"k4"}));
  EXPECT_EQ(list_->EntryButtons(), before) << "an own-cell drop rebuilds nothing";
  Drag(1, {10, a_ + 1 + 5 * 38 + 5});
  EXPECT_EQ(Keys(), (KeyList{L"k0", L"k1", L"k2", L"k3", L"k4"})) << "below the last row";
  EXPECT_EQ(list_->GetInsertionIndex(), -1);
  EXPECT_FALSE(list_->IsDragging()) << "the drag ended without a drop";
}

TEST_F(ImageListDragTest, ForeignDataIsRefused) {
  fw::ImageListControl::ImageListDragDropData otherType(0x54455854);
  EXPECT_FALSE(list_->CanAccept(&otherType));
  fw::ImageListControl::ImageListDragDropData foreign(0x696C6464);
  EXPECT_FALSE(list_->CanAccept(&foreign)) << "a key this list does not hold";
  list_->Drop(Row(0), &foreign);
  EXPECT_EQ(Keys(), (KeyList{L"k0", L"k1", L"k2", L"k3", L"k4"})) << "no empty entry inserted";
  EXPECT_FALSE(foreign.WasDropped());
}

TEST_F(ImageListDragTest, HoveringOverAnArrowPressesIt) {
  auto* down = dynamic_cast<EntryButton*>(list_->GetScrollDownButton());
  ASSERT_NE(down, nullptr);
  down->Enable();
  const ut::Rect r = down->GetBounds();
  const fw::Point onArrow{r.x + r.width / 2, r.y + r.height / 2};
  EXPECT_TRUE(list_->DragOver(onArrow));
  EXPECT_EQ(down->holdStarts, 1);
  list_->DragOver({onArrow.x, onArrow.y + 1});
  EXPECT_EQ(down->holdStarts, 1) << "pressed once while the pointer stays";
  const int stops = down->holdStops;
  list_->DragOver(Row(1));
  EXPECT_EQ(down->holdStops, stops + 1) << "moving away releases it";
  list_->DragOver(onArrow);
  list_->DragOver({ut::kUnsetLength, ut::kUnsetLength});
  EXPECT_EQ(down->holdStops, stops + 2) << "leaving the list releases it too";
  EXPECT_EQ(list_->GetInsertionIndex(), -1);
}

}  // namespace image_list_drag_test
