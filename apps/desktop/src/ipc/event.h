// An event's name and the record that it carries, declared once beside the code that emits it:
//
//   inline constexpr ipc::Event<ChatDelta> delta_event{"chat://delta"};
//
// The bus emits only declared events, and the feature hands each to CommandTable::declare() with its
// commands, so that the interface's bindings type the payload. An Event<> carries no payload (`null`).
#pragma once

#include <string_view>

namespace tavix::ipc {

template <typename Payload = void>
struct Event {
  std::string_view name;  // a literal
};

}  // namespace tavix::ipc
