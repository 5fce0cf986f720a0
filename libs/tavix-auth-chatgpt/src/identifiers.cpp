/*
 * Decides which connection, client and host identifiers are well formed, and makes new host
 * identifiers. The checks look at the text alone and not at whether the identifier is known
 * anywhere.
 */
#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

namespace tavix::auth_chatgpt {
namespace {

constexpr std::size_t max_connection_id_size = 200;
constexpr std::size_t max_client_id_size = 512;
constexpr std::string_view host_id_prefix = "urn:uuid:";

bool is_plain_name(std::string_view text, std::size_t max_size) {
  constexpr std::string_view allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
  return !text.empty() && text.size() <= max_size &&
         text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

bool is_connection_id(std::string_view text) {
  return is_plain_name(text, max_connection_id_size);
}

bool is_assigned_client_id(std::string_view text) {
  return is_plain_name(text, max_client_id_size) && text != placeholder_client_id;
}

bool is_random_uuid(std::string_view text) {
  const auto uuid = Uuid::parse(text);
  // The upper half of byte 6 holds the version, which is 4 for random UUIDs: 0x4b >> 4 is 4.
  // Comparing with the reprinted text allows only one spelling of each UUID.
  return uuid && uuid->bytes[6] >> 4 == 4 && uuid->to_string() == text;
}

std::string new_host_id() {
  return std::string(host_id_prefix) + new_id();
}

bool is_host_id(std::string_view text) {
  return is_random_uuid(text::strip_prefix(text, host_id_prefix).value_or(""));
}

}  // namespace tavix::auth_chatgpt
