#include "foundation/VXFontList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/TVXString.h"
#include "platform/os/fonts.h"
#include "platform/os/paths.h"
#include "platform/os/record_bytes.h"
#include "support/utf8_text.h"

namespace {

using bwtest::U;

std::string FontText(const TVXStringUTF8& u) {
  return u.UTF8CString();
}

// A face with font-supplied names unless `style` is null.
TVXFont* Face(const char* family, const char* style, int8_t kind, uint32_t flags = 0,
              const char* full = nullptr) {
  auto* f = new TVXFont;
  f->SetFamilyName(U(family));
  f->SetFullName(U(full != nullptr ? full : family));
  f->SetStyleFlags(flags);
  if (style != nullptr) f->SetStyleName(U(style));
  BuildStyleName(*f);
  f->SetOutlineKind(kind);
  return f;
}

bool Add(TFontList& list, TVXFont* f) {
  const bool inserted = list.AddFont(f);
  f->Release();
  return inserted;
}

// One name of each entry, in list order.
std::vector<std::string> Names(TFontList& list, void (IVXFont::*name_of)(TVXStringUTF8&)) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TVXFontHolder h;
    list.GetFontAt(i, h);
    TVXStringUTF8 name;
    (h.get()->*name_of)(name);
    out.push_back(FontText(name));
  }
  return out;
}

std::vector<std::string> Families(TFontList& list) {
  return Names(list, &IVXFont::GetFamilyName);
}

TEST(FontStyleNames, BuiltFromFlagsInFixedOrder) {
  TVXFont a;
  a.SetStyleFlags(kFontBold | kFontItalic | kFontExtraLight);
  BuildStyleName(a);
  EXPECT_EQ(FontText(a.StyleName()), "Extra Light Bold Italic");
  EXPECT_EQ(a.GetStyleFlags(), kFontBold | kFontItalic | kFontExtraLight | kFontStyleNameBuilt);

  TVXFont plain;
  plain.SetStyleFlags(0);
  BuildStyleName(plain);
  EXPECT_EQ(FontText(plain.StyleName()), "Regular");

  TVXFont all;
  all.SetStyleFlags(0x7F7B);
  BuildStyleName(all);
  EXPECT_EQ(
      FontText(all.StyleName()),
      "Extra Light Light Thin Medium Heavy SemiBold Bold Extra Bold Condensed Extended Outline "
      "Shadow Italic");

  TVXFont own;
  own.SetStyleFlags(kFontBold);
  own.SetStyleName(U("Black"));
  BuildStyleName(own);
  EXPECT_EQ(FontText(own.StyleName()), "Black");
  EXPECT_EQ(own.GetStyleFlags(), kFontBold);
}

TEST(FontListEntries, SortedByFamilyAfterEqualNames) {
  TFontList list;
  EXPECT_TRUE(Add(list, Face("Zeta", "Book", 0)));
  EXPECT_TRUE(Add(list, Face("Alpha", "Book", 0, 0, "Alpha first")));
  EXPECT_TRUE(Add(list, Face("Mid", "Book", 1)));
  EXPECT_TRUE(Add(list, Face("Alpha", "Bold", 0, kFontBold, "Alpha second")));
  EXPECT_EQ(Families(list), (std::vector<std::string>{"Alpha", "Alpha", "Mid", "Zeta"}));
  TVXFontHolder second;
  list.GetFontAt(1, second);
  TVXStringUTF8 full;
  second->GetFullName(full);
  EXPECT_EQ(FontText(full), "Alpha second");
  EXPECT_EQ(list.TrueTypeCount(), 3);
  EXPECT_EQ(list.PostScriptCount(), 1);
  EXPECT_EQ(list.AddedCount(), 4);
  TVXFontHolder none;
  list.GetFontAt(4, none);
  EXPECT_FALSE(none);
}

