// What is a secret, by where a value stands and by how it looks. `KnownSecrets` learns by these rules, and
// the places that read a peer's configuration decide with them which of its values are secrets; the table
// of docs/architecture.md ("What is learned") lists them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix::secret_rules {

// Whether a name marks its value as a secret: a whole word of it, in any case and spelling (API_KEY,
// GITHUB_TOKEN, DB_PASSWORD, apiKey, X-Amz-Signature, session_id), or a name that runs such a word on at its
// end (APIKEY, MYTOKEN). Not KEYBOARD_LAYOUT, TOKENIZER_NAME, COMPASS_ROOT or GIT_AUTHOR_NAME.
bool names_a_secret(std::string_view name);
// The same for a variable of the environment, where "session" marks a desktop's own settings
// (XDG_SESSION_TYPE) and PWD and OLDPWD are the shell's directories.
bool names_a_secret_variable(std::string_view name);
// Whether the name ends in a word for a place (_DIR, _PATH, _FILE, _URL, _HOST, …), whose value is a secret
// only where it carries credentials.
bool names_a_place(std::string_view name);
// A header that carries a credential: Authorization, Proxy-Authorization, Cookie, or one whose name marks a
// secret (X-Api-Key, X-Auth-Token).
bool is_credential_header(std::string_view name);

// Values that are not secrets wherever they stand: a file path, an address without credentials, a word that
// ordinary text uses (or words of it joined by "-", "/", "." or "'"), a value with too little variety to be a
// key, and anything shorter than `min_size`.
bool is_never_secret(std::string_view value);
// A word of a secret that is a secret alone, as the token of "Bearer TOKEN" is: not one that is never a
// secret, nor an ordinary word inside punctuation ("-----BEGIN"), nor anything with white space.
bool looks_like_key(std::string_view word);
// A value that is a secret by its looks alone, where nothing names it one: 16 bytes or more without white
// space, with capitals, small letters and digits, or 32 and more of letters and digits as a key's alphabet
// writes them. Not a model's name (claude3opus20240229), a date or a version.
bool looks_like_credential(std::string_view value);

// The parts of an address that are credentials: the password of its user info (or the user info whole when
// it has none), a path segment that looks like a credential, and the value of each parameter of its query or
// fragment that is named like a credential (key, token, code, X-Amz-Signature, …) or looks like one.
std::vector<std::string_view> credentials_in_address(std::string_view address);
// A credential as an address escapes it, with each "%XX" made its byte again: the form in which the peer
// that receives the address reads it, and may repeat it.
std::string percent_decoded(std::string_view text);
bool is_address(std::string_view value);

// The texts to learn of a secret's value, each to be hidden wherever it appears: the value whole unless it
// is never a secret, and the words of it that look like keys. An address gives its credentials (and itself
// whole when it has any); a PEM block its body's lines, never its armour; a JSON object or array itself and
// the values of its members named like secrets, never its field names or punctuation.
std::vector<std::string> secrets_in(std::string_view value);

constexpr std::size_t min_size = 8;

}  // namespace tavix::secret_rules
