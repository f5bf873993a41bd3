// Script texts of the system's scripting component: none exists here.
#include "app/workspace/platform/AppleScript.h"

#include <gtest/gtest.h>

#include <string>

TEST(AppleScript, WithoutAScriptingComponentEveryScriptAnswersMinus50AndLeavesTheResult) {
  std::string result = "kept";
  EXPECT_EQ(RunAppleScript("return \"abc\"", &result), -50);
  EXPECT_EQ(result, "kept");
  EXPECT_EQ(RunAppleScript("error 1", nullptr), -50);
}