TEST(FontListEntries, DuplicateFacesMerge) {
  // The face whose style name came from the font stays.
  TFontList list;
  EXPECT_TRUE(Add(list, Face("Serif", "Regular", 0, 0, "Serif TT")));
  EXPECT_FALSE(Add(list, Face("Serif", nullptr, 1, 0, "Serif PS")));  // built "Regular"
  TVXFontHolder h;
  list.GetFontAt(0, h);
  EXPECT_EQ(h->GetOutlineKind(), 0);

  // Both font-supplied: the cubic face stays whichever came first.
  TFontList second;
  EXPECT_TRUE(Add(second, Face("Sans", "Bold", 0, kFontBold, "Sans TT")));
  EXPECT_FALSE(Add(second, Face("Sans", "Bold", 1, kFontBold, "Sans PS")));
  second.GetFontAt(0, h);
  TVXStringUTF8 full;
  h->GetFullName(full);
  EXPECT_EQ(FontText(full), "Sans PS");
  EXPECT_EQ(second.PostScriptCount(), 1);
  EXPECT_EQ(second.TrueTypeCount(), 0);
  EXPECT_FALSE(Add(second, Face("Sans", "Bold", 0, kFontBold, "Sans TT again")));
  second.GetFontAt(0, h);
  h->GetFullName(full);
  EXPECT_EQ(FontText(full), "Sans PS");

  // Faces of other outline kinds are never merged.
  EXPECT_TRUE(Add(second, Face("Sans", "Bold", -1, kFontBold)));
  EXPECT_EQ(second.GetCount(), 2);
}

TEST(FontListEntries, LongListKeepsOrderAndMergesInsideAFamilyRun) {
  // Enough families that the insertion point is found well inside the list,
  // and a family run of several styles where the duplicate is not its first.
  TFontList list;
  const std::vector<std::string> families = {"Kappa", "Beta",  "Omega", "Delta", "Mu",
                                             "Alpha", "Sigma", "Gamma", "Zeta",  "Nu"};
  for (const std::string& family : families)
    EXPECT_TRUE(Add(list, Face(family.c_str(), "Book", 0, 0, (family + " Book").c_str())));
  for (const char* style : {"Light", "Bold", "Black"})
    EXPECT_TRUE(Add(list, Face("Mu", style, 0, 0, (std::string("Mu ") + style).c_str())));
  EXPECT_FALSE(Add(list, Face("Mu", "Bold", 1, 0, "Mu Bold cubic")));
  EXPECT_TRUE(Add(list, Face("Mu", "Bold", -1, 0, "Mu Bold other")));
  EXPECT_TRUE(Add(list, Face("Mua", "Book", 0, 0, "Mua Book")));
  EXPECT_TRUE(Add(list, Face("M", "Book", 0, 0, "M Book")));

  EXPECT_EQ(Names(list, &IVXFont::GetFullName),
            (std::vector<std::string>{"Alpha Book", "Beta Book", "Delta Book", "Gamma Book",
                                      "Kappa Book", "M Book", "Mu Book", "Mu Light",
                                      "Mu Bold cubic", "Mu Black", "Mu Bold other", "Mua Book",
                                      "Nu Book", "Omega Book", "Sigma Book", "Zeta Book"}));
  EXPECT_EQ(list.AddedCount(), 16);
  EXPECT_EQ(list.PostScriptCount(), 1);
  EXPECT_EQ(list.TrueTypeCount(), 14);
}

// What AddFont does, written the plain way: the entry goes after the last
// entry whose family is not after its own; a face of outline kind 0 or 1
// whose family (unit for unit) and style (canonically) equal an entry's is
// merged into it instead.
struct ModelEntry {
  std::string family, style, full;
  int8_t kind;
  bool built;
};

bool ModelAdd(std::vector<ModelEntry>& model, const ModelEntry& face) {
  const auto before = [](const std::string& a, const std::string& b) { return U(a) < U(b); };
  size_t position = 0;
  while (position < model.size() && !before(face.family, model[position].family)) ++position;
  for (ModelEntry& entry : model) {
    if (face.kind != 0 && face.kind != 1) break;
    if (before(entry.family, face.family) || before(face.family, entry.family) ||
        !(U(entry.style) == U(face.style)))
      continue;
    const bool replace =
        entry.built != face.built ? entry.built : face.kind == 1 && entry.kind != 1;
    if (replace) {
      entry.full = face.full;
      entry.kind = face.kind;
      entry.built = face.built;
    }
    return false;
  }
  model.insert(model.begin() + std::ptrdiff_t(position), face);
  return true;
}

