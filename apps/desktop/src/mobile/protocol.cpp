/*
 * Checks what phones send, layer by layer, and stops at the first fault. A packet is limited in
 * size, parsed, and tested for its version and the members of its kind. Once a data packet has
 * been decrypted, its content is read as a command, whose operation and arguments are validated in
 * a separate step against a table. Packets going out get their version and kind here as well.
 */
#include "mobile/protocol.h"

#include <algorithm>
#include <map>
#include <vector>

#include "mobile/cryptography.h"

namespace tavix::mobile {
namespace {

constexpr std::size_t max_instruction_size = 32'000;

// Later code dereferences the optional members on the strength of these checks. A known member
// that the kind does not need is let through.
Result<> check_members(const WirePacket& packet) {
  if (packet.kind == "pair") {
    if (!packet.invite) return fail("invite missing");
    if (!packet.client_nonce) return fail("nonce missing");
    if (!packet.proof) return fail("proof missing");
    if (!is_nonce(*packet.client_nonce)) return fail("invalid nonce");
  } else if (packet.kind == "auth") {
    if (!packet.device_id) return fail("device missing");
    if (!packet.client_nonce) return fail("nonce missing");
    if (!Uuid::parse(*packet.device_id) || !is_nonce(*packet.client_nonce)) return fail("invalid identity");
  } else if (packet.kind == "auth_response") {
    // The form of the id and the nonces is not checked here, because the packet handler compares
    // them with those of the session, which passed the check for "auth".
    if (!packet.device_id) return fail("device missing");
    if (!packet.client_nonce || !packet.server_nonce) return fail("nonce missing");
    if (!packet.proof) return fail("proof missing");
  } else if (packet.kind == "data") {
    if (!packet.sequence) return fail("sequence missing");
    if (!packet.ciphertext) return fail("ciphertext missing");
  } else {
    return fail("unsupported packet");
  }
  return {};
}

// In the order in which they are checked.
Result<std::vector<std::string_view>> argument_names(const Command& command) {
  // The one operation with an optional argument. It gets a list of its own because the arguments
  // must match a list exactly.
  if (command.op == "messages" && command.args.find("before"))
    return std::vector<std::string_view>{"before", "threadId"};
  // Built on the first call and then kept. The views point at string literals, which live as long
  // as the program.
  static const std::map<std::string_view, std::vector<std::string_view>> by_operation{
      {"roster", {}},
      {"missions", {"botId"}},
      {"messages", {"threadId"}},
      {"approvals", {}},
      {"start", {"botId", "content"}},
      {"instruct", {"threadId", "content"}},
      {"cancel", {"threadId"}},
      {"decide", {"approvalId", "approved"}}};
  const auto found = by_operation.find(command.op);
  if (found == by_operation.end()) return fail("unsupported operation");
  return found->second;
}

Result<> validate_argument(std::string_view name, const json::Value& value) {
  // Handled apart from the texts, since false is a valid decision and not a missing one.
  if (name == "approved") {
    if (!value.as_bool().has_value()) return fail("invalid decision");
    return {};
  }
  // A value that is not a string counts as empty, so a threadId of 7 is reported as "threadId is
  // required".
  const auto text = value.as_string().value_or("");
  if (text.empty()) return fail("{} is required", name);
  if (name == "content") {
    if (text.size() > max_instruction_size) return fail("instruction is too long");
  } else if (!Uuid::parse(text)) {
    return fail("invalid {}", name == "before" ? "message cursor" : name);
  }
  return {};
}

}  // namespace

Result<WirePacket> read_packet(std::string_view text) {
  // Tested before parsing, so that the parser never works on a text over the limit.
  if (text.size() > max_packet_size) return fail("message too large");
  auto packet = TRY(json::read<WirePacket>(text).or_fail("invalid packet"));
  if (packet.version != protocol_version) return fail("unsupported protocol");
  TRY(check_members(packet));
  return packet;
}

Result<Command> read_command(const json::Value& plaintext) {
  auto command = TRY(json::from_value<Command>(plaintext).or_fail("invalid command"));
  if (command.version != protocol_version || !Uuid::parse(command.id)) return fail("invalid command id");
  return command;
}

Result<> validate_mobile_command(const Command& command) {
  // Comes first, so that an unknown operation is reported as such and not as a fault in its
  // arguments.
  const auto names = TRY(argument_names(command));
  if (!command.args.is_object()) return fail("arguments must be an object");
  const auto is_given = [&](std::string_view name) { return command.args.find(name) != nullptr; };
  // The count and the names together demand exactly the listed arguments. For "cancel", threadId
  // with an extra member fails on the count, and a single member of another name fails on the
  // lookup.
  if (command.args.members().size() != names.size() || !std::ranges::all_of(names, is_given)) {
    return fail("unexpected command arguments");
  }
  for (const auto name : names) TRY(validate_argument(name, command.args[name]));
  return {};
}

json::Value make_packet(std::string_view kind, json::Object members) {
  // Set last, so they replace any members of the same names that the caller passed.
  members["v"] = protocol_version;
  members["t"] = kind;
  return members;
}

}  // namespace tavix::mobile
