#include "app/colour/TonebridgeCompiler.h"

#include <algorithm>
#include <array>

#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace tonebridge_compiler_detail {

constexpr int16_t S = kToneSourceFlag;
constexpr int16_t T = kToneSecondFlag;

// code, palette, text, kind, flags, opcode or operator, arguments
constexpr TonebridgeCodeInfo kCodes[] = {
    {0, -1, 0, 0, 0, 0, 0},    {1, 1, 47, 0, 0, 0, 0},   {2, 1, 48, 0, 0, 0, 0},
    {3, 1, 49, 0, 0, 0, 0},    {4, 1, 50, 0, 0, 0, 0},   {5, 4, 0, 16, 0, 0, 0},
    {6, 3, 0, 15, 0, 0, 0},    {7, 1, 38, 0, 0, 1, 0},   {8, 1, 39, 0, 0, 3, 0},
    {9, 1, 40, 0, 0, 4, 0},    {10, 1, 41, 0, 0, 5, 0},  {11, 1, 42, 0, 0, 6, 0},
    {12, 1, 43, 0, 0, 21, 0},  {13, 1, 44, 0, 0, 22, 0}, {14, 1, 45, 0, 0, 23, 0},
    {15, 1, 46, 0, 0, 24, 0},  {16, 0, 1, 1, S, 0, 0},   {17, 0, 2, 2, S, 0, 0},
    {18, 0, 3, 3, S, 0, 0},    {19, 0, 4, 4, S, 0, 0},   {20, -1, 0, 7, S, 0, 0},
    {21, -1, 0, 6, S, 0, 0},   {22, -1, 0, 5, S, 0, 0},  {23, 0, 5, 8, S, 0, 0},
    {24, 0, 6, 9, S, 0, 0},    {25, 0, 7, 10, S, 0, 0},  {26, 0, 8, 11, S, 0, 0},
    {27, 0, 9, 12, S, 0, 0},   {28, 0, 10, 13, S, 0, 0}, {29, 0, 11, 14, S, 0, 0},
    {30, 0, 12, 1, T, 0, 0},   {31, 0, 13, 2, T, 0, 0},  {32, 0, 14, 3, T, 0, 0},
    {33, 0, 15, 4, T, 0, 0},   {34, -1, 0, 7, T, 0, 0},  {35, -1, 0, 6, T, 0, 0},
    {36, -1, 0, 5, T, 0, 0},   {37, 0, 16, 8, T, 0, 0},  {38, 0, 17, 9, T, 0, 0},
    {39, 0, 18, 10, T, 0, 0},  {40, 0, 19, 11, T, 0, 0}, {41, 0, 20, 12, T, 0, 0},
    {42, 0, 21, 13, T, 0, 0},  {43, 0, 22, 14, T, 0, 0}, {44, 0, 23, 22, 0, 0, 0},
    {45, 0, 24, 23, 0, 0, 0},  {46, 0, 25, 24, 0, 0, 0}, {47, 0, 26, 25, 0, 0, 0},
    {48, -1, 0, 26, 0, 0, 0},  {49, -1, 0, 27, 0, 0, 0}, {50, -1, 0, 28, 0, 0, 0},
    {51, 0, 27, 29, 0, 0, 0},  {52, 0, 28, 30, 0, 0, 0}, {53, 0, 29, 31, 0, 0, 0},
    {54, 0, 30, 32, 0, 0, 0},  {55, 0, 31, 33, 0, 0, 0}, {56, 0, 32, 34, 0, 0, 0},
    {57, 0, 33, 35, 0, 0, 0},  {58, -1, 0, 36, 0, 0, 0}, {59, -1, 0, 37, 0, 0, 0},
    {60, -1, 0, 38, 0, 0, 0},  {61, 0, 34, 39, 0, 0, 0}, {62, 0, 35, 40, 0, 0, 0},
    {63, 0, 36, 41, 0, 0, 0},  {64, 2, 51, 17, 0, 0, 0}, {65, 2, 52, 18, 0, 0, 0},
    {66, 2, 56, 0, 0, 8, 2},   {67, 2, 57, 0, 0, 9, 2},  {68, 2, 58, 0, 0, 12, 2},
    {69, 2, 59, 0, 0, 13, 1},  {70, 2, 60, 0, 0, 14, 1}, {71, 2, 61, 0, 0, 15, 1},
    {72, 2, 62, 0, 0, 16, 1},  {73, 2, 63, 0, 0, 7, 3},  {74, 2, 64, 0, 0, 2, 2},
    {75, 2, 65, 0, 0, 11, 1},  {76, 2, 66, 0, 0, 18, 1}, {77, 2, 67, 0, 0, 19, 1},
    {78, 2, 68, 0, 0, 25, 2},  {79, 2, 69, 0, 0, 17, 2}, {80, 2, 53, 19, 0, 0, 0},
    {81, 2, 70, 0, 0, 26, 1},  {82, 2, 71, 0, 0, 20, 2}, {83, 2, 72, 0, 0, 27, 2},
    {84, 2, 54, 20, 0, 0, 0},  {85, 2, 55, 21, 0, 0, 0}, {86, 2, 73, 0, 0, 28, 1},
    {87, 2, 89, 42, 0, 0, 0},  {88, 2, 90, 43, 0, 0, 0}, {89, 2, 91, 44, 0, 0, 0},
    {90, 2, 104, 0, 0, 29, 1},
};
static_assert(std::size(kCodes) == kToneLastCode + 1);

