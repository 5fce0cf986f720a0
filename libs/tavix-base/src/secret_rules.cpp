#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <iterator>
#include <optional>
#include <regex>
#include <span>

#include <tavix/base/secret_rules.h>
#include <tavix/base/text.h>
#include <tavix/json/value.h>

#include "embedded/word_lists.h"

namespace tavix::secret_rules {
namespace {

// The words of a name that mark its value as a secret.
constexpr std::string_view secret_words[] = {
    "key",        "keys",       "apikey",    "token",   "secret", "secrets",     "password",
    "passwd",     "passphrase", "passcode",  "pass",    "pwd",    "auth",        "authorization",
    "credential", "cred",       "creds",     "private", "cookie", "credentials", "signature",
    "session",    "sessid",     "sessionid", "pat",     "bearer", "jwt"};
// The head word of a name that says what a secret is, or how it is used, rather than holding it:
// AUTH_MODE, TOKEN_TYPE, SSH_KEY_NAME, SESSION_TIMEOUT, PASSWORD_HASH, JWT_ISSUER, TOKEN_EXPIRES_AT.
constexpr std::string_view describing_words[] = {
    "mode", "modes", "type", "types", "kind", "kinds", "name", "names", "hash", "hasher", "hashers", "alg",
    "algo", "algorithm", "method", "scheme", "format", "version", "timeout", "ttl", "lifetime", "expiry",
    "expires", "expiration", "at", "created", "updated", "age", "length", "len", "size", "count", "limit",
    "policy", "strategy", "provider", "driver", "backend", "engine", "enabled", "disabled", "required",
    "supported", "level", "style", "field", "label", "domain", "samesite", "scope", "scopes", "prefix",
    "issuer", "audience", "realm", "project", "registry", "region",
    // Where a secret is kept or sent, or what holds it (TOKEN_HEADER, API_KEY_ENV, SECRET_STORE,
    // TOKEN_STORAGE, DEPLOY_KEY_TITLE, AUTH_USER_MODEL, AUTH_LDAP_BIND_DN, GIT_CREDENTIAL_HELPER).
    "header", "headers", "env", "var", "vars", "variable", "store", "stores", "storage", "title", "model",
    "models", "dn", "helper", "helpers",
    // And the plurals of the words above (AUTH_PROVIDERS, JWT_ALGORITHMS).
    "algs", "algos", "algorithms", "methods", "schemes", "formats", "versions", "providers", "drivers",
    "backends", "engines", "policies", "strategies", "levels", "styles", "labels", "domains", "prefixes",
    "issuers", "audiences", "realms", "projects", "registries", "regions"};
// The words of a name that mark its value as a password; "pw" only as its head word (DB_PW, adminPw), where
// Playwright's settings begin with it (PW_TEST_REPORTER).
constexpr std::string_view password_words[] = {"password", "passwords", "passwd", "passphrase",
                                               "passcode", "pass",      "pwd"};
constexpr std::string_view password_endings[] = {"password", "passwd", "passphrase", "passcode"};
// Of a cookie's name, words and endings that mark a session: PHPSESSID, JSESSIONID, connect.sid, _gh_sess.
constexpr std::string_view session_words[] = {"sid", "sess", "sessid", "ssid"};
constexpr std::string_view session_endings[] = {"sessid", "sessionid", "session", "sid"};
// Names that run a secret's word on at their end: APIKEY, MYTOKEN, refreshtoken.
constexpr std::string_view run_on_endings[] = {"apikey", "token",      "secret",  "password",
                                               "passwd", "passphrase", "passcode"};
// The last word of a name that says its value is a place.
constexpr std::string_view place_words[] = {"dir",   "dirs",   "directory", "path",     "paths", "file",
                                            "files", "folder", "url",       "urls",     "uri",   "host",
                                            "hosts", "root",   "home",      "endpoint", "addr",  "address",
                                            "sock",  "socket", "server",    "location"};
// Parameters of an address that carry a credential under a name of their own.
constexpr std::string_view credential_parameters[] = {"code", "sig", "sid", "auth"};
// A host or a path segment that says an address is a webhook's.
constexpr std::string_view hook_words[] = {"hook", "hooks", "webhook", "webhooks"};
constexpr std::string_view credential_headers[] = {"authorization", "proxy-authorization", "cookie",
                                                   "set-cookie"};
// Letters, digits and the signs that keys are written with.
constexpr std::string_view key_signs = "+/=_.-";
// The punctuation that ordinary text puts around a word.
constexpr std::string_view surrounding = "\"'`()[]{}<>,;:!?";
// Fewer different bytes than this, and a value is not a key: AAAAAAAA, 12121212.
constexpr std::size_t min_variety = 5;
constexpr std::size_t max_word_letters = 20;
constexpr std::size_t min_credential_size = 16;
// Under a name that marks a secret but not a password: three words joined by a sign are as often a setting's
// value (aws-secrets-manager, device-code-flow, X-Api-Key) as a passphrase, four seldom.
constexpr std::size_t min_passphrase_words = 4;
constexpr std::size_t min_plain_credential_size = 32;
// Letters read as words while no more than one triple in this many is one that no English word uses.
constexpr std::size_t letters_per_unknown_triple = 8;

// The head word of a name whose value is an identifier where it is a UUID or hexadecimal: AZURE_TENANT_ID,
// NOTION_DATABASE_ID, GIT_SHA, COMMIT_REF; not where another word marks a secret (X-Session-Id,
// private_key_id).
constexpr std::string_view identifier_words[] = {"id", "ids", "uuid", "guid", "sha", "hash", "ref", "number"};

bool is_one_of(std::string_view word, std::span<const std::string_view> set) {
  return std::ranges::find(set, word) != set.end();
}

// "X-Amz-Signature", "apiKey", "GITHUB_TOKEN": x amz signature, api key, github token.
std::vector<std::string> words_of(std::string_view name) {
  std::vector<std::string> words(1);
  unsigned char before = 0;
  for (const unsigned char c : name) {
    if (!std::isalnum(c)) {
      if (!words.back().empty()) words.emplace_back();
    } else {
      if (std::isupper(c) && std::islower(before) && !words.back().empty()) words.emplace_back();
      words.back() += static_cast<char>(std::tolower(c));
    }
    before = c;
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

bool ends_in_one_of(std::string_view lower, std::span<const std::string_view> endings) {
  return std::ranges::any_of(endings, [&](auto ending) { return lower.ends_with(ending); });
}

bool marks_a_secret(std::string_view name, bool session_counts) {
  const auto lower = text::to_ascii_lower(text::trim(name));
  const auto words = words_of(name);
  if (!words.empty() && is_one_of(words.back(), describing_words)) return false;
  if (ends_in_one_of(lower, run_on_endings) || (!words.empty() && words.back() == "pw")) return true;
  return std::ranges::any_of(words, [&](const std::string& word) {
    if (!session_counts && word.starts_with("sess")) return false;
    return is_one_of(word, secret_words);
  });
}

// The letter triples that English words use, by the index of `triple_at`.
constexpr std::size_t triple_letters = 27;  // a word's edge, then a to z
using Triples = std::bitset<triple_letters * triple_letters * triple_letters>;

std::size_t letter_index(char c) {
  return c == '^' || c == '$' ? 0 : static_cast<std::size_t>(c - 'a') + 1;
}

std::size_t triple_at(char a, char b, char c) {
  return (letter_index(a) * triple_letters + letter_index(b)) * triple_letters + letter_index(c);
}

const Triples& english_triples() {
  static const Triples triples = [] {
    Triples read;
    for (const auto line : text::lines(base::word_lists().at("english-letter-triples.txt"))) {
      if (line.starts_with('#')) continue;
      for (const auto triple : text::split_whitespace(line)) {
        if (triple.size() == 3) read.set(triple_at(triple[0], triple[1], triple[2]));
      }
    }
    return read;
  }();
  return triples;
}

// The triples of a run of ASCII letters, with its edges, that no English word uses.
std::size_t unknown_triples(std::string_view letters) {
  const auto& known = english_triples();
  const auto word = "^" + text::to_ascii_lower(letters) + "$";
  std::size_t unknown = 0;
  for (std::size_t at = 0; at + 2 < word.size(); ++at)
    unknown += known.test(triple_at(word[at], word[at + 1], word[at + 2])) ? 0 : 1;
  return unknown;
}

bool is_ascii_letters(std::string_view piece) {
  return std::ranges::all_of(piece, [](unsigned char c) { return c < 0x80 && std::isalpha(c); });
}

bool has_white_space(std::string_view value) {
  return std::ranges::any_of(value, [](unsigned char c) { return std::isspace(c); });
}

// The pieces of a text between any of the signs.
std::vector<std::string_view> pieces_of(std::string_view value, std::string_view signs) {
  std::vector<std::string_view> pieces;
  for (std::size_t begin = 0;;) {
    const auto end = std::min(value.find_first_of(signs, begin), value.size());
    pieces.push_back(value.substr(begin, end - begin));
    if (end == value.size()) return pieces;
    begin = end + 1;
  }
}

bool is_digits(std::string_view piece) {
  return !piece.empty() && std::ranges::all_of(piece, [](unsigned char c) { return std::isdigit(c); });
}

// Hexadecimal digits of one case, as a file's name holds a hash or a key's id.
bool is_hex(std::string_view piece) {
  const auto is_small = [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); };
  const auto is_capital = [](unsigned char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); };
  return !piece.empty() && (std::ranges::all_of(piece, is_small) || std::ranges::all_of(piece, is_capital));
}

bool is_ordinary_text(std::string_view value);

// 72f988bf-86f1-41af-91ab-2d7cd011db47, in either case: an identifier's form, and no key's.
bool is_uuid(std::string_view value) {
  constexpr std::size_t uuid_size = 36;
  if (value.size() != uuid_size) return false;
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  return std::regex_match(value.begin(), value.end(), uuid);
}

// A piece of a file's name that runs words and numbers together, in any case mix: MyProject2024Key,
// backupJSON2. Its words, cut where a small letter meets a capital, a capital meets a capital and a small
// letter (JSONKey), or a letter meets a digit, read as English together.
bool is_words_and_numbers(std::string_view piece) {
  if (!std::ranges::all_of(piece, [](unsigned char c) { return c < 0x80 && std::isalnum(c); })) return false;
  std::string words;
  for (std::size_t at = 0; at < piece.size(); ++at) {
    const auto c = static_cast<unsigned char>(piece[at]);
    if (std::isdigit(c)) {
      if (!words.empty() && words.back() != '-') words += '-';
      continue;
    }
    const auto before = at > 0 ? static_cast<unsigned char>(piece[at - 1]) : 0;
    const auto after = at + 1 < piece.size() ? static_cast<unsigned char>(piece[at + 1]) : 0;
    if (std::isupper(c) && !words.empty() && words.back() != '-' &&
        (std::islower(before) || (std::isupper(before) && std::islower(after))))
      words += '-';
    words += static_cast<char>(c);
  }
  return words.find_first_not_of('-') == std::string::npos || is_ordinary_text(words);
}

// A part of a path whose pieces, between "-", "_" and ".", are words, numbers or hexadecimal:
// my-project-123456-3f9a8b7c6d5e.json, 3f, known_hosts; and with an extension, pieces that run words and
// numbers together (MyProject2024Key.json).
bool is_file_name(std::string_view part) {
  if (part.empty() || part == "~" || part == "." || part == ".." || (part.size() == 2 && part[1] == ':'))
    return true;
  const auto dot = part.rfind('.');
  const auto extension = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
  const bool has_extension =
      dot > 0 && !extension.empty() && extension.size() <= 5 &&
      std::ranges::all_of(extension, [](unsigned char c) { return c < 0x80 && std::isalnum(c); }) &&
      std::ranges::any_of(extension, [](unsigned char c) { return std::isalpha(c); });
  bool any_piece = false;
  for (const auto piece : pieces_of(part, "-_.")) {
    if (piece.empty()) continue;
    if (!is_digits(piece) && !is_hex(piece) && !is_ordinary_text(piece) &&
        !(has_extension && is_words_and_numbers(piece)))
      return false;
    any_piece = true;
  }
  return any_piece;
}

bool is_word(std::string_view piece);

// A path without "./": names of files joined by "/", the last with an extension (keys/gcp-sa.json,
// secrets/gcp.json).
bool is_relative_path(std::string_view value) {
  if (!value.contains('/') || value.contains(':') || value.contains('\\')) return false;
  const auto parts = pieces_of(value, "/");
  const auto last = parts.back();
  const auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == last.size() || last.size() - dot - 1 > 5 ||
      !is_ascii_letters(last.substr(dot + 1)))
    return false;
  // Names of files are often short words (gcp-sa.json): each piece a word as text writes it, or digits.
  return std::ranges::all_of(parts, [](auto part) {
    return !part.empty() && std::ranges::all_of(pieces_of(part, "-_."), [](auto piece) {
      return !piece.empty() && (is_word(piece) || is_digits(piece) || is_hex(piece));
    });
  });
}

// A key in base64 may begin with "/" as well: no part of a path carries a credential, never for a hex piece
// of a file's name. As a password, every part is a file's name (/run/secrets/db_password, not /Tr0ub4dor&3x).
bool is_path(std::string_view value, Form form) {
  const bool is_drive = value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) &&
                        value[1] == ':' && (value[2] == '\\' || value[2] == '/');
  if (!is_drive && !value.starts_with('/') && !value.starts_with("~/") && !value.starts_with("./") &&
      !value.starts_with("../") && !value.starts_with("\\\\") && value != "~")
    return is_relative_path(value);
  // A base64 key's parts mix capitals, small letters and digits, and it may hold "+" or "=":
  // /xY7kPq2+Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe is no path.
  std::size_t parts = 0;
  std::size_t mixed = 0;
  for (const auto part : pieces_of(value, "/\\")) {
    if (part.empty()) continue;
    ++parts;
    const auto has = [&](auto test) {
      return std::ranges::any_of(part, [&](unsigned char c) { return test(c) != 0; });
    };
    mixed += has(::isupper) && has(::islower) && has(::isdigit) ? 1 : 0;
  }
  if (mixed * 2 > parts || (mixed > 0 && value.find_first_of("+=") != std::string_view::npos)) return false;
  for (std::size_t begin = 0; begin < value.size();) {
    const auto end = std::min(value.find_first_of("/\\", begin), value.size());
    const auto part = value.substr(begin, end - begin);
    if (form == Form::Password ? !is_file_name(part) : looks_like_credential(part) && !is_file_name(part))
      return false;
    begin = end + 1;
  }
  return true;
}

