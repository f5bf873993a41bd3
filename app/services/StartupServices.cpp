#include "app/services/StartupServices.h"

#include "app/services/Alerts.h"
#include "app/services/StringTables.h"

namespace {

bool create_string_substitution() {
  (void)GetStringSubstitution();
  return true;
}

bool use_alert_filter() {
  install_alert_filter();
  return true;
}

}  // namespace

const bw::startup::Phase kStringSubstitutionPhase{"string substitution", 0,
                                                  &create_string_substitution};
const bw::startup::Phase kAlertFilterPhase{"alert dialog filter", 0, &use_alert_filter};
const bw::startup::Teardown kStringSubstitutionTeardown{"string substitution",
                                                        &DeleteStringSubstitution};
const bw::startup::Teardown kStringTablesTeardown{"string tables", &ReleaseStringTables};
