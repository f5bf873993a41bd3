// The welcome frames' channel addresses from section "TokenizedURL".
#include "app/workspace/welcome/ChannelTags.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/LanguageSelection.h"
#include "app/services/StringTables.h"

namespace {

std::string resolved(CChannelTag& tag, bool* found) {
  TVXStringUTF8 address("unchanged");
  *found = tag.Resolve(address);
  return address.UTF8String();
}

TEST(ChannelTags, EachFrameReadsItsOwnEntryWithTheLanguageCodeEverywhere) {
  ASSERT_TRUE(GetStringTables().ReadText(
      "<s><category key=\"TokenizedURL\">"
      "<string key=\"LeftWelcome\" "
      "value=\"https://w.example/&lt;LangCode&gt;/l?lang=&lt;LangCode&gt;\"/>"
      "<string key=\"RightWelcome\" value=\"https://w.example/right\"/>"
      "</category></s>",
      false, false));
  const std::string code = language_code();
  ASSERT_FALSE(code.empty());
  bool found = false;
  CLeftChannelTag left;
  EXPECT_EQ(resolved(left, &found), "https://w.example/" + code + "/l?lang=" + code);
  EXPECT_TRUE(found);
  CRightChannelTag right;
  EXPECT_EQ(resolved(right, &found), "https://w.example/right");
  EXPECT_TRUE(found);
}

// An empty entry gives the frame no online address; a missing one must not
// give it the tables' placeholder text as an address either.
TEST(ChannelTags, EmptyOrMissingEntriesResolveToNothing) {
  ASSERT_TRUE(GetStringTables().ReadText(
      "<s><category key=\"TokenizedURL\"><string key=\"RightWelcome\" value=\"\"/>"
      "<string key=\"Elsewhere\" value=\"https://w.example/x\"/></category></s>",
      false, false));
  bool found = true;
  CRightChannelTag right;
  EXPECT_EQ(resolved(right, &found), "unchanged");
  EXPECT_FALSE(found);
  CLeftChannelTag left;
  TVXStringUTF8 address("unchanged");
  EXPECT_FALSE(left.ResolveTag("NoSuchChannel", address));
  EXPECT_EQ(address.UTF8String(), "unchanged");
}

}  // namespace
