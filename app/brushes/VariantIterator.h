// Walking every variant of every category of the current library, and the
// abstract item iterator it shares with the other library walks.
//
// Main thread only: it reads the category list and the variant files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/VariantLists.h"

struct brush_variant;

class ItemIterator {
 public:
  virtual ~ItemIterator() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool IsDone() const = 0;
};

// The categories are those of the current library when the iterator is
// made; each category's variants are listed (user location first when the
// "UserContent" switch is on, then the application's) when it is reached.
// Empty categories are passed over.
class VariantIterator : public ItemIterator {
 public:
  VariantIterator();

  void First() override;
  void Next() override;
  bool IsDone() const override { return category_index_ >= category_count(); }

  // Valid while not IsDone().
  const std::string& current_category() const { return categories_[category_index_]; }
  const std::string& current_variant_name() const { return position_->first; }
  const VariantListEntry& current_variant() const { return position_->second; }
  // True right after Next moved on into another category.
  bool category_changed() const { return category_changed_; }

 private:
  uint32_t category_count() const { return uint32_t(categories_.size()); }
  void load_category();
  // From the current category on, to the first that has variants.
  void skip_empty_categories();

  std::string library_;
  std::vector<std::string> categories_;
  uint32_t category_index_ = 0;
  VariantList variants_;
  VariantList::const_iterator position_;
  bool category_changed_ = false;
};

// True when the two are different brushes (CompareVariants).
bool variants_differ(const brush_variant& a, const brush_variant& b);
