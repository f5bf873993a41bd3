#include "app/brushes/BrushAlerts.h"

#include "app/brushes/BrushPreviewSeams.h"
#include "app/services/Alerts.h"

void show_brush_alert(int16_t alert, const std::string& p1, const std::string& p2,
                      const std::string& p3) {
  const std::string texts[4] = {std::string(), p1, p2, p3};
  set_alert_param_texts(texts);
  show_alert(alert);
}
