// What the program around the back end, the shell or the driver, hands to it.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include <tavix/net/network.h>
#include <tavix/os/credential_store.h>

#include "context/deployment.h"
#include "desktop/desktop.h"

namespace tavix {

struct Host {
  desktop::Desktop desktop;
  context::Deployment deployment = context::Deployment::built_in();
  net::NetworkOptions network;
  // Whether local VMs can reach the network.
  bool guest_network = true;
  std::function<std::unique_ptr<os::CredentialStore>(std::stop_token quitting)> open_credential_store =
      os::open_keyring;
};

}  // namespace tavix
