// The bridge between the data-binding layer and the older palette layer.
//
// _PaletteObjectProxy is a palette object without window or owner that the
// older layer talks to like any of its controls, and at the same time a data
// listener and an event responder:
// - as a data-source proxy it is owned by a ProxyDataSource<T>: values the
//   older layer publishes under the declared numeric data-source id flow into
//   the proxy source, and every change of the proxy source runs the declared
//   menu command;
// - as an event proxy it runs the declared menu command when a click reaches
//   it.
//
// A proxy declaration is a data-source name such as
//   "proxy<bool> update-category='Brush' function='Lock Variant' default=1;"
// (parts in any order, each found by its key). It makes, once, the source
// "ds-proxy-" category "-" function. With a function, the proxy listens to
// its source and runs the command at once and on every later change. A
// responder name of the form "proxy ... function='F'" makes, once, the
// responder "event-proxy-F".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/databinding/AutomaticDataSource.h"
#include "app/databinding/DataListener.h"
#include "app/databinding/Event.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/PaletteServices.h"

namespace Quarn::Brushwerk::DataBinding {

class _PaletteObjectProxy : public PaletteValueObject, public IDataListener, public EventResponder {
 public:
  // `boundSource` is not owned (null for an event proxy); a non-empty
  // `responderName` registers the proxy as a responder.
  _PaletteObjectProxy(IDataSource* boundSource, const std::string& responderName);
  // Leaves the older layer's id (when it joined one), the responder
  // registry and the source it listens to.
  ~_PaletteObjectProxy() override;

  // The value interface: each works when the bound source is a
  // DataSource of its type (long for Fixed, short, bool, TVXStringUTF8);
  // otherwise Has* is false, Get* gives 0 (false), GetStringValue leaves
  // the buffer alone and the setters do nothing. The setters store and
  // notify only on change; the extra word is ignored.
  bool HasFixedValue() override;
  bool HasShortValue() override;
  bool HasBoolValue() override;
  bool HasStringValue() override;
  int32_t GetFixedValue() override;
  int16_t GetShortValue() override;
  bool GetBoolValue() override;
  void GetStringValue(unsigned char* out) override;
  void SetBoolValue(bool value, int32_t extra) override;
  void SetShortValue(int16_t value, int32_t extra) override;
  void SetFixedValue(int32_t value, int32_t extra) override;
  void SetStringValue(const unsigned char* text, int32_t extra) override;

  // The bound source.
  IDataSource* GetDataSource() override { return boundSource_; }
  // Stores the id and joins the older layer's listeners of it.
  virtual void SetUpdateCategory(int16_t id);
  // Runs the menu command.
  void OnDataChanged(IDataSource* source) override;
  // Runs the menu command.
  void OnClick(IEventSender* sender, IEventArguments* arguments) override;
  // The toolbox item's double-click action: by number for a short source,
  // by name for a string source; nothing otherwise.
  void OnDoubleClick(IEventSender* sender, IEventArguments* arguments) override;

  // The menu command's name, cut to its first 255 bytes.
  void SetFunctionName(const std::string& name);
  // Length-prefixed.
  const unsigned char* GetFunctionName() const { return functionName_; }
  int16_t GetUpdateCategory() const { return updateCategory_; }

 private:
  void RunFunction();

  IDataSource* boundSource_;
  unsigned char functionName_[256] = {0};
  int16_t updateCategory_ = -1;
};

// The source of a proxy declaration (see above): the source already
// registered under its generated name, or a new ProxyDataSource; null when
// the text does not begin with "proxy", holds neither an update category
// nor a function, or names no known type. A default that does not convert
// throws BadConversion and nothing is made.
IDataSource* CreateProxyDataSource(DataSourceSet* set, const std::string& declaration);

// A new ProxyDataSource of "bool", "short", "Fixed" (a long holding 16.16)
// or "pascal_string" (TVXStringUTF8) owning a new proxy bound to it; null
// for any other type name.
IDataSource* CreateTypedProxyDataSource(DataSourceSet* set, const std::string& name,
                                        const std::wstring& typeName,
                                        const std::wstring& defaultText);

// The registry's factory of proxy declarations (CreateProxyDataSource on the
// proxy-source set).
IDataSource* ProxyDataSourceFactory(const std::string& name);

// The event proxies, kept until the process ends; created empty on first use.
using EventProxySet = std::set<IEventResponder*>;
EventProxySet* GetEventProxySet();

// The event proxy of a proxy declaration ("proxy" at the start and a
// "function='F'" part): the responder registered as "event-proxy-F", or a
// new one entered in `set`; null otherwise.
IEventResponder* CreateProxyEvent(EventProxySet* set, const std::string& declaration);

// Tests: destroys every event proxy.
void reset_event_proxy_set_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
