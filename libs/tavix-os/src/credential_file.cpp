#include <mutex>

#include <tavix/json/record.h>
#include <tavix/os/credential_store.h>

namespace tavix::os {
namespace {

constexpr std::size_t max_file_size = 16 * 1024 * 1024;

class CredentialFile final : public CredentialStore {
 public:
  explicit CredentialFile(Path path) : path_(std::move(path)) {}

  Result<std::optional<std::string>> read(const std::string& service, const std::string& entry) override {
    const std::scoped_lock lock(mutex_);
    const auto entries = TRY(load())[service];
    if (!entries.contains(entry)) return std::nullopt;
    return entries.at(entry);
  }

  Result<> write(const std::string& service, const std::string& entry, const std::string& secret) override {
    return change([&](Secrets& secrets) { secrets[service][entry] = secret; });
  }

  Result<> remove(const std::string& service, const std::string& entry) override {
    return change([&](Secrets& secrets) { secrets[service].erase(entry); });
  }

 private:
  using Secrets = std::map<std::string, std::map<std::string, std::string>>;

  Result<Secrets> load() const {
    const auto text = read_file(path_, max_file_size);
    if (text) return json::read<Secrets>(*text).or_fail("the credential file is damaged");
    if (text.error().kind() == std::errc::no_such_file_or_directory) return Secrets();
    return fail(text.error());
  }

  Result<> change(FunctionRef<void(Secrets&)> edit) {
    const std::scoped_lock lock(mutex_);
    auto secrets = TRY(load());
    edit(secrets);
    return replace_file(path_, json::write(secrets));
  }

  Path path_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<CredentialStore> open_credential_file(Path path) {
  return std::make_unique<CredentialFile>(std::move(path));
}

}  // namespace tavix::os
