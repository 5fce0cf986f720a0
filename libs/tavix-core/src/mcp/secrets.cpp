#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <utility>

#include <fmt/format.h>

#include <tavix/base/secret_rules.h>
#include <tavix/base/text.h>
#include <tavix/json/value.h>
#include <tavix/mcp/secrets.h>
#include <tavix/os/environment.h>

namespace tavix::mcp {
namespace {

constexpr std::string_view hidden = "***";
// The name of an option or a setting: "--api-key", "token=", "Authorization:".
constexpr std::string_view secret_name_endings[] = {"key",        "token",    "secret",       "password",
                                                    "passphrase", "passcode", "authorization"};
// Of an option, the endings that mark a password's: "--pass", "--db-pwd", "--admin-pw".
constexpr std::string_view password_option_endings[] = {"-pass", "-pwd", "-passwd", "-pw", "_pass", "_pwd"};
// Commands whose "-p" is a password's: "sshpass -p VALUE", and "mysql -pVALUE" written as one argument.
constexpr std::string_view password_p_commands[] = {"sshpass"};
constexpr std::string_view attached_password_p_commands[] = {"mysql", "mysqldump", "mysqladmin", "mariadb",
                                                             "mariadb-dump"};
// Shorter values would be found all over an ordinary text.
constexpr std::size_t min_named_size = 4;
constexpr std::size_t min_unnamed_size = 8;

bool names_a_secret(std::string_view name) {
  const auto lower = text::to_ascii_lower(text::trim(name));
  return std::ranges::any_of(secret_name_endings, [&](auto ending) { return lower.ends_with(ending); });
}

bool is_one_of(std::string_view word, std::span<const std::string_view> set) {
  return std::ranges::find(set, word) != set.end();
}

std::string_view base_name(std::string_view command) {
  return command.substr(command.find_last_of("/\\") + 1);
}

bool is_password_option(std::string_view argument, std::string_view command) {
  const auto lower = text::to_ascii_lower(argument);
  return (argument == "-p" && is_one_of(base_name(command), password_p_commands)) ||
         (argument.starts_with('-') && !argument.contains('=') &&
          std::ranges::any_of(password_option_endings, [&](auto ending) { return lower.ends_with(ending); }));
}

// "-k" is curl's and others' short option for a key.
bool is_secret_option(std::string_view argument, std::string_view command) {
  return argument == "-k" || is_password_option(argument, command) ||
         (argument.starts_with('-') && !argument.contains('=') &&
          (names_a_secret(argument) ||
           (secret_rules::names_a_secret(argument) && !secret_rules::names_a_place(argument))));
}

// A header given as an argument, "Cookie: …" or "--header=Authorization: …", as a bridge to a remote server
// takes it: its name and value, where the name is a header's that carries a credential.
std::optional<std::pair<std::string_view, std::string_view>> credential_header_in(std::string_view argument) {
  if (argument.starts_with('-')) {
    const auto equals = argument.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    argument = argument.substr(equals + 1);
  }
  const auto colon = argument.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto name = argument.substr(0, colon);
  const bool is_token = !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_';
  });
  if (!is_token || !secret_rules::is_credential_header(name)) return std::nullopt;
  return std::pair(name, text::trim(argument.substr(colon + 1)));
}

std::string reference_to(std::string_view name) {
  return fmt::format("${{{}}}", name);
}

}  // namespace

bool may_be_secret(std::string_view name, std::string_view value) {
  if (secret_rules::is_identifier(name, value)) return false;
  if (names_a_secret(name) || secret_rules::names_a_secret_variable(name)) {
    // PASSWORD_STORE_DIR=/home/ada/.password-store, AUTH_SERVER=localhost:8080.
    if (secret_rules::names_a_place(name)) return !secret_rules::credentials_in_address(value).empty();
    return value.size() >= min_named_size &&
           (value.size() < secret_rules::min_size ||
            !secret_rules::is_never_secret(value, secret_rules::form_of(name)) ||
            secret_rules::is_passphrase(value));
  }
  return secret_rules::looks_like_credential(value);
}

bool may_be_secret_header(std::string_view name, std::string_view value) {
  if (secret_rules::form_of(name) == secret_rules::Form::Cookie)
    return !secret_rules::secrets_in(value, secret_rules::Form::Cookie).empty();
  return secret_rules::is_credential_header(name) || secret_rules::looks_like_credential(value);
}

bool may_be_hidden(std::string_view name, std::string_view value) {
  if (secret_rules::is_identifier(name, value)) return false;
  return may_be_secret(name, value) || (value.size() >= min_unnamed_size && !value.starts_with('/'));
}