TEST(FontListEntries, OrderAndMergesAreThoseOfThePlainInsertion) {
  // Faces arrive mostly in family order with long runs of one family (as
  // the installed faces do), in reverse, and shuffled; style names that are
  // canonically equal without being equal unit for unit, that differ only
  // in case, or that are written outside Latin-1.
  const std::vector<std::string> families = {
      "Mu", "Alpha", "Mua", "M", "\u00c4", "A\u0308", "Zeta", "\u0396\u03ae\u03c4\u03b1"};
  const std::vector<const char*> styles = {
      "Book",       "Bold",
      "bold",       "Caf\u00e9",
      "Cafe\u0301", "\u039a\u03b1\u03bd\u03bf\u03bd\u03b9\u03ba\u03ac",
      "Light",      "Book \u00b7 Wide",
      nullptr};
  struct Step {
    size_t family, style;
    int8_t kind;
  };
  std::vector<Step> inOrder;
  for (size_t f = 0; f < families.size(); ++f)
    for (size_t st = 0; st < styles.size(); ++st)
      for (const int8_t kind : {int8_t(0), int8_t(1), int8_t(-1)})
        if ((f + st + size_t(kind + 1)) % 3 != 0) inOrder.push_back({f, st, kind});
  std::stable_sort(inOrder.begin(), inOrder.end(), [&](const Step& a, const Step& b) {
    return U(families[a.family]) < U(families[b.family]);
  });
  std::vector<Step> reversed(inOrder.rbegin(), inOrder.rend());
  std::vector<Step> shuffled = inOrder;
  uint32_t seed = 12345;
  for (size_t i = shuffled.size(); i > 1; --i) {
    seed = seed * 1103515245u + 12345u;
    std::swap(shuffled[i - 1], shuffled[(seed >> 16) % i]);
  }

  for (const std::vector<Step>* order : {&inOrder, &reversed, &shuffled}) {
    TFontList list;
    std::vector<ModelEntry> model;
    int added = 0;
    for (size_t i = 0; i < order->size(); ++i) {
      const Step& a = (*order)[i];
      const std::string full = families[a.family] + " " + std::to_string(i);
      const char* style = styles[a.style];
      TVXFont* face = Face(families[a.family].c_str(), style, a.kind, 0, full.c_str());
      const bool inserted = Add(list, face);
      EXPECT_EQ(inserted, ModelAdd(model, {families[a.family], style != nullptr ? style : "Regular",
                                           full, a.kind, style == nullptr}))
          << full;
      added += inserted ? 1 : 0;
    }
    ASSERT_EQ(list.GetCount(), int32_t(model.size()));
    int trueType = 0, postScript = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      TVXFontHolder h;
      list.GetFontAt(i, h);
      auto* f = dynamic_cast<TVXFont*>(h.get());
      const ModelEntry& m = model[size_t(i)];
      EXPECT_EQ(FontText(f->FullName()), m.full) << i;
      EXPECT_EQ(FontText(f->FamilyName()), m.family) << i;
      EXPECT_EQ(FontText(f->StyleName()), m.style) << i;
      EXPECT_EQ(f->GetOutlineKind(), m.kind) << i;
      trueType += m.kind == 0 ? 1 : 0;
      postScript += m.kind == 1 ? 1 : 0;
    }
    EXPECT_EQ(list.AddedCount(), added);
    EXPECT_EQ(list.TrueTypeCount(), trueType);
    EXPECT_EQ(list.PostScriptCount(), postScript);
  }
}