// A word as ordinary text writes it: letters only, all small, all capitals, or a capital and small ones.
// Bytes beyond ASCII count as small letters.
bool is_word(std::string_view piece) {
  if (piece.empty() || piece.size() > max_word_letters) return false;
  const auto is_small = [](unsigned char c) { return std::islower(c) || c >= 0x80; };
  const auto is_letter = [&](unsigned char c) { return is_small(c) || std::isupper(c); };
  if (!std::ranges::all_of(piece, is_letter)) return false;
  const auto rest = piece.substr(1);
  return std::ranges::all_of(rest, is_small) ||
         std::ranges::all_of(piece, [](unsigned char c) { return std::isupper(c); });
}

// Words of ordinary text joined by "-", "_", "/", "." or "'" that read as English: production, Europe/Berlin,
// application/json, my-project, service_account, -----BEGIN; not qwhxkzmtpfjrlbve or abcd-efgh-ijkl-mnop.
bool is_ordinary_text(std::string_view value) {
  std::size_t letters = 0;
  std::size_t unknown = 0;
  for (const auto piece : pieces_of(value, "-_/.'")) {
    if (piece.empty()) continue;
    if (!is_word(piece)) return false;
    // Letters beyond ASCII are not told apart.
    if (!is_ascii_letters(piece)) continue;
    letters += piece.size();
    unknown += unknown_triples(piece);
  }
  return letters > 0 ? unknown * letters_per_unknown_triple <= letters
                     : std::ranges::any_of(value, [](unsigned char c) { return c >= 0x80; });
}

