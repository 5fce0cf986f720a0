/*
 * Checks the form of mail domains, addresses and message ids byte by byte, accepting ASCII only.
 * An address is valid when its local part is and the rest passes as a domain.
 */
#include "corporate_mail/addresses.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::corporate_mail {
namespace {

constexpr std::size_t max_domain_size = 253;
constexpr std::size_t max_label_size = 63;
constexpr std::size_t max_local_part_size = 64;
constexpr std::size_t max_message_id_size = 255;

bool is_word(std::string_view word, std::size_t max_size, std::string_view punctuation) {
  const auto is_allowed = [&](char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           punctuation.contains(byte);
  };
  return !word.empty() && word.size() <= max_size && std::ranges::all_of(word, is_allowed);
}

bool is_label(std::string_view label) {
  return is_word(label, max_label_size, "-") && !label.starts_with('-') && !label.ends_with('-');
}

}  // namespace

bool valid_mail_domain(std::string_view domain) {
  // "a..b" or a dot at either end yields an empty label, which `is_word` refuses.
  return domain.size() <= max_domain_size && domain.contains('.') &&
         std::ranges::all_of(text::split(domain, "."), is_label);
}

bool valid_mail_address(std::string_view address) {
  // A second "@" would land in one of the halves, and neither allows it.
  const auto halves = text::split_once(address, "@");
  return halves && is_word(halves->before, max_local_part_size, "+-._") && valid_mail_domain(halves->after);
}

bool valid_message_id(std::string_view id) {
  if (id.size() > max_message_id_size || !id.starts_with('<') || !id.ends_with('>') || !id.contains('@')) {
    return false;
  }
  // The checks above ensure at least "<@>", so the size cannot wrap below zero. Spaces, control
  // characters and further angle brackets fail.
  return std::ranges::all_of(id.substr(1, id.size() - 2), [](char byte) {
    return byte >= '!' && byte <= '~' && byte != '<' && byte != '>';
  });
}

}  // namespace tavix::corporate_mail
