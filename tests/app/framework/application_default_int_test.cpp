#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/framework/ApplicationDefaults.h"
#include "tests/support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace fs = std::filesystem;

namespace {

TEST(ApplicationDefaultInt, ReadsALeadingDecimalIntegerElseTheFallback) {
  const char* old = std::getenv("BRUSHWERK_RESOURCES");
  const std::string saved = old != nullptr ? old : "";
  const fs::path dir = bwtest::FreshDir("default_int");
  bwtest::WriteFileBytes(dir / "ApplicationDefaults.xml",
                         "<application-defaults>"
                         "<default key=\"plain\" value=\"12\"/>"
                         "<default key=\"negative\" value=\"-7\"/>"
                         "<default key=\"spaced\" value=\"  42 frames\"/>"
                         "<default key=\"suffix\" value=\"30px\"/>"
                         "<default key=\"word\" value=\"many\"/>"
                         "<default key=\"empty\" value=\"\"/>"
                         "<default key=\"huge\" value=\"99999999999\"/>"
                         "</application-defaults>");
  setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
  fw::ForgetApplicationDefaults();

  const struct {
    const char* key;
    int expected;
  } cases[] = {{"plain", 12}, {"negative", -7}, {"spaced", 42}, {"suffix", 30},
               {"word", 5},   {"empty", 5},     {"huge", 5},    {"absent", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(fw::get_application_default_int(c.key, 5), c.expected);
  }

  if (old != nullptr)
    setenv("BRUSHWERK_RESOURCES", saved.c_str(), 1);
  else
    unsetenv("BRUSHWERK_RESOURCES");
  fw::ForgetApplicationDefaults();
}

}  // namespace
