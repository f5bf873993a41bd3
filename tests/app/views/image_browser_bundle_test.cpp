// The image-browser bundle: loaded once on first use, absent without harm.
#include "app/views/ImageBrowserBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_env.h"

namespace {

struct ResourcesAt {
  explicit ResourcesAt(const std::filesystem::path& dir) {
    if (const char* was = std::getenv("BRUSHWERK_RESOURCES")) saved_ = was, had_ = true;
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
  }
  ~ResourcesAt() {
    if (had_)
      setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
  }
  std::string saved_;
  bool had_ = false;
};

TEST(ImageBrowserBundle, AMissingBundleIsLoadedOnceAndShowsNothing) {
  ReleaseReradazOzurir();  // harmless without an object
  ReleaseReradazOzurir();
  const ResourcesAt resources(bwtest::FreshDir("res"));
  ReradazOzurir* first = GetReradazOzurir();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->IsLoaded());
  EXPECT_FALSE(first->IsInitialised());
  EXPECT_EQ(first->GetImageBrowserEntry(), nullptr);
  EXPECT_EQ(GetReradazOzurir(), first);
  EXPECT_FALSE(ShowPagesInImageBrowser({"page-1", "page-2"}, "/tmp/book"));
  ReleaseReradazOzurir();
}

TEST(ImageBrowserBundle, ABundleThatIsNoLibraryDoesNotLoad) {
  const std::filesystem::path res = bwtest::FreshDir("res");
  std::filesystem::create_directories(res / "PlugIns");
  bwtest::WriteFileBytes(res / "PlugIns" / "Vedazoz.so", "not a shared object");
  const ResourcesAt resources(res);
  EXPECT_EQ(bw::platform::BundleExecutablePath(kImageBrowserBundle),
            (res / "PlugIns" / "Vedazoz.so").string());
  ReradazOzurir* bundle = GetReradazOzurir();
  ASSERT_NE(bundle, nullptr);
  EXPECT_FALSE(bundle->IsLoaded());
  EXPECT_EQ(bundle->GetImageBrowserEntry(), nullptr);
  ReleaseReradazOzurir();
  // Names never lead out of the plug-ins folder.
  EXPECT_EQ(bw::platform::BundleExecutablePath("../evil.bundle"), "");
  EXPECT_EQ(bw::platform::BundleExecutablePath(".bundle"), "");
}

}  // namespace
