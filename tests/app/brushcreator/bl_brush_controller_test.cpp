#include "app/brushcreator/BLBrushController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrushEngine/dabs/PenMaker.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushes/CurrentBrush.h"

namespace bl_brush_controller_test {
namespace {

using Quarn::Brushwerk::BrushCreator::BLBroadcaster;
using Quarn::Brushwerk::BrushCreator::BLBrushController;
using Quarn::Brushwerk::BrushCreator::BLListener;
using Quarn::Brushwerk::BrushCreator::kBLMsgNone;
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

TEST(BLBroadcasterTest, ValueMessageAndManyBroadcasters) {
  BLBroadcaster slider;
  Recorder tab;
  slider.AddListener(&tab);
  int32_t value = 0;
  slider.BroadcastValueMessage(&value);  // no value message yet
  EXPECT_TRUE(tab.heard.empty());
  slider.SetValueMessage(5);
  slider.BroadcastValueMessage(&value);
  ASSERT_EQ(tab.heard.size(), 1u);
  EXPECT_EQ(tab.heard[0].message, 5);
  EXPECT_EQ(tab.heard[0].parameter, &value);
  slider.SetValueMessage(kBLMsgNone);
  slider.BroadcastValueMessage(&value);
  EXPECT_EQ(tab.heard.size(), 1u);

  // A listener of three broadcasters, destroyed: none of them holds it.
  BLBroadcaster a, b, c;
  {
    Recorder window;
    for (BLBroadcaster* x : {&a, &b, &c}) x->AddListener(&window);
    EXPECT_EQ(window.Broadcasters().size(), 3u);
  }
  for (BLBroadcaster* x : {&a, &b, &c}) EXPECT_TRUE(x->Listeners().empty());
}

// Records of distinct sizes, so that which one is current shows.
brush_variant Sized(float radius, int32_t dab) {
  brush_variant v = current_brush_variant();
  v.radius = radius;
  v.dab_type = dab;
  return v;
}

TEST(BLBrushControllerTest, SetCurrentVariantOutsideABracketStaysAndTellsOnce) {
  BLBrushController& controller = BLBrushController::GetInstance();
  install_brushcreator_services();  // the engine's pen build tells the controller too
  Recorder window;
  controller.AddListener(&window);
  controller.SetCurrentVariant(Sized(12.0f, 2), false, 0.0f);
  EXPECT_EQ(current_brush_variant().radius, 12.0f);
  EXPECT_EQ(current_brush_variant().dab_type, 2);
  ASSERT_EQ(window.heard.size(), 1u);
  EXPECT_EQ(window.heard[0].message, kBLMsgVariantChanged);
  EXPECT_EQ(window.heard[0].parameter, nullptr);
  EXPECT_FALSE(controller.HoldsSavedVariant());
  controller.ResetForTests();
}

TEST(BLBrushControllerTest, BracketsPutTheUsersVariantBackSilently) {
  BLBrushController& controller = BLBrushController::GetInstance();
  controller.SetCurrentVariant(Sized(20.0f, 0), false, 0.0f);
  Recorder window;
  controller.AddListener(&window);

  BLBrushController::BeginUpdate();
  controller.SetCurrentVariant(Sized(5.0f, 3), false, 0.0f);
  controller.SetCurrentVariant(Sized(6.0f, 4), false, 0.0f);
  EXPECT_EQ(current_brush_variant().dab_type, 4);
  controller.BroadcastVariantChange();  // held back inside
  BLBrushController::EndUpdate();
  EXPECT_EQ(current_brush_variant().radius, 20.0f);
  EXPECT_EQ(current_brush_variant().dab_type, 0);
  EXPECT_TRUE(window.heard.empty());

  // Nested: only the outer end restores.
  BLBrushController::BeginUpdate();
  BLBrushController::BeginUpdate();
  controller.SetCurrentVariant(Sized(7.0f, 3), false, 0.0f);
  BLBrushController::EndUpdate();
  EXPECT_EQ(current_brush_variant().dab_type, 3);
  {
    // The guard's end is the outer one.
    Quarn::Brushwerk::BrushCreator::BLUpdateBracket bracket;
    BLBrushController::EndUpdate();
  }
  EXPECT_EQ(current_brush_variant().dab_type, 0);
  EXPECT_EQ(controller.UpdateDepth(), 0);
  EXPECT_TRUE(window.heard.empty());
  controller.ResetForTests();
}

TEST(BLBrushControllerTest, MaximumAndKeptSize) {
  BLBrushController& controller = BLBrushController::GetInstance();
  struct Case {
    float current, installed;
    bool keep;
    float maximum, expected;
  };
  const Case cases[] = {
      {10.0f, 40.0f, false, 7.0f, 7.0f},   // capped
      {10.0f, 3.0f, false, 7.0f, 3.0f},    // below the cap
      {10.0f, 40.0f, false, 0.0f, 40.0f},  // no cap
      {10.0f, 40.0f, true, 7.0f, 10.0f},   // kept even with a cap
      {10.0f, 3.0f, true, 0.0f, 10.0f},
  };
  for (const Case& c : cases) {
    controller.SetCurrentVariant(Sized(c.current, 0), false, 0.0f);
    controller.SetCurrentVariant(Sized(c.installed, 2), c.keep, c.maximum);
    EXPECT_EQ(current_brush_variant().radius, c.expected) << c.installed << " " << c.maximum;
    EXPECT_EQ(current_brush_variant().dab_type, 2);
  }
  controller.ResetForTests();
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

  // A stray end is ignored: the controller does not fall silent.
  BLBrushController::EndUpdate();
  EXPECT_EQ(controller.UpdateDepth(), 0);
  notify_brush_creator_variant_change();
  EXPECT_EQ(window.heard.size(), 3u);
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
