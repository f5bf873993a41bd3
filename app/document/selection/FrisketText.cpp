#include "app/document/selection/FrisketText.h"

#include "app/scriptcore/ScriptTextReaders.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace bw::scriptcore;

namespace {

// --- Writing ---

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

int64_t name_field(size_t length) {
  return length == 0 ? 0 : int64_t((length + 4) & ~3u);
}

struct RecordView {
  uint32_t p = 0, points_at = 0, flags = 0;
  int64_t k = 0, header_end = 0;
  bool extension = false;
  int32_t level = 0, opacity = 0xFFFF, feather = 0, m = 0;
  std::string name;
  int64_t controls_at = 0;
};

bool view_record(const QzktBlock& block, int64_t base, RecordView* r) {
  if (!block.word(base, &r->p) || !block.word(base + 4, &r->points_at) ||
      !block.word(base + 8, &r->flags))
    return false;
  r->k = r->flags & 0xFFFF;
  r->header_end = base + 12 + 4 * r->k;
  const int64_t size = int64_t(block.size());
  if (r->header_end > size || int64_t(r->points_at) < r->header_end ||
      int64_t(r->points_at) + 8 * int64_t(r->p) > size)
    return false;
  r->extension = int64_t(r->points_at) >= r->header_end + 16;
  if (!r->extension) return true;
  uint32_t v[4] = {};
  for (int i = 0; i < 4; ++i) block.word(r->header_end + 4 * i, &v[i]);
  r->level = int16_t(v[0] & 0xFFFF);
  r->opacity = int32_t(v[1] & 0xFFFF);
  r->feather = int32_t(v[2]);
  r->m = int32_t(v[3]);
  int64_t at = r->header_end + 16;
  if (r->flags & kQzktNamed) {
    if (at >= size) return false;
    const uint8_t length = block.stored()[size_t(at)];
    if (at + name_field(length) > int64_t(r->points_at)) return false;
    r->name.assign(reinterpret_cast<const char*>(block.stored().data() + at + 1), length);
    at += name_field(length);
  }
  if (r->m < 0 || r->m > (int64_t(r->points_at) - at) / 28) return false;
  r->controls_at = at;
  return true;
}

double unfixed(uint32_t word) {
  return int32_t(word) / 65536.0;
}

bool write_record(const QzktBlock& block, int64_t base, int depth,
                  const std::function<void(const std::string&)>& line) {
  RecordView r;
  if (depth > kQzktMaxDepth || !view_record(block, base, &r)) return false;
  const bool points_form = r.p != 0;
  std::string head = format("frisket %s %d holes %d", points_form ? "points" : "cpoints",
                            points_form ? int32_t(r.p) : r.m, int32_t(r.k));
  if (r.extension) {
    if (r.level != 0) head += format(" grouplevel %d", r.level);
    if (r.opacity != 0xFFFF) head += format(" opacity %d", r.opacity);
    if (r.feather != 0) head += format(" feather_radius %d", r.feather);
    if (r.flags & kQzktNamed) head += " name " + quote_script_string(r.name);
  }
  const struct {
    uint32_t bit;
    const char* word;
  } words[] = {{kQzktInverted, " inverted"},     {kQzktOpen, " open"},
               {kQzktGroup, " group"},           {kQzktBezierClosed, " bezier_closed"},
               {kQzktCurved, " control_points"}, {kQzktWinding, " winding"}};
  for (const auto& w : words)
    if (r.flags & w.bit) head += w.word;
  line(head + "\n");
  line("frisket_start_points\n");
  if (points_form) {
    for (uint32_t i = 0; i < r.p; ++i) {
      uint32_t x = 0, y = 0;
      block.word(r.points_at + 8 * int64_t(i), &x);
      block.word(r.points_at + 8 * int64_t(i) + 4, &y);
      line(format("  fpnt x %7.2f y %7.2f\n", unfixed(x), unfixed(y)));
    }
  } else {
    for (int32_t i = 0; i < r.m; ++i) {
      uint32_t v[7] = {};
      for (int j = 0; j < 7; ++j) block.word(r.controls_at + 28 * int64_t(i) + 4 * j, &v[j]);
      line(format("cpt fl %d x %8.3f y %8.3f c1x %8.3f c1y %8.3f c2x %8.3f c2y %8.3f\n",
                  int32_t(v[0]), unfixed(v[1]), unfixed(v[2]), unfixed(v[3]), unfixed(v[4]),
                  unfixed(v[5]), unfixed(v[6])));
    }
  }
  line("frisket_end_points\n");
  for (int64_t i = 0; i < r.k; ++i) {
    uint32_t child;
    block.word(base + 12 + 4 * i, &child);
    if (int64_t(child) < r.header_end) return false;
    line(format("frisket_hole %d\n", int32_t(i)));
    if (!write_record(block, child, depth + 1, line)) return false;
    line(format("frisket_end_hole %d\n", int32_t(i)));
  }
  line("end_frisket\n");
  return true;
}

// --- Reading ---

// One line's words and numbers, read left to right with the script text
// scanner; a failed read leaves the cursor where it was.
class LineCursor {
 public:
  explicit LineCursor(std::string text) : text_(std::move(text)) {
    while (!text_.empty() && (text_.back() == '\r' || text_.back() == '\n')) text_.pop_back();
    at_ = text_.c_str();
  }
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(LineCursor&& other) {
    const size_t used = size_t(other.at_ - other.text_.c_str());
    text_ = std::move(other.text_);
    at_ = text_.c_str() + used;
    return *this;
  }