// Values that say when, how much, which release, which language or which machine, and are no one's secret:
// 2025-12-31, 2025-12-31T10:00:00Z, 10:30:00, 20251231T235959Z, 3.14159, 1,000,000, v1.2.3-rc.1,
// en_US.UTF-8, de_DE@euro, 192.168.1.10, [::1]:5432. A run of digits alone is not one of them: it may be a
// PIN.
bool is_datum(std::string_view value) {
  constexpr std::size_t max_datum_size = 64;
  if (value.size() > max_datum_size) return false;
  // The character sets that a locale names.
  constexpr std::string_view codeset =
      "(UTF-?8|utf-?8|ISO-?8859-\\d{1,2}|iso-?8859-?\\d{1,2}|GB18030|gb18030|EUC-(JP|KR)|"
      "euc(jp|kr)|KOI8-[RU]|koi8[ru]|CP\\d{3,4}|cp\\d{3,4}|ASCII|ascii)";
  static const std::regex datum(text::replace_all(
      R"((\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/.]\d{1,2}[-/.]\d{4})([T ]\d{1,2}:\d{2}(:\d{2}([.,]\d{1,9})?)?)?)"
      R"((Z|[+-]\d{2}(:?\d{2})?)?)"
      R"(|\d{1,2}:\d{2}:\d{2}([.,]\d{1,9})?(Z|[+-]\d{2}(:?\d{2})?)?)"
      R"(|\d{8}T\d{6}Z?)"
      R"(|[+-]?(\d+[.,]\d+|\d{1,3}([,_ ]\d{3})+(\.\d+)?)([eE][+-]?\d+)?|[+-]?\d+[eE][+-]?\d+)"
      R"(|[vV]?\d+(\.\d+){1,3}([-+][0-9A-Za-z]{1,12}([.-][0-9A-Za-z]{1,12}){0,3})?)"
      R"(|([a-z]{2,3}[_-]([A-Z]{2}|[A-Z][a-z]{3}|\d{3})(\.CODESET)?|([a-z]{2,3}|C|POSIX)\.CODESET)(@[a-z]{1,16})?)"
      R"(|\d{1,3}(\.\d{1,3}){3}(/\d{1,2}|:\d{1,5})?)"
      R"(|\[?([0-9A-Fa-f]{0,4}:){2,7}[0-9A-Fa-f]{0,4}(%\w+)?(\]:\d{1,5}|\])?(/\d{1,3})?)",
      "CODESET", codeset));
  return std::regex_match(value.begin(), value.end(), datum);
}

