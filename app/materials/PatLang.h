// The pattern expressions a weave's four thread sequences are written in: one
// line of text that evaluates to a sequence of at most 1,020 characters drawn
// from an alphabet the caller sets ("1-8 -> 400": shafts 1 to 8 rising,
// repeated to 400 threads).
//
// Evaluation runs in three passes over module-level state: the tokenizer
// (ParsePatLang), the grouping parser that builds the expression tree by
// operator strength (patlang_build_tree) and the recursive evaluator
// (patlang_eval_node). All working storage comes from three bump pools
// (500 tokens, 250 groups, 10,000 bytes of text) that patlang_reset empties;
// nothing is freed one by one and the work of every operator is bounded by
// the 1,020-character cap. Only the final sequence is copied out.
//
// Call order: patlang_reset, patlang_set_alphabet, patlang_evaluate (or
// _quiet), and for stored sequences patlang_to_codes with the alphabet
// still set. Main thread only: the state makes evaluation non-reentrant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The alphabet of threading and treadling codes.
inline constexpr const char* kWeaveCodeAlphabet = ".1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The longest sequence an expression yields.
inline constexpr int32_t kPatLangMaxLength = 1020;

// The reports: entries of string table 1 naming what went wrong (shown
// under the context entry of the field evaluated).
enum PatLangReport : int16_t {
  kPatLangNoReport = 0,
  kPatLangNoGroupLeft = 416,
  kPatLangNoOperand = 417,
  kPatLangOperatorMissing = 418,
  kPatLangOperatorWithoutOperand = 419,
  kPatLangOneOperandOnly = 420,
  kPatLangEmptyParentheses = 421,
  kPatLangParenthesesHoldMore = 422,
  kPatLangNoGroupAtEnd = 423,
  kPatLangUnclosedParenthesis = 424,
  kPatLangEqualRange = 425,
  kPatLangBadBlockCount = 426,
  kPatLangRepeatNotNumber = 427,
  kPatLangRepeatOutOfRange = 428,
  kPatLangBadAmount = 429,
  kPatLangPoolExhausted = 430,
  kPatLangRunCountTooLarge = 431,
  kPatLangRunWithoutCount = 432,
  kPatLangBadRunCharacter = 433,
  kPatLangBlockOverflow = 434,
  kPatLangTemplateOverflow = 435,
  kPatLangRepeatOverflow = 436,
  kPatLangPalindromeOverflow = 437,
  kPatLangReverseOverflow = 438,
  kPatLangRotateOverflow = 439,
  kPatLangUpwardOverflow = 440,
  kPatLangDownwardOverflow = 441,
  kPatLangInterleaveOverflow = 442,
  kPatLangNoGroupOpen = 447,
  kPatLangLeadingOperator = 454,
  // Not an entry: a character no token starts with (the report names the
  // character itself).
  kPatLangBadCharacter = -1,
};
// The contexts: the entries of string table 1 naming each field.
inline constexpr int16_t kPatLangWarpThreadingContext = 448;
inline constexpr int16_t kPatLangWarpColoursContext = 449;
inline constexpr int16_t kPatLangWeftTreadlingContext = 450;
inline constexpr int16_t kPatLangWeftColoursContext = 451;
// The note alert a report is shown in (^0 the context, ^1 the report).
inline constexpr int16_t kPatLangReportAlert = 128;

// What one evaluation gave: the sequence when it succeeded, and the report
// it would show. An overflow report comes with the cut sequence, which is
// used; any other report with no sequence.
struct PatLangOutcome {
  std::optional<std::string> sequence;
  int16_t report = kPatLangNoReport;
  // The offending character of kPatLangBadCharacter.
  char character = 0;
};

// Empties the pools (their storage is kept) and builds the class table.
void patlang_reset();
// Sets the alphabet (upper-case letters also found under their lower-case
// form); its length.
int32_t patlang_set_alphabet(const char* alphabet);
// Evaluates with reports on: a failure or an overflow is shown in the note
// alert under `context`. The sequence, or nothing on failure.
std::optional<std::string> patlang_evaluate(const char* text, int16_t context);
// The same silently.
std::optional<std::string> patlang_evaluate_quiet(const char* text);
// The same silently, with the report it would have shown.
PatLangOutcome patlang_evaluate_outcome(const char* text);
// Each character in place by its alphabet position minus the range base
// ("1" becomes 0); the placeholder and characters outside the alphabet
// become 255.
void patlang_to_codes(std::string& sequence);

// Tests: the pools released.
void reset_patlang_for_tests();
