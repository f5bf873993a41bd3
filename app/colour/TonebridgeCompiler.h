// Tonebridge: a colour adjustment written as a formula of tokens that the
// user picks from palettes (no typing), compiled into instructions that run
// once per pixel row over row vectors of 4.12 fixed-point values (4096 is
// 1.0; channels run 0..4096).
//
// The token record is also the stored record of a preset, so its codes and
// fields are a stored format (see TonebridgePresets.h for the bytes).
//
// The compiler keeps the classic limits (32 open groups, 64 instructions,
// 256 value slots) and refuses a formula that would pass them with errors
// kToneErrorTooDeep, kToneErrorTooLong and kToneErrorTooManySlots rather
// than overrunning them. Compilation goes on after the ordinary errors, so
// one run can report several; any error fails it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One formula or palette token. In memory the formula is an ordered
// sequence; the 8 link bytes of the stored record have no meaning here.
struct TonebridgeToken {
  uint8_t selected = 0;
  uint8_t palette = 0;  // 0 channels, 1 operators, 2 functions, 3 numbers, 4 variables
  int16_t code = 0;
  int16_t value = 0;  // a number token's constant (4.12), else 0
  std::string name;   // display name, at most 31 bytes (system encoding)
  bool operator==(const TonebridgeToken&) const = default;
};
using TonebridgeFormula = std::vector<TonebridgeToken>;

// Token codes with their own handling in the compiler and the editor.
enum : int16_t {
  kToneEnd = 0,
  kToneStatement = 1,
  kToneArgument = 2,
  kToneOpen = 3,
  kToneClose = 4,
  kToneVariable = 5,
  kToneNumber = 6,
  kToneAssign = 7,
  kToneAdd = 8,
  kToneSubtract = 9,
  kToneMultiply = 10,
  kToneDivide = 11,
  kToneAddAssign = 12,
  kToneSubtractAssign = 13,
  kToneMultiplyAssign = 14,
  kToneDivideAssign = 15,
  kToneLastCode = 90,
};

// Opcodes of the instructions (the operators compile to the first six;
// opcodes 10 and 21 to 24 do nothing when run).
enum : int16_t {
  kToneOpFlush = 0,  // an operator code only: reduce everything
  kToneOpAssign = 1,
  kToneOpSwap = 2,
  kToneOpAdd = 3,
  kToneOpSubtract = 4,
  kToneOpMultiply = 5,
  kToneOpDivide = 6,
  kToneOpMix = 7,
  kToneOpMinimum = 8,
  kToneOpMaximum = 9,
  kToneOpNothing = 10,
  kToneOpSquareRoot = 11,
  kToneOpPower = 12,
  kToneOpLogarithm = 13,
  kToneOpExponential = 14,
  kToneOpSine = 15,
  kToneOpCosine = 16,
  kToneOpArcTangent = 17,
  kToneOpSineWave = 18,
  kToneOpCosineWave = 19,
  kToneOpAngle = 20,
  kToneOpAddAssign = 21,  // compound assignment operators 21 to 24
  kToneOpDivideAssign = 24,
  kToneOpStep = 25,
  kToneOpClamp = 26,
  kToneOpAverage = 27,
  kToneOpAbsolute = 28,
  kToneOpFraction = 29,
};

// Operand kinds (see TonebridgeEvaluator.h for what each reads).
enum : uint8_t {
  kToneKindRed = 1,
  kToneKindGreen = 2,
  kToneKindBlue = 3,
  kToneKindTop = 4,
  kToneKindYellow = 5,
  kToneKindMagenta = 6,
  kToneKindCyan = 7,
  kToneKindHue = 8,
  kToneKindSaturation = 9,
  kToneKindLightness = 10,
  kToneKindFirstPlate = 11,
  kToneKindLastPlate = 14,
  kToneKindX = 17,
  kToneKindY = 18,
  kToneKindRandom = 19,
  kToneKindNoise = 20,
  kToneKindRowRandom = 21,
  kToneKindFirstCurrent = 22,
  kToneKindFirstBackground = 32,
  kToneKindGrain = 42,
  kToneKindDistance = 43,
  kToneKindDirection = 44,
};