bool is_call(const TonebridgeCodeInfo& info) {
  return info.arguments > 0;
}

int precedence(int16_t op) {
  if (op == kToneOpFlush) return -1;
  if (op == kToneOpAdd || op == kToneOpSubtract) return 1;
  if (op == kToneOpMultiply || op == kToneOpDivide) return 2;
  return 0;  // assignment and the compound assignments
}

enum : int16_t { kFrameStatement = 0x2F, kFrameArgument = 0x30, kFrameGroup = 8, kFrameCall = 1 };

struct Frame {
  int16_t kind = kFrameStatement;
  bool result = false;
  int16_t expected = 0;
  int16_t opcode = 0;
  std::vector<int16_t> operators;
  std::vector<TonebridgeOperand> operands;
};

struct Variable {
  std::string name;
  uint8_t slot;
};

class Compiler {
 public:
  explicit Compiler(TonebridgeProgram* out) : out_(out) {}

  void run(const TonebridgeFormula& formula) {
    push_frame(kFrameStatement);
    bool ended = false;
    for (size_t i = 0; i < formula.size() && !fatal_; ++i) {
      token_ = int32_t(i);
      ended = token(formula[i]);
      if (ended) break;
    }
    if (!ended && !fatal_ && !frames_.empty()) close_frame();
    out_->ok = out_->errors.empty();
    if (!out_->ok) out_->instructions.clear();
  }

 private:
  void error(int16_t number) { out_->errors.push_back({number, token_}); }
  void fail(int16_t number) {
    error(number);
    fatal_ = true;
  }

  // A closing parenthesis or separator with no group left to close: the
  // formula has more closing tokens than opening ones.
  bool need_frame() {
    if (!frames_.empty()) return true;
    fail(kToneErrorGroupValue);
    return false;
  }

  bool token(const TonebridgeToken& t) {
    const TonebridgeCodeInfo* info = tonebridge_code_info(t.code);
    if (info == nullptr) return false;  // unknown codes are passed over
    switch (t.code) {
      case kToneEnd:
        if (need_frame()) close_frame();
        return true;
      case kToneStatement:
      case kToneArgument:
        if (!need_frame()) return false;
        close_frame();
        if (!fatal_) push_frame(t.code == kToneStatement ? kFrameStatement : kFrameArgument);
        return false;
      case kToneOpen:
        if (need_frame()) push_frame(kFrameGroup);
        return false;
      case kToneClose:
        if (!need_frame()) return false;
        close_frame();
        if (!fatal_ && !frames_.empty() && frames_.back().kind == kFrameCall) close_frame();
        return false;
      case kToneVariable:
        if (need_frame()) push_variable(t.name);
        return false;
      case kToneNumber:
        if (need_frame()) push({kToneKindConstant, 0, 0, t.value});
        return false;
      default:
        break;
    }
    if (!need_frame()) return false;
    if (t.code >= kToneAssign && t.code <= kToneDivideAssign) {
      reduce(info->opcode);
    } else if (is_call(*info)) {
      open_call(info->opcode, info->arguments, info->opcode != 2);
    } else {
      push({info->kind, 0, info->flags, 0});
    }
    return false;
  }

  void push_frame(int16_t kind) {
    if (int(frames_.size()) >= kToneMaxFrames) {
      fail(kToneErrorTooDeep);
      return;
    }
    Frame f;
    f.kind = kind;
    frames_.push_back(std::move(f));
  }

