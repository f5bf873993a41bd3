#include "app/brushes/VariantIterator.h"

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/VariantComparison.h"

VariantIterator::VariantIterator() : library_(current_library_folder_name()) {
  for (const CategoryEntry& c : load_category_list(library_)) categories_.push_back(c.name);
  position_ = variants_.end();
  First();
}

void VariantIterator::load_category() {
  collect_category_variants(library_, categories_[category_index_], &variants_);
  position_ = variants_.begin();
}

void VariantIterator::skip_empty_categories() {
  while (position_ == variants_.end()) {
    if (++category_index_ >= category_count()) return;
    category_changed_ = true;
    load_category();
  }
}

void VariantIterator::First() {
  category_index_ = 0;
  category_changed_ = false;
  variants_.clear();
  position_ = variants_.end();
  if (IsDone()) return;
  load_category();
  skip_empty_categories();
}

void VariantIterator::Next() {
  category_changed_ = false;
  if (IsDone()) return;
  if (position_ != variants_.end()) ++position_;
  skip_empty_categories();
}

bool variants_differ(const brush_variant& a, const brush_variant& b) {
  return CompareVariants(a, b);
}