SecretFilter inherited_secrets() {
  const auto environment = os::current_environment();
  return {TextMap(environment.begin(), environment.end()), SecretFilter::Inherited{}};
}

// As a server's environment is judged, but only what is a secret everywhere: an ordinary value of the
// program's own environment ("production", "en_US.UTF-8") is no secret of any server's. Nor is a value with
// a "/" under a name that marks none: that is a path or a list of places, however random its file's name
// (HOME=/tmp/tmp.Q8zUv2xKr1, XAUTHORITY=/run/user/1000/.mutter-Xwaylandauth.8FQ2Z1, SESSION_MANAGER,
// SSH_AUTH_SOCK), which a server's environment, rarely holding one, would take for a key by its looks.
SecretFilter::SecretFilter(const TextMap& environment, Inherited) {
  for (const auto& [name, value] : environment) {
    const bool named = names_a_secret(name) || secret_rules::names_a_secret_variable(name);
    if ((named || !value.contains('/')) && may_be_secret(name, value))
      add_secret(value, reference_to(name), Reach::Everywhere, secret_rules::form_of(name));
    add_embedded_in(value);
  }
}

SecretFilter::SecretFilter(const McpServerSpec& spec) {
  for (const auto& [name, value] : spec.env) {
    add_setting(name, value, reference_to(name));
    add_embedded_in(value);
  }
  for (const auto& [name, value] : spec.headers) add_header(name, value);
  const auto inherited = inherited_secrets();
  for (const auto& [value, stand_in] : inherited.secrets_) {
    const auto form = inherited.forms_.find(value);
    add(value, stand_in, min_unnamed_size, Reach::Everywhere,
        form == inherited.forms_.end() ? secret_rules::Form::Secret : form->second);
  }

  add_embedded_in(spec.url);
  std::string_view previous;
  for (const auto& argument : spec.args) {
    // The value of an option named like a key is one, unless it never is a secret; a password's in the form
    // of a password.
    if (is_secret_option(previous, spec.command) && !argument.starts_with('-')) {
      const auto form = is_password_option(previous, spec.command) ? secret_rules::Form::Password
                                                                   : secret_rules::form_of(previous);
      const bool is_secret = argument.size() < secret_rules::min_size ||
                             !secret_rules::is_never_secret(argument, form) ||
                             secret_rules::is_passphrase(argument);
      add_secret(argument, hidden, is_secret ? Reach::Everywhere : Reach::OwnWords, form);
    }
    if (argument.size() > 2 && argument.starts_with("-p") &&
        is_one_of(base_name(spec.command), attached_password_p_commands))
      add_secret(std::string_view(argument).substr(2), hidden, Reach::Everywhere,
                 secret_rules::Form::Password);
    if (const auto header = credential_header_in(argument)) add_header(header->first, header->second);
    add_embedded_in(argument);
    // A key alone; an address, an option or a JSON text is searched for its secrets above.
    if (!secret_rules::is_address(argument) && !argument.starts_with('-') && !argument.starts_with('{') &&
        !argument.starts_with('[') && secret_rules::looks_like_credential(argument))
      add(argument, hidden, min_unnamed_size);
    previous = argument;
  }
}

std::string SecretFilter::conceal(std::string_view text) const {
  std::string shown;
  while (!text.empty()) {
    // Backwards, so that a secret is tried before any other with which it begins.
    const auto found = std::find_if(stand_ins_.rbegin(), stand_ins_.rend(),
                                    [&](const auto& entry) { return text.starts_with(entry.first); });
    const bool is_secret = found != stand_ins_.rend();
    shown += is_secret ? std::string_view(found->second) : text.substr(0, 1);
    text.remove_prefix(is_secret ? found->first.size() : 1);
  }
  return shown;
}

void SecretFilter::teach(KnownSecrets& known) const {
  for (const auto& [secret, stand_in] : secrets_) {
    const auto form = forms_.find(secret);
    known.learn(secret, stand_in, form == forms_.end() ? secret_rules::Form::Secret : form->second);
  }
}

void SecretFilter::add(std::string_view secret, std::string_view stand_in, std::size_t min_size, Reach reach,
                       secret_rules::Form form) {
  if (secret.size() < min_size) return;
  stand_ins_.emplace(secret, stand_in);
  if (reach != Reach::Everywhere) return;
  secrets_.emplace(secret, stand_in);
  if (form != secret_rules::Form::Secret) forms_.emplace(secret, form);
}

void SecretFilter::add_setting(std::string_view name, std::string_view value, std::string_view stand_in) {
  if (may_be_hidden(name, value))
    add_secret(value, stand_in, may_be_secret(name, value) ? Reach::Everywhere : Reach::OwnWords,
               secret_rules::form_of(name));
}

