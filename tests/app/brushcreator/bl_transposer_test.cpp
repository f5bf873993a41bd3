// The transposer: the blend between two variants, and the page's rows,
// their ends, a row's choice and the lower pair's saved names.
#include "app/brushcreator/BLTransposer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLPreviewButton.h"
#include "app/brushcreator/BLSelectors.h"
#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/VariantEnumerator.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushcreator/creator_library_fixture.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/brush_tree.h"
#include "app/palettes/BrushSelectors.h"
#include "platform/toolbox/controls.h"

namespace bl_transposer_test {
namespace {

namespace pf = bw::platform;
namespace bc = Quarn::Brushwerk::BrushCreator;
namespace fs = std::filesystem;

int32_t index_of(const char* attribute) {
  for (int32_t i = 0; i < bc::VariantEnumerator::kCount; ++i)
    if (std::string(bc::VariantEnumerator::AttributeOf(i)) == attribute) return i;
  return -1;
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

brush_variant blend(const brush_variant& a, const brush_variant& b, float t) {
  brush_variant d;
  bc::TransposeVariant(bc::VariantPair{&a, &b}, t, &d);
  return d;
}

TEST(TransposeVariant, AChoiceSwitchesAtTheMiddleAndQuantitiesBlend) {
  brush_variant a, b;
  a.profile = 1;
  b.profile = 5;
  a.opacity = 0.2f;
  b.opacity = 0.6f;
  a.radius = 3.0f;
  b.radius = 30.0f;  // not one of the parameters: stays the first's
  for (const float t : {0.0f, 0.25f, 0.49f}) EXPECT_EQ(blend(a, b, t).profile, 1) << t;
  for (const float t : {0.5f, 0.75f, 1.0f}) EXPECT_EQ(blend(a, b, t).profile, 5) << t;
  EXPECT_FLOAT_EQ(blend(a, b, 0.5f).opacity, 0.4f);
  EXPECT_EQ(blend(a, b, 1.0f).radius, 3.0f);
  // The result may be either end.
  brush_variant into_b = b;
  bc::TransposeVariant(bc::VariantPair{&a, &into_b}, 0.5f, &into_b);
  EXPECT_EQ(into_b.profile, 5);
  EXPECT_FLOAT_EQ(into_b.opacity, 0.4f);
  EXPECT_EQ(into_b.radius, 3.0f);
}

TEST(TransposeVariant, RakeParametersStayTheSingleStartsAndLaterPassesPickUpNewOnes) {
  brush_variant single, rake;
  single.stroke_type = 0;
  rake.stroke_type = 2;
  const int32_t contact = index_of("contact-angle");
  ASSERT_GE(contact, 0);
  single.contact_angle = 0.5f;
  rake.contact_angle = 2.5f;
  for (const float t : {0.0f, 0.5f, 1.0f}) {
    const brush_variant d = blend(single, rake, t);
    EXPECT_EQ(d.stroke_type, 0) << t;
    EXPECT_EQ(d.contact_angle, 0.5f) << t;
  }
  // The jitters apply only once the colour variability type has switched,
  // later in the first pass: the second pass blends them.
  brush_variant a, b;
  a.color_variability_type = 2;
  b.color_variability_type = 0;
  a.h_jitter = 0.1f;
  b.h_jitter = 0.5f;
  const brush_variant d = blend(a, b, 0.75f);
  EXPECT_EQ(d.color_variability_type, 0);
  EXPECT_FLOAT_EQ(d.h_jitter, 0.4f);
  EXPECT_FLOAT_EQ(blend(a, b, 0.25f).h_jitter, 0.1f) << "not in play at the start's type";
}

TEST(TransposerRows, FollowThePageHeight) {
  struct Case {
    int32_t height, rows;
  };
  for (const Case c :
       {Case{80, 0}, Case{81, 0}, Case{125, 1}, Case{174, 2}, Case{180, 2}, Case{223, 3}})
    EXPECT_EQ(bc::transposer_row_count(c.height), c.rows) << c.height;
}

void give_opacity_02(brush_variant& v) {
  v.opacity = 0.2f;
}
void give_opacity_08(brush_variant& v) {
  v.opacity = 0.8f;
}

// A library of two categories, as the brushes read it from disk.
class TransposerOnALibrary : public brushcreatortest::CreatorOnALibrary {
 protected:
  void WriteLibrary() override {
    write_variant(app / "Lib" / "Pens" / "Flat.xml", 5.0f, &give_opacity_02);
    write_variant(app / "Lib" / "Pens" / "Round.xml", 5.0f, &give_opacity_08);
    write_variant(app / "Lib" / "Washes" / "Wet.xml");
    brushtest::write_image(app / "Lib" / "Pens.jpg", 30, 30);
    brushtest::write_image(app / "Lib" / "Washes.jpg", 30, 30);
  }
  bc::BLTransposer* page(int16_t height) {
    auto* t = new bc::BLTransposer(QDRect{0, 0, height, 360});
    root->AddSubview(t);
    return t;
  }
  bc::BrushCreatorSettings lower(const std::string& category, const std::string& variant) {
    bc::BrushCreatorSettings s;
    s.category[0] = uint8_t(category.size());
    std::copy(category.begin(), category.end(), s.category.begin() + 1);
    s.variant[0] = uint8_t(variant.size());
    std::copy(variant.begin(), variant.end(), s.variant.begin() + 1);
    return s;
  }
};

TEST_F(TransposerOnALibrary, RowsRunFromTheEditedCurrentBrushToTheLowerChoiceWhichStaysCurrent) {
  // The current brush as the user edited it (a randomizer cell, say).
  current_brush_variant().opacity = 0.5f;
  const std::string changed_copy = text_of(user / "Lib" / "Pens" / "c_Flat.xml");
  bc::BLTransposer* t = page(180);
  ASSERT_EQ(t->Rows().size(), 2u);
  ASSERT_NE(t->LowerCategorySelector(), nullptr);
  t->ApplySettings(lower("Pens", "Round"));
  EXPECT_EQ(t->LowerVariantSelector()->GetSelectedItemName(), "Round");
  t->ListenToMessage(bc::kBLMsgTranspose, nullptr);

  EXPECT_EQ(t->StartVariant().opacity, 0.5f);
  EXPECT_EQ(t->EndVariant().opacity, 0.8f);
  EXPECT_EQ(t->Rows()[0].item->Variant().opacity, 0.5f);
  EXPECT_EQ(t->Rows()[1].item->Variant().opacity, 0.8f);
  // The edited brush is still the brush, under its own name.
  EXPECT_EQ(current_brush_variant().opacity, 0.5f);
  EXPECT_EQ(current_variant_name(), "Flat");
  EXPECT_EQ(current_brush_category_name(), "Pens");
  // Nothing was switched: the edit is not stored as the changed copy.
  EXPECT_EQ(text_of(user / "Lib" / "Pens" / "c_Flat.xml"), changed_copy);

  // The icons pale down the column (upper) and gain colour (lower).
  EXPECT_EQ(t->Rows()[0].upper_icon->Fade(), 0);
  EXPECT_EQ(t->Rows()[1].upper_icon->Fade(), 20);
  EXPECT_EQ(t->Rows()[1].lower_icon->Fade(), 80);

  // One row left: it shows the start; none below 81 pixels.
  t->ResizeBy(0, -50);
  ASSERT_EQ(t->Rows().size(), 1u);
  EXPECT_EQ(t->Rows()[0].item->Variant().opacity, 0.5f);
  t->ResizeBy(0, -60);
  EXPECT_TRUE(t->Rows().empty());
}

TEST_F(TransposerOnALibrary, ARowBecomesTheBrushAtTheCurrentSize) {
  bc::BLTransposer* t = page(180);
  t->ApplySettings(lower("Pens", "Round"));
  t->Rebuild(true);
  current_brush_variant().radius = 9.0f;
  bc::BLGridItem* end = t->Rows()[1].item;
  end->Variant().radius = 4.0f;
  t->ListenToMessage(bc::kBLMsgGridItemChosen, end);
  EXPECT_EQ(current_brush_variant().opacity, 0.8f);
  EXPECT_EQ(current_brush_variant().radius, 9.0f);
}

TEST_F(TransposerOnALibrary, TheLowerPairIsSavedAndItsDefaultsComeFromTheStrings) {
  bc::BLTransposer* t = page(180);
  t->ApplySettings(lower("Washes", "Wet"));
  EXPECT_EQ(t->LowerCategorySelector()->GetSelectedItemName(), "Washes");
  EXPECT_EQ(t->LowerVariantSelector()->GetSelectedItemName(), "Wet");
  EXPECT_EQ(current_brush_category_name(), "Pens") << "the lower pair never makes current";
  bc::BrushCreatorSettings saved;
  saved.variant.fill(0xAA);
  t->SaveSettings(saved);
  EXPECT_EQ(saved.category[0], 6);
  EXPECT_EQ(std::string(saved.category.begin() + 1, saved.category.begin() + 7), "Washes");
  EXPECT_EQ(saved.variant[0], 3);
  EXPECT_EQ(saved.variant[4], 0) << "the rest of the field is cleared";

  // A record below version 1 and names the lists lack change nothing.
  bc::BrushCreatorSettings old = lower("Pens", "Round");
  old.version = 0;
  t->ApplySettings(old);
  t->ApplySettings(lower("Nothing", "None"));
  EXPECT_EQ(t->LowerCategorySelector()->GetSelectedItemName(), "Washes");
  // The shipped defaults name a library this test does not have.
  t->ApplyDefaultSettings();
  EXPECT_EQ(t->LowerCategorySelector()->GetSelectedItemName(), "Washes");
}

}  // namespace
}  // namespace bl_transposer_test
