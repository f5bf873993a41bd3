// A fresh data-source registry and preference store for each test, with no
// preferences file left from an earlier one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "foundation/TextEncoding.h"

namespace dbtest {

// The preferences file the store reads and writes.
inline std::string PrefsPath() {
  std::wstring p;
  Quarn::Brushwerk::DataBinding::ResolvePreferencesFilePath(p);
  return WStringToUTF8(p);
}

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quarn::Brushwerk::DataBinding::ResetDataSourceRegistryForTests();
    Quarn::Brushwerk::DataBinding::ResetPreferenceStoreForTests();
    std::remove(PrefsPath().c_str());
  }
  void TearDown() override {
    Quarn::Brushwerk::DataBinding::ResetDataSourceRegistryForTests();
    Quarn::Brushwerk::DataBinding::ResetPreferenceStoreForTests();
  }
};

}  // namespace dbtest
