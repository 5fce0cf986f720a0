#pragma once

#include <tavix/base/workers.h>

#include "mobile/devices.h"
#include "mobile/packet_handler.h"
#include "mobile/pairing.h"
#include "mobile/phone_sessions.h"
#include "mobile/relay_connection.h"
#include "mobile/remote_commands.h"

namespace tavix::ipc {
class CommandTable;
class EventBus;
}  // namespace tavix::ipc

namespace tavix::mobile {

struct MobileStatus {
  bool enabled = false;
  bool connected = false;
  // False in a build that has no relay.
  bool configured = false;
  // Of the pairing that waits for the person.
  std::optional<std::string> verification_code;
  std::vector<MobileDevice> devices;

  static constexpr auto fields = json::fields("enabled", &MobileStatus::enabled,                     //
                                              "connected", &MobileStatus::connected,                 //
                                              "configured", &MobileStatus::configured,               //
                                              "verificationCode", &MobileStatus::verification_code,  //
                                              "devices", &MobileStatus::devices);
};

// Owns the parts of mobile control and answers the settings page. It outlives the workers' tasks, and is
// safe on any thread.
class MobileControl {
 public:
  MobileControl(RelayOptions options, RemoteServices services, os::CredentialStore& credentials,
                Workers& workers);

  void add_commands(ipc::CommandTable& table);
  // Forwards the chat events from now on, and starts the relay's loop.
  void start_mobile_control(ipc::EventBus& events);

 private:
  Result<MobileStatus> status();
  Result<> enable(bool enabled);
  Result<MobileInvitation> invite();
  Result<bool> revoke(const std::string& device_id);

  void post_command(std::string relay_id, std::string device_id, Command command);

  const RelayOptions options_;
  Clock& clock_;
  Workers& workers_;
  Devices devices_;
  PhoneSessions sessions_;
  Pairing pairing_;
  RemoteCommands commands_;
  PacketHandler handler_;
  RelayConnection relay_;
};

}  // namespace tavix::mobile
