#include "app/materials/PatLang.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/StringTables.h"

namespace {

// The cyclic range the walks and template shifts move in: positions 1 to 8.
constexpr int32_t kRangeBase = 1;
constexpr int32_t kRangeSize = 8;

constexpr size_t kTokenPool = 500;
constexpr size_t kGroupPool = 250;
constexpr size_t kTextPool = 10000;

enum TokenKind : int16_t { kOperand = 1, kOperator = 2, kOpen = 3, kClose = 4 };

enum Opcode : int16_t {
  kBlock = 1,
  kTemplate = 2,
  kRepeat = 3,
  kPalindrome = 4,
  kUpto = 5,
  kDownto = 6,
  kConcat = 7,
  kDownup = 8,
  kUpdown = 9,
  kInterleave = 10,
  kPermute = 11,
  kExtend = 12,
  kPbox = 13,
  kReverse = 14,
  kRotate = 15,
};

// Binding strength by opcode; equal strengths associate to the left.
constexpr std::array<int16_t, 20> kStrength = {1, 8, 8, 8, 4, 16, 16, 16, 12, 12,
                                               8, 8, 8, 8, 8, 8,  1,  1,  1,  1};

bool is_unary(int16_t opcode) {
  return opcode == kPalindrome || opcode == kReverse;
}
bool has_laps(int16_t opcode) {
  return opcode == kUpto || opcode == kDownto || opcode == kUpdown || opcode == kDownup;
}

struct Keyword {
  const char* word;
  int16_t opcode;
};
constexpr Keyword kKeywords[] = {
    {"block", kBlock},
    {"template", kTemplate},
    {"temp", kTemplate},
    {"repeat", kRepeat},
    {"rep", kRepeat},
    {"palindrome", kPalindrome},
    {"pal", kPalindrome},
    {"upto", kUpto},
    {"downto", kDownto},
    {"concat", kConcat},
    {"downup", kDownup},
    {"updown", kUpdown},
    {"interleave", kInterleave},
    {"int", kInterleave},
    {"permute", kPermute},
    {"perm", kPermute},
    {"extend", kExtend},
    {"ext", kExtend},
    {"pbox", kPbox},
    {"reverse", kReverse},
    {"rev", kReverse},
    {"rotate", kRotate},
    {"rot", kRotate},
};

// A sequence in the text pool (it may hold zero bytes: literal counts are
// never zero, but an alphabet shorter than the range maps to them).
struct Seq {
  int32_t at = 0;
  int32_t len = 0;
};

// A token, and once grouped a node of the tree. `link` chains the token in
// the operand or pending-operator list of its group (one list at a time).
struct Token {
  int16_t kind = 0;
  int16_t opcode = 0;
  Seq text;
  int16_t left = -1, right = -1;
  int16_t laps = 0;
  int16_t link = -1;
};

struct Group {
  int16_t operands = -1;  // top first
  int16_t pending = -1;   // top first
  int16_t below = -1;
};

struct Failure {
  int16_t report;
  char character = 0;
};

struct PatLangState {
  std::vector<Token> tokens;
  std::vector<Group> groups;
  std::vector<char> text;
  size_t text_used = 0;
  std::array<uint8_t, 256> classes{};
  std::array<int16_t, 256> position{};
  std::array<char, 256> alphabet{};
  int32_t alphabet_length = 0;
  // The token list in order, and the group stack's top.
  std::vector<int16_t> order;
  int16_t top_group = -1;
  // The first overflow of this evaluation: its cut result is used.
  int16_t overflow = kPatLangNoReport;
};

PatLangState& state() {
  static PatLangState s;
  return s;
}

bool is_word(uint8_t c) {
  return state().classes[c] == 1;
}
bool is_blank(uint8_t c) {
  return c >= 0x01 && c <= 0x20;
}
int32_t pos(char c) {
  return state().position[uint8_t(c)];
}
char chr(int32_t p) {
  return p >= 0 && p < 256 ? state().alphabet[size_t(p)] : '\0';
}
int32_t cyclic(int64_t value, int64_t size) {
  const int64_t r = value % size;
  return int32_t(r < 0 ? r + size : r);
}

// --- Pools ------------------------------------------------------------------

int16_t new_token(int16_t kind, int16_t opcode = 0) {
  PatLangState& s = state();
  if (s.tokens.size() >= kTokenPool) throw Failure{kPatLangPoolExhausted};
  Token t;
  t.kind = kind;
  t.opcode = opcode;
  s.tokens.push_back(t);
  return int16_t(s.tokens.size() - 1);
}

const char* text_at(const Seq& seq) {
  return state().text.data() + seq.at;
}

// Builds one sequence at the top of the text pool, up to `cap` characters.
class Builder {
 public:
  explicit Builder(int32_t cap = kPatLangMaxLength) : cap_(cap) {
    start_ = int32_t(state().text_used);
  }
  // False when the result is full (the caller stops and reports).
  bool put(char c) {
    if (len_ >= cap_) return false;
    PatLangState& s = state();
    if (s.text_used >= kTextPool) throw Failure{kPatLangPoolExhausted};
    s.text[s.text_used++] = c;
    ++len_;
    return true;
  }
  bool put(const Seq& seq) {
    for (int32_t i = 0; i < seq.len; ++i)
      if (!put(text_at(seq)[i])) return false;
    return true;
  }
  int32_t length() const { return len_; }
  int32_t room() const { return cap_ - len_; }
  Seq done() const { return {start_, len_}; }

