// What the relay hands over, read as the desktop reads it before anything is trusted: the relay's frame, the
// phone's packet inside it, its proof or sealed data, and the command of an opened data packet. Since no
// input can be sealed for the key here, the whole input is also read as such a command. What is read must
// write as what reads again.
#include "mobile/cryptography.h"
#include "mobile/protocol.h"

namespace tavix::mobile {
namespace {

const std::string key(secret_size, 'k');

void read_command_of(const json::Value& plaintext) {
  const auto command = read_command(plaintext);
  if (!command) return;
  validate_mobile_command(*command).ignore();
  const auto again = read_command(json::to_value(*command));
  if (!again || again->id != command->id || again->op != command->op || again->args != command->args) {
    __builtin_trap();
  }
}

void read_packet_of(std::string_view text) {
  const auto packet = read_packet(text);
  if (!packet) return;
  if (!read_packet(json::write(*packet))) __builtin_trap();
  const Nonces nonces{packet->client_nonce.value_or(""), packet->server_nonce.value_or("")};
  if (packet->proof) verify_proof(key, proof_text::auth_response(nonces), *packet->proof);
  if (packet->sequence && packet->ciphertext) {
    const auto plaintext = open_mobile_packet(key, sequence_iv(*packet->sequence), *packet->ciphertext);
    if (plaintext) read_command_of(*plaintext);
  }
}

}  // namespace
}  // namespace tavix::mobile

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto frame = json::read<mobile::RelayFrame>(text); frame && frame->from && frame->packet) {
    mobile::read_packet_of(*frame->packet);
  }
  if (const auto plaintext = json::parse(text)) mobile::read_command_of(*plaintext);
  return 0;
}
