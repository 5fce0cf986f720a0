/*
 * Parses, resolves and writes URLs, and encodes and decodes percent and form text. libcurl's
 * parser does the splitting: parse() feeds it one text, resolve() feeds it the base and then the
 * reference, and collect() copies the parts into a Url in one normal form. The form functions
 * build on the percent functions, and the order of their replacements keeps a literal plus apart
 * from a space.
 */
#include <curl/curl.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/net/url.h>

namespace tavix::net {
namespace {

using Parser = CHandle<CURLU, curl_url_cleanup>;

std::uint16_t default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  return scheme == "https" || scheme == "wss" ? 443 : 0;
}

// A second text is read relative to the first.
Result<> feed(const Parser& parser, std::string_view text) {
  // c_str() would end at the zero byte, and the rest of the text would be dropped unnoticed.
  if (text.contains('\0')) return fail("invalid character in the URL");
  const std::string trimmed(text::trim(text));
  // The first flag lets through schemes that libcurl does not transfer itself. The second admits
  // spaces, which part() later writes as %20.
  const auto code = curl_url_set(parser.get(), CURLUPART_URL, trimmed.c_str(),
                                 CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  if (code == CURLUE_BAD_SCHEME) return fail("relative URL without a base");
  if (code != CURLUE_OK) return fail(curl_url_strerror(code));
  return {};
}

std::optional<std::string> part(const Parser& parser, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(parser.get(), which, &value, 0) != CURLUE_OK) return std::nullopt;
  // libcurl allocated the text, so curl_free() must release it, even if the replacement below
  // throws.
  const CHandle<char, curl_free> owned(value);
  return text::replace_all(value, " ", "%20");
}

Result<Url> collect(const Parser& parser) {
  Url url{.scheme = text::to_ascii_lower(part(parser, CURLUPART_SCHEME).value_or("")),
          .user = part(parser, CURLUPART_USER).value_or(""),
          .password = part(parser, CURLUPART_PASSWORD),
          .host = text::to_ascii_lower(part(parser, CURLUPART_HOST).value_or("")),
          .port = text::parse_integer<std::uint16_t>(part(parser, CURLUPART_PORT).value_or("")),
          .path = part(parser, CURLUPART_PATH).value_or("/"),
          .query = part(parser, CURLUPART_QUERY),
          .fragment = part(parser, CURLUPART_FRAGMENT)};
  if (url.host.empty()) return fail("empty host");
  if (url.port == default_port(url.scheme)) url.port.reset();
  return url;
}

bool is_unreserved(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         std::string_view("-._~").contains(byte);
}

std::string decode_form_text(std::string_view text) {
  // The plus signs go first; after decoding, a plus that came from %2B would turn into a space
  // too.
  return text::decode_lossy(percent_decode(text::replace_all(text, "+", " ")));
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const Parser parser(curl_url());
  TRY(feed(parser, text));
  return collect(parser);
}

Result<Url> Url::resolve(std::string_view reference) const {
  const Parser parser(curl_url());
  TRY(feed(parser, to_string()));
  TRY(feed(parser, reference));
  return collect(parser);
}

bool Url::is_loopback() const {
  // Without this test, a name such as 127.example.com would pass for a loopback address.
  const bool is_address = host.find_first_not_of("0123456789.") == std::string::npos;
  return host == "localhost" || host == "[::1]" || (is_address && host.starts_with("127."));
}

std::uint16_t Url::effective_port() const {
  return port.value_or(default_port(scheme));
}

std::string Url::origin() const {
  return port ? fmt::format("{}://{}:{}", scheme, host, *port) : fmt::format("{}://{}", scheme, host);
}

std::string Url::to_string() const {
  auto text = origin();
  // Skips the scheme and "://", so for https the text goes in at offset 8. An empty password still
  // writes its colon; an absent one does not.
  if (has_user_info()) text.insert(scheme.size() + 3, user + (password ? ':' + *password : "") + '@');
  text += path;
  if (query) text += '?' + *query;
  if (fragment) text += '#' + *fragment;
  return text;
}

std::string percent_encode(std::string_view text) {
  std::string encoded;
  for (const char byte : text) {
    // Works byte by byte, so a UTF-8 é becomes %C3%A9.
    encoded +=
        is_unreserved(byte) ? std::string(1, byte) : fmt::format("%{:02X}", static_cast<unsigned char>(byte));
  }
  return encoded;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    // A '%' with fewer than two characters after it stands for itself: "100%" comes back
    // unchanged.
    const auto escaped =
        text.size() >= 3 && text.front() == '%' ? decode_hex(text.substr(1, 2)).ok() : std::nullopt;
    bytes += escaped ? escaped->front() : text.front();
    text.remove_prefix(escaped ? 3 : 1);
  }
  return bytes;
}

std::string encode_form(const Parameters& parameters) {
  std::vector<std::string> pairs;
  for (const auto& [name, value] : parameters)
    pairs.push_back(percent_encode(name) + '=' + percent_encode(value));
  // Touches encoded spaces only, since a literal '%' is already %25 by now: "a b+c" turns into
  // a%20b%2Bc and then a+b%2Bc.
  return text::replace_all(text::join(pairs, "&"), "%20", "+");
}

Parameters decode_form(std::string_view text) {
  Parameters parameters;
  for (const auto pair : text::split(text, "&")) {
    if (pair.empty()) continue;
    // A pair without '=' is a name with an empty value.
    const auto [name, value] = text::split_once(pair, "=").value_or(text::Halves{pair, {}});
    parameters.emplace_back(decode_form_text(name), decode_form_text(value));
  }
  return parameters;
}

}  // namespace tavix::net
