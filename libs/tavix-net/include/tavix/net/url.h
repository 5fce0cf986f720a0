#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tavix/base/result.h>

namespace tavix::net {

// An absolute address with a host. It is read by the parser that the HTTP client uses, so what was
// checked is what gets fetched.
struct Url {
  std::string scheme;  // lower case
  std::string user;
  std::optional<std::string> password;
  std::string host;                   // lower case; an IPv6 address in brackets
  std::optional<std::uint16_t> port;  // absent for the scheme's default
  std::string path;                   // at least "/"; like the query, still percent-encoded
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // A missing scheme is an error, never a guess. The error does not repeat the text.
  static Result<Url> parse(std::string_view text);
  // Where a link or a redirect on this address leads.
  Result<Url> resolve(std::string_view reference) const;

  bool is_web() const { return scheme == "http" || scheme == "https"; }
  bool is_loopback() const;
  bool has_user_info() const { return !user.empty() || password; }
  std::uint16_t effective_port() const;

  // "https://host:8443"
  std::string origin() const;
  std::string to_string() const;
};

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Escapes everything but letters, digits and "-._~".
std::string percent_encode(std::string_view text);
// Gives bytes. A "%" without two digits stays as it is.
std::string percent_decode(std::string_view text);

// A query or a form body (application/x-www-form-urlencoded).
std::string encode_form(const Parameters& parameters);
Parameters decode_form(std::string_view text);

}  // namespace tavix::net