// Operand flags: which picture an image channel belongs to.
inline constexpr int16_t kToneSourceFlag = int16_t(0x8000);
inline constexpr int16_t kToneSecondFlag = 0x4000;
inline constexpr uint8_t kToneKindConstant = 15;
inline constexpr uint8_t kToneKindSlot = 16;  // a variable or a temporary

struct TonebridgeOperand {
  uint8_t kind = 0;
  uint8_t slot = 0;
  int16_t flags = 0;
  int16_t value = 0;
  bool operator==(const TonebridgeOperand&) const = default;
};

struct TonebridgeInstruction {
  int16_t opcode = 0;
  int16_t argument_count = 0;
  TonebridgeOperand destination;
  TonebridgeOperand operands[3];
};

// Error numbers: entries of numbered string table 12.
enum : int16_t {
  kToneErrorTooManyOperands = 4,
  kToneErrorAssignment = 5,
  kToneErrorArithmetic = 6,
  kToneErrorCompound = 7,
  kToneErrorTooManyOperators = 9,
  kToneErrorArguments = 10,
  kToneErrorNoEnclosingGroup = 11,
  kToneErrorGroupValue = 12,
  kToneErrorSecondPicture = 13,
  kToneErrorUnassigned = 14,
  // The limits of the compiler's buffers; the hints use entries 21 to 32.
  kToneErrorTooDeep = 33,
  kToneErrorTooLong = 34,
  kToneErrorTooManySlots = 35,
};
// Hints of the editor, entries of the same table.
enum : int16_t {
  kToneHintCloseAfterOpen = 21,
  kToneHintAddAfterOpen = 22,
  kToneHintMultiplyAfterOpen = 23,
  kToneHintDivideAfterOpen = 24,
  kToneHintAssignAfterOpen = 25,
  kToneHintAddAssignAfterOpen = 26,
  kToneHintSubtractAssignAfterOpen = 27,
  kToneHintMultiplyAssignAfterOpen = 28,
  kToneHintDivideAssignAfterOpen = 29,
  kToneHintOpenAtEnd = 30,
  kToneHintSeparatorAtEnd = 32,
};
inline constexpr int16_t kToneStringTable = 12;

inline constexpr int kToneMaxFrames = 32;
inline constexpr int kToneMaxInstructions = 64;
inline constexpr int kToneMaxSlots = 256;
inline constexpr int kToneMaxGroupOperands = 10;
inline constexpr int kToneMaxPendingOperators = 10;

struct TonebridgeCompileError {
  int16_t number = 0;
  int32_t token = 0;  // index of the token being compiled
};

struct TonebridgeProgram {
  bool ok = true;
  std::vector<TonebridgeInstruction> instructions;
  std::vector<TonebridgeCompileError> errors;
};

TonebridgeProgram tonebridge_compile(const TonebridgeFormula& formula);

// What a token code is: its palette (-1 for codes no palette offers), its
// entry of string table 13 (its default name and its help number) and, for
// calls, the opcode and argument count. Null for an unknown code.
struct TonebridgeCodeInfo {
  int16_t code;
  int8_t palette;
  int16_t text;  // entry of table 13; 0 none
  uint8_t kind;  // operand kind (0: not an operand)
  int16_t flags;
  int16_t opcode;  // call opcode or operator code
  int8_t arguments;
};
const TonebridgeCodeInfo* tonebridge_code_info(int16_t code);

// Reports a compile or run error to the user once: while the dialog is open
// the reporter it installed draws it under the formula; otherwise the text
// of entry n of table 12 in a caution message.
using TonebridgeErrorReporter = void (*)(const TonebridgeCompileError& error);
void set_tonebridge_error_reporter(TonebridgeErrorReporter reporter);
void tonebridge_show_error(int16_t number, int32_t token = -1);
// The text of an error or hint: entry n of table 12, else the built-in one.
std::string tonebridge_message_text(int16_t number);
void tonebridge_show_errors(const TonebridgeProgram& program);
