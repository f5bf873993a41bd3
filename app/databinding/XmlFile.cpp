#include "app/databinding/XmlFile.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/TextEncoding.h"
#include "platform/os/paths.h"

namespace Qrn {

namespace {

using QrnPref::Detail::BadConversion;

constexpr unsigned char kUTF8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

struct StringWriter : pugi::xml_writer {
  std::string bytes;
  void write(const void* data, size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
  }
};

bool ReadWholeFile(const std::string& path, std::string& out, int& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = errno;
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  const bool ok = std::ferror(f) == 0;
  error = ok ? 0 : EIO;
  std::fclose(f);
  return ok;
}

// The length of the well-formed UTF-8 sequence at `i`, or 0 when the byte
// there does not start one (a NUL, which no XML document may hold, counts as
// not well-formed too). Overlong forms, surrogates, code points past
// U+10FFFF and sequences cut by the end are not well-formed.
size_t UTF8SequenceAt(const std::string& bytes, size_t i) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const unsigned c = b[i];
  if (c >= 0x01 && c <= 0x7F) return 1;
  size_t extra = 0;
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;  // NUL, a continuation byte alone, C0, C1, F5-FF
  }
  if (i + extra >= n) return 0;
  if (b[i + 1] < low || b[i + 1] > high) return 0;
  for (size_t k = 2; k <= extra; ++k)
    if (b[i + k] < 0x80 || b[i + k] > 0xBF) return 0;
  return extra + 1;
}