// A name of a thing made of words, digits and versions joined by "/", "-", ".", "_" or ":", as models, roles
// and programs are named: sentence-transformers/all-MiniLM-L6-v2, Qwen/Qwen2.5-Coder-32B-Instruct,
// arn:aws:iam::123456789012:role/McpReadOnlyRole2, Log4j2Config.xml, HeadlessChrome/126.0.6478.126. Each
// piece is cut where its case or a digit changes; runs of one or two letters (L6, v2, 32B) and acronyms of
// up to four capitals (BAAI) say nothing, and the longer ones must hold half of the letters and read as
// words, and there are two pieces or more. A key's letters change case at random,
// and so run short or read as no words.
bool is_named_thing(std::string_view value) {
  constexpr std::size_t short_run = 2;
  constexpr std::size_t letters_per_unknown = 4;
  constexpr std::size_t acronym = 4;
  std::size_t letters = 0;
  std::size_t word_letters = 0;
  std::size_t unknown = 0;
  // A key is written in one piece, or with a prefix (sk-proj-…): a name in more.
  const auto pieces = pieces_of(value, "/-._:");
  if (pieces.size() < 2) return false;
  for (const auto piece : pieces) {
    if (!std::ranges::all_of(piece, [](unsigned char c) { return c < 0x80 && std::isalnum(c); }))
      return false;
    for (std::size_t begin = 0; begin < piece.size();) {
      std::size_t end = begin + 1;
      const auto at = [&](std::size_t i) { return static_cast<unsigned char>(piece[i]); };
      if (std::isdigit(at(begin))) {
        while (end < piece.size() && std::isdigit(at(end))) ++end;
      } else {
        // A capital and small letters (Mini), or capitals (LM) up to a capital that begins a word (JSONKey).
        const bool capitals = std::isupper(at(begin)) && end < piece.size() && std::isupper(at(end));
        while (end < piece.size() && std::isalpha(at(end)) &&
               (capitals ? std::isupper(at(end)) && (end + 1 >= piece.size() || !std::islower(at(end + 1)))
                         : std::islower(at(end))))
          ++end;
        const auto run = piece.substr(begin, end - begin);
        letters += run.size();
        if (run.size() > (capitals ? acronym : short_run)) {
          word_letters += run.size();
          unknown += unknown_triples(run);
        }
      }
      begin = end;
    }
  }
  return word_letters > 0 && word_letters * 2 >= letters && unknown * letters_per_unknown <= word_letters;
}