 private:
  int32_t cap_;
  int32_t start_ = 0;
  int32_t len_ = 0;
};

void note_overflow(int16_t report) {
  if (state().overflow == kPatLangNoReport) state().overflow = report;
}

// --- Tokenizer ----------------------------------------------------------------

int16_t count_laps(const uint8_t* text, size_t* i) {
  int16_t laps = 0;
  while (text[*i] == '\'') {
    if (laps < INT16_MAX) ++laps;
    ++*i;
  }
  return laps;
}

// An optional "-" and decimal digits from text[*i]; saturates.
int64_t scan_number(const uint8_t* text, size_t len, size_t* i, bool* digits) {
  bool negative = false;
  if (*i < len && text[*i] == '-') {
    negative = true;
    ++*i;
  }
  int64_t n = 0;
  *digits = false;
  while (*i < len && text[*i] >= '0' && text[*i] <= '9') {
    n = std::min<int64_t>(n * 10 + (text[*i] - '0'), int64_t(1) << 40);
    *digits = true;
    ++*i;
  }
  return negative ? -n : n;
}

Seq store_text(const std::string& bytes) {
  Builder b{int32_t(kTextPool)};
  for (char c : bytes) b.put(c);
  return b.done();
}

void push(int16_t token) {
  state().order.push_back(token);
}
void push_operand(const std::string& text) {
  const int16_t t = new_token(kOperand);
  state().tokens[size_t(t)].text = store_text(text);
  push(t);
}

// "[" runs "]": groups of word characters each with a count. `*i` is just
// past the "[".
void parse_run_list(const uint8_t* text, size_t* i) {
  const size_t from = *i;
  size_t end = from;
  bool palindrome = false;
  for (;; ++end) {
    const uint8_t c = text[end];
    if (c == ']') break;
    if (c == '|' && text[end + 1] == ']') {
      palindrome = true;
      break;
    }
    if (c == 0 || (!is_word(c) && c != ' ' && c != ',')) throw Failure{kPatLangBadRunCharacter};
  }
  // Items between separators: a group, then its count unless the next item
  // is another group (which counts it 0).
  std::vector<std::string> items;
  for (size_t k = from; k < end;) {
    if (text[k] == ' ' || text[k] == ',') {
      ++k;
      continue;
    }
    const size_t at = k;
    while (k < end && is_word(text[k])) ++k;
    items.emplace_back(reinterpret_cast<const char*>(text + at), k - at);
  }
  auto numeric = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::string symbols, counts;
  for (size_t k = 0; k < items.size();) {
    const std::string& group = items[k++];
    int64_t count = 0;
    if (k >= items.size()) throw Failure{kPatLangRunWithoutCount};
    if (numeric(items[k])) {
      size_t at = 0;
      bool digits = false;
      count = scan_number(reinterpret_cast<const uint8_t*>(items[k].data()), items[k].size(), &at,
                          &digits);
      ++k;
    }
    if (count >= 128) throw Failure{kPatLangRunCountTooLarge};
    for (char c : group) {
      symbols.push_back(c);
      counts.push_back(char(0x80 | count));
    }
  }
  *i = palindrome ? end + 2 : end + 1;
  push(new_token(kOpen));
  if (palindrome) push(new_token(kOpen));
  push_operand(symbols);
  if (palindrome) {
    push(new_token(kOperator, kPalindrome));
    push(new_token(kClose));
  }
  push(new_token(kOperator, kBlock));
  if (palindrome) push(new_token(kOpen));
  push_operand(counts);
  if (palindrome) {
    push(new_token(kOperator, kPalindrome));
    push(new_token(kClose));
  }
  push(new_token(kClose));
}

void push_operator(int16_t opcode, int16_t laps) {
  const int16_t t = new_token(kOperator, opcode);
  state().tokens[size_t(t)].laps = has_laps(opcode) ? laps : 0;
  push(t);
}

void ParsePatLang(const char* source) {
  const auto* text = reinterpret_cast<const uint8_t*>(source);
  const size_t len = std::strlen(source);
  size_t i = 0;
  for (;;) {
    while (is_blank(text[i])) ++i;
    const uint8_t c = text[i];
    if (c == 0) return;
    switch (c) {
      case '(':
        push(new_token(kOpen));
        ++i;
        continue;
      case ')':
        push(new_token(kClose));
        ++i;
        continue;
      case ',':
        push_operator(kConcat, 0);
        ++i;
        continue;
      case '*':
        push_operator(kRepeat, 0);
        ++i;
        continue;
      case ':':
        push_operator(kTemplate, 0);
        ++i;
        continue;
      case '|':
        push_operator(kPalindrome, 0);
        ++i;
        continue;
      case '~':
        push_operator(kInterleave, 0);
        ++i;
        continue;
      case '`':
        push_operator(kReverse, 0);
        ++i;
        continue;
      case '#':
        push_operator(kRotate, 0);
        ++i;
        continue;
      case '<': {
        const int16_t op = text[i + 1] == '>' ? kUpdown : kUpto;
        i += op == kUpdown ? 2 : 1;
        push_operator(op, count_laps(text, &i));
        continue;
      }
      case '>': {
        const int16_t op = text[i + 1] == '<' ? kDownup : kDownto;
        i += op == kDownup ? 2 : 1;
        push_operator(op, count_laps(text, &i));
        continue;
      }
      case '-': {
        if (text[i + 1] == '>') {
          push_operator(kExtend, 0);
          i += 2;
          continue;
        }
        const uint8_t before = i > 0 ? text[i - 1] : 0;
        ++i;
        const int16_t laps = count_laps(text, &i);
        const uint8_t after = text[i];
        if (before == after) throw Failure{kPatLangEqualRange};
        push_operator(before < after ? kUpto : kDownto, laps);
        continue;
      }
      case '[':
        if (text[i + 1] == ']') {
          push_operator(kBlock, 0);
          i += 2;
        } else {
          ++i;
          parse_run_list(text, &i);
        }
        continue;
      default:
        break;
    }
    if (!is_word(c) && c != '{') throw Failure{kPatLangBadCharacter, char(c)};
    std::string word;
    while (is_word(text[i]) || text[i] == '{') {
      if (text[i] != '{') {
        const uint8_t w = text[i++];
        word.push_back(char(w >= 'A' && w <= 'Z' ? w - 'A' + 'a' : w));
        continue;
      }
      ++i;
      bool digits = false;
      const int64_t n = scan_number(text, len, &i, &digits);
      if (text[i] == '}') ++i;
      word.push_back(char(0x80 | (n & 0x7F)));
    }
    const Keyword* keyword = nullptr;
    for (const Keyword& k : kKeywords)
      if (word == k.word) keyword = &k;
    if (keyword != nullptr) {
      const int16_t laps = has_laps(keyword->opcode) ? count_laps(text, &i) : 0;
      push_operator(keyword->opcode, laps);
    } else {
      push_operand(word);
    }
  }
}

// --- Grouping -------------------------------------------------------------------

int16_t push_group() {
  PatLangState& s = state();
  if (s.groups.size() >= kGroupPool) throw Failure{kPatLangPoolExhausted};
  Group g;
  g.below = s.top_group;
  s.groups.push_back(g);
  s.top_group = int16_t(s.groups.size() - 1);
  return s.top_group;
}

Group& top() {
  return state().groups[size_t(state().top_group)];
}

void push_on(int16_t& list, int16_t token) {
  state().tokens[size_t(token)].link = list;
  list = token;
}
int16_t pop_from(int16_t& list) {
  const int16_t t = list;
  if (t >= 0) list = state().tokens[size_t(t)].link;
  return t;
}
int32_t count_of(int16_t list) {
  int32_t n = 0;
  for (; list >= 0; list = state().tokens[size_t(list)].link) ++n;
  return n;
}

void reduce(Group& g) {
  const int16_t op = pop_from(g.pending);
  Token& node = state().tokens[size_t(op)];
  const int16_t right = pop_from(g.operands);
  if (right < 0) throw Failure{kPatLangOperatorWithoutOperand};
  if (is_unary(node.opcode)) {
    node.left = right;
  } else {
    const int16_t left = pop_from(g.operands);
    if (left < 0) throw Failure{kPatLangOneOperandOnly};
    node.left = left;
    node.right = right;
  }
  push_on(g.operands, op);
}

void reduce_all(Group& g) {
  while (g.pending >= 0) reduce(g);
}

int16_t patlang_build_tree() {
  PatLangState& s = state();
  s.top_group = -1;
  push_group();
  for (const int16_t t : s.order) {
    const Token& token = s.tokens[size_t(t)];
    switch (token.kind) {
      case kOperand:
        if (s.top_group < 0) throw Failure{kPatLangNoGroupOpen};
        push_on(top().operands, t);
        break;
      case kOpen:
        push_group();
        break;
      case kOperator: {
        if (s.top_group < 0) throw Failure{kPatLangNoGroupOpen};
        Group& g = top();
        const int16_t strength = kStrength[size_t(token.opcode)];
        while (g.pending >= 0) {
          const int16_t pending = s.tokens[size_t(g.pending)].opcode;
          if (!is_unary(pending) && kStrength[size_t(pending)] + 1 < strength) break;
          reduce(g);
        }
        if (g.operands < 0) throw Failure{kPatLangLeadingOperator};
        push_on(g.pending, t);
        break;
      }
      case kClose: {
        if (s.top_group < 0 || top().below < 0) throw Failure{kPatLangNoGroupOpen};
        Group& g = top();
        reduce_all(g);
        const int32_t n = count_of(g.operands);
        if (n == 0) throw Failure{kPatLangEmptyParentheses};
        if (n > 1) throw Failure{kPatLangParenthesesHoldMore};
        const int16_t operand = g.operands;
        s.top_group = g.below;
        push_on(top().operands, operand);
        break;
      }
      default:
        break;
    }
  }
  if (s.top_group < 0) throw Failure{kPatLangNoGroupAtEnd};
  if (top().below >= 0) throw Failure{kPatLangUnclosedParenthesis};
  Group& g = top();
  reduce_all(g);
  const int32_t n = count_of(g.operands);
  if (n == 0) throw Failure{kPatLangNoOperand};
  if (n > 1) throw Failure{kPatLangOperatorMissing};
  return g.operands;
}

// --- Evaluation ------------------------------------------------------------------

int32_t step(int32_t p, bool up) {
  return kRangeBase + cyclic(int64_t(p) - kRangeBase + (up ? 1 : -1), kRangeSize);
}

// The walk from `from` to `target` (emitted as written each time it is
// reached); it ends once the target has been passed `laps` times. A target
// outside the range is never reached: the walk runs to the cap.
bool walk(Builder& out, char from, char target, int16_t laps, bool up) {
  int32_t p = pos(from);
  const int32_t t = pos(target);
  for (int32_t passes = 0;;) {
    p = step(p, up);
    if (p == t) {
      if (!out.put(target)) break;
      if (passes == laps) return true;
      ++passes;
    } else if (!out.put(chr(p))) {
      break;
    }
  }
  note_overflow(up ? kPatLangUpwardOverflow : kPatLangDownwardOverflow);
  return false;
}

// R as a number: an optional "-" and digits. `whole`: nothing may follow.
bool number_of(const Seq& r, bool whole, int64_t* value) {
  size_t i = 0;
  bool digits = false;
  *value = scan_number(reinterpret_cast<const uint8_t*>(text_at(r)), size_t(r.len), &i, &digits);
  return digits && (!whole || i == size_t(r.len));
}

Seq eval_node(int16_t index);

Seq eval_walks(const Token& node, const Seq& l, const Seq& r) {
  Builder out;
  const char* L = text_at(l);
  const char* R = text_at(r);
  const bool up_first = node.opcode == kUpdown;
  // An empty side has nothing to walk between.
  if (l.len == 0 || r.len == 0) return out.done();
  out.put(L[0]);
  const int32_t n = std::max(l.len, r.len);
  for (int32_t k = 0; k < n; ++k) {
    if (!walk(out, text_at(out.done())[out.length() - 1], R[k % r.len], node.laps, up_first)) break;
    if (k + 1 < n &&
        !walk(out, text_at(out.done())[out.length() - 1], L[(k + 1) % l.len], node.laps, !up_first))
      break;
  }
  return out.done();
}

Seq eval_operator(const Token& node, const Seq& l, const Seq& r) {
  const char* L = text_at(l);
  const char* R = text_at(r);
  switch (node.opcode) {
    case kBlock: {
      std::vector<int32_t> counts(size_t(r.len));
      for (int32_t k = 0; k < r.len; ++k) {
        const auto c = uint8_t(R[k]);
        if (c & 0x80)
          counts[size_t(k)] = c & 0x7F;
        else if (c >= '1' && c <= '9')
          counts[size_t(k)] = c - '0';
        else if (c == '0')
          counts[size_t(k)] = 10;
        else
          throw Failure{kPatLangBadBlockCount};
      }
      Builder out(kPatLangMaxLength - 1);
      if (l.len == 0 || r.len == 0) return out.done();
      const int32_t n = std::max(l.len, r.len);
      for (int32_t k = 0; k < n; ++k)
        for (int32_t c = 0; c < counts[size_t(k % r.len)]; ++c)
          if (!out.put(L[k % l.len])) {
            note_overflow(kPatLangBlockOverflow);
            return out.done();
          }
      return out.done();
    }
    case kTemplate: {
      Builder out;
      for (int32_t a = 0; a < l.len; ++a)
        for (int32_t b = 0; b < r.len; ++b) {
          int32_t p = pos(L[a]) - kRangeBase + pos(R[b]);
          if (p >= kRangeBase + kRangeSize) p -= kRangeSize;
          if (!out.put(chr(p))) {
            note_overflow(kPatLangTemplateOverflow);
            return out.done();
          }
        }
      return out.done();
    }
    case kRepeat: {
      int64_t n = 0;
      if (!number_of(r, true, &n)) throw Failure{kPatLangRepeatNotNumber};
      if (n < 1 || n > kPatLangMaxLength - 1) throw Failure{kPatLangRepeatOutOfRange};
      Builder out;
      for (int64_t k = 0; k < n; ++k)
        if (!out.put(l) || (k + 1 < n && l.len > 0 && out.room() == 0)) {
          note_overflow(kPatLangRepeatOverflow);
          break;
        }
      return out.done();
    }
    case kPalindrome: {
      Builder out;
      if (!out.put(l)) note_overflow(kPatLangPalindromeOverflow);
      for (int32_t k = l.len - 2; k >= 1; --k)
        if (!out.put(L[k])) {
          note_overflow(kPatLangPalindromeOverflow);
          break;
        }
      return out.done();
    }
    case kUpto:
    case kDownto: {
      Builder out;
      const bool up = node.opcode == kUpto;
      out.put(l);
      // With an empty side there is no walk: the two sides joined.
      if (l.len == 0 || r.len == 0) {
        out.put(r);
        return out.done();
      }
      if (!walk(out, L[l.len - 1], R[0], node.laps, up)) return out.done();
      if (r.len - 1 > out.room()) {
        note_overflow(up ? kPatLangUpwardOverflow : kPatLangDownwardOverflow);
        return out.done();
      }
      out.put(Seq{r.at + 1, r.len - 1});
      return out.done();
    }
    case kConcat: {
      Builder out;
      if (out.put(l)) out.put(r);
      return out.done();
    }
    case kDownup:
    case kUpdown:
      return eval_walks(node, l, r);
    case kInterleave: {
      Builder out;
      if (l.len == 0 || r.len == 0) return out.done();
      const int32_t n = std::max(l.len, r.len);
      for (int32_t k = 0; k < n; ++k)
        if (!out.put(L[k % l.len]) || !out.put(R[k % r.len])) {
          note_overflow(kPatLangInterleaveOverflow);
          break;
        }
      return out.done();
    }
    case kPermute: {
      Builder out;
      if (r.len == 0) {
        out.put(l);  // no permutation: L as it is
        return out.done();
      }
      for (int32_t i = 0; i < l.len; ++i) {
        const int64_t at = int64_t(i) - i % r.len + pos(R[i % r.len]) - kRangeBase;
        out.put(L[cyclic(at, l.len)]);
      }
      return out.done();
    }
    case kExtend: {
      int64_t n = 0;
      if (!number_of(r, false, &n) || n < 1 || n > 1023) throw Failure{kPatLangBadAmount};
      Builder out;
      if (l.len == 0) return out.done();
      for (int64_t k = 0; k < n; ++k)
        if (!out.put(L[k % l.len])) break;
      return out.done();
    }
    case kPbox: {
      // A character of L whose position lies outside R picks nothing.
      Builder out;
      for (int32_t i = 0; i < l.len; ++i) {
        const int32_t at = pos(L[i]) - kRangeBase;
        if (at >= 0 && at < r.len) out.put(R[at]);
      }
      return out.done();
    }
    case kReverse: {
      Builder out;
      for (int32_t k = l.len - 1; k >= 0; --k)
        if (!out.put(L[k])) {
          note_overflow(kPatLangReverseOverflow);
          break;
        }
      return out.done();
    }
    case kRotate: {
      int64_t n = 0;
      if (!number_of(r, false, &n)) throw Failure{kPatLangBadAmount};
      Builder out;
      for (int32_t i = 0; i < l.len; ++i)
        if (!out.put(L[cyclic(int64_t(i) - n, l.len)])) {
          note_overflow(kPatLangRotateOverflow);
          break;
        }
      return out.done();
    }
    default:
      return Builder().done();
  }
}

Seq eval_node(int16_t index) {
  // Copied: evaluating the operands adds tokens to nothing, but keep the
  // node independent of the pool's storage all the same.
  const Token node = state().tokens[size_t(index)];
  if (node.kind == kOperand) return node.text;
  const Seq l = eval_node(node.left);
  const Seq r = is_unary(node.opcode) ? Seq{} : eval_node(node.right);
  return eval_operator(node, l, r);
}

void show_report(int16_t context, const PatLangOutcome& outcome) {
  std::string texts[4];
  texts[0] = localized_system_string(1, context);
  texts[1] = outcome.report == kPatLangBadCharacter ? std::string(1, outcome.character)
                                                    : localized_system_string(1, outcome.report);
  set_alert_param_texts(texts);
  run_note_alert(kPatLangReportAlert);
}

}  // namespace

