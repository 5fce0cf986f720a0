#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include <tavix/base/known_secrets.h>
#include <tavix/base/secret_rules.h>
#include <tavix/json/value.h>
#include <tavix/mcp/server_spec.h>

namespace tavix::mcp {

// Takes the secrets that a server is given out of a text that is to be shown: its arguments, or what it says
// when it fails. A value of its environment that may be a secret becomes "${NAME}". Its headers, the user
// info of an address, a key in an address's path or query, an argument that looks like a key, the value of
// an option or a parameter that is named like a key, and the members of a JSON argument named so become
// "***".
class SecretFilter {
 public:
  explicit SecretFilter(const McpServerSpec& spec);

  std::string conceal(std::string_view text) const;
  // By secret: what is to be kept from every text, the person's own included. A value of the environment
  // that is hidden only because it is long enough stays in the server's own words (`conceal`), since a
  // word such as "production" would otherwise vanish from whatever else the program shows.
  const TextMap& stand_ins() const { return secrets_; }
  // Teaches `known` those secrets, each in the form that its place says: a password's, a cookie's.
  void teach(KnownSecrets& known) const;

 private:
  friend SecretFilter inherited_secrets();
  enum class Reach { OwnWords, Everywhere };
  struct Inherited {};

  SecretFilter(const TextMap& environment, Inherited);

  void add(std::string_view secret, std::string_view stand_in, std::size_t min_size,
           Reach reach = Reach::Everywhere, secret_rules::Form form = secret_rules::Form::Secret);
  void add_setting(std::string_view name, std::string_view value, std::string_view stand_in);
  void add_secret(std::string_view value, std::string_view stand_in, Reach reach = Reach::Everywhere,
                  secret_rules::Form form = secret_rules::Form::Secret);
  void add_header(std::string_view name, std::string_view value);
  void add_embedded_in(std::string_view argument);
  void add_members_of(const json::Value& value);

  TextMap stand_ins_;  // by secret: all that the server's own words are cleared of
  TextMap secrets_;    // by secret: those of them that are secrets everywhere
  std::map<std::string, secret_rules::Form, std::less<>> forms_;  // of those, each not of Form::Secret
};

// The secrets of the program's own environment, which each child inherits, by the rules of a server's
// environment (`may_be_secret`), each where it is a secret everywhere: the value of a variable that may be a
// secret, as "${NAME}", in the form that its name says (a password's), and an address's credentials under
// any name, as "***". An ordinary value, a path and a place without credentials are none.
SecretFilter inherited_secrets();

// Whether the value of a variable is to be kept from view: under a name that marks a secret by a whole word,
// any value but the shortest that is not one of those that never are secrets (`secret_rules`), in the form
// that the name says (a password's), and a passphrase, or, where the name ends in a word for a place, an
// address that carries credentials; under another name a value that looks like a key or a token.
bool may_be_secret(std::string_view name, std::string_view value);
// Whether a header's value is a secret: that of a credential header (`secret_rules::is_credential_header`),
// but a Cookie's only where one of its cookies carries a credential, or one that looks like a key or a token
// under any other name.
bool may_be_secret_header(std::string_view name, std::string_view value);
// Whether the value is kept out of what the server itself says and of how its arguments are shown: a secret,
// or any value of 8 bytes or more that is not a path.
bool may_be_hidden(std::string_view name, std::string_view value);

}  // namespace tavix::mcp
