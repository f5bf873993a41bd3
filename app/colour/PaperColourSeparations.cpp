#include "app/colour/PaperColourSeparations.h"

namespace paper_colour_separations_detail {

ColourSeparations& separations() {
  static ColourSeparations s;
  return s;
}

}  // namespace paper_colour_separations_detail

void set_colour_separations(const ColourSeparations& separations) {
  paper_colour_separations_detail::separations() = separations;
}

const ColourSeparations& colour_separations() {
  return paper_colour_separations_detail::separations();
}

void reset_colour_separations_for_tests() {
  paper_colour_separations_detail::separations() = {};
}
