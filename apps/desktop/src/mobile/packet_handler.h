#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "mobile/protocol.h"

namespace tavix::mobile {

class Devices;
class Pairing;
class PhoneSessions;

// Decides what a packet may do: nothing that the relay says is trusted. Only a command that an active
// device sealed, for this session and for the first time, gets through. One thread calls it.
class PacketHandler {
 public:
  // Hands the command on, and must not wait for it.
  using OnCommand = std::function<void(std::string relay_id, std::string device_id, Command command)>;

  PacketHandler(Devices& devices, PhoneSessions& sessions, Pairing& pairing, OnCommand on_command)
      : devices_(devices), sessions_(sessions), pairing_(pairing), on_command_(std::move(on_command)) {}

  // A frame from the relay: a phone's packet, or word that a phone has left. The sender is never told of a
  // failure.
  void handle_relay_frame(std::string_view text);
  Result<> handle_relay_packet(const std::string& relay_id, std::string_view text);

 private:
  Result<> challenge(const std::string& relay_id, const WirePacket& packet);
  Result<> check_response(const std::string& relay_id, const WirePacket& packet);
  Result<> open_data(const std::string& relay_id, const WirePacket& packet);

  Devices& devices_;
  PhoneSessions& sessions_;
  Pairing& pairing_;
  OnCommand on_command_;
};

}  // namespace tavix::mobile
