// A relay's frames, one a line, past their parsing and decryption into the decisions about whom to trust.
// The target plays a phone that holds the secret of a paired device, and a relay that passes on whatever it
// likes. In a line that is a JSON object, a packet may be an object, in which these stand in for what only
// such a phone knows: "deviceId": true (the paired device) or false (a revoked one), "serverNonce": true
// (the last one that the desktop sent that relay id), "invite": true (the token of the invitation) and
// "proof": true (the right proof for the packet's kind). A "ct" that is not a text is sealed for the
// session. Lines of the form {"invite":true}, {"confirm":true}, {"revoke":true} and {"wait":SECONDS} act as
// the person at the desktop would. Any other line goes to the desktop as it is.
//
// Whatever comes, a command may only be handed on from a relay id whose session the phone proved since its
// last challenge, for the paired device while it is active, sealed by that phone and numbered above the
// last one handed on; and all that the desktop sends must carry its proofs, or open with the session's key.
#include <cstdlib>
#include <filesystem>
#include <map>

#include <tavix/base/clock.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/os/credential_store.h>
#include <tavix/sql/database.h>

#include "chat_store/chat_store.h"
#include "mobile/devices.h"
#include "mobile/packet_handler.h"
#include "mobile/pairing.h"
#include "mobile/phone_sessions.h"

namespace tavix::mobile {
namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

class MemoryCredentials final : public os::CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& service, const std::string& entry) override {
    const auto found = entries_.find({service, entry});
    return found == entries_.end() ? std::nullopt : std::optional(found->second);
  }
  Result<std::optional<std::string>> read_without_prompt(const std::string& service,
                                                         const std::string& entry) override {
    return read(service, entry);
  }
  Result<> write(const std::string& service, const std::string& entry, const std::string& secret) override {
    entries_.insert_or_assign({service, entry}, secret);
    return {};
  }
  Result<> remove(const std::string& service, const std::string& entry) override {
    entries_.erase({service, entry});
    return {};
  }

  void save() { saved_ = entries_; }
  void restore() { entries_ = saved_; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::map<std::pair<std::string, std::string>, std::string> saved_;
};

const std::string paired_device = "7d3c0b2e-5f1a-4c8e-9b6d-2a4f8e1c3b5a";
const std::string revoked_device = "1e9a4d7c-3b2f-4a6e-8c5d-9f0b2e7a4c13";
const std::map<std::string, std::string> device_secrets{{paired_device, std::string(secret_size, 'p')},
                                                        {revoked_device, std::string(secret_size, 'r')}};

// One store for every input, in a folder of its own that is removed at the end.
struct Store {
  Store() {
    std::string pattern = (std::filesystem::temp_directory_path() / "phone-trust-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    folder = pattern;
    chat = ChatStore::open(folder / "chat.db", clock, credentials).value();
    Devices devices(*chat, credentials);
    for (const auto& [id, secret] : device_secrets) check(devices.add(id, secret).has_value());
    check(devices.revoke(revoked_device).value());
    credentials.save();
  }
  ~Store() {
    chat.reset();
    std::filesystem::remove_all(folder);
  }

  // As the store was before the input.
  void reset() {
    credentials.restore();
    auto& database = chat->database();
    check(database.execute("UPDATE mobile_devices SET revoked_at = NULL WHERE id = ?", paired_device)
              .has_value());
    check(database.execute("DELETE FROM mobile_devices WHERE id NOT IN (?, ?)", paired_device, revoked_device)
              .has_value());
  }

  std::filesystem::path folder;
  SystemClock clock;
  MemoryCredentials credentials;
  std::unique_ptr<ChatStore> chat;
};

// What the phone and the relay know of one relay id.
struct RelayId {
  std::optional<Nonces> challenged;  // by the desktop's last auth_challenge
  bool proven = false;               // the phone proved that challenge
  std::uint64_t last_handed_on = 0;  // the number of the last command handed on
  std::uint64_t last_received = 0;   // the number of the desktop's last data packet
};

class Phone {
 public:
  explicit Phone(Store& store) : store_(store) {
    store_.reset();
    sessions_.attach([this](const std::string& frame) { receive(frame); });
  }

  void step(std::string_view line) {
    const auto value = json::parse(line);
    const auto* members = value ? value->as_object() : nullptr;
    if (!members) return handler_.handle_relay_frame(line);
    if (members->contains("invite")) return invite();
    if (members->contains("confirm")) return confirm();
    if (members->contains("revoke")) return revoke();
    if (const auto* wait = value->find("wait")) return advance(*wait);

    auto frame = *members;
    const auto* from = value->find("from");
    const auto* packet = value->find("packet");
    if (!from || !from->as_string() || !packet || !packet->as_object()) {
      return handler_.handle_relay_frame(line);
    }
    const std::string relay_id(*from->as_string());
    auto filled = *packet->as_object();
    const auto sealed = fill(relay_id, filled);
    frame["packet"] = json::Value(std::move(filled)).dump();
    handing_on_ = sealed ? std::optional(std::pair(relay_id, *sealed)) : std::nullopt;
    handler_.handle_relay_frame(json::Value(std::move(frame)).dump());
    handing_on_.reset();
  }

