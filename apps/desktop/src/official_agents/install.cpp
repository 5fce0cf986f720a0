/*
 * Downloads an agent's program and installs it only when its checksum matches the published one.
 * The publishers' different metadata is first reduced to a Release, and from there install_agent
 * takes one path for both: decode the expected digest, stream the download into a staged file
 * while hashing it, compare, and commit. An archive needs one more step, which unpacks the program
 * into a second staged file. Committing comes last, so a failure on the way leaves the target
 * untouched.
 */
#include "official_agents/install.h"

#include <algorithm>

#include <tavix/archive/tar_reader.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/net/url.h>

namespace tavix::official_agents {
namespace {

constexpr auto connect_limit = 15s;
constexpr auto request_limit = 240s;
constexpr std::size_t max_metadata_size = 1024 * 1024;

constexpr std::string_view claude_platform = "linux-x64";
constexpr std::size_t version_parts = 3;
constexpr std::size_t max_version_digits = 8;

constexpr std::string_view antigravity_platform = "linux_amd64";
constexpr std::string_view antigravity_path_prefix = "/antigravity-public/antigravity-cli/";
constexpr std::string_view antigravity_archive_entry = "antigravity";

constexpr std::string_view not_configured = "Could not start the agent download.";
constexpr std::string_view not_saved = "Could not save the agent download.";

// What both publishers' metadata comes down to. The checksum is still plain text from the network
// here; expected_digest checks its form.
struct Release {
  std::string url;
  crypto::Hash hash = crypto::Hash::Sha256;
  // In hexadecimal, as published.
  std::string checksum;
  bool is_archive = false;
};

// A redirect is not followed: it could lead to any host.
Result<net::HttpResponse> agent_download(const net::HttpClient& http, std::string url) {
  auto response =
      TRY(http.send({.url = std::move(url), .connect_timeout = connect_limit, .timeout = request_limit})
              .or_fail("Agent download failed (check your internet connection)."));
  if (response.status() >= 400 && response.status() < 600)
    return fail("Agent download failed (HTTP {}).", response.status());
  return response;
}

Result<std::string> fetch_release_metadata(const net::HttpClient& http, std::string url) {
  constexpr std::string_view unreadable = "Could not read agent release metadata.";
  auto response = TRY(agent_download(http, std::move(url)));
  auto body = TRY(response.read_all(max_metadata_size).or_fail(unreadable));
  if (!text::is_valid_utf8(body)) return fail(unreadable);
  return body;
}

Result<json::Value> fetch_manifest(const net::HttpClient& http, std::string url) {
  const auto body = TRY(fetch_release_metadata(http, std::move(url)));
  return json::parse(body).or_fail("Invalid agent release metadata.");
}

// The version becomes part of a URL, so only three runs of one to eight digits pass. "1.0.42" is
// accepted; "1.0", "1..2" and "1.0.0-beta" are not, the last because "-beta" remains after its
// digits are trimmed.
bool is_claude_version(std::string_view version) {
  const auto parts = text::split(version, ".");
  return parts.size() == version_parts && std::ranges::all_of(parts, [](std::string_view part) {
           return !part.empty() && part.size() <= max_version_digits &&
                  text::trim_start(part, "0123456789").empty();
         });
}

Result<Release> claude_release(const DownloadOptions& options, const net::HttpClient& http) {
  const auto& base = options.claude_release_base;
  if (base.empty()) return fail(not_configured);
  const auto latest = TRY(fetch_release_metadata(http, base + "/latest"));
  // The text may end in a newline, which would fail the digit check and break the URLs built
  // below.
  const auto version = text::trim(latest);
  if (!is_claude_version(version)) return fail("Invalid Claude Code version.");

  const auto manifest = TRY(fetch_manifest(http, fmt::format("{}/{}/manifest.json", base, version)));
  return Release{
      .url = fmt::format("{}/{}/{}/{}", base, version, claude_platform, program_name(Agent::Claude)),
      .hash = crypto::Hash::Sha256,
      .checksum = manifest["platforms"][claude_platform]["checksum"].string_or()};
}

// Others publish on that host too, so the path counts, and an escaped ".." must not lead out of it.
bool is_antigravity_download(const net::Url& url, std::string_view host) {
  // The decoded path is searched because the prefix alone is not enough: a path that continues
  // with "..%2Fother" starts correctly but decodes to one with "/../" in it.
  return url.scheme == "https" && text::equals_ignoring_ascii_case(url.host, host) && !url.port &&
         !url.has_user_info() && url.path.starts_with(antigravity_path_prefix) &&
         !net::percent_decode(url.path).contains("/../");
}

Result<Release> antigravity_release(const DownloadOptions& options, const net::HttpClient& http) {
  const auto& origin = options.antigravity_updater_origin;
  if (origin.empty() || options.antigravity_archive_host.empty()) return fail(not_configured);
  const auto manifest =
      TRY(fetch_manifest(http, fmt::format("{}/manifests/{}.json", origin, antigravity_platform)));

  const auto address = manifest["url"].as_string();
  if (!address) return fail("The agent download URL is missing.");
  const auto url = net::Url::parse(*address);
  if (!url || !is_antigravity_download(*url, options.antigravity_archive_host))
    return fail("Invalid agent download URL.");
  // The address is written out from the parsed URL, so what is fetched is what was checked.
  return Release{.url = url->to_string(),
                 .hash = crypto::Hash::Sha512,
                 .checksum = manifest["sha512"].string_or(),
                 .is_archive = url->path.ends_with(".tar.gz")};
}

Result<std::string> expected_digest(const Release& release) {
  auto digest = decode_hex(release.checksum);
  // Hashing an empty text gives the right length for the algorithm: 32 bytes for SHA-256, 64 for
  // SHA-512. A missing or cut-off checksum fails here, before the program is downloaded.
  if (!digest || digest->size() != crypto::digest(release.hash, "").size())
    return fail("The agent release has no checksum for this platform.");
  return digest;
}

// Gives the digest of what was saved.
Result<std::string> save_download(net::HttpResponse response, crypto::Hash hash, std::uint64_t max_size,
                                  os::StagedFile& file) {
  // Hashing the same pieces that are written spares a second read of the file.
  crypto::Hasher hasher(hash);
  for (std::uint64_t size = 0;;) {
    const auto piece = TRY(response.read_some().or_fail(not_saved));
    if (piece.empty()) return hasher.finish();
    size += piece.size();
    // Counted from the bytes that arrive, not from an announced length, and tested before the
    // write, so the file never grows past max_size. A download of exactly max_size still passes.
    if (size > max_size) return fail("The agent download exceeded the supported size.");
    hasher.update(piece);
    TRY(file.write(piece).or_fail(not_saved));
  }
}

Result<> extract_agent_archive(const os::Path& archive, std::uint64_t max_size, os::StagedFile& program) {
  const auto file = TRY(os::open_regular_file(archive));
  auto reader = TRY(TarReader::open(file));
  while (const auto entry = TRY(reader.next())) {
    // The name must match exactly, so an entry inside a folder does not count. A link or an entry
    // that is too large is skipped as well, and if nothing else matches, the archive counts as
    // lacking the program.
    if (entry->path != antigravity_archive_entry || !entry->is_regular_file || entry->size > max_size)
      continue;
    while (true) {
      const auto piece = TRY(reader.read_some());
      // An empty piece marks the end of the entry. The first match is enough, and the rest of the
      // archive is not read.
      if (piece.empty()) return {};
      TRY(program.write(piece));
    }
  }
  return fail("no such entry");
}

Result<os::StagedFile> stage_program(const os::Path& target) {
  return os::StagedFile::create(target, os::private_program_mode).or_fail(not_saved);
}

Result<> move_into_place(os::StagedFile& program) {
  return program.commit().or_fail("Could not install the verified agent.");
}

}  // namespace

Result<> install_agent(Agent agent, const os::Path& folder, const DownloadOptions& options,
                       const net::HttpClient& http) {
  const auto release =
      TRY(agent == Agent::Claude ? claude_release(options, http) : antigravity_release(options, http));
  // Comes before anything is written, so a release without a usable checksum creates no folder and
  // no file.
  const auto expected = TRY(expected_digest(release));

  const auto target = folder / program_name(agent);
  TRY(os::create_private_folders(folder).or_fail(not_saved));
  // Staged for the final target even when it is an archive; in that case it is never committed and
  // only serves as the source for unpacking.
  auto download = TRY(stage_program(target));
  auto response = TRY(agent_download(http, release.url));
  const auto digest = TRY(save_download(std::move(response), release.hash, options.max_size, download));
  // Must come before the archive is opened, so that the tar reader only sees bytes that match the
  // published checksum.
  if (digest != expected) return fail("The agent download failed checksum verification.");
  if (!release.is_archive) return move_into_place(download);

  // A second staged file, because the first one holds the archive that is being read.
  auto program = TRY(stage_program(target));
  TRY(extract_agent_archive(download.staging_path(), options.max_size, program)
          .or_fail("The verified Antigravity archive did not contain the expected binary."));
  return move_into_place(program);
}

}  // namespace tavix::official_agents