namespace {

// Every evaluation starts from empty pools, even when its caller left out
// the reset: tokens of an earlier text must never join this one's.
void empty_pools() {
  PatLangState& s = state();
  if (s.text.empty()) {
    s.tokens.reserve(kTokenPool);
    s.groups.reserve(kGroupPool);
    s.order.reserve(kTokenPool);
    s.text.assign(kTextPool, '\0');
  }
  s.tokens.clear();
  s.groups.clear();
  s.text_used = 0;
  s.order.clear();
  s.top_group = -1;
  s.overflow = kPatLangNoReport;
}

}  // namespace

void patlang_reset() {
  PatLangState& s = state();
  empty_pools();
  s.classes.fill(0);
  for (int c = '0'; c <= '9'; ++c) s.classes[size_t(c)] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) s.classes[size_t(c)] = 1;
  for (int c = 'a'; c <= 'z'; ++c) s.classes[size_t(c)] = 1;
}

int32_t patlang_set_alphabet(const char* alphabet) {
  PatLangState& s = state();
  s.position.fill(0);
  s.alphabet.fill('\0');
  int32_t n = 0;
  for (; alphabet[n] != '\0' && n < 255; ++n) {
    const auto c = uint8_t(alphabet[n]);
    s.position[c] = int16_t(n);
    if (c >= 'A' && c <= 'Z') s.position[size_t(c) - 'A' + 'a'] = int16_t(n);
    s.alphabet[size_t(n)] = char(c);
  }
  s.alphabet_length = n;
  return n;
}

PatLangOutcome patlang_evaluate_outcome(const char* text) {
  PatLangOutcome outcome;
  PatLangState& s = state();
  if (s.classes['0'] == 0) patlang_reset();
  empty_pools();
  try {
    ParsePatLang(text != nullptr ? text : "");
    const int16_t root = patlang_build_tree();
    const Seq result = eval_node(root);
    outcome.sequence = std::string(text_at(result), size_t(result.len));
    outcome.report = s.overflow;
  } catch (const Failure& failure) {
    outcome.report = failure.report;
    outcome.character = failure.character;
  }
  return outcome;
}

std::optional<std::string> patlang_evaluate(const char* text, int16_t context) {
  PatLangOutcome outcome = patlang_evaluate_outcome(text);
  if (outcome.report != kPatLangNoReport) show_report(context, outcome);
  return std::move(outcome.sequence);
}

std::optional<std::string> patlang_evaluate_quiet(const char* text) {
  return patlang_evaluate_outcome(text).sequence;
}

void patlang_to_codes(std::string& sequence) {
  for (char& c : sequence) c = char(uint8_t(pos(c) - kRangeBase));
}

void reset_patlang_for_tests() {
  PatLangState& s = state();
  s = PatLangState{};
}