  bool end_of_line() {
    skip_blanks(&at_);
    return at_line_end(at_);
  }
  // Consumes the next word only when it is `keyword`.
  bool keyword(const char* keyword) {
    const char* p = at_;
    skip_blanks(&p);
    char word[kScriptWordMax + 1];
    if (!scan_word(&p, word) || std::strcmp(word, keyword) != 0) return false;
    at_ = p;
    return true;
  }
  bool integer(int64_t minimum, int64_t maximum, int64_t* out) {
    const char* p = at_;
    skip_blanks(&p);
    int32_t v = 0;
    if (scan_int32(&p, &v) != ScanResult::kOk || v < minimum || v > maximum) return false;
    at_ = p;
    *out = v;
    return true;
  }
  // A real as 16.16, rounded to nearest.
  bool fixed(int32_t* out) {
    const char* p = at_;
    skip_blanks(&p);
    double v = 0;
    int32_t f = 0;
    if (scan_real(&p, &v) != ScanResult::kOk || !real_to_fixed(v, &f)) return false;
    at_ = p;
    *out = f;
    return true;
  }
  bool quoted(std::string* out) {
    const char* p = at_;
    skip_blanks(&p);
    if (!scan_quoted_string(&p, out)) return false;
    at_ = p;
    return true;
  }

 private:
  std::string text_;
  const char* at_ = nullptr;
};

struct Reader {
  const FrisketTextLines& lines;
  QzktBlock* block;
  FrisketTextError* error;

  int64_t fail(const char* message) {
    if (error != nullptr && error->message.empty()) error->message = message;
    return -1;
  }
  // The next line, which must start with `word`.
  bool next(const char* word, LineCursor* out) {
    std::string text;
    if (!lines(&text)) return false;
    if (error != nullptr) ++error->line;
    *out = LineCursor(std::move(text));
    return out->keyword(word);
  }
  void ensure(int64_t size) {
    if (int64_t(block->size()) < size) block->bytes().resize(size_t(size), 0);
  }