// A name kept in the face facts reads as the string made of its characters
// as a std::wstring (the way the entries were made before): empty when a
// character is not a Unicode scalar value, whatever its length.
TEST(FontFaceFactsNames, ReadAsTheWideTextGives) {
  const std::wstring longName(300, L'n');
  std::wstring longInvalid = longName;
  longInvalid[299] = wchar_t(0xDC00);
  const std::vector<std::wstring> names = {
      L"",
      L"DejaVu Sans",
      L"Caf\u00e9 \u039a\u03b1\u03bd\u03bf\u03bd\u03b9\u03ba\u03ac",
      std::wstring(L"A\0B", 3),
      L"\U0001D400 Math \U0010FFFF",
      std::wstring(L"bad ") + wchar_t(0xD800) + L" lead",
      std::wstring(L"too far ") + wchar_t(0x110000),
      std::wstring(L"sign ") + wchar_t(-1),
      std::wstring(256, L'x'),
      std::wstring(257, L'y'),
      longName,
      longInvalid};
  for (const std::wstring& name : names) {
    std::string bytes;
    bw::platform::PutWide(&bytes, name);
    TVXStringUTF8 read(U("stale"));
    ASSERT_TRUE(read_font_facts_name_for_tests(bytes, &read)) << name.size();
    const TVXStringUTF8 expected(name);
    EXPECT_EQ(read.ToWString(), expected.ToWString()) << name.size();
    EXPECT_EQ(read.Length(), expected.Length()) << name.size();
    // Cut short, or followed by more: not a name.
    EXPECT_FALSE(read_font_facts_name_for_tests(bytes + "x", &read)) << name.size();
    EXPECT_FALSE(read_font_facts_name_for_tests(bytes.substr(0, bytes.size() - 1), &read))
        << name.size();
  }
}

class FontLookups : public ::testing::Test {
 protected:
  void SetUp() override {
    Add(list_, Face("Book", "Regular", 0, 0));                           // 0
    Add(list_, Face("Face", nullptr, 0, kFontBold, "Face Bold"));        // 1
    Add(list_, Face("Face", "Light", 0, kFontNamedFace, "Face Light"));  // 2
    Add(list_, Face("Face", "Medium", 1, 0, "Face Medium"));             // 3
    TVXFontHolder book;
    list_.GetFontAt(0, book);
    list_.SetDefaultFont(book.get());
  }
  TFontList list_;
};

TEST_F(FontLookups, FindFontFilters) {
  TVXFontHolder out;
  EXPECT_EQ(list_.FindFont(U("_book"), -1, 0, 0, out, -1), 1);
  EXPECT_EQ(list_.FindFont(U("FACE BOLD"), -1, kFontFlagsUnset, 0, out, 0), 2);
  EXPECT_EQ(list_.FindFont(U("Face Bold"), -1, kFontBold, 0, out, 0), 2);
  EXPECT_EQ(list_.FindFont(U("Face Bold"), -1, kFontItalic, 0, out, 0), -1);
  EXPECT_EQ(list_.FindFont(U("Face Medium"), 0, kFontFlagsUnset, 0, out, 0), -1);
  EXPECT_EQ(list_.FindFont(U("Face Medium"), 1, kFontFlagsUnset, 0, out, 0), 4);
  EXPECT_EQ(list_.FindFont(U("Face Medium"), 1, kFontFlagsUnset, 0, out, 4), -1);  // searching on
  EXPECT_EQ(list_.FindFont(U("Face Medium"), 1, kFontFlagsUnset, 99, out, 0), -1);
  // Not found: the default font.
  EXPECT_EQ(list_.FindFont(U("Nothing"), -1, 0, 0, out, 0), -1);
  TVXStringUTF8 name;
  out->GetFullName(name);
  EXPECT_EQ(FontText(name), "Book");
}

TEST_F(FontLookups, ByNameFindsPlainFacesWhateverTheirNameCameFrom) {
  TVXFontHolder out;
  EXPECT_EQ(list_.FindFontByName(U("Face Light"), out), 3);  // a named face
  EXPECT_EQ(list_.FindFontByName(U("Book"), out), 1);        // font-supplied style
  EXPECT_EQ(list_.FindFontByName(U("Face Bold"), out), -1);  // not plain
  Add(list_, Face("Built", nullptr, 0, 0));                  // "Regular", built from the flags
  EXPECT_EQ(list_.FindFontByName(U("Built"), out), 2);
  out.Reset();
  TFontList empty;
  empty.GetDefaultFont(out);
  EXPECT_FALSE(out);
}

