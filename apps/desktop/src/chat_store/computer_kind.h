#pragma once

#include <tavix/base/enum_names.h>

namespace tavix {

// Where a bot's tools run. A thread that has chosen none follows its bot.
enum class ComputerKind { Unset, Host, E2b, Vm };

constexpr auto enum_names(ComputerKind) {
  using enum ComputerKind;
  return names<ComputerKind>({{Unset, ""}, {Host, "host"}, {E2b, "e2b"}, {Vm, "vm"}});
}

}  // namespace tavix
