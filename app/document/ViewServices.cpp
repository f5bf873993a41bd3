#include "app/document/ViewServices.h"

ViewServices& view_services() {
  static ViewServices services;
  return services;
}

void reset_view_services() {
  view_services() = ViewServices();
}
