#include "app/menus/MenuDataSources.h"

#include <memory>

#include "app/databinding/SharedNames.h"

namespace Quarn::Brushwerk::Menus {
namespace {

namespace db = Quarn::Brushwerk::DataBinding;

struct MenuSources {
  std::unique_ptr<db::DataSource<int32_t>> painting_focus_count;
  std::unique_ptr<db::DataSource<int16_t>> restoration_edge;
};

MenuSources& sources() {
  static MenuSources s;
  return s;
}

}  // namespace

void create_menu_data_sources() {
  destroy_menu_data_sources();
  MenuSources& s = sources();
  s.painting_focus_count =
      std::make_unique<db::DataSource<int32_t>>(db::kSourcePaintingFocusCount, 0, false);
  s.restoration_edge = std::make_unique<db::DataSource<int16_t>>(
      db::kSourcePropertyBarRestorationEdge, int16_t(0), true);
}

void destroy_menu_data_sources() {
  // Reverse order of construction; the persistent one writes its value back
  // when the collection is shut down, before this.
  MenuSources& s = sources();
  s.restoration_edge.reset();
  s.painting_focus_count.reset();
}

db::DataSource<int32_t>* painting_focus_count_source() {
  return sources().painting_focus_count.get();
}

db::DataSource<int16_t>* property_bar_restoration_edge_source() {
  return sources().restoration_edge.get();
}

}  // namespace Quarn::Brushwerk::Menus