bool has_little_variety(std::string_view value) {
  std::bitset<256> seen;
  for (const unsigned char c : value) seen.set(c);
  return seen.count() < min_variety;
}

std::string_view core_of(std::string_view word) {
  return text::trim_end(text::trim_start(word, surrounding), surrounding);
}

// A value without the ";" that ends it and the quotes around it.
std::string_view unquoted(std::string_view value) {
  value = text::trim_end(value, ";");
  constexpr std::string_view quotes = "\"'`";
  if (value.size() >= 2 && quotes.contains(value.front()) && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return text::trim(value);
}

bool is_host(std::string_view host) {
  return !host.empty() &&
         std::ranges::all_of(host, [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
}

// host:port, host:port/path, or an e-mail address, whose domain ends in a name of letters (not
// P@ssw0rd.2024).
bool is_bare_address(std::string_view value) {
  if (has_white_space(value)) return false;
  if (const auto at = text::split_once(value, "@"); at && !at->before.contains(':')) {
    const auto& local = at->before;
    const auto top = at->after.substr(at->after.rfind('.') + 1);
    return !local.empty() &&
           std::ranges::all_of(local,
                               [](unsigned char c) {
                                 return std::isalnum(c) ||
                                        std::string_view("._%+-").contains(static_cast<char>(c));
                               }) &&
           is_host(at->after) && at->after.contains('.') && top.size() >= 2 &&
           std::ranges::all_of(top, [](unsigned char c) { return std::isalpha(c); });
  }
  const auto colon = text::split_once(value, ":");
  if (!colon || !is_host(colon->before)) return false;
  const auto port = colon->after.substr(0, colon->after.find('/'));
  return !port.empty() && port.size() <= 5 &&
         std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); });
}

void add_parameters(std::string_view query, std::vector<std::string_view>& found) {
  for (const auto setting : text::split(query, "&")) {
    const auto pair = text::split_once(setting, "=");
    if (!pair || pair->after.empty()) continue;
    const auto name = text::to_ascii_lower(pair->before);
    if (names_a_secret(name) || is_one_of(name, credential_parameters) || looks_like_credential(pair->after))
      found.push_back(pair->after);
  }
}

// `form` is that of the member that holds the value, if its name marks a secret.
void add_secrets_of(const json::Value& value, std::optional<Form> form, std::vector<std::string>& found) {
  if (const auto text = value.as_string()) {
    if (form) std::ranges::move(secrets_in(*text, *form), std::back_inserter(found));
    return;
  }
  for (const auto& element : value.elements()) add_secrets_of(element, form, found);
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.members()) {
    if (const auto text = member.as_string(); text && is_identifier(name, *text)) continue;
    add_secrets_of(member, names_a_secret(name) ? std::optional(form_of(name)) : std::nullopt, found);
  }
}

// The value of a cookie, "name=value", "name=\"value\"" or "name='value'", as a secret where its name marks a
// session or a secret, or it looks like a credential; a server may say it decoded as well.
void add_cookie(std::string_view cookie, std::vector<std::string>& found) {
  const auto pair = text::split_once(text::trim(cookie), "=");
  if (!pair) {
    // A value without a name, or an attribute (HttpOnly).
    if (looks_like_key(cookie)) found.emplace_back(core_of(text::trim(cookie)));
    return;
  }
  // Of a word of a text, the punctuation around it may have taken one quote already.
  const auto value = text::trim_end(text::trim_start(text::trim(pair->after), "\"'"), "\"'");
  const bool is_secret = names_a_secret_cookie(text::trim(pair->before)) ? !is_never_secret(value)
                                                                         : looks_like_credential(value);
  if (!is_secret) return;
  found.emplace_back(value);
  if (auto decoded = percent_decoded(value); decoded != value && !is_never_secret(decoded))
    found.push_back(std::move(decoded));
}

// Cookies as a header or a text joins them, by ";" or ",": no cookie's value holds either.
void add_cookies(std::string_view cookies, std::vector<std::string>& found) {
  for (const auto cookie : pieces_of(cookies, ";,")) {
    if (!text::trim(cookie).empty()) add_cookie(cookie, found);
  }
}

