#include "app/colour/TonebridgeCompiler.h"

#include <gtest/gtest.h>

#include "app/services/Alerts.h"

#include "app/colour/tonebridge_test_tokens.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace tonebridge_test;

TonebridgeFormula formula(std::initializer_list<TonebridgeToken> tokens) {
  return TonebridgeFormula(tokens);
}

std::vector<int16_t> error_numbers(const TonebridgeProgram& p) {
  std::vector<int16_t> out;
  for (const TonebridgeCompileError& e : p.errors) out.push_back(e.number);
  return out;
}

TEST(TonebridgeCompiler, AssignmentOfAProductIsAMultiplyIntoATemporaryThenAnAssignment) {
  const TonebridgeProgram p = tonebridge_compile(formula(
      {tok(kRed), tok(kToneAssign), tok(kRed), tok(kToneMultiply), tok(kToneNumber, 2048)}));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.instructions.size(), 2u);
  const TonebridgeInstruction& mul = p.instructions[0];
  EXPECT_EQ(mul.opcode, 5);
  EXPECT_EQ(mul.argument_count, 2);
  EXPECT_EQ(mul.operands[0].kind, 1);
  EXPECT_EQ(mul.operands[0].flags, kToneSourceFlag);
  EXPECT_EQ(mul.operands[1].kind, kToneKindConstant);
  EXPECT_EQ(mul.operands[1].value, 2048);
  EXPECT_NE(mul.operands[0].slot, mul.operands[1].slot);
  EXPECT_EQ(mul.destination.kind, kToneKindSlot);
  const TonebridgeInstruction& assign = p.instructions[1];
  EXPECT_EQ(assign.opcode, 1);
  EXPECT_EQ(assign.argument_count, 1);
  EXPECT_EQ(assign.operands[0], mul.destination);
  EXPECT_EQ(assign.destination.kind, 1);
  EXPECT_EQ(assign.destination.flags, kToneSourceFlag);
}

TEST(TonebridgeCompiler, CompoundAssignmentAddsIntoATemporaryAndAssignsItToTheVariable) {
  const TonebridgeProgram p =
      tonebridge_compile(formula({var("a"), tok(kToneAddAssign), tok(kToneNumber, 2048)}));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.instructions.size(), 2u);
  EXPECT_EQ(p.instructions[0].opcode, 3);
  EXPECT_EQ(p.instructions[0].operands[0].kind, kToneKindSlot);
  EXPECT_EQ(p.instructions[1].opcode, 1);
  EXPECT_EQ(p.instructions[1].operands[0], p.instructions[0].destination);
  EXPECT_EQ(p.instructions[1].destination, p.instructions[0].operands[0]);
}

TEST(TonebridgeCompiler, FunctionCallsTakeTheirArgumentsFromParenthesesAndSeparators) {
  const TonebridgeProgram p = tonebridge_compile(formula(
      {tok(kMin), tok(kToneOpen), tok(kRed), tok(kToneArgument), tok(kGreen), tok(kToneClose)}));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.instructions.size(), 1u);
  EXPECT_EQ(p.instructions[0].opcode, 8);
  EXPECT_EQ(p.instructions[0].argument_count, 2);
  EXPECT_EQ(p.instructions[0].operands[0].kind, 1);
  EXPECT_EQ(p.instructions[0].operands[1].kind, 2);
  EXPECT_EQ(p.instructions[0].destination.kind, kToneKindSlot);

  // A swap has no result, so nothing is left for the statement.
  const TonebridgeProgram swap = tonebridge_compile(formula(
      {tok(kSwap), tok(kToneOpen), tok(kRed), tok(kToneArgument), tok(kGreen), tok(kToneClose)}));
  ASSERT_TRUE(swap.ok);
  ASSERT_EQ(swap.instructions.size(), 1u);
  EXPECT_EQ(swap.instructions[0].destination.kind, 0);
}

TEST(TonebridgeCompiler, VariablesShareASlotExactlyWhenTheirNamesAreEqual) {
  const TonebridgeProgram p =
      tonebridge_compile(formula({var("a"), tok(kToneAssign), var("b"), tok(kToneAdd), var("a")}));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.instructions.size(), 2u);
  const TonebridgeInstruction& add = p.instructions[0];
  EXPECT_NE(add.operands[0].slot, add.operands[1].slot);
  EXPECT_EQ(add.operands[1].slot, p.instructions[1].destination.slot);
}

TEST(TonebridgeCompiler, PrecedenceMultipliesBeforeAdding) {
  // red = green + red * 0.5: the multiply comes first.
  const TonebridgeProgram p =
      tonebridge_compile(formula({tok(kRed), tok(kToneAssign), tok(kGreen), tok(kToneAdd),
                                  tok(kRed), tok(kToneMultiply), tok(kToneNumber, 2048)}));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.instructions.size(), 3u);
  EXPECT_EQ(p.instructions[0].opcode, 5);
  EXPECT_EQ(p.instructions[1].opcode, 3);
  EXPECT_EQ(p.instructions[1].operands[1], p.instructions[0].destination);
  EXPECT_EQ(p.instructions[2].opcode, 1);
}

