// Named data sources: a typed source that carries a name, registers itself
// under it in the application's registry and, when persistent, keeps its
// value in the preferences file from one run to the next.
//
// Most named sources are objects with static storage, constructed during
// static initialisation. Their names come from SharedNames.h. A persistent
// source loads its stored value at start-up (LoadAllDataSources) or, when
// created later, inside its own constructor; it writes the value back when it
// is shut down (DestroyDataSourceCollection at application shutdown).
#pragma once

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/TypedDataSource.h"
#include "foundation/TextEncoding.h"

#include <string>

namespace Quarn::Brushwerk::DataBinding {

// A source known by name.
class INamedDataSource : public virtual IDataSource {
 public:
  virtual const std::string& GetName() const = 0;
  // Reads the stored value (persistent sources only); stores and notifies
  // only when it differs.
  virtual void LoadPreference() = 0;
  // Leaves the registry, detaches every listener, writes the value when
  // persistent and writing is allowed.
  virtual void Shutdown() = 0;
};

// A named source with a text form.
class IDataSourceSerializable : public INamedDataSource {
 public:
  virtual void ToText(std::wstring& out) = 0;
  // Throws QrnPref::Detail::BadConversion when the text is not a value;
  // nothing changes then.
  virtual void FromText(const std::wstring& text) = 0;
};

// How a source of type T reads and writes its entry of the default
// preferences file. The list-valued types specialise it.
template <typename T>
struct DataSourcePreferences {
  static bool Read(const std::wstring& name, T& out) {
    std::wstring file;
    return ReadPrefDataSource<T>(GetDataSourceSerializer(file), name.c_str(), out);
  }
  static void Write(const std::wstring& name, const T& value) {
    std::wstring file;
    WritePrefDataSource<T>(GetDataSourceSerializer(file), name.c_str(), value);
  }
  static std::wstring ToText(const T& value) { return QrnPref::Detail::ConvertToText<T>(value); }
  static T FromText(const std::wstring& text) { return QrnPref::Detail::ConvertFromText<T>(text); }
};

template <typename T>
class DataSource : public IDataSourceSerializable, public TypedDataSource<T> {
 public:
  // A source with an empty name is never registered. Persistence needs a
  // name: an unnamed source is never persistent.
  DataSource(const std::string& name, const T& initial, bool persistent)
      : TypedDataSource<T>(initial), persistent_(persistent && !name.empty()) {
    if (!name.empty()) {
      name_ = name;
      GetDataSourceCollection()->Add(this);
    }
  }

  // A source that was never shut down is shut down now (and writes its
  // value when persistent).
  ~DataSource() override {
    if (!saved_) DataSource::Shutdown();
  }

  const std::string& GetName() const override { return name_; }

  void LoadPreference() override {
    if (!persistent_) return;
    T stored{};
    if (DataSourcePreferences<T>::Read(UTF8ToWString(name_), stored)) SetValue(stored);
  }

  void Shutdown() override {
    if (!name_.empty()) {
      if (DataSourceRegistry* registry = ExistingDataSourceCollection()) registry->Remove(this);
    }
    this->DetachAllListeners();
    if (persistent_ && PreferencesFileAvailable())
      DataSourcePreferences<T>::Write(UTF8ToWString(name_), this->GetValue());
    saved_ = true;
  }

  void ToText(std::wstring& out) override {
    out = DataSourcePreferences<T>::ToText(this->GetValue());
  }

  void FromText(const std::wstring& text) override {
    T parsed = DataSourcePreferences<T>::FromText(text);
    SetValue(parsed);
  }

  using TypedDataSource<T>::SetValue;
  DataSource& SetValue(const T& value) override {
    TypedDataSource<T>::SetValue(value);
    return *this;
  }

  bool IsPersistent() const { return persistent_; }
  bool IsSaved() const { return saved_; }

 private:
  std::string name_;
  bool persistent_;
  bool saved_ = false;
};

}  // namespace Quarn::Brushwerk::DataBinding

namespace Quarn::Brushwerk::DataBinding {

// The text of a string preference by its name ("brush_file",
// "specific_temp_file_volume" ...): the declared record of that name
// (StringPreferences.h) when there is one, else the text the default
// preferences file holds under the bare key; empty when it holds none.
TVXStringUTF8 GetStringPreference(const std::string& key);
// Stores it the same way: through the record (written when released), else
// straight into the preferences file when that is available.
void SetStringPreference(const std::string& key, const TVXStringUTF8& text);

}  // namespace Quarn::Brushwerk::DataBinding
