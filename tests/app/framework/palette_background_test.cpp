// The older palettes' background colour, set by "palette-background"
// elements of the layout files, and what the framework registers before the
// first layout is read.
#include "app/framework/PaletteBackground.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "tests/support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace palette_background_test {

TEST(PaletteBackground, ReadsItsColourAsHexadecimal) {
  EXPECT_EQ(get_palette_background_color(), 0xFFB9B9B9u);
  struct Case {
    std::string text;
    uint32_t expected;
  } cases[] = {{"b9b9b9", 0x00B9B9B9u}, {"0xFF102030", 0xFF102030u},
               {"", 0xFF102030u},       {"zz", 0xFF102030u},
               {"12zz", 0x12u},         {"0X1f", 0x1Fu},
               {"-1", 0x1Fu},           {"1FFFFFFFF", 0x1Fu},
               {"  a0", 0xA0u}};
  set_palette_background_color(0x00B9B9B9u);
  uint32_t last = 0x00B9B9B9u;
  for (const Case& c : cases) {
    fw::PaletteBackground element(nullptr);
    std::map<std::string, std::string> attributes{{"color", c.text}};
    element.ReadLayoutAttributes(attributes);
    EXPECT_EQ(get_palette_background_color(), c.expected) << c.text;
    last = c.expected;
  }
  // No "color" at all: unchanged.
  fw::PaletteBackground bare(nullptr);
  std::map<std::string, std::string> none;
  bare.ReadLayoutAttributes(none);
  EXPECT_EQ(get_palette_background_color(), last);
}

TEST(PaletteBackground, LayoutElementsSetItAndTheLastOneWins) {
  install_framework_services();
  const auto dir = bwtest::FreshDir("palette-background");
  bwtest::WriteFileBytes(dir / "colours.xml",
                         R"(<brushwerk-ui>
  <palette-background color="0xFF010203" x="10" width="200" id="first"/>
  <palette-background color="0x00445566"/>
  <palette-background/>
</brushwerk-ui>)");
  ASSERT_TRUE(fw::ObjectFactory().LoadLayoutFile((dir / "colours.xml").string(), true, nullptr));
  EXPECT_EQ(get_palette_background_color(), 0x00445566u);
  // Position, size and id are not read: the object keeps Object's defaults.
  ASSERT_EQ(fw::ObjectFactory().TopObjects().size(), 3u);
  auto* first = dynamic_cast<fw::Object*>(fw::ObjectFactory().TopObjects().front());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->GetID().empty());
  // Destroying the elements keeps the colour.
  fw::ClearTopObjects();
  EXPECT_EQ(get_palette_background_color(), 0x00445566u);
}

TEST(FrameworkRegistrations, ExistBeforeAnyLayoutIsRead) {
  install_framework_services();
  for (const char* tag : {"palette-background", "extern"}) {
    std::unique_ptr<fw::IFrameworkObject> made(fw::ItemFactory::CreateByTag(tag, nullptr));
    EXPECT_NE(made, nullptr) << tag;
  }
  auto* toggle = dynamic_cast<db::DataSource<bool>*>(
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), "ds-toggle-test"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->GetValue());
  // A second install finds them in place.
  install_framework_services();
  EXPECT_EQ(db::FindOrCreateDataSource(db::GetDataSourceCollection(), "ds-toggle-test"), toggle);
}

}  // namespace palette_background_test
