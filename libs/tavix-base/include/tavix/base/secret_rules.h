// What is a secret, by where a value stands and by how it looks. `KnownSecrets` learns by these rules, and
// the places that read a peer's configuration decide with them which of its values are secrets; the table
// of docs/architecture.md ("What is learned") lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix::secret_rules {

// Whether a name marks its value as a secret: a whole word of it, in any case and spelling (API_KEY,
// GITHUB_TOKEN, DB_PASSWORD, apiKey, X-Amz-Signature, X-Session-Id), or a name that runs such a word on at
// its end (APIKEY, MYTOKEN, PGPASSWORD), unless its head word, the last, says what the secret is rather than
// holding it: a mode, a type, a kind, a name, a timeout, an issuer, a time (AUTH_MODE, TOKEN_TYPE,
// SSH_KEY_NAME, SESSION_TIMEOUT, PASSWORD_HASH, JWT_ISSUER, TOKEN_EXPIRES_AT). Not KEYBOARD_LAYOUT,
// TOKENIZER_NAME, COMPASS_ROOT or GIT_AUTHOR_NAME.
bool names_a_secret(std::string_view name);
// Whether a value is an identifier by its name and its form: a UUID or hexadecimal digits under a name whose
// head word is an id, a UUID, a SHA, a hash, a ref or a number (AZURE_TENANT_ID, NOTION_DATABASE_ID,
// GIT_SHA), unless a word of the name marks a secret (X-Session-Id, private_key_id). Such a value is never
// learned.
bool is_identifier(std::string_view name, std::string_view value);
// The same for a variable of the environment, where "session" marks a desktop's own settings
// (XDG_SESSION_ID, SESSION_MANAGER) and PWD and OLDPWD are the shell's directories.
bool names_a_secret_variable(std::string_view name);
// Whether the name ends in a word for a place (_DIR, _PATH, _FILE, _URL, _HOST, …), whose value is a secret
// only where it carries credentials.
bool names_a_place(std::string_view name);
// A header that carries a credential: Authorization, Proxy-Authorization, Cookie, or one whose name marks a
// secret (X-Api-Key, X-Auth-Token).
bool is_credential_header(std::string_view name);
// A cookie whose name marks a session or a secret: session, PHPSESSID, JSESSIONID, connect.sid, csrftoken,
// __Secure-next-auth.session-token; not theme or _ga.
bool names_a_secret_cookie(std::string_view name);

// What the place of a secret's value says of the forms that it may take.
enum class Form {
  Secret,
  // A password's: a mailbox's, or under a name that marks one (SMTP_PASSWORD, PGPASSWORD, DB_PASS,
  // MYSQL_PWD, DB_PW, USER_PASSCODE). Here a value of ordinary words joined by signs, or one that only looks
  // like an address or a path, is a passphrase, and random letters are an app password.
  Password,
  // A Cookie or Set-Cookie header's, or a variable's or member's named a cookie: "name=value; …" (or
  // joined by ","), whose values are secrets one by one.
  Cookie,
};
// The form of a secret's value by the name of its variable, member or header.
Form form_of(std::string_view name);

// Values that are not secrets wherever they stand: a file path none of whose parts carries a credential, an
// address without credentials, words that read as English (alone, or a few joined by "-", "_", "/", "." or
// "'"), a date, a time, a number with a point or groups, a version, a locale, an IP address, a value with
// too little variety to be a key, and anything shorter than `min_size`. As a password,
// only a single word, a path of words and a real mail address are never secrets.
bool is_never_secret(std::string_view value, Form form = Form::Secret);
// Three or more words that read as English, joined by one of "-", "_" or " " (correct-horse-battery-staple):
// a secret under any name that marks one, as a password's words joined by any sign are.
bool is_passphrase(std::string_view value);
// Whether letters read as words that English uses (service, account, kubernetes) rather than random ones
// (qwhxkzmtpfjrlbve): by the triples of letters that English words use, of which a random run has many
// that none does.
bool reads_as_words(std::string_view letters);
// A word of a secret that is a secret alone, as the token of "Bearer TOKEN" is: not one that is never a
// secret, nor an ordinary word inside punctuation ("-----BEGIN"), nor anything with white space.
bool looks_like_key(std::string_view word);
// A value that is a secret by its looks alone, where nothing names it one: 16 bytes or more without white
// space, with capitals, small letters and digits, or 32 and more of letters and digits as a key's alphabet
// writes them. Not a model's name (claude3opus20240229), a UUID, a date or a version.
bool looks_like_credential(std::string_view value);

// The parts of an address that are credentials: the password of its user info (or the user info whole when
// it has none), a path segment that looks like a credential, and the value of each parameter of its query or
// fragment that is named like a credential (key, token, code, X-Amz-Signature, …) or looks like one.
// A password with a raw "/", "?", "#" or "@" is read as address parsers read it: the user info runs to the
// last "@" before the host (a name, or an IPv6 address in brackets), where the authority cut at the first
// of those signs is no host and port.
std::vector<std::string_view> credentials_in_address(std::string_view address);
// The password of a connection's name as Go (app:PASSWORD@tcp(db:3306)/shop) and Oracle
// (app/PASSWORD@//db:1521/ORCL) write it; empty if the value is neither.
std::string_view password_in_dsn(std::string_view value);
// The user info of an address with its "@" ("ada:p#ss@"), as `credentials_in_address` reads it; empty if
// it has none.
std::string_view user_info_in(std::string_view address);
// A credential as an address escapes it, with each "%XX" made its byte again: the form in which the peer
// that receives the address reads it, and may repeat it.
std::string percent_decoded(std::string_view text);
bool is_address(std::string_view value);

// The texts to learn of a secret's value, each to be hidden wherever it appears: the value whole unless it
// is never a secret, and the words of it that look like keys. An address gives its credentials (and itself
// whole when it has any); a PEM block its body's lines, never its armour; a JSON object or array itself and
// the values of its members named like secrets, never its field names or punctuation; a cookie's value alone
// where its name marks a session or a secret, or it looks like a credential ("theme=dark" and
// "locale=en_US.UTF-8" give nothing). Under a name that marks a secret a passphrase is learned; a Gmail app
// password in its four groups also as it is typed, without spaces.
std::vector<std::string> secrets_in(std::string_view value, Form form = Form::Secret);

constexpr std::size_t min_size = 8;

}  // namespace tavix::secret_rules
