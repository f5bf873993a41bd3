// What the windows area registers when installed: the "custom" element's
// toolbox window and the two palette types, again after a reset.
#include <gtest/gtest.h>

#include <memory>

#include "app/framework/ObjectFactory.h"
#include "app/windows/WindowTypes.h"
#include "app/windows/mac/CustomWindowPeer.h"
#include "app/windows/mac/StandardPalettePeer.h"
#include "app/windows/mac/TemporalPalettePeer.h"
#include "app/windows/windows_wiring.h"

namespace fw = Quarn::Brushwerk::Framework;

namespace palette_registration_test {
namespace {

TEST(PaletteRegistration, InstallRegistersTheCustomTagAndBothPaletteTypes) {
  for (int round = 0; round < 2; ++round) {
    fw::reset_window_types_for_tests();
    EXPECT_EQ(fw::CreateCustomType("StandardPalette", nullptr), nullptr);
    install_windows_services();
    std::unique_ptr<fw::IFrameworkObject> object(fw::ItemFactory::CreateByTag("custom", nullptr));
    auto* window = dynamic_cast<fw::Mac::CustomWindow*>(object.get());
    ASSERT_NE(window, nullptr) << round;
    std::unique_ptr<fw::ICustomType> standard(fw::CreateCustomType("StandardPalette", window));
    std::unique_ptr<fw::ICustomType> temporal(fw::CreateCustomType("TemporalPalette", window));
    EXPECT_NE(dynamic_cast<fw::Mac::StandardPalette*>(standard.get()), nullptr) << round;
    EXPECT_NE(dynamic_cast<fw::Mac::TemporalPalette*>(temporal.get()), nullptr) << round;
    EXPECT_EQ(fw::CreateCustomType("standardpalette", window), nullptr);
  }
}

}  // namespace
}  // namespace palette_registration_test