  int64_t record(LineCursor& c, int64_t offset, int depth) {
    if (depth > kQzktMaxDepth) return fail("friskets nested too deeply");
    const bool points_form = c.keyword("points");
    if (!points_form && !c.keyword("cpoints")) return fail("expected points or cpoints");
    int64_t n = 0, k = 0;
    if (!c.integer(0, kFrisketTextMostPoints, &n)) return fail("bad point count");
    if (!c.keyword("holes") || !c.integer(0, 32767, &k)) return fail("bad holes count");
    int64_t level = 0, opacity = 0xFFFF, feather = 0;
    std::string name;
    if (c.keyword("grouplevel") && !c.integer(0, 100, &level)) return fail("bad grouplevel");
    if (c.keyword("opacity")) {
      if (!c.integer(0, 65536, &opacity)) return fail("bad opacity");
      if (opacity > 65535) opacity = 65535;
    }
    if (c.keyword("feather_radius") && !c.integer(0, 2147483647, &feather))
      return fail("bad feather_radius");
    const bool named = c.keyword("name");
    if (named) {
      if (!c.quoted(&name)) return fail("bad name");
      if (name.size() > 63) name.resize(63);
    }
    uint32_t flags = uint32_t(k);
    const struct {
      const char* word;
      uint32_t bit;
    } words[] = {{"inverted", kQzktInverted},     {"open", kQzktOpen},
                 {"group", kQzktGroup},           {"bezier_closed", kQzktBezierClosed},
                 {"control_points", kQzktCurved}, {"winding", kQzktWinding}};
    for (const auto& w : words)
      if (c.keyword(w.word)) flags |= w.bit;
    if (!c.end_of_line()) return fail("text left on the frisket line");
    LineCursor line("");
    if (!next("frisket_start_points", &line) || !line.end_of_line())
      return fail("expected frisket_start_points");

    const int64_t name_size = named && !name.empty() ? name_field(name.size()) : 0;
    if (name_size > 0) flags |= kQzktNamed;
    const int64_t head = 28 + 4 * k + name_size;
    const int64_t size = head + (points_form ? 8 : 28) * n;
    ensure(offset + size);
    block->set_word(offset, uint32_t(points_form ? n : 0));
    block->set_word(offset + 4, uint32_t(offset + head + (points_form ? 0 : 28 * n)));
    block->set_word(offset + 8, flags);
    const int64_t extension = offset + 12 + 4 * k;
    block->set_word(extension, uint32_t(level));
    block->set_word(extension + 4, uint32_t(opacity));
    block->set_word(extension + 8, uint32_t(feather));
    block->set_word(extension + 12, uint32_t(points_form ? 0 : n));
    if (name_size > 0) {
      block->bytes()[size_t(extension + 16)] = uint8_t(name.size());
      std::memcpy(block->bytes().data() + extension + 17, name.data(), name.size());
    }
    for (int64_t i = 0; i < n; ++i) {
      const int64_t at = offset + head + (points_form ? 8 : 28) * i;
      if (points_form) {
        int32_t x, y;
        if (!next("fpnt", &line) || !line.keyword("x") || !line.fixed(&x) || !line.keyword("y") ||
            !line.fixed(&y) || !line.end_of_line())
          return fail("bad fpnt line");
        block->set_word(at, uint32_t(x));
        block->set_word(at + 4, uint32_t(y));
        continue;
      }
      int64_t fl = 0;
      int32_t v[6];
      const char* names[6] = {"x", "y", "c1x", "c1y", "c2x", "c2y"};
      if (!next("cpt", &line) || !line.keyword("fl") ||
          !line.integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                        &fl))
        return fail("bad cpt line");
      for (int j = 0; j < 6; ++j)
        if (!line.keyword(names[j]) || !line.fixed(&v[j])) return fail("bad cpt line");
      if (!line.end_of_line()) return fail("text left on a cpt line");
      block->set_word(at, uint32_t(fl));
      for (int j = 0; j < 6; ++j) block->set_word(at + 4 + 4 * j, uint32_t(v[j]));
    }
    if (!next("frisket_end_points", &line) || !line.end_of_line())
      return fail("expected frisket_end_points");
    int64_t total = size;
    for (int64_t i = 0; i < k; ++i) {
      int64_t number = -1;
      if (!next("frisket_hole", &line) || !line.integer(0, 32767, &number) || number != i ||
          !line.end_of_line())
        return fail("expected frisket_hole with the hole's number");
      if (!next("frisket", &line)) return fail("expected frisket");
      const int64_t child = record(line, offset + total, depth + 1);
      if (child < 0) return -1;
      block->set_word(offset + 12 + 4 * i, uint32_t(offset + total));
      total += child;
      if (total > std::numeric_limits<int32_t>::max()) return fail("frisket text too large");
      if (!next("frisket_end_hole", &line) || !line.integer(0, 32767, &number) || number != i ||
          !line.end_of_line())
        return fail("expected frisket_end_hole with the hole's number");
    }
    if (!next("end_frisket", &line) || !line.end_of_line()) return fail("expected end_frisket");
    return total;
  }
};

}  // namespace

bool WriteFrisketText(const QzktBlock& block, int64_t offset,
                      const std::function<void(const std::string&)>& line) {
  return write_record(block, offset, 0, line);
}

int64_t ReadFrisketText(const std::string& rest, const FrisketTextLines& lines, QzktBlock* block,
                        int64_t offset, FrisketTextError* error) {
  if (block == nullptr || offset < 0) return -1;
  LineCursor cursor(rest);
  Reader reader{lines, block, error};
  return reader.record(cursor, offset, 0);
}
