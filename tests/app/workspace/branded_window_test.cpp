// The branded window's defaults and the plug-in bundle's failure states.
#include "app/workspace/BrandedWindow.h"
#include "app/workspace/welcome/SplashScreen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/workspace/PluginBundle.h"
#include "support/test_env.h"

namespace {

TEST(BrandedWindow, StartsWithTheDefaultItems) {
  CSplashScreen w;
  const QDRect bounds[4] = {
      {320, 380, 340, 530}, {340, 380, 360, 530}, {320, 530, 340, 605}, {365, 30, 465, 605}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.lines[i].size, 14.0f);
    EXPECT_EQ(w.lines[i].colour, 0u);
    EXPECT_TRUE(w.lines[i].text.empty());
    EXPECT_TRUE(w.lines[i].face.empty());
    EXPECT_EQ(w.lines[i].bounds.top, bounds[i].top);
    EXPECT_EQ(w.lines[i].bounds.left, bounds[i].left);
    EXPECT_EQ(w.lines[i].bounds.bottom, bounds[i].bottom);
    EXPECT_EQ(w.lines[i].bounds.right, bounds[i].right);
  }
  EXPECT_EQ(w.window, nullptr);
  EXPECT_TRUE(w.background.IsEmpty());
}

TEST(PluginBundle, MissingOrOutsideNamesLoadNothing) {
  const auto plugins = bwtest::FreshDir("plugin-bundles") / "PlugIns";
  std::filesystem::create_directories(plugins / "Empty");
  for (const char* name : {"Vedazoz.bundle", "Empty", "", ".", "..", "../x", "a/b"}) {
    SCOPED_TRACE(name);
    CocoaBundle b(name, plugins.string());
    EXPECT_FALSE(b.loaded);
    EXPECT_FALSE(b.initialised);
    EXPECT_EQ(b.bundle, nullptr);
    EXPECT_EQ(b.initializer, nullptr);
  }
  // The application's own folder has no such bundle either.
  CocoaBundle own("Vedazoz.bundle");
  EXPECT_FALSE(own.loaded);
}

TEST(PluginBundle, AnObjectWithoutTheEntryLoadsButIsNotInitialised) {
  // Any shared object without "__Initialize" will do: the system's zlib.
  const std::filesystem::path zlib = "/usr/lib/x86_64-linux-gnu/libz.so.1";
  if (!std::filesystem::exists(zlib)) GTEST_SKIP() << "no shared object to load";
  const auto plugins = bwtest::FreshDir("plugin-bundles-z") / "PlugIns";
  std::filesystem::create_directories(plugins / "Z");
  std::filesystem::copy_file(zlib, plugins / "Z" / "Z.so");
  CocoaBundle b("Z", plugins.string());
  EXPECT_TRUE(b.loaded);
  EXPECT_NE(b.bundle, nullptr);
  EXPECT_EQ(b.initializer, nullptr);
  EXPECT_FALSE(b.initialised);
}

}  // namespace