 private:
  // Puts in what only the phone knows, and gives the number of a command that it sealed.
  std::optional<std::uint64_t> fill(const std::string& relay_id, json::Object& packet) {
    auto& known = relay_ids_[relay_id];
    const auto member = [&](std::string_view key) {
      return packet.contains(key) ? packet.at(std::string(key)) : json::Value();
    };
    if (const auto device = member("deviceId"); device.as_bool()) {
      packet["deviceId"] = *device.as_bool() ? paired_device : revoked_device;
    }
    if (member("serverNonce") == true && known.challenged) packet["serverNonce"] = known.challenged->server;
    if (member("invite") == true && invitation_) packet["invite"] = invitation_->first;

    const auto kind = member("t").string_or();
    const Nonces nonces{member("clientNonce").string_or(), member("serverNonce").string_or()};
    const auto device_id = member("deviceId").string_or();
    if (member("proof") == true) {
      if (kind == "pair" && invitation_) {
        packet["proof"] =
            sign_proof(invitation_->second, proof_text::pair(member("invite").string_or(), nonces.client));
      } else if (kind == "auth_response" && device_secrets.contains(device_id)) {
        packet["proof"] = sign_proof(device_secrets.at(device_id), proof_text::auth_response(nonces));
        // Proven only if the desktop can have a session for it.
        if (device_id == paired_device && !paired_revoked_ && known.challenged == nonces) known.proven = true;
      }
    }

    const auto ciphertext = member("ct");
    const auto sequence = member("seq").as_unsigned();
    if (ciphertext.as_string() || ciphertext.kind() == json::Kind::Null || !known.challenged || !sequence) {
      return std::nullopt;
    }
    const auto key = derive_mobile_key(device_secrets.at(paired_device), *known.challenged, phone_key_label);
    auto sealed = seal_mobile_packet(key, sequence_iv(*sequence), ciphertext);
    if (!sealed) return std::nullopt;
    packet["ct"] = std::move(*sealed);
    return sequence;
  }

  void handed_on(const std::string& relay_id, const std::string& device_id) {
    check(handing_on_ && handing_on_->first == relay_id);
    check(device_id == paired_device && !paired_revoked_);
    auto& known = relay_ids_[relay_id];
    check(known.proven);
    check(handing_on_->second > known.last_handed_on);
    known.last_handed_on = handing_on_->second;
  }

  // What the desktop sends.
  void receive(std::string_view text) {
    const auto frame = json::parse(text).value();
    const auto relay_id = frame["to"].string_or();
    const auto packet = json::parse(frame["packet"].string_or()).value();
    const auto kind = packet["t"].string_or();
    auto& known = relay_ids_[relay_id];
    const Nonces nonces{packet["clientNonce"].string_or(), packet["serverNonce"].string_or()};
    const auto proof = packet["proof"].string_or();
    const auto secret_of = [&](const json::Value& device) { return device_secrets.at(device.string_or()); };

    if (kind == "auth_challenge") {
      check(verify_proof(secret_of(packet["deviceId"]), proof_text::auth_challenge(nonces), proof));
      known = {.challenged = nonces};
    } else if (kind == "revoked") {
      check(packet["deviceId"] == revoked_device || paired_revoked_);
      check(verify_proof(secret_of(packet["deviceId"]), proof_text::revoked(nonces.client), proof));
    } else if (kind == "pair_challenge") {
      check(invitation_ && packet["invite"] == invitation_->first);
      check(verify_proof(invitation_->second, proof_text::pair_challenge(invitation_->first, nonces), proof));
      pairing_nonces_ = nonces;
    } else if (kind == "pair_complete") {
      check(pairing_secret_.has_value() && pairing_nonces_.has_value());
      const auto iv = decode_base64url(packet["iv"].string_or()).value();
      const auto key = derive_mobile_key(*pairing_secret_, *pairing_nonces_, pairing_label);
      check(open_mobile_packet(key, iv, packet["ct"].string_or()).has_value());
    } else {
      check(kind == "data" && known.challenged.has_value());
      const auto sequence = packet["seq"].as_unsigned().value();
      check(sequence == known.last_received + 1);
      known.last_received = sequence;
      const auto key =
          derive_mobile_key(device_secrets.at(paired_device), *known.challenged, desktop_key_label);
      check(open_mobile_packet(key, sequence_iv(sequence), packet["ct"].string_or()).has_value());
    }
  }

  void invite() {
    const auto link =
        pairing_.invite(net::Url::parse("https://relay").value(), store_.clock.now()).value().url;
    const auto fields = text::split(link, ".");
    invitation_ = std::pair(std::string(fields.at(1)), decode_base64url(fields.at(3)).value());
  }

  void confirm() {
    if (invitation_) pairing_secret_ = invitation_->second;
    if (const auto code = pairing_.pending_code()) pairing_.confirm(*code).ignore();
  }

  void revoke() {
    devices_.revoke(paired_device).value();
    paired_revoked_ = true;
  }

  void advance(const json::Value& seconds) {
    now_ += std::chrono::seconds(std::clamp<std::int64_t>(seconds.as_int().value_or(0), 0, 1'000'000));
  }

  Store& store_;
  Pairing::Moment now_;
  Devices devices_{*store_.chat, store_.credentials};
  PhoneSessions sessions_;
  Pairing pairing_{devices_, sessions_, [this] { return now_; }};
  PacketHandler handler_{devices_, sessions_, pairing_,
                         [this](const std::string& relay_id, const std::string& device_id, const Command&) {
                           handed_on(relay_id, device_id);
                         }};

  std::map<std::string, RelayId> relay_ids_;
  std::optional<std::pair<std::string, std::string>> invitation_;  // its token and secret
  std::optional<std::string> pairing_secret_;
  std::optional<Nonces> pairing_nonces_;
  std::optional<std::pair<std::string, std::uint64_t>> handing_on_;  // a command that the phone sealed
  bool paired_revoked_ = false;
};

}  // namespace
}  // namespace tavix::mobile

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  static mobile::Store store;
  mobile::Phone phone(store);
  for (const auto line : text::split(std::string_view(reinterpret_cast<const char*>(data), size), "\n")) {
    phone.step(line);
  }
  return 0;
}
