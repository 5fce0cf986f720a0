/*
 * Reads rules that send connections elsewhere, and looks up the one for an endpoint.
 */
#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/net/network.h>

namespace tavix::net {

Result<ConnectTo> ConnectTo::parse(std::string_view text) {
  // An IPv6 address brings colons of its own, giving more than four parts, and is refused.
  if (const auto parts = text::split(text, ":"); parts.size() == 4) {
    const auto from_port = text::parse_integer<std::uint16_t>(parts[1]);
    const auto to_port = text::parse_integer<std::uint16_t>(parts[3]);
    if (from_port && to_port)
      return ConnectTo{{std::string(parts[0]), *from_port}, {std::string(parts[2]), *to_port}};
  }
  return fail("expected HOST:PORT:ADDRESS:PORT, found {}", text);
}

Endpoint NetworkOptions::route(const Endpoint& wanted) const {
  // Host and port must both match; the first such rule wins, and its target is not routed again.
  const auto rule = std::ranges::find(connect_to, wanted, &ConnectTo::from);
  return rule == connect_to.end() ? wanted : rule->to;
}

}  // namespace tavix::net
