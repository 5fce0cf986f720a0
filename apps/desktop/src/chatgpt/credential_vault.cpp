/*
 * Keeps one secret for each connection in the system's credential store, cut into pieces that a
 * manifest entry names and describes. A save writes its pieces under a new generation and only
 * then replaces the manifest, so the former secret stays readable until that moment. A load goes
 * from the manifest to the pieces and checks them against its length and digest. One mutex keeps
 * loads, saves and removals apart, and each secret that is loaded or about to be saved is also
 * passed on to the register of known secrets, if there is one.
 */
#include "chatgpt/credential_vault.h"

#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/json/record.h>
#include <tavix/os/credential_store.h>

namespace tavix::chatgpt {
namespace {

using auth_chatgpt::VaultFailure;
using auth_chatgpt::VaultResult;

constexpr const char* service = "tavix.chatgpt.oauth";
// Counted before encoding: 720 bytes become 960 base64 characters, without padding. Another size
// would make stored secrets read as damaged wherever the number or size of their pieces no longer
// fits.
constexpr std::size_t piece_size = 720;
constexpr std::size_t max_secret_size = 131072;
constexpr std::size_t max_manifest_size = 512;
constexpr std::size_t sha256_digits = 64;

// The length is that of the secret in bytes before encoding, and the digest covers the whole
// secret, not its single pieces.
struct VaultManifest {
  static constexpr std::uint8_t current_version = 1;

  std::uint8_t version = current_version;
  std::string generation;
  std::uint64_t chunks = 0;
  std::uint64_t length = 0;
  std::string sha256;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("version", &VaultManifest::version,        //
                                              "generation", &VaultManifest::generation,  //
                                              "chunks", &VaultManifest::chunks,          //
                                              "length", &VaultManifest::length,          //
                                              "sha256", &VaultManifest::sha256);
};

auto unavailable() {
  return fail(VaultFailure::Unavailable, "the credential store cannot be used");
}

auto damaged() {
  return fail(VaultFailure::Damaged, "the stored secret is damaged");
}

// An empty secret is refused too, so a valid manifest has at least one piece.
bool is_storable(std::uint64_t length) {
  return length > 0 && length <= max_secret_size;
}

// Rounds up: 720 bytes need one piece, 721 need two, and the largest secret needs 183, the last
// holding 32 bytes.
std::uint64_t pieces_for(std::uint64_t length) {
  return (length + piece_size - 1) / piece_size;
}

VaultResult<VaultManifest> read_vault_manifest(std::string_view text) {
  if (text.size() > max_manifest_size) return damaged();
  const auto manifest = json::read<VaultManifest>(text);
  // The length is checked before the number of pieces is worked out from it. Together they limit
  // how many entries a manifest can make a load or a removal go through.
  if (!manifest || manifest->version != VaultManifest::current_version ||
      !auth_chatgpt::is_random_uuid(manifest->generation) || !is_storable(manifest->length) ||
      manifest->chunks != pieces_for(manifest->length) || manifest->sha256.size() != sha256_digits ||
      manifest->sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return damaged();
  }
  return *manifest;
}

// The keyring entries of one connection.
class Entries {
 public:
  // Reads that may not ask fail where the keyring is locked.
  static VaultResult<Entries> of(os::CredentialStore& store, std::string_view connection_id,
                                 bool may_ask = true) {
    // The id becomes part of the entries' names, so it is checked here, the only way to get an
    // object of this class.
    if (!auth_chatgpt::is_connection_id(connection_id)) return unavailable();
    return Entries(store, connection_id, may_ask);
  }

  VaultResult<std::optional<std::string>> manifest_text() const { return read(manifest_name()); }
  bool write_manifest(const std::string& text) const {
    return store_.write(service, manifest_name(), text).has_value();
  }
  bool delete_manifest() const { return store_.remove(service, manifest_name()).has_value(); }

  VaultResult<std::string> read_pieces(const VaultManifest& manifest) const {
    std::string secret;
    for (std::uint64_t index = 0; index < manifest.chunks; ++index) {
      // A missing piece reads as empty text and then fails the size test, so it counts as damage
      // and not as an unusable store.
      const auto piece = decode_base64(TRY(read(piece_name(manifest, index))).value_or(""));
      // The expected size follows from what has been gathered: for a length of 1000, the first
      // piece must have 720 bytes and the second 280.
      if (!piece || piece->size() != std::min<std::uint64_t>(piece_size, manifest.length - secret.size()))
        return damaged();
      secret += *piece;
    }
    if (crypto::sha256_hex(secret) != manifest.sha256 || !text::is_valid_utf8(secret)) return damaged();
    return secret;
  }

  VaultResult<> write_pieces(const VaultManifest& manifest, std::string_view secret) const {
    for (std::uint64_t index = 0; index < manifest.chunks; ++index) {
      if (!store_.write(service, piece_name(manifest, index),
                        encode_base64(secret.substr(index * piece_size, piece_size)))) {
        // Includes the piece that just failed, since a write that reports an error may still have
        // left an entry.
        delete_pieces(manifest, index + 1);
        return unavailable();
      }
    }
    return {};
  }