// A word "name=value" of a text: a setting, unless what follows "=" is only more of it (base64's padding).
bool is_setting(std::string_view word) {
  const auto equals = word.find('=');
  return equals != std::string_view::npos && equals > 0 &&
         word.find_first_not_of('=', equals) != std::string_view::npos;
}

// A host and its port as an address names them: "db", "db:5432", "127.0.0.1", or an IPv6 address in brackets
// ("[::1]:5432").
bool is_host_and_port(std::string_view text) {
  auto port = text;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close == 1 ||
        !std::ranges::all_of(text.substr(1, close - 1),
                             [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }))
      return false;
    port = text.substr(close + 1);
  } else {
    const auto colon = text.find(':');
    if (!is_host(text.substr(0, colon))) return false;
    port = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  return port.empty() || (port.starts_with(':') && (port.size() == 1 || is_digits(port.substr(1))));
}

// The authority of an address (its user info, host and port), as address parsers read it: up to the first
// "/", "?" or "#", unless what comes before that is "user:" and no host and port, where a password with a
// raw "/", "?", "#" or "@" runs to the last "@" before the host and its path: the first "@" that a host and
// port follow with no other "@" before the path.
std::string_view authority_of(std::string_view rest) {
  const auto strict = rest.substr(0, rest.find_first_of("/?#"));
  const auto colon = strict.find(':');
  if (strict.contains('@') || colon == std::string_view::npos || is_host_and_port(strict)) return strict;
  for (auto at = rest.find('@', colon); at != std::string_view::npos; at = rest.find('@', at + 1)) {
    if (has_white_space(rest.substr(0, at))) return strict;
    const auto end = std::min(rest.find_first_of("/?#", at), rest.size());
    if (is_host_and_port(rest.substr(at + 1, end - at - 1))) return rest.substr(0, end);
  }
  return strict;
}

// The lines of a PEM block's bodies, without the armour ("-----BEGIN …-----") or the headers
// ("Proc-Type: …") around them. Written in one line, its line ends may be "\n" as text.
void add_pem_body(std::string_view value, std::vector<std::string>& found) {
  const auto unfolded = text::replace_all(value, "\\n", "\n");
  // Pasted into a field of one line, its line ends made spaces: the words between the armours.
  if (!unfolded.contains('\n')) {
    for (auto begin = unfolded.find("-----BEGIN "); begin != std::string::npos;
         begin = unfolded.find("-----BEGIN ", begin + 1)) {
      const auto opened = unfolded.find("-----", begin + 5);
      if (opened == std::string::npos) return;
      const auto closed = unfolded.find("-----END", opened + 5);
      const auto body = std::string_view(unfolded).substr(
          opened + 5, closed == std::string::npos ? std::string::npos : closed - opened - 5);
      for (const auto word : text::split_whitespace(body)) {
        if (!word.contains(':') && word.size() >= min_size) found.emplace_back(word);
      }
    }
    return;
  }
  bool inside = false;
  for (const auto line : text::lines(unfolded)) {
    const auto trimmed = text::trim(line);
    if (trimmed.starts_with("-----")) {
      inside = trimmed.starts_with("-----BEGIN");
      continue;
    }
    if (inside && !trimmed.contains(':') && trimmed.size() >= min_size) found.emplace_back(trimmed);
  }
}

}  // namespace

bool names_a_secret(std::string_view name) {
  return marks_a_secret(name, true);
}

bool is_identifier(std::string_view name, std::string_view value) {
  const auto words = words_of(name);
  value = text::trim(value);
  if (words.empty() || !is_one_of(words.back(), identifier_words) || value.empty() || names_a_secret(name))
    return false;
  return is_uuid(value) || is_hex(value);
}

bool names_a_secret_variable(std::string_view name) {
  const auto lower = text::to_ascii_lower(text::trim(name));
  if (lower == "pwd" || lower == "oldpwd" || lower == "session_manager") return false;
  return marks_a_secret(name, false);
}

bool names_a_secret_cookie(std::string_view name) {
  const auto lower = text::to_ascii_lower(text::trim(name));
  const auto words = words_of(name);
  if (!words.empty() && is_one_of(words.back(), describing_words)) return false;
  return names_a_secret(name) || ends_in_one_of(lower, session_endings) ||
         std::ranges::any_of(words, [](const std::string& word) { return is_one_of(word, session_words); });
}

Form form_of(std::string_view name) {
  const auto lower = text::to_ascii_lower(text::trim(name));
  const auto words = words_of(name);
  if (!words.empty() && (words.back() == "cookie" || words.back() == "cookies")) return Form::Cookie;
  if (!names_a_secret(name)) return Form::Secret;
  const bool is_password =
      ends_in_one_of(lower, password_endings) || (!words.empty() && words.back() == "pw") ||
      std::ranges::any_of(words, [](const std::string& word) { return is_one_of(word, password_words); });
  return is_password ? Form::Password : Form::Secret;
}

