// Change signals: order, reentrancy during an emission, and the reset.
#include "platform/os/signals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_calls;
bw::signals::Signal<int> g_changed{"changed"};

void first(int v) {
  g_calls += "a" + std::to_string(v);
}
void second(int v) {
  g_calls += "b" + std::to_string(v);
}
void drops_second(int v) {
  g_calls += "d" + std::to_string(v);
  g_changed.disconnect(&second);
}
void adds_second(int v) {
  g_calls += "e" + std::to_string(v);
  g_changed.connect(&second);
}

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::signals::reset_signals_for_tests();
    g_calls.clear();
  }
  void TearDown() override { bw::signals::reset_signals_for_tests(); }
};

TEST_F(SignalsTest, ListenersHearEachEmissionInConnectionOrderOnce) {
  g_changed(1);  // nobody listens: nothing happens
  g_changed.connect(&second);
  g_changed.connect(&first);
  g_changed.connect(&second);  // already connected
  g_changed(2);
  EXPECT_EQ(g_calls, "b2a2");
  g_changed.disconnect(&second);
  g_changed(3);
  EXPECT_EQ(g_calls, "b2a2a3");
  EXPECT_EQ(g_changed.listener_count(), 1u);
}

// A listener that drops a later one during an emission keeps it from being
// called; one connected during an emission hears only the next one.
TEST_F(SignalsTest, ChangesDuringAnEmissionTakeEffectSafely) {
  g_changed.connect(&drops_second);
  g_changed.connect(&second);
  g_changed(1);
  EXPECT_EQ(g_calls, "d1");
  g_calls.clear();
  g_changed.disconnect(&drops_second);
  g_changed.connect(&adds_second);
  g_changed(2);
  EXPECT_EQ(g_calls, "e2");
  g_changed(3);
  EXPECT_EQ(g_calls, "e2e3b3");
}

TEST_F(SignalsTest, ResetDisconnectsEverySignalThatHadListeners) {
  g_changed.connect(&first);
  ASSERT_EQ(bw::signals::connected_signals().size(), 1u);
  EXPECT_STREQ(bw::signals::connected_signals()[0].name, "changed");
  bw::signals::reset_signals_for_tests();
  EXPECT_TRUE(bw::signals::connected_signals().empty());
  g_changed(4);
  EXPECT_EQ(g_calls, "");
}

}  // namespace
