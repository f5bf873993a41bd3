#include "app/brushcreator/BLBrushController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrushEngine/dabs/PenMaker.h"
#include "app/brushcreator/brushcreator_wiring.h"

namespace bl_brush_controller_test {
namespace {

using Quarn::Brushwerk::BrushCreator::BLBroadcaster;
using Quarn::Brushwerk::BrushCreator::BLBrushController;
using Quarn::Brushwerk::BrushCreator::BLListener;
using Quarn::Brushwerk::BrushCreator::kBLMsgVariantChanged;

struct Heard {
  int32_t message;
  void* parameter;
};

class Recorder : public BLListener {
 public:
  void ListenToMessage(int32_t message, void* parameter) override {
    heard.push_back({message, parameter});
    if (on_message) on_message();
  }
  std::vector<Heard> heard;
  void (*on_message)() = nullptr;
};

TEST(BLBroadcasterTest, ListenersHearInOrderAndEitherSideUnhooks) {
  auto broadcaster = std::make_unique<BLBroadcaster>();
  Recorder a;
  auto b = std::make_unique<Recorder>();
  broadcaster->AddListener(&a);
  broadcaster->AddListener(b.get());
  broadcaster->AddListener(&a);  // twice: hears everything twice
  broadcaster->AddListener(nullptr);
  int x = 0;
  broadcaster->BroadcastMessage(8, &x);
  ASSERT_EQ(a.heard.size(), 2u);
  EXPECT_EQ(a.heard[0].message, 8);
  EXPECT_EQ(a.heard[0].parameter, &x);
  EXPECT_EQ(b->heard.size(), 1u);
  EXPECT_EQ(a.Broadcasters().size(), 2u);

  b.reset();  // a listener destroyed first leaves no dangling entry
  EXPECT_EQ(broadcaster->Listeners().size(), 2u);
  broadcaster->RemoveListener(&a);  // every occurrence, both sides
  EXPECT_TRUE(broadcaster->Listeners().empty());
  EXPECT_TRUE(a.Broadcasters().empty());

  broadcaster->AddListener(&a);
  broadcaster.reset();  // and a broadcaster destroyed first
  EXPECT_TRUE(a.Broadcasters().empty());
}

// A listener that leaves while it hears a message: the ones after it are
// still told, and it is not told again.
TEST(BLBroadcasterTest, ListenerMayLeaveWhileItHears) {
  BLBroadcaster broadcaster;
  static BLBroadcaster* from = nullptr;
  static Recorder* leaver = nullptr;
  Recorder first, second;
  from = &broadcaster;
  leaver = &first;
  first.on_message = [] { from->RemoveListener(leaver); };
  broadcaster.AddListener(&first);
  broadcaster.AddListener(&second);
  broadcaster.AddListener(&first);
  broadcaster.BroadcastMessage(3, nullptr);
  EXPECT_EQ(first.heard.size(), 1u);
  EXPECT_EQ(second.heard.size(), 1u);
}

TEST(BLBrushControllerTest, VariantChangeIsHeldBackInsideABracket) {
  BLBrushController& controller = BLBrushController::GetInstance();
  EXPECT_EQ(&controller, &BLBrushController::GetInstance());
  Recorder window;
  controller.AddListener(&window);
  controller.BroadcastVariantChange();
  ASSERT_EQ(window.heard.size(), 1u);
  EXPECT_EQ(window.heard[0].message, kBLMsgVariantChanged);
  EXPECT_EQ(window.heard[0].parameter, nullptr);

  BLBrushController::BeginUpdate();
  BLBrushController::BeginUpdate();
  notify_brush_creator_variant_change();
  BLBrushController::EndUpdate();
  notify_brush_creator_variant_change();
  EXPECT_EQ(window.heard.size(), 1u);
  BLBrushController::EndUpdate();
  notify_brush_creator_variant_change();
  EXPECT_EQ(window.heard.size(), 2u);

  // An unbalanced end holds it back too.
  BLBrushController::EndUpdate();
  notify_brush_creator_variant_change();
  EXPECT_EQ(window.heard.size(), 2u);
  EXPECT_EQ(controller.UpdateDepth(), -1);
  controller.ResetForTests();
  EXPECT_TRUE(window.Broadcasters().empty());
}

TEST(BLBrushControllerTest, PenBuildOfTheEngineReachesTheController) {
  Recorder window;
  BLBrushController::GetInstance().AddListener(&window);
  pen_brush_changed();
  EXPECT_TRUE(window.heard.empty());  // not wired yet
  install_brushcreator_services();
  pen_brush_changed();
  ASSERT_EQ(window.heard.size(), 1u);
  EXPECT_EQ(window.heard[0].message, kBLMsgVariantChanged);
  BLBrushController::GetInstance().RemoveListener(&window);
}

}  // namespace
}  // namespace bl_brush_controller_test
