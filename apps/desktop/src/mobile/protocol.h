// What arrives from the relay, from the outside in: a frame carries a packet, and a data packet carries a
// command. docs/mobile-protocol.md describes both directions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/json/record.h>

namespace tavix::mobile {

inline constexpr std::uint8_t protocol_version = 1;
inline constexpr std::size_t max_packet_size = 1024 * 1024;
inline constexpr std::string_view too_large_for_transport = "response is too large for mobile transport";

struct RelayFrame {
  std::optional<std::string> type;
  // The relay's name for the phone's connection: the "relay id" everywhere here.
  std::optional<std::string> from;
  std::optional<std::string> packet;

  static constexpr auto fields =
      json::fields("type", &RelayFrame::type, "from", &RelayFrame::from, "packet", &RelayFrame::packet);
};

struct WirePacket {
  std::uint8_t version = 0;
  std::string kind;
  std::optional<std::string> invite;
  std::optional<std::string> device_id;
  std::optional<std::string> client_nonce;
  std::optional<std::string> server_nonce;
  std::optional<std::string> proof;
  std::optional<std::uint64_t> sequence;
  std::optional<std::string> ciphertext;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("v", &WirePacket::version,                 //
                                              "t", &WirePacket::kind,                    //
                                              "invite", &WirePacket::invite,             //
                                              "deviceId", &WirePacket::device_id,        //
                                              "clientNonce", &WirePacket::client_nonce,  //
                                              "serverNonce", &WirePacket::server_nonce,  //
                                              "proof", &WirePacket::proof,               //
                                              "seq", &WirePacket::sequence,              //
                                              "ct", &WirePacket::ciphertext);
};

struct Command {
  std::uint8_t version = protocol_version;
  std::string id;
  std::string op;
  json::Value args;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("v", &Command::version,  //
                                              "id", &Command::id,      //
                                              "op", &Command::op,      //
                                              "args", &Command::args);
};

// The packet is of a kind that phones send, and has every member that its kind needs.
Result<WirePacket> read_packet(std::string_view text);

// Checks the version and the id. The operation is checked apart, because a phone is told of those errors.
Result<Command> read_command(const json::Value& plaintext);
Result<> validate_mobile_command(const Command& command);

json::Value make_packet(std::string_view kind, json::Object members);

}  // namespace tavix::mobile
