#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <tavix/mcp/server_spec.h>

namespace tavix::mcp {

// Takes the secrets that a server is given out of a text that is to be shown: its arguments, or what it says
// when it fails. A value of its environment that may be a secret becomes "${NAME}". Its headers, the user
// info of an address and the value of an option or a parameter that is named like a key become "***".
class SecretFilter {
 public:
  explicit SecretFilter(const McpServerSpec& spec);

  std::string conceal(std::string_view text) const;
  // By secret.
  const TextMap& stand_ins() const { return stand_ins_; }

 private:
  void add(std::string_view secret, std::string_view stand_in, std::size_t min_size);
  void add_setting(std::string_view name, std::string_view value, std::string_view stand_in);
  void add_secret(std::string_view value, std::string_view stand_in);
  void add_embedded_in(std::string_view argument);

  TextMap stand_ins_;  // by secret
};

// Whether the value of a variable is to be kept from view: any value but the shortest under a name that marks
// a secret, and under another name a value that looks like a key or a token.
bool may_be_secret(std::string_view name, std::string_view value);

}  // namespace tavix::mcp
