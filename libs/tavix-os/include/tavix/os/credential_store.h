#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <tavix/os/files.h>

namespace tavix::os {

// Secrets by service and entry name. A store that is locked or out of reach fails; it never answers
// "no such entry". Calls block and are safe on any thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // May ask the person to unlock the store, and waits for the answer.
  virtual Result<std::optional<std::string>> read(const std::string& service, const std::string& entry) = 0;
  // As read(), but never asks: an entry that is locked fails as one, and is read once something else has
  // unlocked it (an ordinary read, the person logging in).
  virtual Result<std::optional<std::string>> read_without_prompt(const std::string& service,
                                                                 const std::string& entry) = 0;
  // The secret is text. Creates or replaces.
  virtual Result<> write(const std::string& service, const std::string& entry, const std::string& secret) = 0;
  // A missing entry counts as removed.
  virtual Result<> remove(const std::string& service, const std::string& entry) = 0;
};

// The user's keyring. A call may wait for the user to unlock it, until `stop`.
std::unique_ptr<CredentialStore> open_keyring(std::stop_token stop);

// A JSON file in the clear, {service: {entry: secret}}, for the driver and for tests. It is read at every
// call: a missing file is empty, and one that does not parse acts as a locked keyring that the person
// will not unlock. An entry written as {"locked": secret} is locked until an ordinary read asks to unlock
// it, which the person grants: that read unlocks every locked entry, as a keyring unlocks its collection,
// and adds a line to the file beside it named as this one with ".unlocks" added, so that tests can count
// the prompts.
std::unique_ptr<CredentialStore> open_credential_file(Path path);

}  // namespace tavix::os
