#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/VariantXml.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/services_wiring.h"
#include "app/tools/ToolAlerts.h"
#include "support/test_env.h"

namespace {

// What an alert logs through the shipped string tables, with ^1 and ^2 set.
std::string Logged(int16_t alert, const std::string& p1 = {}, const std::string& p2 = {}) {
  const auto log = bwtest::FreshDir("alert_numbers") / "alert_log.txt";
  set_alert_log_path(log.string());
  set_silent_mode(true);
  show_brush_alert(alert, p1, p2);
  set_silent_mode(false);
  return bwtest::ReadFileBytes(log);
}

// Alerts that different areas show under different names each have their
// own number, so each shows its own text: a broken variant file once showed
// the portfolio's refusal.
TEST(AlertNumbers, EachNameShowsItsOwnText) {
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  install_application_services();
  EXPECT_NE(kAlertVariantFileError, kAlertPortfolioPixelLayersOnly);
  EXPECT_NE(kAlertVariantFileError, kAlertPortfolioShapesOnly);
  EXPECT_NE(kAlertVariantNeedsCloneSource, kAlertNoCloneSource);

  const std::string broken = Logged(kAlertVariantFileError, "Round, line 3, column 7", "bad value");
  EXPECT_NE(broken.find("Round, line 3, column 7"), std::string::npos) << broken;
  EXPECT_NE(broken.find("bad value"), std::string::npos) << broken;
  EXPECT_EQ(broken.find("portfolio"), std::string::npos) << broken;

  EXPECT_NE(Logged(kAlertPortfolioPixelLayersOnly).find("Only pixel layers"), std::string::npos);
  EXPECT_NE(Logged(kAlertVariantNeedsCloneSource).find("variant clones"), std::string::npos);
  EXPECT_NE(Logged(kAlertNoCloneSource).find("brush clones"), std::string::npos);
}

}  // namespace
