/*
 * Keeps secrets by service and entry in one JSON file, which is parsed afresh on every call, so
 * nothing is cached in between. An entry may be locked: read() then unlocks the whole file first,
 * while read_without_prompt() fails. Edits load the file, change it in memory and replace it as a
 * whole. The public calls hold the mutex from start to end; the private helpers that load and
 * unlock rely on that and must not take it again.
 */
#include <mutex>

#include <tavix/base/function_ref.h>
#include <tavix/json/value.h>
#include <tavix/os/credential_store.h>

namespace tavix::os {
namespace {

constexpr std::size_t max_file_size = 16 * 1024 * 1024;
constexpr std::string_view locked_message = "the keyring is locked";
constexpr std::string_view locked_member = "locked";

class CredentialFile final : public CredentialStore {
 public:
  explicit CredentialFile(Path path) : path_(std::move(path)) {}

  Result<std::optional<std::string>> read(const std::string& service, const std::string& entry) override {
    const std::scoped_lock lock(mutex_);
    auto secrets = TRY(load());
    const auto* found = find(secrets, service, entry);
    // Looked up again below, because unlock() turns the locked object into a plain string. When
    // unlock() fails, the read fails with it.
    if (found && found->is_object()) TRY(unlock(secrets, service + ": " + entry));
    return secret_of(find(secrets, service, entry));
  }

  Result<std::optional<std::string>> read_without_prompt(const std::string& service,
                                                         const std::string& entry) override {
    const std::scoped_lock lock(mutex_);
    const auto secrets = TRY(load());
    const auto* found = find(secrets, service, entry);
    if (found && found->is_object()) return fail(locked_message);
    return secret_of(found);
  }

  Result<> write(const std::string& service, const std::string& entry, const std::string& secret) override {
    return change(
        [&](json::Object& services) { entries_of(services, service)[entry] = json::Value(secret); });
  }

  Result<> remove(const std::string& service, const std::string& entry) override {
    return change([&](json::Object& services) { entries_of(services, service).erase(entry); });
  }

 private:
  // Each entry is a string, or an object whose one member "locked" is the string.
  Result<json::Object> load() const {
    const auto text = read_file(path_, max_file_size);
    if (!text) {
      // No file yet means no secrets, so the first write starts from an empty object. Other errors
      // are passed on, or change() would replace a file that it could not read.
      if (text.error().kind() == std::errc::no_such_file_or_directory) return json::Object();
      return fail(text.error());
    }
    constexpr std::string_view damaged = "the credential file is damaged";
    auto value = TRY(json::parse(*text).or_fail(damaged));
    auto* services = value.as_object();
    if (!services) return fail(damaged);
    for (const auto& [service, entries] : *services) {
      if (!entries.is_object()) return fail(damaged);
      for (const auto& [entry, secret] : entries.members()) {
        // The other methods rely on this check: {"locked": "x"} passes, while {"locked": "x",
        // "note": "y"} has two members and makes the whole file count as damaged.
        const auto& clear = secret.is_object() ? secret[locked_member] : secret;
        if (!clear.is_string() || (secret.is_object() && secret.members().size() != 1)) return fail(damaged);
      }
    }
    return std::move(*services);
  }

  static const json::Value* find(const json::Object& services, const std::string& service,
                                 const std::string& entry) {
    const auto entries = services.find(service);
    return entries == services.end() ? nullptr : entries->second.find(entry);
  }

  static std::optional<std::string> secret_of(const json::Value* found) {
    if (!found) return std::nullopt;
    return found->string_or();
  }

  static json::Object& entries_of(json::Object& services, const std::string& service) {
    auto& entries = services[service];
    if (!entries.is_object()) entries = json::Object();
    return *entries.as_object();
  }

  // The person is asked, and unlocks them all.
  Result<> unlock(json::Object& services, const std::string& asked_for) {
    // The name is appended to the file beside the credentials before anything is unlocked, so a
    // failure here leaves the credential file as it was.
    const auto prompts = TRY(open_for_append(Path(path_) += ".unlocks"));
    TRY(append_whole(prompts, asked_for + "\n"));
    for (auto& [service, entries] : services) {
      for (auto& [entry, secret] : *entries.as_object()) {
        if (secret.is_object()) secret = json::Value(secret[locked_member].string_or());
      }
    }
    // Written from a copy, since read() still looks into services afterwards.
    return replace_file(path_, json::Value(services).dump());
  }

  // Loading and replacing under one lock keeps two threads that share this object from losing each
  // other's edits.
  Result<> change(FunctionRef<void(json::Object&)> edit) {
    const std::scoped_lock lock(mutex_);
    auto services = TRY(load());
    edit(services);
    return replace_file(path_, json::Value(std::move(services)).dump());
  }

  Path path_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<CredentialStore> open_credential_file(Path path) {
  return std::make_unique<CredentialFile>(std::move(path));
}

}  // namespace tavix::os