TEST_F(FontLookups, ByFamilyNumber) {
  TVXFontHolder face;
  list_.GetFontAt(2, face);
  face->SetFamilyID(77);
  TVXFontHolder out;
  EXPECT_EQ(list_.FindFontByFamilyID(77, out), 2);
  EXPECT_EQ(out.get(), face.get());
  EXPECT_EQ(list_.FindFontByFamilyID(78, out), 0);
  TVXStringUTF8 name;
  out->GetFullName(name);
  EXPECT_EQ(FontText(name), "Book");  // the default
}

TEST(FontObjects, CloneAndCopyAttributes) {
  TVXFont source;
  source.SetFullName(U("Full"));
  source.SetFamilyName(U("Family"));
  source.SetStyleName(U("Style"));
  source.SetPostScriptName(U("PS"));
  source.SetFamilyID(9);
  source.SetOutlineKind(1);
  source.SetSource(kFontSourceEnumerated);
  source.SetStyleFlags(kFontItalic);
  source.SetSize(12.5f);
  source.SetWeight(700);
  source.SetMatchKey(5);
  source.SetUseIntegerMetrics(1);
  TVXFontHolder clone;
  source.Clone(clone);
  ASSERT_TRUE(clone);
  auto* c = dynamic_cast<TVXFont*>(clone.get());
  EXPECT_EQ(FontText(c->FullName()), "Full");
  EXPECT_EQ(FontText(c->StyleName()), "");
  EXPECT_EQ(c->GetFamilyID(), 9);
  EXPECT_EQ(c->GetSize(), 12.5f);
  EXPECT_EQ(c->GetMatchKey(), 5u);
  EXPECT_EQ(c->GetUseIntegerMetrics(), 1);

  TVXFont target;
  target.SetStyleName(U("Kept"));
  ASSERT_NE(target.Kerning(), nullptr);
  source.CopyAttributesTo(&target);
  EXPECT_EQ(FontText(target.FamilyName()), "Family");
  EXPECT_EQ(FontText(target.StyleName()), "Kept");
  EXPECT_EQ(target.GetWeight(), 700);
  EXPECT_EQ(target.GetStyleFlags(), kFontItalic);

  TVXFont fresh;
  EXPECT_EQ(fresh.GetStyleFlags(), kFontFlagsUnset);
  EXPECT_EQ(fresh.GetSize(), 72.0f);
  EXPECT_EQ(fresh.GetWeight(), 400);
  EXPECT_EQ(fresh.GetOutlineKind(), -1);
  EXPECT_EQ(fresh.GetSource(), 0);
  EXPECT_EQ(fresh.QueryInterface(1, nullptr), kVXErrNoInterface);
}

// Records what the forwarders pass on.
struct PathLog {
  std::string ops;
  std::vector<float> values;
};

TVXGlyphCallbacks LoggingCallbacks() {
  TVXGlyphCallbacks cb;
  cb.moveTo = [](const TVXFloatPoint& p, int32_t flag, void* c) {
    auto* log = static_cast<PathLog*>(c);
    log->ops += flag ? "M1" : "M0";
    log->values.insert(log->values.end(), {p.x, p.y});
    return 0;
  };
  cb.lineTo = [](const TVXFloatPoint& p, void* c) {
    auto* log = static_cast<PathLog*>(c);
    log->ops += "L";
    log->values.insert(log->values.end(), {p.x, p.y});
    return 0;
  };
  cb.quadTo = [](const TVXFloatPoint& q, const TVXFloatPoint& e, void* c) {
    auto* log = static_cast<PathLog*>(c);
    log->ops += "Q";
    log->values.insert(log->values.end(), {q.x, q.y, e.x, e.y});
    return 0;
  };
  cb.cubicTo = [](const TVXFloatPoint& a, const TVXFloatPoint& b, const TVXFloatPoint& e, void* c) {
    auto* log = static_cast<PathLog*>(c);
    log->ops += "C";
    log->values.insert(log->values.end(), {a.x, a.y, b.x, b.y, e.x, e.y});
    return 0;
  };
  cb.close = [](void* c) {
    static_cast<PathLog*>(c)->ops += "Z";
    return 0;
  };
  return cb;
}

