#include "app/databinding/StartupDatabinding.h"

#include "app/databinding/AutomaticDataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

bool load_data_source_values() {
  db::LoadAllDataSources(db::GetDataSourceCollection());
  return true;
}

}  // namespace

const bw::startup::Phase kDataSourceValuesPhase{"data source values", 0, &load_data_source_values};
const bw::startup::Teardown kDataSourceDeclarationsTeardown{"data-source declarations",
                                                            &db::DestroyAutomaticDataSourceSet};
