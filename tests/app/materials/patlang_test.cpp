#include <gtest/gtest.h>

#include <string>

#include "app/materials/PatLang.h"
#include "support/app_alerts.h"

namespace {

constexpr const char* kColourKeys = ".KWROYLGCBPM";

PatLangOutcome Evaluate(const char* text, const char* alphabet = kWeaveCodeAlphabet) {
  patlang_reset();
  patlang_set_alphabet(alphabet);
  return patlang_evaluate_outcome(text);
}

std::string Repeated(const std::string& unit, size_t length) {
  std::string out;
  while (out.size() < length) out += unit;
  out.resize(length);
  return out;
}

struct Case {
  const char* text;
  std::string sequence;
};

TEST(PatLang, OperatorsGiveTheirSequences) {
  const Case cases[] = {
      {"1-8 -> 400", Repeated("12345678", 400)},
      {"8-1", "87654321"},
      {"1234|", "123432"},
      {"1 pal", "1"},
      {"1234 # 1", "4123"},
      {"1234 rot 7", "2341"},
      {"12 ~ 5678", "15261728"},
      {"12,34", "1234"},
      {"1234`", "4321"},
      {"1234 REV", "4321"},
      {"12 : 18", "1821"},
      {"1234 perm 21", "2143"},
      {"312 pbox abc", "cab"},
      {"12 -> 5", "12121"},
      {"12 * 3", "121212"},
      {"12 [] 23", "11222"},
      {"1 [] {12}", std::string(12, '1')},
      {"[1234 2]", "11223344"},
      {"[12 2 3 1|]", "1122322"},
      {"[ab cd 3]", "cccddd"},
      {"[ ]", ""},
      {"1<1", "123456781"},
      {"1<'1", "12345678123456781"},
      {"1 <> 3", "123"},
      {"15 <> 48", "12343218765678"},
      {"4 >< 1", "4321"},
      {"(1-4) , (8-5)", "12348765"},
      {"1-4|", "123432"},
  };
  for (const Case& c : cases) {
    const PatLangOutcome out = Evaluate(c.text);
    ASSERT_TRUE(out.sequence.has_value()) << c.text << " report " << out.report;
    EXPECT_EQ(*out.sequence, c.sequence) << c.text;
    EXPECT_EQ(out.report, kPatLangNoReport) << c.text;
  }
}

TEST(PatLang, OperandsAreLowerCasedAndMapLikeTheirCapitals) {
  PatLangOutcome out = Evaluate("K -> 400", kColourKeys);
  ASSERT_TRUE(out.sequence.has_value());
  EXPECT_EQ(*out.sequence, std::string(400, 'k'));
  patlang_to_codes(*out.sequence);
  EXPECT_EQ(uint8_t((*out.sequence)[0]), 0);  // K is the first key

  std::string codes = *Evaluate("1-8").sequence;
  patlang_to_codes(codes);
  EXPECT_EQ(codes, std::string("\0\1\2\3\4\5\6\7", 8));
}

struct Failing {
  const char* text;
  int16_t report;
};

TEST(PatLang, BadExpressionsGiveTheirReportAndNoSequence) {
  const Failing cases[] = {
      {"1*1020", kPatLangRepeatOutOfRange},
      {"1*0", kPatLangRepeatOutOfRange},
      {"1*x", kPatLangRepeatNotNumber},
      {"1 2", kPatLangOperatorMissing},
      {"~12", kPatLangLeadingOperator},
      {"rev", kPatLangLeadingOperator},
      {"", kPatLangNoOperand},
      {"1-1", kPatLangEqualRange},
      {"(1", kPatLangUnclosedParenthesis},
      {"1)", kPatLangNoGroupOpen},
      {"()", kPatLangEmptyParentheses},
      {"(1 2)", kPatLangParenthesesHoldMore},
      {"1 ~", kPatLangOneOperandOnly},
      {"12 [] ab", kPatLangBadBlockCount},
      {"12 -> 1024", kPatLangBadAmount},
      {"12 # x", kPatLangBadAmount},
      {"[12 200]", kPatLangRunCountTooLarge},
      {"[12 3 4]", kPatLangRunWithoutCount},
      {"[12; 3]", kPatLangBadRunCharacter},
      {"[12 3", kPatLangBadRunCharacter},
      {"1 + 2", kPatLangBadCharacter},
  };
  for (const Failing& c : cases) {
    const PatLangOutcome out = Evaluate(c.text);
    EXPECT_FALSE(out.sequence.has_value()) << c.text;
    EXPECT_EQ(out.report, c.report) << c.text;
  }
  EXPECT_EQ(Evaluate("1 + 2").character, '+');
}

TEST(PatLang, OverflowsCutTheResultAndReport) {
  const Failing cases[] = {
      {"12 * 600", kPatLangRepeatOverflow},
      {"1 [] {127} * 9", kPatLangRepeatOverflow},
      {"12 -> 1000 [] 2", kPatLangBlockOverflow},
      {"1 < a", kPatLangUpwardOverflow},  // a lies outside the range: never reached
      {"1 > a", kPatLangDownwardOverflow},
      {"(1 -> 600) ~ 2", kPatLangInterleaveOverflow},
  };
  for (const Failing& c : cases) {
    const PatLangOutcome out = Evaluate(c.text);
    ASSERT_TRUE(out.sequence.has_value()) << c.text;
    EXPECT_EQ(out.report, c.report) << c.text;
    const size_t cap = c.report == kPatLangBlockOverflow ? 1019 : 1020;
    EXPECT_EQ(out.sequence->size(), cap) << c.text;
  }
  // Extending and joining cut silently.
  const PatLangOutcome joined = Evaluate("(1 -> 1000) , (2 -> 1000)");
  ASSERT_TRUE(joined.sequence.has_value());
  EXPECT_EQ(joined.sequence->size(), 1020u);
  EXPECT_EQ(joined.report, kPatLangNoReport);
}

TEST(PatLang, EmptyOperandsAndIndexesOutsideTheirOperandAreSafe) {
  // An empty run list is an empty operand: the cyclic operators have
  // nothing to cycle through, and pbox picks nothing where L points past R.
  const Case cases[] = {
      {"[ ] ~ 12", ""},  {"12 ~ [ ]", ""},      {"[ ] [] 12", ""},   {"12 [] [ ]", ""},
      {"[ ] # 3", ""},   {"12 perm [ ]", "12"}, {"[ ] perm 21", ""}, {"[ ] <> 12", ""},
      {"12 >< [ ]", ""}, {"19 pbox ab", "a"},   {"12 pbox [ ]", ""}, {"[ ] -> 40", ""},
      {"[ ] -5", "5"},   {"[ ]|", ""},
  };
  for (const Case& c : cases) {
    const PatLangOutcome out = Evaluate(c.text);
    ASSERT_TRUE(out.sequence.has_value()) << c.text << " report " << out.report;
    EXPECT_EQ(*out.sequence, c.sequence) << c.text;
  }
}

TEST(PatLang, AnExpressionTooLargeForThePoolsFails) {
  std::string many = "1";
  for (int i = 0; i < 600; ++i) many += ",1";
  EXPECT_EQ(Evaluate(many.c_str()).report, kPatLangPoolExhausted);
  std::string nested(300, '(');
  nested += "1" + std::string(300, ')');
  EXPECT_EQ(Evaluate(nested.c_str()).report, kPatLangPoolExhausted);
  // Each evaluation starts afresh.
  EXPECT_EQ(*Evaluate("1-3").sequence, "123");
}

TEST(PatLang, OnlyTheReportingEvaluationShowsItsReport) {
  bwtest::AppAlerts alerts({kPatLangReportAlert});
  patlang_reset();
  patlang_set_alphabet(kWeaveCodeAlphabet);
  EXPECT_FALSE(patlang_evaluate_quiet("1 + 2").has_value());
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_FALSE(patlang_evaluate("1 + 2", kPatLangWarpThreadingContext).has_value());
  ASSERT_EQ(alerts.run_ids(), std::vector<int16_t>{kPatLangReportAlert});
  EXPECT_EQ(alerts.runs[0].texts[1], "+");
  // An overflow is shown as well, and its cut sequence kept.
  const std::optional<std::string> cut = patlang_evaluate("12 * 600", kPatLangWarpColoursContext);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->size(), 1020u);
  EXPECT_EQ(alerts.runs.size(), 2u);
}

}  // namespace