// The offset of the first byte from `from` on that is not well-formed
// UTF-8; npos when there is none.
size_t FirstBadUTF8Byte(const std::string& bytes, size_t from) {
  for (size_t i = from; i < bytes.size();) {
    // A run of ASCII (no NUL), most of any settings file, is passed over
    // without the checks a longer sequence needs.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x01 && c <= 0x7F) {
      ++i;
      continue;
    }
    const size_t length = UTF8SequenceAt(bytes, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string::npos;
}

// The bytes with every byte that is not well-formed UTF-8 replaced by
// U+FFFD, the replacement character.
std::string RepairUTF8(const std::string& bytes) {
  const size_t bad = FirstBadUTF8Byte(bytes, 0);
  if (bad == std::string::npos) return bytes;
  std::string out;
  out.reserve(bytes.size() + 16);
  out.assign(bytes, 0, bad);
  for (size_t i = bad; i < bytes.size();) {
    const size_t length = UTF8SequenceAt(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

// Why the bytes of a file the parser read as `encoding` are not wholly text
// of that encoding (empty when they are). The parser takes UTF-8 bytes as
// they come and drops a UTF-16 or UTF-32 unit cut by the end of the file, so
// a file damaged in its encoding would otherwise be read as other text than
// it holds, and the next save would write that text over it.
std::string EncodingDamage(const std::string& bytes, pugi::xml_encoding encoding) {
  switch (encoding) {
    case pugi::encoding_utf8: {
      const size_t bom =
          bytes.size() >= 3 && std::memcmp(bytes.data(), kUTF8ByteOrderMark, 3) == 0 ? 3 : 0;
      const size_t bad = FirstBadUTF8Byte(bytes, bom);
      if (bad == std::string::npos) return std::string();
      return "invalid UTF-8 at byte " + std::to_string(bad);
    }
    case pugi::encoding_utf16_le:
    case pugi::encoding_utf16_be:
      if (bytes.size() % 2 == 0) return std::string();
      return "UTF-16 text cut inside a character at byte " + std::to_string(bytes.size() - 1);
    case pugi::encoding_utf32_le:
    case pugi::encoding_utf32_be:
      if (bytes.size() % 4 == 0) return std::string();
      return "UTF-32 text cut inside a character at byte " + std::to_string(bytes.size() & ~3u);
    default:
      return std::string();
  }
}

constexpr unsigned kParseFlags = pugi::parse_full | pugi::parse_ws_pcdata_single;

// Whether the bytes hold text outside every element: a plain-text file, or
// one with text after its root, is damage the parser alone would pass over
// (it reads such a file as an empty document).
bool HasTextOutsideElements(const std::string& bytes) {
  pugi::xml_document fragment;
  if (!fragment.load_buffer(bytes.data(), bytes.size(), kParseFlags | pugi::parse_fragment,
                            pugi::encoding_auto))
    return false;  // the ordinary parse reports what is wrong
  for (pugi::xml_node node : fragment.children()) {
    if (node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata) continue;
    for (const char* c = node.value(); *c != 0; ++c)
      if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return true;
  }
  return false;
}

// Whether `bytes`, saved as UTF-8, load back as an undamaged document (an
// empty one included), read as UTF-8.
bool LoadsBack(const std::string& bytes) {
  pugi::xml_document check;
  const pugi::xml_parse_result result =
      check.load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_auto);
  return (result || result.status == pugi::status_no_document_element) &&
         result.encoding == pugi::encoding_utf8 &&
         EncodingDamage(bytes, pugi::encoding_utf8).empty() && !HasTextOutsideElements(bytes);
}

// The parser turns a carriage return in text into a line feed; written as a
// character reference it comes back as itself. Attribute values already get
// one; any other carriage return in the saved text is in an element's text
// (the loader turned every other one into a line feed).
std::string EscapeCarriageReturns(const std::string& bytes) {
  if (bytes.find('\r') == std::string::npos) return bytes;
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (c == '\r')
      out += "&#13;";
    else
      out += c;
  }
  return out;
}

// The text a save writes: the carriage returns kept, and any character the
// document could only have from damaged input (a code point past U+10FFFF, a
// lone surrogate) written as U+FFFD, so the file reads back as sound UTF-8.
std::string SavedText(const std::string& bytes) {
  return RepairUTF8(EscapeCarriageReturns(bytes));
}

// An absolute path made only of child steps by element name, each with any
// number of [@name='literal'] conditions, and perhaps a last attribute step:
// the form of every preference entry. Such a path is followed through the
// document directly, which gives what the XPath evaluator gives for it at a
// small part of the cost. Any other expression goes to the evaluator.
class SimplePath {
 public:
  // False when `path` (UTF-8) is not of that form or has more steps or
  // conditions than are kept.
  bool Parse(std::string_view path) {
    size_t at = 0;
    while (at < path.size()) {
      if (path[at] != '/' || steps_ == kMaxSteps) return false;
      ++at;
      Step& step = step_[steps_++];
      if (at < path.size() && path[at] == '@') {
        step.attribute = true;
        step.name = ParseName(path, ++at);
        return !step.name.empty() && at == path.size();
      }
      step.name = ParseName(path, at);
      if (step.name.empty()) return false;
      while (at < path.size() && path[at] == '[') {
        if (step.conditions == kMaxConditions) return false;
        Condition& condition = step.condition[step.conditions++];
        if (++at == path.size() || path[at] != '@') return false;
        condition.name = ParseName(path, ++at);
        if (condition.name.empty() || at + 1 >= path.size() || path[at] != '=') return false;
        const char quote = path[++at];
        if (quote != '\'' && quote != '"') return false;
        const size_t end = path.find(quote, ++at);
        if (end == std::string_view::npos || end + 1 >= path.size() || path[end + 1] != ']')
          return false;
        condition.value = path.substr(at, end - at);
        at = end + 2;
      }
    }
    return steps_ > 0;
  }

  // Whether the path selects a node; `text` gets the string value the
  // preference read takes: the attribute's value for an attribute path,
  // otherwise the first text child (in document order) of any selected
  // element, empty when none has one.
  bool Evaluate(const pugi::xml_node document, std::string_view* text) const {
    bool found = false;
    Visit(document, 0, &found, text);
    return found;
  }

  // The element GetOrCreateElementByPath finds without creating one: at
  // each step the first child of the name meeting every condition. Null
  // when a step finds none, names an attribute, or tests one attribute
  // twice (the creating walk keeps only the last test of a name); that walk
  // then answers.
  pugi::xml_node FirstExisting(pugi::xml_node node) const {
    for (size_t index = 0; index < steps_; ++index) {
      const Step& step = step_[index];
      if (step.attribute) return pugi::xml_node();
      for (size_t c = 0; c < step.conditions; ++c)
        for (size_t d = c + 1; d < step.conditions; ++d)
          if (step.condition[c].name == step.condition[d].name) return pugi::xml_node();
      pugi::xml_node child = node.first_child();
      while (child && !Matches(child, step)) child = child.next_sibling();
      if (!child) return pugi::xml_node();
      node = child;
    }
    return node;
  }

 private:
  static constexpr size_t kMaxSteps = 8;
  static constexpr size_t kMaxConditions = 4;
  struct Condition {
    std::string_view name;
    std::string_view value;
  };
  struct Step {
    std::string_view name;
    bool attribute = false;
    Condition condition[kMaxConditions];
    size_t conditions = 0;
  };

  // A name as the XPath lexer reads one, limited to ASCII; empty when there
  // is none at `at`, when the grammar could read it as an operator, or when
  // it is "xmlns", an attribute the evaluator never selects (the evaluator
  // then decides).
  static std::string_view ParseName(std::string_view path, size_t& at) {
    const size_t from = at;
    const auto start = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const auto rest = [&](char c) {
      return start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    };
    if (at == path.size() || !start(path[at])) return std::string_view();
    while (at < path.size() && rest(path[at])) ++at;
    const std::string_view name = path.substr(from, at - from);
    if (name == "and" || name == "or" || name == "div" || name == "mod" || name == "xmlns")
      return std::string_view();
    return name;
  }

  // Whether the C text is exactly `view`, without measuring it first.
  static bool Same(std::string_view view, const char* text) {
    return std::strncmp(text, view.data(), view.size()) == 0 && text[view.size()] == 0;
  }

  static bool Holds(const pugi::xml_node element, const Condition& condition) {
    // Only the first attribute of the name counts (a parser that let a
    // repeated attribute through leaves later ones unseen): the evaluator
    // compares [@name='literal'] with that one alone.
    for (const pugi::xml_attribute a : element.attributes())
      if (Same(condition.name, a.name())) return Same(condition.value, a.value());
    return false;
  }

  // Whether `node` is an element the element step `step` selects.
  static bool Matches(const pugi::xml_node node, const Step& step) {
    if (node.type() != pugi::node_element || !Same(step.name, node.name())) return false;
    for (size_t c = 0; c < step.conditions; ++c)
      if (!Holds(node, step.condition[c])) return false;
    return true;
  }

  // Walks the steps from `index` under `parent` in document order; true once
  // the answer is known (a text found), so the walk stops.
  bool Visit(const pugi::xml_node parent, size_t index, bool* found, std::string_view* text) const {
    const Step& step = step_[index];
    if (step.attribute) {
      for (const pugi::xml_attribute a : parent.attributes()) {
        if (!Same(step.name, a.name())) continue;
        *found = true;
        *text = a.value();
        return true;
      }
      return false;
    }
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      if (!Matches(child, step)) continue;
      if (index + 1 < steps_) {
        if (Visit(child, index + 1, found, text)) return true;
        continue;
      }
      *found = true;
      for (pugi::xml_node t = child.first_child(); t; t = t.next_sibling()) {
        if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) {
          *text = t.value();
          return true;
        }
      }
    }
    return false;
  }

  Step step_[kMaxSteps];
  size_t steps_ = 0;
};

}  // namespace