TEST(TonebridgeCompiler, ReportsItsErrorsAndFails) {
  std::vector<TonebridgeToken> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back(tok(kRed));
  std::vector<TonebridgeToken> deep;
  for (int i = 0; i < 40; ++i) deep.push_back(tok(kToneOpen));
  struct Case {
    const char* what;
    TonebridgeFormula tokens;
    int16_t error;
  };
  const Case cases[] = {
      {"one argument for two", formula({tok(kMin), tok(kToneOpen), tok(kRed), tok(kToneClose)}),
       kToneErrorArguments},
      {"two values in a group", formula({tok(kToneOpen), tok(kRed), tok(kGreen), tok(kToneClose)}),
       kToneErrorGroupValue},
      {"trailing addition", formula({tok(kRed), tok(kToneAdd)}), kToneErrorArithmetic},
      {"assignment without a right side", formula({tok(kRed), tok(kToneAssign)}),
       kToneErrorAssignment},
      {"compound without a right side", formula({tok(kRed), tok(kToneAddAssign)}),
       kToneErrorCompound},
      {"eleven operands", eleven, kToneErrorTooManyOperands},
      {"unbalanced closing parenthesis", formula({tok(kRed), tok(kToneClose), tok(kGreen)}),
       kToneErrorGroupValue},
      {"groups nested too deep", deep, kToneErrorTooDeep},
  };
  for (const Case& c : cases) {
    const TonebridgeProgram p = tonebridge_compile(c.tokens);
    EXPECT_FALSE(p.ok) << c.what;
    EXPECT_TRUE(p.instructions.empty()) << c.what;
    const std::vector<int16_t> errors = error_numbers(p);
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_EQ(errors.front(), c.error) << c.what;
  }
}

TEST(TonebridgeCompiler, EmptyFormulaIsAnEmptyProgram) {
  const TonebridgeProgram p = tonebridge_compile({});
  EXPECT_TRUE(p.ok);
  EXPECT_TRUE(p.instructions.empty());
  const TonebridgeProgram ended = tonebridge_compile(formula({tok(kToneEnd)}));
  EXPECT_TRUE(ended.ok);
  EXPECT_TRUE(ended.instructions.empty());
}

TEST(TonebridgeCompiler, RefusesFormulasBeyondItsBuffersInsteadOfOverrunningThem) {
  // Statements of "a = red * red" use three slots and two instructions
  // each: enough of them pass the 64 instructions first, and with fresh
  // variable names the 256 slots.
  TonebridgeFormula longer;
  for (int i = 0; i < 40; ++i) {
    if (i > 0) longer.push_back(tok(kToneStatement));
    longer.push_back(var("a"));
    longer.push_back(tok(kToneAssign));
    longer.push_back(tok(kRed));
    longer.push_back(tok(kToneMultiply));
    longer.push_back(tok(kRed));
  }
  const TonebridgeProgram p = tonebridge_compile(longer);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(error_numbers(p), std::vector<int16_t>{kToneErrorTooLong});

  TonebridgeFormula many;
  for (int i = 0; i < 300; ++i) {
    if (i > 0) many.push_back(tok(kToneStatement));
    const std::string name = "v" + std::to_string(i);
    many.push_back(tok(kToneVariable, 0, name.c_str()));
  }
  const TonebridgeProgram slots = tonebridge_compile(many);
  EXPECT_FALSE(slots.ok);
  EXPECT_EQ(error_numbers(slots), std::vector<int16_t>{kToneErrorTooManySlots});
}

TEST(TonebridgeCompiler, MixTakesThreeArguments) {
  const TonebridgeProgram p = tonebridge_compile(
      formula({tok(kMix), tok(kToneOpen), tok(kRed), tok(kToneArgument), tok(kGreen),
               tok(kToneArgument), tok(kToneNumber, 1024), tok(kToneClose)}));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.instructions.size(), 1u);
  EXPECT_EQ(p.instructions[0].opcode, 7);
  EXPECT_EQ(p.instructions[0].operands[2].value, 1024);
}

TEST(TonebridgeCompiler, CodeTableCoversEveryPaletteWithItsTokenCount) {
  int per_palette[5] = {};
  for (int16_t code = 0; code <= kToneLastCode; ++code) {
    const TonebridgeCodeInfo* info = tonebridge_code_info(code);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->code, code);
    if (info->palette >= 0 && info->palette <= 2) ++per_palette[info->palette];
  }
  EXPECT_EQ(per_palette[0], 36);
  EXPECT_EQ(per_palette[1], 13);
  EXPECT_EQ(per_palette[2], 27);
  EXPECT_EQ(tonebridge_code_info(91), nullptr);
}

TEST(TonebridgeCompiler, OutsideTheDialogOnlyTheFirstErrorIsShownWithItsText) {
  static std::vector<std::pair<int16_t, int16_t>> shown;
  shown.clear();
  set_shown_table_message_watcher([](int16_t table, int16_t index) {
    shown.push_back({table, index});
  });
  const TonebridgeProgram p =
      tonebridge_compile(formula({tok(kToneOpen), tok(kRed), tok(kGreen), tok(kToneClose),
                                  tok(kToneStatement), tok(kRed), tok(kToneAdd)}));
  ASSERT_EQ(p.errors.size(), 2u);
  tonebridge_show_errors(p);
  set_shown_table_message_watcher(nullptr);
  EXPECT_EQ(shown,
            (std::vector<std::pair<int16_t, int16_t>>{{kToneStringTable, kToneErrorGroupValue}}));
  EXPECT_FALSE(tonebridge_message_text(kToneErrorGroupValue).empty());
}

}  // namespace
