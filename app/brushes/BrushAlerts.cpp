#include "app/brushes/BrushAlerts.h"

#include "app/brushes/BrushSeams.h"
#include "app/document/seams/ApplicationSeams.h"

void show_brush_alert(int16_t alert, const std::string& p1, const std::string& p2,
                      const std::string& p3) {
  auto show = document_application_services().show_alert;
  if (show == nullptr) return;
  if (auto set_texts = brush_application_services().set_alert_texts) {
    const std::string texts[4] = {std::string(), p1, p2, p3};
    set_texts(texts);
  }
  show(alert);
}
