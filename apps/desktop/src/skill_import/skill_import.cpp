/*
 * Turns the address of a skill into that of its SKILL.md, fetches the file and parses it into a
 * draft. Finding the address needs no network and can be used alone. An import runs it first, then
 * the download, the UTF-8 check and the parser, and the first step that fails ends it with an
 * error. Saving the draft is left to the caller.
 */
#include "skill_import/skill_import.h"

#include <span>

#include <tavix/base/text.h>
#include <tavix/net/status.h>

#include "chat_store/skill_markdown.h"
#include "context/identity.h"

namespace tavix {
namespace {

constexpr std::string_view page_host = "github.com";
constexpr const char* raw_host = "raw.githubusercontent.com";
constexpr std::size_t max_skill_size = 512 * 1024;
constexpr std::string_view too_large = "SKILL.md is too large";

// A page's path is /owner/repository/kind/ref/rest.
std::optional<net::Url> raw_url_of_page(const net::Url& page) {
  // Without its leading slash, /o/r/blob/main/x/SKILL.md splits into o, r, blob, main, x and
  // SKILL.md, so that segments[2] is the kind.
  const auto segments = text::split(std::string_view(page.path).substr(1), "/");
  if (page.host != page_host || segments.size() < 4) return std::nullopt;
  const auto kind = segments[2];
  if (kind != "blob" && kind != "tree") return std::nullopt;
  // Only scheme, host and path are set, which drops the page's query, such as ?plain=1.
  return net::Url{.scheme = "https",
                  .host = raw_host,
                  .path = fmt::format("/{}/{}/{}/{}{}", segments[0], segments[1], segments[3],
                                      text::join(std::span(segments).subspan(4), "/"),
                                      kind == "tree" ? "/SKILL.md" : "")};
}

Result<std::string> download(const net::HttpClient& http, const net::Url& url) {
  // The user info and the query may hold a token.
  const auto shown = url.origin() + url.path;
  const auto agent = fmt::format("{}/{}", context::product_name, context::version());
  auto response = TRY(http.send({.url = url.to_string(),
                                 .headers = {{"User-Agent", agent}},
                                 .connect_timeout = 5s,
                                 .timeout = 30s,
                                 .follow_redirects = true})
                          .context(fmt::format("could not fetch {}: ", shown)));
  if (!response.is_success())
    return fail("fetch failed: HTTP {}", net::describe_failed_status(response.status()));
  // An announced length turns a large file away before its body is read. The limit on read_all()
  // is still needed for a body that is longer than the limit without saying so.
  if (response.content_length() > max_skill_size) return fail(too_large);

  auto body = response.read_all(max_skill_size);
  if (!body && body.error().kind() == net::HttpFailure::TooLarge) return fail(too_large);
  return std::move(body).context(fmt::format("could not read {}: ", shown));
}

}  // namespace

Result<net::Url> skill_file_url(std::string_view address) {
  address = text::trim(address);
  const auto given = net::Url::parse(address);
  if (!given) return fail("{} is not a valid URL", address);
  if (!given->is_web()) return fail("skill URLs must be http(s)");

  auto url = raw_url_of_page(*given).value_or(*given);
  // A dot after the last slash marks a file: /notes.txt stays as it is, while /v1.2/x// has no dot
  // there and becomes /v1.2/x/SKILL.md. The query is kept.
  const bool names_a_file = url.path.find('.', url.path.rfind('/')) != std::string::npos;
  if (!names_a_file) url.path = fmt::format("{}/SKILL.md", text::trim_end(url.path, "/"));
  return url;
}

Result<SkillDraft> import_skill_from_url(const net::HttpClient& http, std::string_view address) {
  const auto url = TRY(skill_file_url(address));
  auto content = TRY(download(http, url));
  if (!text::is_valid_utf8(content)) return fail("SKILL.md is not valid UTF-8");
  auto [name, description] = TRY(parse_skill_markdown(content));
  // The draft's content is the whole file, with its frontmatter.
  return SkillDraft{std::move(name), std::move(description), std::move(content)};
}

}  // namespace tavix