  // A piece that stays behind is named by no manifest, and is never read.
  void delete_pieces(const VaultManifest& manifest, std::uint64_t count) const {
    for (std::uint64_t index = 0; index < count; ++index)
      store_.remove(service, piece_name(manifest, index)).ignore();
  }

 private:
  Entries(os::CredentialStore& store, std::string_view connection_id, bool may_ask)
      : store_(store), connection_id_(connection_id), may_ask_(may_ask) {}

  // This name is the same for every save, so the manifest can be found by the connection alone.
  // The names of pieces contain the generation, so a new save does not overwrite those still in
  // use.
  std::string manifest_name() const { return fmt::format("connection-{}-manifest", connection_id_); }

  std::string piece_name(const VaultManifest& manifest, std::uint64_t index) const {
    return fmt::format("connection-{}-generation-{}-part-{}", connection_id_, manifest.generation, index);
  }

  VaultResult<std::optional<std::string>> read(const std::string& name) const {
    auto text = may_ask_ ? store_.read(service, name) : store_.read_without_prompt(service, name);
    if (!text) return unavailable();
    return std::move(*text);
  }

  os::CredentialStore& store_;
  // Only a view, so the caller's id has to outlive this object.
  std::string_view connection_id_;
  bool may_ask_;
};

}  // namespace

VaultResult<std::optional<std::string>> CredentialVault::load(std::string_view connection_id) {
  auto loaded = load_locked(connection_id, true);
  // Runs after load_locked has released the mutex, so the callback may use the vault itself. It
  // runs even if the load failed, but not for loads without a prompt.
  if (learn_all_) learn_all_();
  return loaded;
}

VaultResult<std::optional<std::string>> CredentialVault::load_without_prompt(std::string_view connection_id) {
  return load_locked(connection_id, false);
}

VaultResult<std::optional<std::string>> CredentialVault::load_locked(std::string_view connection_id,
                                                                     bool may_ask) {
  const std::scoped_lock lock(mutex_);
  const auto entries = TRY(Entries::of(store_, connection_id, may_ask));
  const auto text = TRY(entries.manifest_text());
  // No manifest means that nothing is saved, which is a result and not an error.
  if (!text) return std::nullopt;
  const auto manifest = TRY(read_vault_manifest(*text));
  auto secret = TRY(entries.read_pieces(manifest));
  learn(secret);
  return secret;
}

VaultResult<> CredentialVault::save(std::string_view connection_id, std::string_view secret) {
  const std::scoped_lock lock(mutex_);
  const auto entries = TRY(Entries::of(store_, connection_id));
  if (!is_storable(secret.size())) return unavailable();
  learn(secret);
  const auto former_text = TRY(entries.manifest_text());
  std::optional<VaultManifest> former;
  // A damaged manifest ends the save before anything is written. Removing the connection's secret
  // clears such a manifest.
  if (former_text) former = TRY(read_vault_manifest(*former_text));

  // A secret of 1000 bytes gets two pieces here, under a generation that no earlier save has used.
  const VaultManifest manifest{.generation = new_id(),
                               .chunks = pieces_for(secret.size()),
                               .length = secret.size(),
                               .sha256 = crypto::sha256_hex(secret)};
  TRY(entries.write_pieces(manifest, secret));
  if (const auto text = json::write(manifest); !entries.write_manifest(text)) {
    // The write may have gone through all the same. Pieces go only when the manifest is known not to name
    // them.
    const auto found = TRY(entries.manifest_text());
    // The old manifest is still in place, so nothing names the new pieces.
    if (found == former_text) entries.delete_pieces(manifest, manifest.chunks);
    // If the new text is found, the write did succeed and the save goes on. Anything else fails,
    // and the former pieces stay.
    if (found != text) return unavailable();
  }
  // Has to wait until the new manifest is known to be in place, or a failed save would lose the
  // former secret as well.
  if (former) entries.delete_pieces(*former, former->chunks);
  return {};
}

// A saved sign-in is a JSON object of tokens.
void CredentialVault::learn(std::string_view secret) const {
  if (!known_) return;
  if (const auto tokens = json::parse(secret))
    return known_->learn_secrets_of(*tokens, "a ChatGPT sign-in's token");
  // Text that does not parse as JSON is learned as a whole.
  known_->learn(secret);
}

VaultResult<> CredentialVault::remove(std::string_view connection_id) {
  const std::scoped_lock lock(mutex_);
  const auto entries = TRY(Entries::of(store_, connection_id));
  // The result is kept without returning its error, so a damaged manifest can still be deleted;
  // its pieces are then unknown and stay.
  const auto manifest = read_vault_manifest(TRY(entries.manifest_text()).value_or(""));
  // The manifest goes first, so an interruption leaves pieces that nothing names, and not a
  // manifest whose pieces are gone.
  if (!entries.delete_manifest()) return unavailable();
  if (manifest) entries.delete_pieces(*manifest, manifest->chunks);
  return {};
}

}  // namespace tavix::chatgpt
