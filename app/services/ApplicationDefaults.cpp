#include "app/services/ApplicationDefaults.h"

#include <pugixml.hpp>

#include "foundation/VXBundle.h"

namespace Quarn::Brushwerk {

namespace {

ApplicationDefaults*& InstanceSlot() {
  static ApplicationDefaults* instance = nullptr;
  return instance;
}

float& KeptMaxRadius() {
  static float kept = 0.0f;
  return kept;
}

float& KeptMaxRadiusClamp() {
  static float kept = 0.0f;
  return kept;
}

float KeptDefault(float& kept, const char* key) {
  if (kept == 0.0f) kept = ApplicationDefaults::Instance().Get<float>(key, 0.0f);
  return kept;
}

}  // namespace

ApplicationDefaults& ApplicationDefaults::Instance() {
  ApplicationDefaults*& instance = InstanceSlot();
  if (instance == nullptr) {
    instance = new ApplicationDefaults();
    instance->Load();
  }
  return *instance;
}

void ApplicationDefaults::Release() {
  delete InstanceSlot();
  InstanceSlot() = nullptr;
}

void ApplicationDefaults::Load() {
  TVXStringUTF8 name;
  name.SetUTF8("ApplicationDefaults.xml");
  TVXStringUTF8 path;
  if (!FindBundleResourcePath(name, path)) return;
  pugi::xml_document doc;
  if (!doc.load_file(path.UTF8CString())) return;
  for (const pugi::xml_node entry : doc.document_element().children("default"))
    values_[entry.attribute("key").value()] = entry.attribute("value").value();
}

float GetMaxBrushRadius() {
  return KeptDefault(KeptMaxRadius(), "max-brush-radius");
}

float GetMaxBrushRadiusClamp() {
  return KeptDefault(KeptMaxRadiusClamp(), "max-brush-radius-clamp");
}

void reset_application_defaults_for_tests() {
  ApplicationDefaults::Release();
  KeptMaxRadius() = 0.0f;
  KeptMaxRadiusClamp() = 0.0f;
}

}  // namespace Quarn::Brushwerk
