#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include <tavix/base/text.h>
#include <tavix/mcp/secrets.h>
#include <tavix/os/environment.h>

namespace tavix::mcp {
namespace {

constexpr std::string_view hidden = "***";
// The name of an option or a setting: "--api-key", "token=", "Authorization:".
constexpr std::string_view secret_name_endings[] = {"key",      "token",      "secret",
                                                    "password", "passphrase", "authorization"};
// The name of a variable that holds one of these, in any case, marks a secret: API_KEY, GITHUB_TOKEN,
// DB_PASSWORD, MYSQL_PWD, X_AUTH, AWS_CREDENTIALS, SSH_PRIVATE, COOKIE, REQUEST_SIGNATURE. Not "author",
// which is a person's name; not PWD and OLDPWD, the shell's directories; and not "session", which a desktop's
// own variables use (XDG_SESSION_TYPE, DESKTOP_SESSION), while a session's token is named so or looks like
// one.
constexpr std::string_view secret_variable_marks[] = {"key",  "token", "secret",  "pass",   "pwd",
                                                      "auth", "cred",  "private", "cookie", "signature"};
constexpr std::string_view plain_variables[] = {"pwd", "oldpwd"};
// Shorter values would be found all over an ordinary text.
constexpr std::size_t min_named_size = 4;
constexpr std::size_t min_unnamed_size = 8;
// A value under any other name is a secret only if it looks like one: this long, with no white space, and
// with both letters and digits, as keys and tokens are, and words, places, modes and paths are not.
constexpr std::size_t min_credential_size = 16;

bool names_a_secret(std::string_view name) {
  const auto lower = text::to_ascii_lower(text::trim(name));
  return std::ranges::any_of(secret_name_endings, [&](auto ending) { return lower.ends_with(ending); });
}

bool names_a_secret_variable(std::string_view name) {
  auto lower = text::to_ascii_lower(text::trim(name));
  if (std::ranges::find(plain_variables, std::string_view(lower)) != std::end(plain_variables)) return false;
  // GIT_AUTHOR_NAME, but not AUTHORIZATION.
  for (auto at = lower.find("author"); at != std::string::npos; at = lower.find("author", at)) {
    if (lower.substr(at + 6, 1) == "i")
      ++at;
    else
      lower.erase(at, 6);
  }
  return std::ranges::any_of(secret_variable_marks, [&](auto mark) { return lower.contains(mark); });
}

bool looks_like_credential(std::string_view value) {
  const auto is = [&](auto test) {
    return std::ranges::any_of(value, [&](unsigned char c) { return test(c); });
  };
  return value.size() >= min_credential_size && !value.starts_with('/') && !is(::isspace) && is(::isalpha) &&
         is(::isdigit);
}

bool is_secret_option(std::string_view argument) {
  return argument.starts_with('-') && !argument.contains('=') && names_a_secret(argument);
}

std::string reference_to(std::string_view name) {
  return fmt::format("${{{}}}", name);
}

}  // namespace

bool may_be_secret(std::string_view name, std::string_view value) {
  if (names_a_secret(name) || names_a_secret_variable(name)) return value.size() >= min_named_size;
  return looks_like_credential(value);
}

bool may_be_hidden(std::string_view name, std::string_view value) {
  return may_be_secret(name, value) || (value.size() >= min_unnamed_size && !value.starts_with('/'));
}

SecretFilter::SecretFilter(const McpServerSpec& spec) {
  for (const auto& [name, value] : spec.env) {
    add_setting(name, value, reference_to(name));
    add_embedded_in(value);
  }
  // Whatever its name, a header's value is a secret.
  for (const auto& [name, value] : spec.headers) add_secret(value, hidden);
  // A child inherits these.
  for (const auto& [name, value] : os::current_environment()) {
    // SSH_AUTH_SOCK and XAUTHORITY name where a secret is, and are not one.
    if (names_a_secret_variable(name) && !value.starts_with('/'))
      add(value, reference_to(name), min_unnamed_size);
  }

  add_embedded_in(spec.url);
  std::string_view previous;
  for (const auto& argument : spec.args) {
    if (is_secret_option(previous) && !argument.starts_with('-')) add_setting(previous, argument, hidden);
    add_embedded_in(argument);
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

void SecretFilter::add(std::string_view secret, std::string_view stand_in, std::size_t min_size,
                       Reach reach) {
  if (secret.size() < min_size) return;
  stand_ins_.emplace(secret, stand_in);
  if (reach == Reach::Everywhere) secrets_.emplace(secret, stand_in);
}

void SecretFilter::add_setting(std::string_view name, std::string_view value, std::string_view stand_in) {
  if (may_be_hidden(name, value))
    add_secret(value, stand_in, may_be_secret(name, value) ? Reach::Everywhere : Reach::OwnWords);
}

void SecretFilter::add_secret(std::string_view value, std::string_view stand_in, Reach reach) {
  add(value, stand_in, min_named_size, reach);
  // Of "Bearer TOKEN", a server repeats only the token.
  for (const auto word : text::split_whitespace(value)) add(word, stand_in, min_unnamed_size, reach);
}

// Finds "scheme://user:password@host", "--token=VALUE", "?key=VALUE&…" and "Authorization: VALUE".
void SecretFilter::add_embedded_in(std::string_view argument) {
  if (const auto address = text::split_once(argument, "://")) {
    const auto authority = address->after.substr(0, address->after.find_first_of("/?#"));
    add(authority.substr(0, authority.rfind('@') + 1), fmt::format("{}@", hidden), min_named_size);
  }
  for (const auto setting : text::split(argument, "&")) {
    for (auto at = setting.find_first_of("=:"); at != std::string_view::npos;
         at = setting.find_first_of("=:", at + 1)) {
      const auto name = setting.substr(0, at);
      if (names_a_secret(name)) add_setting(name, text::trim(setting.substr(at + 1)), hidden);
    }
  }
}

}  // namespace tavix::mcp