TEST(GlyphPathForwarders, QuadraticPathsIssueThePendingMoveAndFlipY) {
  const TVXGlyphCallbacks cb = LoggingCallbacks();
  PathLog log;
  SetGlyphPathTargets(&cb);
  QuadraticPathNewPath(&log);
  QuadraticPathLine({1, 2}, {3, 4}, &log);
  QuadraticPathCurve({3, 4}, {5, 6}, {7, 8}, &log);
  QuadraticPathClose(&log);
  SetGlyphPathTargets(nullptr);
  EXPECT_EQ(log.ops, "M0LQZ");
  EXPECT_EQ(log.values, (std::vector<float>{1, -2, 3, -4, 5, -6, 7, -8}));
}

TEST(GlyphPathForwarders, CubicPathsCloseBackToTheStart) {
  const TVXGlyphCallbacks cb = LoggingCallbacks();
  PathLog log;
  SetGlyphPathTargets(&cb);
  CubicPathMoveTo({0, 0}, &log);
  CubicPathLineTo({10, 0}, &log);
  CubicPathCurveTo({10, 5}, {5, 10}, {0, 10}, &log);
  CubicPathClose(&log);  // a line back to (0, 0) first
  CubicPathMoveTo({1, 1}, &log);
  CubicPathLineTo({2, 2}, &log);
  CubicPathLineTo({1, 1}, &log);
  CubicPathClose(&log);  // already there
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CubicPathMoveTo({nan, 0}, &log);
  CubicPathClose(&log);  // not a number: always a line back
  SetGlyphPathTargets(nullptr);
  EXPECT_EQ(log.ops, "M1LCLZM1LLZM1LZ");
  EXPECT_EQ(log.values[2], 10.0f);
  EXPECT_EQ(log.values[4], 10.0f);  // first control point
  EXPECT_EQ(log.values[5], -5.0f);
  CubicPathMoveTo({1, 1}, &log);  // no targets: dropped
  EXPECT_EQ(log.ops, "M1LCLZM1LLZM1LZ");
}

VXStatus FakeExtractor(uint16_t code, IVXFont* font, const TVXGlyphCallbacks& cb, float* metrics,
                       void* context) {
  auto* f = dynamic_cast<TVXFont*>(font);
  EXPECT_EQ(f->OutlineCallbacks(), &cb);  // stored for the call
  SetGlyphPathTargets(&cb);
  CubicPathMoveTo({float(code), 1}, context);
  CubicPathClose(context);
  SetGlyphPathTargets(nullptr);
  if (metrics != nullptr) metrics[1] = 7;
  return kVXNoErr;
}

TEST(GlyphOutlines, GoThroughTheInstalledWalker) {
  TVXFont font;
  const TVXGlyphCallbacks cb = LoggingCallbacks();
  PathLog log;
  bw::seams::install(GlyphOutlineServices{});
  EXPECT_EQ(font.GetGlyphOutline(cb, 'A', nullptr, &log), kVXErrNoGlyphOutline);
  bw::seams::install(GlyphOutlineServices{FakeExtractor});
  float metrics[3] = {};
  EXPECT_EQ(font.GetGlyphOutline(cb, 'A', metrics, &log), kVXNoErr);
  EXPECT_EQ(log.ops, "M1Z");
  EXPECT_EQ(log.values, (std::vector<float>{65, -1}));
  EXPECT_EQ(metrics[1], 7);
  EXPECT_EQ(font.OutlineCallbacks(), nullptr);
  bw::seams::install(GlyphOutlineServices{});
}