namespace Detail {

std::string ToUTF8(const std::wstring& text) {
  return WStringToUTF8(text);
}

std::wstring FromUTF8(const std::string& text) {
  return UTF8ToWString(text);
}

void SetAttribute(pugi::xml_node element, const std::wstring& name, const std::wstring& value) {
  const std::string key = ToUTF8(name);
  if (key.empty()) return;
  pugi::xml_attribute attribute = element.attribute(key.c_str());
  if (!attribute) attribute = element.append_attribute(key.c_str());
  attribute.set_value(ToUTF8(value).c_str());
}

}  // namespace Detail

XmlFile::XmlFile(const std::wstring& path) {
  std::string bytes;
  int error = 0;
  if (!ReadWholeFile(Detail::ToUTF8(path), bytes, error)) {
    // A file that exists but cannot be read must not be replaced blindly
    // by the next save.
    if (error != ENOENT && error != ENOTDIR) {
      loadFailed_ = true;
      loadError_ = std::strerror(error);
    }
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    return;
  }
  hadByteOrderMark_ = bytes.size() >= 3 && std::memcmp(bytes.data(), kUTF8ByteOrderMark, 3) == 0;
  // Comments, processing instructions and the doctype are kept so that a
  // save writes them back; so is an element text made only of spaces.
  pugi::xml_parse_result result =
      document_.load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_auto);
  const std::string damage = EncodingDamage(bytes, result.encoding);
  if (!damage.empty() && result.encoding == pugi::encoding_utf8) {
    // The owner keeps the original aside; what is read and saved from here
    // on is sound text, the damaged bytes shown as replacement characters.
    const std::string repaired = RepairUTF8(bytes);
    document_.reset();
    result =
        document_.load_buffer(repaired.data(), repaired.size(), kParseFlags, pugi::encoding_utf8);
  }
  // An empty file (or one holding only a declaration) is an empty document.
  const bool parsed = result || result.status == pugi::status_no_document_element;
  if (!damage.empty() || !parsed) {
    loadFailed_ = true;
    loadError_ = damage;
    if (!parsed) {
      if (!loadError_.empty()) loadError_ += "; ";
      loadError_ += std::string(result.description()) + " at byte " + std::to_string(result.offset);
    }
  }
  if (!loadFailed_ && HasTextOutsideElements(bytes)) {
    loadFailed_ = true;
    loadError_ = "text outside any element";
  }
  // These bytes passed every test a save makes of what it writes (the same
  // parse, read as UTF-8, sound, no stray text), so a save of the very same
  // bytes, the common quit with nothing changed, need not parse them again.
  if (!loadFailed_ && result.encoding == pugi::encoding_utf8) loadedSoundBytes_ = std::move(bytes);
}

