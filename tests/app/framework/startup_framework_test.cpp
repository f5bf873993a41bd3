// Start-up phase 43: the interface layouts of the content's resources folder
// are in the object factory before any general initialiser runs, and each
// registered initialiser runs once per start-up.
#include "app/framework/StartupFramework.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "app/databinding/DataSourceSerializer.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "support/content_folders.h"
#include "support/test_env.h"

namespace startup_framework_test {
namespace {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

class Named : public fw::Object {
 public:
  explicit Named(fw::IFrameworkObject* parent) : Object(parent) {}
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override {
    Object::ReadLayoutAttributes(attributes);
    id = attributes["id"];
  }
  std::string id;
};
fw::ObjectCreator<Named> named_creator;

// What a dialog data object built at start-up sees of the interface.
struct SeesTheLayouts {
  static int runs;
  static std::string found;
  SeesTheLayouts() {
    ++runs;
    for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects())
      if (auto* named = dynamic_cast<Named*>(top)) found += named->id;
  }
};
int SeesTheLayouts::runs = 0;
std::string SeesTheLayouts::found;

TEST(InterfaceLayoutsPhase, LoadsTheLayoutsThenRunsEachInitialiserOnce) {
  const auto resources = bwtest::FreshDir("phase-43-resources");
  std::filesystem::create_directories(resources / "Layouts");
  std::ofstream(resources / "Layouts" / "Palette.xml")
      << "<brushwerk-ui><named id=\"palette\"/></brushwerk-ui>";
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Layouts"}});
  install_framework_services();
  fw::RegisterObjectCreator("named", &named_creator);
  SeesTheLayouts::runs = 0;
  SeesTheLayouts::found.clear();
  db::InstallFireUpOnes<SeesTheLayouts>();
  db::InstallFireUpOnes<SeesTheLayouts>();  // a second install is the same one

  ASSERT_NE(kInterfaceLayoutsPhase.run, nullptr);
  EXPECT_TRUE(kInterfaceLayoutsPhase.run());
  EXPECT_EQ(SeesTheLayouts::runs, 1);
  EXPECT_EQ(SeesTheLayouts::found, "palette");
  fw::ClearTopObjects();
}

}  // namespace
}  // namespace startup_framework_test