TEST(FontStyleMapping, NamesFromAStringList) {
  // count 4: "Base", suffix list {3, 4}, " Bold", " Italic"
  std::vector<uint8_t> list{0, 4};
  for (const std::string& s : {std::string("Base"), std::string("\x03\x04"), std::string(" Bold"),
                               std::string(" Italic")}) {
    list.push_back(uint8_t(s.size()));
    list.insert(list.end(), s.begin(), s.end());
  }
  TVXString255 out;
  ASSERT_TRUE(GetStyleMappedName(list.data(), uint32_t(list.size()), 1, out));
  EXPECT_STREQ(out.Buffer(), "Base");
  ASSERT_TRUE(GetStyleMappedName(list.data(), uint32_t(list.size()), 2, out));
  EXPECT_STREQ(out.Buffer(), "Base Bold Italic");
  EXPECT_FALSE(GetStyleMappedName(list.data(), uint32_t(list.size()), 9, out));
  list[0] = 0x40;  // claims more strings than it holds
  EXPECT_FALSE(GetStyleMappedName(list.data(), uint32_t(list.size()), 1, out));
}

TEST(TypeManagerOutlines, NeverOpen) {
  EXPECT_FALSE(OpenTypeManagerOutlines());
}

// --- The installed fonts -------------------------------------------------------------

class InstalledFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_font_list_for_tests();
    list_ = GetFontList();
    ASSERT_NE(list_, nullptr);
    if (list_->FindFontByName(U("DejaVu Sans"), sans_) < 0)
      GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  void TearDown() override {
    sans_.Reset();
    reset_font_list_for_tests();
  }
  IVXFontList* list_ = nullptr;
  TVXFontHolder sans_;
};

TEST_F(InstalledFonts, ListIsSortedAndClean) {
  TVXStringUTF8 previous;
  for (int32_t i = 0; i < list_->GetCount(); ++i) {
    TVXFontHolder f;
    list_->GetFontAt(i, f);
    TVXStringUTF8 family;
    f->GetFamilyName(family);
    ASSERT_GT(family.Length(), 0u);
    EXPECT_NE(family.CharAt(0), u'.');
    EXPECT_NE(family.CharAt(0), u'%');
    EXPECT_FALSE(family < previous) << FontText(family) << " after " << FontText(previous);
    previous = family;
    EXPECT_EQ(f->GetSource(), kFontSourceEnumerated);
  }
  EXPECT_EQ(GetFontList(), list_);  // one list for the run
}

TEST_F(InstalledFonts, DejaVuFacesCarryTheirFontNames) {
  auto* sans = dynamic_cast<TVXFont*>(sans_.get());
  EXPECT_EQ(FontText(sans->FamilyName()), "DejaVu Sans");
  EXPECT_EQ(FontText(sans->StyleName()), "Book");
  EXPECT_EQ(sans->GetStyleFlags(), 0u);
  EXPECT_EQ(sans->GetOutlineKind(), 0);
  TVXStringUTF8 ps;
  sans->GetPostScriptName(ps);
  EXPECT_EQ(FontText(ps), "DejaVuSans");
  EXPECT_GE(sans->GetFamilyID(), 2);

  TVXFontHolder found;
  EXPECT_GT(list_->FindFont(U("_DejaVu Sans"), -1, 0, 0, found, 0), 0);
  EXPECT_EQ(found.get(), sans_.get());
  TVXFontHolder bold;
  ASSERT_GT(list_->FindFont(U("DejaVu Sans Bold"), -1, kFontFlagsUnset, 0, bold, 0), 0);
  EXPECT_EQ(bold->GetStyleFlags(), kFontBold);
  EXPECT_EQ(bold->GetFamilyID(), sans->GetFamilyID());

  // A face whose full name differs from its family and whose style is not
  // "Regular" is a named face, and is found by name.
  TVXFontHolder light;
  if (list_->FindFont(U("DejaVu Sans ExtraLight"), -1, kFontFlagsUnset, 0, light, 0) > 0 &&
      (light->GetStyleFlags() & 0x7F) == 0) {
    EXPECT_EQ(light->GetStyleFlags(), kFontNamedFace);
    EXPECT_GT(list_->FindFontByName(U("DejaVu Sans ExtraLight"), light), 0);
  }
}

TEST_F(InstalledFonts, DefaultAndSystemFontsComeFromTheSansSerifFamily) {
  TVXFontHolder def, system;
  list_->GetDefaultFont(def);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->GetFamilyID(), bw::platform::SystemFontFamily());
  EXPECT_GT(GetSystemFontName().Length(), 0u);
  list_->GetSystemFont(system);
  EXPECT_TRUE(system);
}

