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
    Quarn::Brushwerk::DataBinding::reset_data_source_registry_for_tests();
    Quarn::Brushwerk::DataBinding::reset_preference_store_for_tests();
    std::remove(PrefsPath().c_str());
  }
  void TearDown() override {
    Quarn::Brushwerk::DataBinding::reset_data_source_registry_for_tests();
    Quarn::Brushwerk::DataBinding::reset_preference_store_for_tests();
  }
};

}  // namespace dbtest