XmlFile::~XmlFile() = default;

bool XmlFile::SaveAs(const wchar_t* path) {
  if (path == nullptr) return false;
  const std::string target = Detail::ToUTF8(path);
  if (target.empty()) return false;
  // A document that had a declaration is written with a sound one, first:
  // the loaded one may be damaged, misplaced, or name another encoding in
  // any spelling (the document is always written as UTF-8, and a declaration
  // naming another encoding would make the next load misread it).
  std::optional<std::string> standalone;
  bool declared = false;
  for (pugi::xml_node node = document_.first_child(); node;) {
    const pugi::xml_node next = node.next_sibling();
    if (node.type() == pugi::node_declaration) {
      const std::string value = node.attribute("standalone").value();
      if (!declared && (value == "yes" || value == "no")) standalone = value;
      declared = true;
      document_.remove_child(node);
    }
    node = next;
  }
  if (declared) {
    pugi::xml_node declaration = document_.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    if (standalone) declaration.append_attribute("standalone") = standalone->c_str();
  }
  StringWriter writer;
  unsigned flags = pugi::format_indent | pugi::format_no_declaration;
  if (hadByteOrderMark_) flags |= pugi::format_write_bom;
  document_.save(writer, "    ", flags, pugi::encoding_utf8);
  std::string bytes = SavedText(writer.bytes);
  if (!(loadedSoundBytes_ && bytes == *loadedSoundBytes_) && !LoadsBack(bytes)) {
    // What a damaged file left outside the root (comments, instructions, a
    // doctype) is dropped rather than saved into a file that cannot load.
    for (pugi::xml_node node = document_.first_child(); node;) {
      const pugi::xml_node next = node.next_sibling();
      if (node.type() != pugi::node_element && node.type() != pugi::node_declaration)
        document_.remove_child(node);
      node = next;
    }
    writer.bytes.clear();
    document_.save(writer, "    ", flags, pugi::encoding_utf8);
    bytes = SavedText(writer.bytes);
    if (!LoadsBack(bytes)) {
      std::fprintf(stderr, "Preferences: %s not saved: the document would not load back\n",
                   target.c_str());
      return false;
    }
  }
  // Settings saved at every quit mostly hold what the file holds already: a
  // plain file (no link) with these very bytes is left as it is, without a
  // new file synced to the disk.
  if (bw::platform::FileHoldsExactly(target, bytes.data(), bytes.size())) return true;
  return bw::platform::WriteFileAtomically(target, bytes.data(), bytes.size());
}

std::wstring XmlFile::ReadString(const std::wstring& relativePath, bool* found) {
  const std::wstring kept = base_;
  try {
    base_ = JoinPath(base_, relativePath);
    std::wstring text;
    if (!TryEvaluatePrefXPath(*this, &text)) {
      if (found == nullptr) throw BadConversion();
      base_ = kept;
      *found = false;
      return std::wstring();
    }
    base_ = kept;
    if (found != nullptr) *found = true;
    return text;
  } catch (...) {
    base_ = kept;
    if (found == nullptr) throw;
    *found = false;
    return std::wstring();
  }
}

bool XmlFile::PathExists(const wchar_t* xpath) {
  const pugi::xml_node root = RootElement();
  if (!root) throw BadConversion();
  const pugi::xpath_query query(Detail::ToUTF8(xpath != nullptr ? xpath : L"").c_str());
  if (query.return_type() != pugi::xpath_type_node_set) return false;
  return !query.evaluate_node_set(root).empty();
}