void SecretFilter::add_secret(std::string_view value, std::string_view stand_in, Reach reach,
                              secret_rules::Form form) {
  add(value, stand_in, min_named_size, reach, form);
  // Of "Bearer TOKEN", a server repeats only the token. Which words alone are secrets everywhere is for
  // `KnownSecrets` to tell, which learns the whole.
  for (const auto word : text::split_whitespace(value))
    add(word, stand_in, min_unnamed_size, Reach::OwnWords);
}

void SecretFilter::add_members_of(const json::Value& value) {
  for (const auto& element : value.elements()) add_members_of(element);
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.members()) {
    // By a word of its name as well (accessKeyId, private_key_id), as a JSON value's members are learned.
    if (const auto text = member.as_string();
        text && (names_a_secret(name) || secret_rules::names_a_secret(name)))
      add_setting(name, *text, hidden);
    else
      add_members_of(member);
  }
}

// Whatever its name, a header's value is kept out of what the server says; one that carries a credential
// out of everything. Of cookies, only the values that are secrets.
void SecretFilter::add_header(std::string_view name, std::string_view value) {
  if (secret_rules::form_of(name) == secret_rules::Form::Cookie) {
    add_secret(value, hidden, Reach::OwnWords);
    for (const auto& cookie : secret_rules::secrets_in(value, secret_rules::Form::Cookie))
      add(cookie, hidden, min_unnamed_size);
    return;
  }
  add_secret(value, hidden, may_be_secret_header(name, value) ? Reach::Everywhere : Reach::OwnWords);
}

// Finds "scheme://user:password@host", a key in an address's path or query ("/s/KEY/mcp",
// "?X-Amz-Signature=…", "?code=…"), "--token=VALUE", "?key=VALUE&…", "Authorization: VALUE" and the members
// of a JSON argument named like secrets ({"apiKey": "…"}).
void SecretFilter::add_embedded_in(std::string_view argument) {
  if (const auto password = secret_rules::password_in_dsn(argument);
      !password.empty() && !secret_rules::is_never_secret(password, secret_rules::Form::Password))
    add(password, hidden, min_named_size);
  if (const auto address = text::split_once(argument, "://")) {
    // As address parsers read it, with a password's raw "/", "?" or "#".
    add(secret_rules::user_info_in(argument), fmt::format("{}@", hidden), min_named_size);
    // Not a password such as "postgres", which the user info above hides where it stands.
    for (const auto credential : secret_rules::credentials_in_address(argument)) {
      if (!secret_rules::is_never_secret(credential)) add(credential, hidden, min_unnamed_size);
      if (!credential.contains('%')) continue;
      if (const auto decoded = secret_rules::percent_decoded(credential);
          !secret_rules::is_never_secret(decoded))
        add(decoded, hidden, min_unnamed_size);
    }
  }
  if (const auto trimmed = text::trim(argument); trimmed.starts_with('{') || trimmed.starts_with('[')) {
    if (const auto parsed = json::parse(trimmed)) add_members_of(*parsed);
  }
  // An option's value runs to its end ("--pass=a&b"); a query's settings are joined by "&".
  const auto settings = argument.starts_with('-') ? std::vector{argument} : text::split(argument, "&");
  for (const auto setting : settings) {
    for (auto at = setting.find_first_of("=:"); at != std::string_view::npos;
         at = setting.find_first_of("=:", at + 1)) {
      const auto name = setting.substr(0, at);
      // The last name before the sign, as a connection string ("Server=db;Pwd=…") or a JAAS configuration
      // joins settings, judged by its head word as a variable's is (GITHUB_PAT, Pwd, API_CREDENTIALS).
      const auto last_name = name.substr(name.find_last_of(";{} \"',") + 1);
      if (!names_a_secret(name) && !is_password_option(name, {}) && !secret_rules::names_a_secret(last_name))
        continue;
      auto value = text::trim(setting.substr(at + 1));
      if (!name.contains(';')) {
        add_setting(last_name.empty() ? name : last_name, value, hidden);
        continue;
      }
      // Of a connection string, the value runs to the next setting, and "Pwd" is a password's name.
      value = value.substr(0, value.find(';'));
      const auto form = secret_rules::form_of(last_name);
      const bool is_secret = value.size() < secret_rules::min_size ||
                             !secret_rules::is_never_secret(value, form) ||
                             secret_rules::is_passphrase(value);
      add_secret(value, hidden, is_secret ? Reach::Everywhere : Reach::OwnWords, form);
    }
  }
}

}  // namespace tavix::mcp