  void open_call(int16_t opcode, int16_t n, bool result) {
    push_frame(kFrameCall);
    if (fatal_) return;
    Frame& f = frames_.back();
    f.opcode = opcode;
    f.expected = n;
    f.result = result;
  }

  void push(const TonebridgeOperand& operand) {
    std::vector<TonebridgeOperand>& s = frames_.back().operands;
    if (int(s.size()) >= kToneMaxGroupOperands) {
      error(kToneErrorTooManyOperands);
      return;
    }
    s.push_back(operand);
  }

  void push_variable(const std::string& name) {
    for (const Variable& v : variables_)
      if (v.name == name) {
        push({kToneKindSlot, v.slot, 0, 0});
        return;
      }
    const int slot = next_slot();
    if (slot < 0) return;
    variables_.push_back({name, uint8_t(slot)});
    push({kToneKindSlot, uint8_t(slot), 0, 0});
  }

  int next_slot() {
    if (slots_ >= kToneMaxSlots) {
      fail(kToneErrorTooManySlots);
      return -1;
    }
    return slots_++;
  }

  TonebridgeOperand temporary() {
    const int slot = next_slot();
    return {kToneKindSlot, uint8_t(slot < 0 ? 0 : slot), 0, 0};
  }

  // An operand copied into an instruction gets a row vector of its own,
  // except a variable, which lives in its slot.
  TonebridgeOperand with_slot(TonebridgeOperand operand) {
    if (operand.kind == kToneKindSlot) return operand;
    const int slot = next_slot();
    operand.slot = uint8_t(slot < 0 ? 0 : slot);
    return operand;
  }

  void emit(const TonebridgeInstruction& instruction) {
    if (fatal_) return;
    if (int(out_->instructions.size()) >= kToneMaxInstructions) {
      fail(kToneErrorTooLong);
      return;
    }
    out_->instructions.push_back(instruction);
  }

  void build(int16_t op) {
    std::vector<TonebridgeOperand>& s = frames_.back().operands;
    const size_t n = s.size();
    if (op == 1) {
      if (n < 2) return error(kToneErrorAssignment);
      TonebridgeInstruction in{1, 1, s[n - 2], {}};
      in.operands[0] = with_slot(s[n - 1]);
      emit(in);
      s.pop_back();
    } else if (op >= 3 && op <= 6) {
      if (n < 2) return error(kToneErrorArithmetic);
      TonebridgeInstruction in{op, 2, {}, {}};
      in.operands[0] = with_slot(s[n - 2]);
      in.operands[1] = with_slot(s[n - 1]);
      in.destination = temporary();
      emit(in);
      s.resize(n - 2);
      s.push_back(in.destination);
    } else if (op >= 21 && op <= 24) {
      if (n < 2) return error(kToneErrorCompound);
      TonebridgeInstruction arithmetic{int16_t(op - 18), 2, {}, {}};
      arithmetic.operands[0] = with_slot(s[n - 2]);
      arithmetic.operands[1] = with_slot(s[n - 1]);
      arithmetic.destination = temporary();
      emit(arithmetic);
      TonebridgeInstruction assign{1, 1, s[n - 2], {}};
      assign.operands[0] = arithmetic.destination;
      emit(assign);
      s.pop_back();
    }
  }

  void reduce(int16_t op) {
    Frame& f = frames_.back();
    while (!f.operators.empty() && !fatal_ && precedence(f.operators.back()) >= precedence(op)) {
      const int16_t top = f.operators.back();
      f.operators.pop_back();
      build(top);
    }
    if (op == 0) return;
    if (int(f.operators.size()) >= kToneMaxPendingOperators) {
      error(kToneErrorTooManyOperators);
      return;
    }
    f.operators.push_back(op);
  }

  void close_frame() {
    reduce(0);
    if (fatal_) return;
    Frame closed = std::move(frames_.back());
    frames_.pop_back();
    if (closed.kind == kFrameCall) {
      const int n = closed.expected;
      if (int(closed.operands.size()) != n) error(kToneErrorArguments);
      TonebridgeInstruction in{closed.opcode, int16_t(n), {}, {}};
      const int have = std::min<int>(n, int(closed.operands.size()));
      const size_t first = closed.operands.size() - size_t(have);
      for (int k = 0; k < have; ++k) in.operands[k] = with_slot(closed.operands[first + size_t(k)]);
      if (closed.result) in.destination = temporary();
      emit(in);
      if (closed.result) {
        if (frames_.empty())
          error(kToneErrorNoEnclosingGroup);
        else
          push(in.destination);
      }
      return;
    }
    if (!frames_.empty() && closed.operands.size() != 1) error(kToneErrorGroupValue);
    if (!frames_.empty() && !closed.operands.empty()) push(closed.operands.front());
  }