bool XmlFile::RemoveNode(const std::wstring& xpath) {
  const pugi::xml_node root = RootElement();
  if (!root) return false;
  try {
    const pugi::xpath_query query(Detail::ToUTF8(xpath).c_str());
    if (query.return_type() != pugi::xpath_type_node_set) return false;
    const pugi::xpath_node_set nodes = query.evaluate_node_set(root);
    if (nodes.size() != 1) return false;
    pugi::xml_node node = nodes.first().node();
    // An attribute is selected as its element plus the attribute.
    if (const pugi::xml_attribute attribute = nodes.first().attribute())
      return nodes.first().parent().remove_attribute(attribute);
    if (!node) return false;
    return node.parent().remove_child(node);
  } catch (...) {  // an expression that is not XPath
    return false;
  }
}

pugi::xml_node XmlFile::RootElement() const {
  for (pugi::xml_node node : document_.children())
    if (node.type() == pugi::node_element) return node;
  return pugi::xml_node();
}

bool TryEvaluatePrefXPath(XmlFile& file, std::wstring* text) {
  const std::wstring& base = file.Base();
  if (!file.RootElement()) throw BadConversion();
  // A 0 would end the converted expression early; the evaluator reads it.
  if (base.find(L'\0') == std::wstring::npos) {
    const std::string path = Detail::ToUTF8(base);
    SimplePath simple;
    if (simple.Parse(path)) {
      std::string_view value;
      if (!simple.Evaluate(file.Document(), &value)) return false;
      *text = Detail::FromUTF8(std::string(value));
      return true;
    }
  }
  return Detail::TryEvaluateThroughXPath(file, text);
}

namespace Detail {

bool TryEvaluateThroughXPath(XmlFile& file, std::wstring* text) {
  const std::wstring& base = file.Base();
  if (!file.PathExists(base.c_str())) return false;
  const std::wstring expression = IsAttributeXPath(base) ? base : JoinPath(base, L"text()");
  const pugi::xpath_query query(Detail::ToUTF8(expression).c_str());
  *text = Detail::FromUTF8(query.evaluate_string(file.RootElement()));
  return true;
}

}  // namespace Detail

std::wstring EvaluatePrefXPath(XmlFile& file) {
  std::wstring text;
  if (!TryEvaluatePrefXPath(file, &text)) throw BadConversion();
  return text;
}

std::wstring JoinPath(const std::wstring& a, const std::wstring& b) {
  const size_t p = a.find_last_not_of(L'/');
  if (p == std::wstring::npos) return b;  // empty, or only separators
  const size_t q = b.find_first_not_of(L'/');
  if (q == std::wstring::npos) return a;
  return a.substr(0, p + 1) + L"/" + b.substr(q);
}

bool IsAttributeXPath(const std::wstring& path) {
  const size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos || slash + 1 == path.size() || path.size() < 2) return false;
  return path[slash + 1] == L'@' && path.back() != L']';
}

std::vector<std::wstring> SplitUnquoted(const std::wstring& text, const std::wstring& separators) {
  std::vector<std::wstring> pieces;
  wchar_t quote = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\'' || c == L'"') {
      if (quote == 0)
        quote = c;
      else if (quote == c)
        quote = 0;
      continue;
    }
    if (quote == 0 && separators.find(c) != std::wstring::npos) {
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
      continue;
    }
    if (i + 1 == text.size() && quote == 0) pieces.push_back(text.substr(start));
  }
  return pieces;
}

pugi::xml_node GetOrCreateElementByPath(XmlFile& file, const wchar_t* path) {
  if (path == nullptr) return pugi::xml_node();
  // Settings saved at every quit mostly have their element already. A path
  // the walk below refuses is not a plain path either.
  const std::string utf8 = Detail::ToUTF8(path);
  SimplePath simple;
  if (simple.Parse(utf8))
    if (const pugi::xml_node existing = simple.FirstExisting(file.Document())) return existing;
  return Detail::GetOrCreateElementStepByStep(file, path);
}

namespace Detail {

pugi::xml_node GetOrCreateElementStepByStep(XmlFile& file, const wchar_t* path) {
  if (path == nullptr) return pugi::xml_node();
  const std::wstring p(path);
  if (p.size() < 2 || p.front() != L'/' || p.back() == L'/') return pugi::xml_node();
  pugi::xml_node node = file.Document();
  for (const std::wstring& step : SplitUnquoted(p, L"/")) {
    node = GetOrCreateChildElement(file, node, step);
    if (!node) return pugi::xml_node();
  }
  return node.type() == pugi::node_element ? node : pugi::xml_node();
}

}  // namespace Detail

