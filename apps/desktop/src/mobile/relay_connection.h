#pragma once

#include <atomic>
#include <stop_token>
#include <string>
#include <string_view>

#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>
#include <tavix/net/network.h>
#include <tavix/net/url.h>

namespace tavix::net {
class WebSocket;
}

namespace tavix::mobile {

class Devices;
class PacketHandler;
class Pairing;
class PhoneSessions;

enum class RelayStatus { Disabled, Unavailable, Connecting, Connected, Disconnected };

struct RelayOptions {
  // Serves the relay and the invitation links. Empty in a build that has no relay.
  std::string origin;
  net::NetworkOptions network;

  Result<net::Url> parse_origin() const;
};

// Keeps a connection to the relay while mobile control is on, and hands its frames on one at a time. One
// worker stays in run_relay_connection(); the rest is safe on any thread.
class RelayConnection {
 public:
  RelayConnection(const RelayOptions& options, Devices& devices, PhoneSessions& sessions, Pairing& pairing,
                  PacketHandler& handler)
      : options_(options), devices_(devices), sessions_(sessions), pairing_(pairing), handler_(handler) {}

  void run_relay_connection(Clock& clock, std::stop_token quitting);
  // Lasts as long as one connection does. Gives the pause before the next pass.
  Duration run_once(std::stop_token quitting);

  RelayStatus status() const { return status_; }
  // Ends the connection, or the attempt at one, however busy it is. Call it after storing the setting.
  void switch_off();

 private:
  std::stop_token renew_switch();
  Result<net::Url> relay_address();
  void serve(net::WebSocket& socket, std::stop_token stop);

  const RelayOptions& options_;
  Devices& devices_;
  PhoneSessions& sessions_;
  Pairing& pairing_;
  PacketHandler& handler_;

  std::atomic<RelayStatus> status_ = RelayStatus::Disabled;
  Duration backoff_ = {};  // zero until an attempt has failed
  Mutex switch_mutex_;
  std::stop_source switched_off_ GUARDED_BY(switch_mutex_);
};

}  // namespace tavix::mobile