  TonebridgeProgram* out_;
  std::vector<Frame> frames_;
  std::vector<Variable> variables_;
  int slots_ = 0;
  int32_t token_ = 0;
  bool fatal_ = false;
};

// Texts of table 12 used when the table has none.
struct MessageText {
  int16_t number;
  const char* text;
};
constexpr MessageText kMessageTexts[] = {
    {kToneErrorTooManyOperands, "Too many values in one group"},
    {kToneErrorAssignment, "An assignment needs a value on each side"},
    {kToneErrorArithmetic, "An operator needs a value on each side"},
    {kToneErrorCompound, "A compound assignment needs a value on each side"},
    {kToneErrorTooManyOperators, "Too many operators in one group"},
    {kToneErrorArguments, "Wrong number of arguments"},
    {kToneErrorNoEnclosingGroup, "A function result has nowhere to go"},
    {kToneErrorGroupValue, "A group must give exactly one value"},
    {kToneErrorSecondPicture, "The formula needs a second picture"},
    {kToneErrorUnassigned, "A variable is read before it is set"},
    {kToneHintCloseAfterOpen, "Nothing inside the parentheses"},
    {kToneHintAddAfterOpen, "A value is missing before the operator"},
    {kToneHintMultiplyAfterOpen, "A value is missing before the operator"},
    {kToneHintDivideAfterOpen, "A value is missing before the operator"},
    {kToneHintAssignAfterOpen, "A value is missing before the assignment"},
    {kToneHintAddAssignAfterOpen, "A value is missing before the assignment"},
    {kToneHintSubtractAssignAfterOpen, "A value is missing before the assignment"},
    {kToneHintMultiplyAssignAfterOpen, "A value is missing before the assignment"},
    {kToneHintDivideAssignAfterOpen, "A value is missing before the assignment"},
    {kToneHintOpenAtEnd, "The parenthesis is not closed"},
    {kToneHintSeparatorAtEnd, "An argument is missing"},
    {kToneErrorTooDeep, "The formula is nested too deeply"},
    {kToneErrorTooLong, "The formula is too long"},
    {kToneErrorTooManySlots, "The formula uses too many values"},
};

const char* message_fallback(int16_t n) {
  for (const MessageText& m : kMessageTexts)
    if (m.number == n) return m.text;
  return "";
}

struct ErrorState {
  TonebridgeErrorReporter reporter = nullptr;
};
ErrorState& error_state() {
  static ErrorState s;
  return s;
}

}  // namespace tonebridge_compiler_detail

using namespace tonebridge_compiler_detail;

const TonebridgeCodeInfo* tonebridge_code_info(int16_t code) {
  if (code < 0 || code > kToneLastCode) return nullptr;
  return &kCodes[code];
}

TonebridgeProgram tonebridge_compile(const TonebridgeFormula& formula) {
  TonebridgeProgram program;
  if (formula.empty()) return program;
  Compiler(&program).run(formula);
  return program;
}

void set_tonebridge_error_reporter(TonebridgeErrorReporter reporter) {
  error_state().reporter = reporter;
}

std::string tonebridge_message_text(int16_t number) {
  return localized_string_or(kToneStringTable, number, message_fallback(number)).UTF8CString();
}

void tonebridge_show_error(int16_t number, int32_t token) {
  if (error_state().reporter != nullptr) {
    error_state().reporter({number, token});
    return;
  }
  unsigned char text[256];
  wide_to_pascal_string(text, UTF8ToWString(tonebridge_message_text(number)));
  show_table_message(kToneStringTable, number, text);
}

void tonebridge_show_errors(const TonebridgeProgram& program) {
  // The dialog marks every error at its token; an alert shows the first
  // alone rather than a queue of boxes for one formula.
  for (const TonebridgeCompileError& e : program.errors) {
    tonebridge_show_error(e.number, e.token);
    if (error_state().reporter == nullptr) break;
  }
}
