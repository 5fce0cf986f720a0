// An event's name and the record that it carries, declared once beside the code that emits it:
//
//   inline const ipc::Event<ChatDelta> delta_event{"chat://delta"};
//
// The feature hands each of its events to CommandTable::declare() with its commands, so that the interface's
// bindings type the payload. An Event<> carries no payload (`null`). Each event adds its name to
// defined_events() as the program loads, and the program does not start while one of them is undeclared
// (CommandTable::undeclared_events), so an event cannot be emitted that the bindings do not know. An event is
// a constant of a namespace: the bus refuses a temporary one at compile time. One defined in a function, made
// when the function first runs and so after the check, is refused by the bus when it is emitted, unless its
// name is among those that the check saw.
#pragma once

#include <string_view>
#include <vector>

namespace tavix::ipc {

namespace detail {
// Whether an event of this name comes too late: after the check, under a name that the check did not see.
bool define_event(std::string_view name);
}  // namespace detail

// The names of every event that the program holds, once each, in order.
std::vector<std::string_view> defined_events();

// While one lives, the events of defined_events() are the ones that were checked, and an event defined
// under another name is refused by the bus. The program makes one once its check has passed.
class ClosedEventDefinitions {
 public:
  ClosedEventDefinitions();
  ~ClosedEventDefinitions();
  ClosedEventDefinitions(const ClosedEventDefinitions&) = delete;
  ClosedEventDefinitions& operator=(const ClosedEventDefinitions&) = delete;
};

template <typename Payload = void>
struct Event {
  explicit Event(std::string_view event_name) : name(event_name), too_late(detail::define_event(name)) {}

  std::string_view name;  // a literal
  bool too_late;          // the bus refuses to emit it
};

}  // namespace tavix::ipc