bool reads_as_words(std::string_view letters) {
  return is_ascii_letters(letters) && unknown_triples(letters) * letters_per_unknown_triple <= letters.size();
}

bool names_a_place(std::string_view name) {
  const auto words = words_of(name);
  return !words.empty() && is_one_of(words.back(), place_words);
}

bool is_credential_header(std::string_view name) {
  return is_one_of(text::to_ascii_lower(text::trim(name)), credential_headers) || names_a_secret(name);
}

// A scheme may nest another: jdbc:mysql://, mysql+pymysql://, postgresql+asyncpg://.
bool is_address(std::string_view value) {
  if (const auto address = text::split_once(value, "://")) {
    const auto& scheme = address->before;
    return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0])) &&
           std::ranges::all_of(scheme,
                               [](unsigned char c) {
                                 return std::isalnum(c) || c == '+' || c == '.' || c == '-' || c == ':';
                               }) &&
           !has_white_space(address->after);
  }
  return is_bare_address(value);
}

std::string percent_decoded(std::string_view text) {
  std::string bytes;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && digit(text[at + 1]) >= 0 && digit(text[at + 2]) >= 0) {
      bytes += static_cast<char>((digit(text[at + 1]) << 4) | digit(text[at + 2]));
      at += 2;
    } else {
      bytes += text[at];
    }
  }
  return bytes;
}

std::vector<std::string_view> credentials_in_address(std::string_view address) {
  std::vector<std::string_view> found;
  const auto parts = text::split_once(address, "://");
  if (!parts || !is_address(address)) return found;
  const auto rest = parts->after;
  const auto authority = authority_of(rest);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto user_info = authority.substr(0, at);
    if (const auto login = text::split_once(user_info, ":"); login && !login->after.empty())
      found.push_back(login->after);
    else if (looks_like_key(user_info))
      found.push_back(user_info);
  }
  auto tail = rest.substr(authority.size());
  // A webhook's address is its own key, however plain its parts: hooks.slack.com/services/T…/B…/…,
  // hooks.zapier.com/hooks/catch/…/…/, discord.com/api/webhooks/…/…; not a page about hooks
  // (react.dev/reference/react/hooks, docs.github.com/en/webhooks/using-webhooks).
  const auto host = authority.substr(authority.rfind('@') + 1);
  const auto segments = text::split(tail.substr(0, std::min(tail.find_first_of("?#"), tail.size())), "/");
  const auto names_a_hook = [](std::string_view part) {
    return is_one_of(text::to_ascii_lower(part), hook_words);
  };
  const auto has_digit = [](std::string_view part) {
    return std::ranges::any_of(part, [](unsigned char c) { return std::isdigit(c); });
  };
  const auto hook = std::ranges::find_if(segments, names_a_hook);
  if ((names_a_hook(host.substr(0, host.find('.'))) &&
       std::ranges::any_of(segments, [](auto segment) { return !segment.empty(); })) ||
      (hook != segments.end() && std::any_of(std::next(hook), segments.end(), has_digit)))
    found.push_back(address);

  const auto fragment_at = tail.find('#');
  const auto fragment =
      fragment_at == std::string_view::npos ? std::string_view() : tail.substr(fragment_at + 1);
  tail = tail.substr(0, fragment_at);
  const auto query_at = tail.find('?');
  const auto path = tail.substr(0, query_at);
  for (const auto segment : text::split(path, "/")) {
    if (looks_like_credential(segment)) found.push_back(segment);
  }
  if (query_at != std::string_view::npos) add_parameters(tail.substr(query_at + 1), found);
  add_parameters(fragment, found);
  return found;
}

std::string_view password_in_dsn(std::string_view value) {
  // std::regex recurses for each byte that it matches: a long value would take the stack. No connection's
  // name is longer.
  constexpr std::size_t max_dsn_size = 1024;
  if (value.size() > max_dsn_size || !value.contains('@')) return {};
  // Go's app:PASSWORD@tcp(db:3306)/shop, and Oracle's app/PASSWORD@//db:1521/ORCL or app/PASSWORD@db/ORCL.
  static const std::regex go(R"(([^\s:/@]+):([^\s@]+)@(tcp|tcp6|udp|unix)\(.*)");
  static const std::regex oracle(R"(([^\s:/@]+)/([^\s@]+)@(//)?[A-Za-z0-9.-]+(:\d{1,5})?/\S*)");
  std::match_results<std::string_view::const_iterator> match;
  if (std::regex_match(value.begin(), value.end(), match, go) ||
      std::regex_match(value.begin(), value.end(), match, oracle))
    return value.substr(static_cast<std::size_t>(match.position(2)),
                        static_cast<std::size_t>(match.length(2)));
  return {};
}

std::string_view user_info_in(std::string_view address) {
  const auto parts = text::split_once(address, "://");
  if (!parts || !is_address(address)) return {};
  const auto authority = authority_of(parts->after);
  const auto at = authority.rfind('@');
  return at == std::string_view::npos ? std::string_view() : authority.substr(0, at + 1);
}