TEST_F(InstalledFonts, MetricsAndKerning) {
  auto* sans = dynamic_cast<TVXFont*>(sans_.get());
  int32_t ascent = 0, descent = 0, widMax = 0, leading = -1;
  ASSERT_EQ(sans->GetFontInfo(ascent, descent, widMax, leading), kVXNoErr);
  EXPECT_GT(ascent, 50);
  EXPECT_LT(ascent, 80);
  EXPECT_GT(descent, 10);
  EXPECT_GT(widMax, ascent);
  EXPECT_GE(leading, 0);

  TVXFont unnamed;  // an empty full name means the system font
  int32_t a = 0, d = 0, w = 0, l = 0;
  unnamed.GetFontInfo(a, d, w, l);
  EXPECT_GT(a, 0);

  int32_t sa = 0, sd = 0, sl = 0;
  ASSERT_EQ(GetScaledFontInfo(*sans, sa, sd, sl), kVXNoErr);
  EXPECT_NEAR(sa, ascent, 1);
  EXPECT_EQ(sans->GetSize(), 72.0f);

  const float av = GetKern(*sans, 'A', 'V');
  EXPECT_LT(av, 0.0f);
  EXPECT_GT(av, -10.0f);

  TVXFont tracked(*sans);
  tracked.SetTracking(0.25f);  // taken by the kerning object when it is made
  EXPECT_EQ(GetKern(tracked, 0, 0), 72.0f * 0.25f);
  EXPECT_FLOAT_EQ(GetKern(tracked, 'A', 'V'), av + 72.0f * 0.25f);
}

}  // namespace

// The entries built from the faces themselves and those built from the facts
// a first run left in the cache folder are the same, field for field; the
// second build opens no face.
TEST(InstalledFontsFromTheCache, SameEntriesWithoutOpeningAFace) {
  auto dump = [](IVXFontList* list) {
    std::vector<std::wstring> out;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TVXFontHolder holder;
      list->GetFontAt(i, holder);
      auto* f = dynamic_cast<TVXFont*>(holder.get());
      if (f == nullptr) continue;
      TVXStringUTF8 ps;
      f->GetPostScriptName(ps);
      out.push_back(f->FullName().ToWString() + L"|" + f->FamilyName().ToWString() + L"|" +
                    f->StyleName().ToWString() + L"|" + ps.ToWString() + L"|" +
                    std::to_wstring(f->GetStyleFlags()) + L"|" +
                    std::to_wstring(f->GetOutlineKind()) + L"|" +
                    std::to_wstring(f->GetFamilyID()) + L"|" +
                    std::to_wstring(f->GetPlatformFace()) + L"|" + std::to_wstring(f->GetSource()));
    }
    TVXFontHolder chosen;
    list->GetDefaultFont(chosen);
    auto* d = dynamic_cast<TVXFont*>(chosen.get());
    out.push_back(d != nullptr ? d->FullName().ToWString() : L"(no default)");
    return out;
  };
  std::filesystem::remove(bw::platform::UserCacheDir() + "/font-faces");
  bw::platform::forget_font_face_facts_for_tests();
  reset_font_list_for_tests();
  const uint64_t before = bw::platform::font_face_opens_for_tests();
  IVXFontList* list = GetFontList();
  ASSERT_NE(list, nullptr);
  if (list->GetCount() == 0) GTEST_SKIP() << "no fonts are installed";
  const std::vector<std::wstring> learnt = dump(list);
  EXPECT_GT(bw::platform::font_face_opens_for_tests(), before);
  EXPECT_TRUE(std::filesystem::exists(bw::platform::UserCacheDir() + "/font-faces"));

  bw::platform::forget_font_face_facts_for_tests();  // as the next run
  reset_font_list_for_tests();
  const uint64_t opens = bw::platform::font_face_opens_for_tests();
  list = GetFontList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dump(list), learnt);
  EXPECT_EQ(bw::platform::font_face_opens_for_tests(), opens);
  reset_font_list_for_tests();
}
