// Event responders: the code that reacts to what the user did to a control,
// and the application-wide registry in which named responders are found.
//
// A responder is attached to an event (Event.h) directly or by name; a named
// EventResponder registers itself from the end of its constructor to the
// start of its destructor. Most named responders are static objects
// constructed with one of the shared names (SharedNames.h). A responder
// reacts to the event kinds it cares about by overriding OnClick,
// OnDoubleClick, OnClickAndHold, OnDrag or OnRightClick.
//
// A responder that is destroyed leaves every event that still holds it, so an
// event never calls a responder that is gone. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace Quarn::Brushwerk::Framework {
// The part of every widget that fires events: a responder shared by several
// widgets compares the sender with the part of the one it made. Events pass
// it through without looking into it.
class IEventSender {
 public:
  virtual ~IEventSender() = default;
};
// The record of one firing, made by the widget that fires and destroyed
// after it; its kinds belong to the widgets that use them.
class IEventArguments {
 public:
  virtual ~IEventArguments() = default;
};
}  // namespace Quarn::Brushwerk::Framework

namespace Quarn::Brushwerk::DataBinding {

using Framework::IEventArguments;
using Framework::IEventSender;

class IEvent;

class IEventResponder {
 public:
  IEventResponder() = default;
  IEventResponder(const IEventResponder&) = delete;
  IEventResponder& operator=(const IEventResponder&) = delete;
  // Leaves every event that still holds this responder.
  virtual ~IEventResponder();

  // The responder's name (empty for an anonymous responder).
  virtual const std::string& GetName() const = 0;
  // One firing of `event` by `sender`; `arguments` may be null.
  virtual void HandleEvent(IEvent* event, IEventSender* sender, IEventArguments* arguments) = 0;
  virtual void OnClick(IEventSender*, IEventArguments*) {}
  virtual void OnDoubleClick(IEventSender*, IEventArguments*) {}
  virtual void OnClickAndHold(IEventSender*, IEventArguments*) {}
  virtual void OnDrag(IEventSender*, IEventArguments*) {}
  virtual void OnRightClick(IEventSender*, IEventArguments*) {}
};

// A responder with a name that dispatches each event to the handler of its
// kind: EventClick to OnClick, EventDoubleClick to OnDoubleClick,
// EventClickAndHold to OnClickAndHold, EventDrag to OnDrag, EventRightClick
// to OnRightClick. A null event or one of another kind reaches no handler.
class EventResponder : public IEventResponder {
 public:
  // A non-empty name registers the responder under it.
  explicit EventResponder(const std::string& name);
  ~EventResponder() override;

  const std::string& GetName() const override { return name_; }
  void HandleEvent(IEvent* event, IEventSender* sender, IEventArguments* arguments) override;

 private:
  std::string name_;
};

// Named responders, one per name; owns nothing.
class EventResponderRegistry {
 public:
  EventResponderRegistry() = default;
  EventResponderRegistry(const EventResponderRegistry&) = delete;
  EventResponderRegistry& operator=(const EventResponderRegistry&) = delete;

  // Enters the responder under its name (an empty name is ignored); a later
  // registration of the same name takes the name over.
  void Register(IEventResponder* responder);
  // Removes the responder's name when the entry holds this very responder:
  // a responder whose name was taken over leaves the newer one registered.
  void Unregister(IEventResponder* responder);

  // The responder registered under the name (exact), or null.
  IEventResponder* Find(const std::string& name) const;
  size_t Count() const { return responders_.size(); }

 private:
  friend void reset_event_responder_registry_for_tests();
  std::map<std::string, IEventResponder*> responders_;
};

// The registry, created on first use and kept until the process ends.
EventResponderRegistry* GetEventResponderRegistry();

// Tests: forget every registered name.
void reset_event_responder_registry_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
