// Reading and writing numbers with a decimal point chosen by the program,
// whatever the user's or the process's locale says: the punctuation facet
// and the locale built on it. Layout lengths and stored texts always use
// ".", so a German user's comma never changes what a file means.
#pragma once

#include <locale>
#include <string>

namespace Quarn::Brushwerk::DataBinding {

// Numeric punctuation with a fixed decimal point and no digit grouping;
// everything else is the classic punctuation.
template <typename CharT>
class ForcedDecimalPointPunctuation : public std::numpunct<CharT> {
 public:
  explicit ForcedDecimalPointPunctuation(CharT point = CharT('.')) : point_(point) {}

 protected:
  CharT do_decimal_point() const override { return point_; }
  std::string do_grouping() const override { return std::string(); }

 private:
  CharT point_;
};

// A copy of the current global locale whose wide numeric punctuation has
// `point` as its decimal point.
inline std::locale MakeForcedDecimalPointLocale(wchar_t point) {
  return std::locale(std::locale(), new ForcedDecimalPointPunctuation<wchar_t>(point));
}

}  // namespace Quarn::Brushwerk::DataBinding