pugi::xml_node GetOrCreateChildElement(XmlFile& file, pugi::xml_node parent,
                                       const std::wstring& step) {
  const std::string name = Detail::ToUTF8(step.substr(0, step.find(L'[')));
  if (name.empty() || !parent) return pugi::xml_node();

  // An attribute that must be present (no value) or have a value.
  std::map<std::string, std::optional<std::string>> conditions;
  constexpr std::nullopt_t kPresent = std::nullopt;
  std::vector<std::wstring> pieces = SplitUnquoted(step, L"[]");
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::wstring& piece = pieces[i];
    const size_t from = (!piece.empty() && piece[0] == L'@') ? 1 : 0;
    const size_t eq = piece.find(L'=');
    if (eq == std::wstring::npos) {
      conditions[Detail::ToUTF8(piece.substr(from))] = kPresent;
      continue;
    }
    const std::wstring key = piece.substr(from, eq > from ? eq - from : 0);
    std::wstring value;
    if (eq + 2 < piece.size()) value = piece.substr(eq + 2, piece.size() - 1 - (eq + 2));
    conditions[Detail::ToUTF8(key)] = Detail::ToUTF8(value);
  }

  for (pugi::xml_node child : parent.children(name.c_str())) {
    if (child.type() != pugi::node_element) continue;
    bool matches = true;
    for (const auto& [key, value] : conditions) {
      const pugi::xml_attribute a = child.attribute(key.c_str());
      if (!a || (value && *value != a.value())) {
        matches = false;
        break;
      }
    }
    if (matches) return child;
  }

  // A document has one root element: never add a second one.
  if (parent == file.Document() && file.RootElement()) return pugi::xml_node();
  // Spaces that were an element's only text are kept as its value; once it
  // holds an element they are layout, which the next load drops. They go
  // now, so that the saved file reads back as it was saved.
  if (parent.type() == pugi::node_element) {
    for (pugi::xml_node child = parent.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_pcdata &&
          std::strspn(child.value(), " \t\r\n") == std::strlen(child.value()))
        parent.remove_child(child);
      child = next;
    }
  }
  pugi::xml_node created = parent.append_child(name.c_str());
  for (const auto& [key, value] : conditions) {
    if (key.empty()) continue;
    created.append_attribute(key.c_str()) = value ? value->c_str() : "";
  }
  return created;
}

void SetXmlElementText(XmlFile&, pugi::xml_node element, const std::wstring& text) {
  if (!element) return;
  const std::string bytes = Detail::ToUTF8(text);
  // The element's text becomes exactly `text`: the first text child takes
  // it (wherever it stands, after a comment too) and any other text child
  // goes. A character section cannot keep a carriage return, so such a text
  // is stored as ordinary text.
  pugi::xml_node kept;
  for (pugi::xml_node child = element.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    const bool isText = child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata;
    if (isText && !kept &&
        (child.type() == pugi::node_pcdata || bytes.find('\r') == std::string::npos))
      kept = child;
    else if (isText)
      element.remove_child(child);
    child = next;
  }
  if (!kept) kept = element.append_child(pugi::node_pcdata);
  kept.set_value(bytes.c_str());
}

std::wstring XPathLiteral(const std::wstring& text) {
  const bool apostrophe = text.find(L'\'') != std::wstring::npos;
  const bool doubleQuote = text.find(L'"') != std::wstring::npos;
  if (!apostrophe) return L"'" + text + L"'";
  if (!doubleQuote) return L"\"" + text + L"\"";
  // Both kinds: apostrophes go between double quotes, the rest between
  // apostrophes.
  std::wstring out = L"concat(";
  size_t from = 0;
  bool first = true;
  while (from < text.size()) {
    const bool quote = text[from] == L'\'';
    size_t to = from;
    while (to < text.size() && (text[to] == L'\'') == quote) ++to;
    if (!first) out += L",";
    first = false;
    const wchar_t* q = quote ? L"\"" : L"'";
    out += q + text.substr(from, to - from) + q;
    from = to;
  }
  return out + L")";
}

std::wstring PrefEntryPath(const std::wstring& name) {
  const bool apostrophe = name.find(L'\'') != std::wstring::npos;
  const bool doubleQuote = name.find(L'"') != std::wstring::npos;
  if (apostrophe && doubleQuote) return std::wstring();
  const wchar_t* q = apostrophe ? L"\"" : L"'";
  return L"/preferences/datasource[@name=" + std::wstring(q) + name + q + L"]";
}

}  // namespace Qrn
