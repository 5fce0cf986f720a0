/*
 * Finds, downloads and installs releases listed in a JSON feed. A check reads the feed, compares
 * versions and verifies that the signature's comment names this release and platform; the download
 * checks that again and then verifies the package bytes themselves. Installing does no
 * verification of its own, so it must be given only what download returned.
 */
#include "updates/feed_updater.h"

#include <sys/utsname.h>

#include <tavix/base/text.h>
#include <tavix/json/value.h>
#include <tavix/minisign/minisign.h>
#include <tavix/net/url.h>

#include "context/identity.h"
#include "updates/package.h"
#include "updates/version.h"

namespace tavix::updates {
namespace {

// The first check holds all work back, so it must end soon.
constexpr auto check_limit = 10s;
constexpr auto download_stall_limit = 60s;
constexpr std::size_t max_feed_size = 1024 * 1024;
constexpr std::size_t max_package_size = 1024 * 1024 * 1024;

// The signature's trusted comment must be product name, version and platform, separated by spaces.
// A release "v0.5.26" on x86_64 needs a comment ending in "0.5.26 linux-x86_64", without the "v".
// This is checked without the package, so an offer can be refused before anything is downloaded.
Result<minisign::Signature> signature_of(const Release& release, std::string_view public_key) {
  const auto key = TRY(minisign::PublicKey::parse(public_key));
  auto signature = TRY(minisign::Signature::read(release.signature, key));
  const auto expected =
      fmt::format("{} {} {}", context::product_name, text::trim_start(release.version, "v"), platform_name());
  if (signature.trusted_comment() != expected) return fail("the signature is for another release");
  return signature;
}

Result<json::Value> fetch_feed(const net::HttpClient& http, const std::string& url) {
  auto response = TRY(http.send({.url = url, .timeout = check_limit, .follow_redirects = true}));
  if (!response.is_success()) return fail("status {}", response.status());
  return json::parse(TRY(response.read_all(max_feed_size)));
}

}  // namespace

std::string platform_name() {
  utsname system{};
  uname(&system);
  return fmt::format("linux-{}", system.machine);
}

Result<std::optional<Release>> FeedUpdater::check() {
  const auto feed = TRY(fetch_feed(http_, options_.feed).context("could not read the update feed: "));
  const auto version = feed["version"].as_string();
  if (!version) return fail("the update feed names no version");
  // An equal, older or unreadable version is no error but "no update", and the rest of the feed is
  // then not looked at.
  if (!is_newer_version(*version, options_.current_version)) return std::nullopt;

  const auto& offer = feed["platforms"][platform_name()];
  const auto address = offer["url"].as_string();
  if (!address) return fail("the update feed has no package for {}", platform_name());
  const auto feed_url = TRY(net::Url::parse(options_.feed));
  // Resolved against the feed's own address, so the feed may name a package by its file name
  // alone.
  const auto url = TRY(feed_url.resolve(*address).context("the package's address is invalid: "));
  Release release{std::string(*version), url.to_string(), offer["signature"].string_or()};
  // Only success matters here; the signature itself is read again by download.
  TRY(signature_of(release, options_.public_key));
  return release;
}

Result<std::string> FeedUpdater::download(const Release& release, const Progress& progress) {
  constexpr std::string_view failed = "could not download the update: ";
  const auto signature = TRY(signature_of(release, options_.public_key));
  auto response =
      TRY(http_.send({.url = release.url, .stall_timeout = download_stall_limit, .follow_redirects = true})
              .context(failed));
  if (!response.is_success()) return fail("{}status {}", failed, response.status());

  std::string package;
  while (true) {
    const auto piece = TRY(response.read_some().context(failed));
    // An empty piece marks the end of the body.
    if (piece.empty()) break;
    package += piece;
    // Checked after each piece rather than from the announced length, so at most one piece beyond
    // the limit is held in memory.
    if (package.size() > max_package_size) return fail("{}the package is too large", failed);
    progress(package.size(), response.content_length());
  }
  // The signature covers the whole package, so no byte is handed out before this has passed.
  TRY(signature.verify(package));
  return package;
}

Result<> FeedUpdater::install(std::string_view package) {
  return install_package(package, options_.program_folder).context("could not install the update: ");
}

}  // namespace tavix::updates