namespace {

// A README's stand-in for the person's own value: <YOUR_TOKEN>, YOUR_API_KEY_HERE, your-api-key-here.
bool is_placeholder(std::string_view value) {
  constexpr std::string_view brackets = "<>[]{}";
  const auto words = words_of(text::trim_end(text::trim_start(text::trim(value), brackets), brackets));
  return words.size() >= 2 && words.front() == "your" &&
         (words.back() == "here" ||
          std::ranges::any_of(words, [](const std::string& word) { return is_one_of(word, secret_words); }));
}

}  // namespace

bool is_never_secret(std::string_view value, Form form) {
  value = text::trim(value);
  if (is_placeholder(value)) return true;
  if (value.size() < min_size || has_little_variety(value) || is_datum(value) || is_path(value, form))
    return true;
  // A password of words joined by signs is a passphrase.
  if (form == Form::Password ? is_word(value) && is_ordinary_text(value) : is_ordinary_text(value))
    return true;
  return is_address(value) && credentials_in_address(value).empty();
}

bool is_passphrase(std::string_view value) {
  value = text::trim(value);
  if (is_placeholder(value)) return false;
  const auto sign = value.find_first_of("-_ ");
  if (sign == std::string_view::npos) return false;
  const auto pieces = pieces_of(value, value.substr(sign, 1));
  return pieces.size() >= min_passphrase_words &&
         std::ranges::all_of(pieces, [](auto piece) { return is_word(piece) && is_ascii_letters(piece); }) &&
         is_ordinary_text(text::replace_all(value, " ", "-"));
}

bool looks_like_key(std::string_view word) {
  const auto core = core_of(word);
  return !has_white_space(core) && !is_never_secret(core);
}

bool looks_like_credential(std::string_view value) {
  if (value.size() < min_credential_size || has_white_space(value) || is_never_secret(value) ||
      is_uuid(value) || (!is_address(value) && is_named_thing(value)))
    return false;
  const auto has = [&](auto test) {
    return std::ranges::any_of(value, [&](unsigned char c) { return test(c) != 0; });
  };
  const bool has_digit = has(::isdigit);
  if (has(::isupper) && has(::islower) && has_digit) return true;
  // A hexadecimal or base64 key of one case.
  return value.size() >= min_plain_credential_size && has_digit && has(::isalpha) &&
         std::ranges::all_of(value, [](unsigned char c) {
           return std::isalnum(c) || key_signs.contains(static_cast<char>(c));
         });
}

std::vector<std::string> secrets_in(std::string_view value, Form form) {
  std::vector<std::string> found;
  const auto whole = text::trim(value);
  if (whole.size() < min_size) return found;
  // As a .env line, a shell or a JAAS configuration writes it ("sk-…", 'hunter22', "hunter22";), and as a
  // connection string ends it (hunter22;): the value without them is what a program reads and repeats.
  if (const auto bare = unquoted(whole); bare != whole) {
    found = secrets_in(bare, form);
    if (!found.empty()) found.insert(found.begin(), std::string(whole));
    return found;
  }
  if (form == Form::Cookie) {
    add_cookies(whole, found);
    return found;
  }
  // Before a PEM block, which a service account's key file holds as a member, on one line.
  if (whole.starts_with('{') || whole.starts_with('[')) {
    if (const auto parsed = json::parse(whole)) {
      found.emplace_back(whole);
      add_secrets_of(*parsed, std::nullopt, found);
      return found;
    }
  }
  if (whole.contains("-----BEGIN ")) {
    found.emplace_back(whole);
    add_pem_body(whole, found);
    return found;
  }
  if (const auto password = password_in_dsn(whole); !password.empty()) {
    found.emplace_back(whole);
    if (!is_never_secret(password, Form::Password)) found.emplace_back(password);
    return found;
  }
  if (is_address(whole)) {
    const auto credentials = credentials_in_address(whole);
    if (credentials.empty()) return found;
    found.emplace_back(whole);
    for (const auto credential : credentials) {
      if (!is_never_secret(credential)) found.emplace_back(credential);
      if (!credential.contains('%')) continue;
      if (auto decoded = percent_decoded(credential); !is_never_secret(decoded))
        found.push_back(std::move(decoded));
    }
    return found;
  }
  if (is_never_secret(whole, form) && (form != Form::Secret || !is_passphrase(whole))) return found;
  found.emplace_back(whole);
  // A Gmail app password as Google shows it, in four groups, and as it is typed.
  constexpr std::size_t grouped_size = 19;
  if (static const std::regex grouped("[a-z]{4}( [a-z]{4}){3}");
      whole.size() == grouped_size && std::regex_match(whole.begin(), whole.end(), grouped))
    found.push_back(text::replace_all(whole, " ", ""));
  const auto words = text::split_whitespace(whole);
  for (const auto word : words) {
    // Of "session=VALUE; theme=dark", the value that a server echoes, and not a setting of ordinary words.
    if (const auto core = core_of(word); is_setting(core) && !is_address(core))
      add_cookies(core, found);
    else if (words.size() > 1 && looks_like_key(word))
      found.emplace_back(core);
  }
  return found;
}

}  // namespace tavix::secret_rules
