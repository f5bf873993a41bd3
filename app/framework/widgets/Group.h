// The plain container of the layout files: it holds and flows its children
// and answers the spacing it is given (a dialog's button row sets the space
// between its buttons from code). Main thread only.
#pragma once

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Group : public Object {
 public:
  explicit Group(IFrameworkObject* parent) : Object(parent) {}

  // The spacing set here wins over the layout's "spacing".
  void SetSpacingX(int32_t spacing) { spacingX_ = spacing; }
  void SetSpacingY(int32_t spacing) { spacingY_ = spacing; }
  int32_t GetSpacingX() override { return spacingX_ >= 0 ? spacingX_ : Object::GetSpacingX(); }
  int32_t GetSpacingY() override { return spacingY_ >= 0 ? spacingY_ : Object::GetSpacingY(); }
  // Without a size of its own a row or a column is as large as its
  // flowable children with the spacing between them; other flows have no
  // natural size.
  int32_t GetNormalWidth() override;
  int32_t GetNormalHeight() override;

 private:
  int32_t spacingX_ = -1;
  int32_t spacingY_ = -1;
};

}  // namespace Quarn::Brushwerk::Framework
