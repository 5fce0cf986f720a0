/*
 * Runs install_agent against a local HTTPS server that stands in for the publisher, then checks
 * the returned error and the files on disk. A test describes a release as Documents, a map from
 * path to body, built by claude_release or antigravity_release. install() publishes them, and
 * serve() answers the download's requests from them, with 404 for other paths.
 */
#include "official_agents/install.h"

#include <tavix/base/encoding.h>
#include <tavix/base/mutex.h>
#include <tavix/base/text.h>
#include <tavix/os/process.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix::official_agents {
namespace {

using test::error_of;
using test::must;
// By path.
using Documents = std::map<std::string, std::string>;

const std::string host = "releases.example";
const std::string archive_path = "/antigravity-public/antigravity-cli/1/cli.tar.gz";
const std::string archive_url = "https://" + host + archive_path;

// The output of a script that runs beside a file `program`.
std::string archive_of(std::string script) {
  // With -e the script stops at its first failing command, so a broken step shows up as a failed
  // expectation and not as a strange archive. Of a pipeline, the last command's status counts.
  const test::TempFolder folder;
  test::write_file(folder / "program", "the program");
  const auto run = must(
      os::run({.program = "sh", .arguments = {"-ec", std::move(script)}, .working_folder = folder.path()}));
  EXPECT_TRUE(run.succeeded()) << run.errors;
  return run.output;
}

// The version in the paths is fixed, and `latest` changes just what the first document says. The
// checksum is pasted into the JSON as it is, so a lone quote as checksum makes the manifest
// unreadable.
Documents claude_release(const std::string& program, const std::string& checksum,
                         const std::string& latest = "1.20.3\n") {
  return {{"/claude/latest", latest},
          {"/claude/1.20.3/manifest.json", R"({"platforms":{"linux-x64":{"checksum":")" + checksum + "\"}}}"},
          {"/claude/1.20.3/linux-x64/claude", program}};
}

// The digest is computed from the archive given, so it matches even for a bad archive, and a
// refusal must come from something else. The archive is served at archive_path whatever `url`
// says.
Documents antigravity_release(const std::string& archive, const std::string& url = archive_url) {
  const json::Value manifest =
      json::Object{{"url", url}, {"sha512", encode_hex(crypto::digest(crypto::Hash::Sha512, archive))}};
  return {{"/manifests/linux_amd64.json", manifest.dump()}, {archive_path, archive}};
}

class Install : public testing::Test {
 protected:
  Result<> install(Agent agent, Documents documents) {
    {
      // The lock must end before install_agent runs, because serve() takes the same mutex to
      // answer the download.
      const MutexLock lock(mutex);
      published = std::move(documents);
    }
    return install_agent(agent, folder / "agents", options, http);
  }

  // Looks through the whole temporary folder, not just "agents", so a file that escapes one level
  // up is seen too. Keys are bare file names, so two files with the same name would count as one.
  Documents files() const {
    Documents found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
      if (!entry.is_directory()) found[entry.path().filename()] = test::read_file(entry);
    }
    return found;
  }

  void serve(const test::ServedRequest& request, test::Responder& responder) {
    const MutexLock lock(mutex);
    const auto found = published.find(request.target);
    if (found == published.end()) return responder.send(404, "");
    // A body that starts with "see " stands for a redirect: "see /elsewhere" answers 302 with the
    // location /elsewhere.
    if (const auto target = text::strip_prefix(found->second, "see "))
      return responder.send(302, "", {{"Location", std::string(*target)}});
    responder.send(200, found->second);
  }

  Mutex mutex;
  Documents published GUARDED_BY(mutex);
  test::TempFolder folder;
  test::Certificate certificate{{host}};
  // Declared after the documents, the mutex and the certificate that it uses, so it is destroyed
  // before them.
  test::HttpServer server{[this](const auto& request, auto& responder) { serve(request, responder); },
                          &certificate};
  net::HttpClient http{{.ca_file = certificate.file(), .connect_to = {server.standing_in_for(host)}}};
  // The limit of 2000 bytes is small enough for a test to reach.
  DownloadOptions options{"https://" + host + "/claude", "https://" + host, host, 2000};
};

TEST_F(Install, PutsTheVerifiedProgramsInPlace) {
  // Exactly at the limit, which must still pass; one byte more is refused in the next test.
  const std::string largest(options.max_size, 'x');
  // The checksum is published in upper case, so the comparison has to ignore the case of hex
  // digits.
  must(install(Agent::Claude, claude_release(largest, text::to_upper(crypto::sha256_hex(largest)))));
  // The archive also holds `notes`, which must not be installed, and its `antigravity` must end up
  // under the name `agy`.
  must(install(Agent::Antigravity,
               antigravity_release(
                   archive_of("echo read me >notes; mv program antigravity; tar -cz notes antigravity"))));

  EXPECT_EQ(files(), (Documents{{"claude", largest}, {"agy", "the program"}}));
  for (const auto* name : {"claude", "agy"})
    EXPECT_TRUE(os::find_program(name, (folder / "agents").native()));
}

TEST_F(Install, RefusesAReleaseThatIsNotWhatItShouldBe) {
  const auto checksum = crypto::sha256_hex("program");
  const std::string too_large(options.max_size + 1, 'x');
  // The program at /elsewhere has the right checksum, so the expected failure shows that the
  // redirect is not followed.
  auto redirected = claude_release("see /elsewhere", checksum);
  redirected["/elsewhere"] = "program";
  // "1.20.3/x" would add a segment to the download path. Without its first two digits the checksum
  // has 62 instead of 64 and counts as absent. The oversized program comes with its true checksum,
  // so nothing but its size can refuse it.
  const std::pair<Documents, std::string_view> cases[] = {
      {{}, "Agent download failed (HTTP 404)."},
      {claude_release("program", checksum, "\xff"), "Could not read agent release metadata."},
      {claude_release("program", checksum, "1.20"), "Invalid Claude Code version."},
      {claude_release("program", checksum, "1.20.3/x"), "Invalid Claude Code version."},
      {claude_release("program", "\""), "Invalid agent release metadata."},
      {claude_release("program", checksum.substr(2)), "The agent release has no checksum for this platform."},
      {claude_release("tampered", checksum), "The agent download failed checksum verification."},
      {redirected, "The agent download failed checksum verification."},
      {claude_release(too_large, crypto::sha256_hex(too_large)),
       "The agent download exceeded the supported size."},
  };
  // An earlier install must survive each refusal unchanged, with no partial download beside it.
  test::write_file(folder / "agents/claude", "earlier");
  for (const auto& [documents, error] : cases) {
    EXPECT_EQ(error_of(install(Agent::Claude, documents)), error);
    EXPECT_EQ(files(), (Documents{{"claude", "earlier"}})) << error;
  }
}

TEST_F(Install, DownloadsAntigravityFromItsOwnPlaceOnly) {
  const auto own_folder = "https://" + host + "/antigravity-public/antigravity-cli/";
  // In order: no TLS, a host that merely begins with the right one, another port, a user name, and
  // another folder. The last two start in the right folder but resolve to /other/cli, once with
  // plain dots and once with %2e for them.
  for (const auto& url : {"http://" + host + archive_path, "https://" + host + ".test" + archive_path,
                          "https://" + host + ":8443" + archive_path, "https://user@" + host + archive_path,
                          "https://" + host + "/other/cli", own_folder + "../../other/cli",
                          own_folder + "%2e%2e/%2E%2E/other/cli"})
    EXPECT_EQ(error_of(install(Agent::Antigravity, antigravity_release("", url))),
              "Invalid agent download URL.")
        << url;
}

TEST_F(Install, TakesNothingFromAHostileArchive) {
  // In order: a path out of the folder, a name with "./" before it, a symbolic link, a hard link,
  // a directory, 100000 zero bytes that pack small but unpack past the limit, a cut-off file, and
  // no archive at all. The cut at 1200 bytes leaves a 512-byte header and 688 of the 1500 bytes it
  // announces.
  for (const auto* script : {
           "tar -czP --transform 's,.*,../antigravity,' program",
           "mv program antigravity; tar -cz ./antigravity",
           "ln -s /bin/sh antigravity; tar -cz antigravity",
           "ln program antigravity; tar -cz program antigravity",
           "mkdir antigravity; mv program antigravity; tar -cz antigravity",
           "head -c 100000 /dev/zero >antigravity; tar -cz antigravity",
           "head -c 1500 /dev/urandom >antigravity; tar -c antigravity | head -c 1200 | gzip",
           "echo no archive",
       }) {
    EXPECT_EQ(error_of(install(Agent::Antigravity, antigravity_release(archive_of(script)))),
              "The verified Antigravity archive did not contain the expected binary.")
        << script;
    EXPECT_EQ(files(), Documents()) << script;
  }
}

// Nothing is published, so a request would end in a 404 error. The other message and the count of
// zero connections show that the settings are checked first, for Antigravity even before its
// manifest is fetched.
TEST_F(Install, SendsNothingWithoutItsSettings) {
  options.claude_release_base.clear();
  options.antigravity_archive_host.clear();
  for (const auto agent : {Agent::Claude, Agent::Antigravity})
    EXPECT_EQ(error_of(install(agent, {})), "Could not start the agent download.");
  EXPECT_EQ(server.connection_count(), 0U);
}

}  // namespace
}  // namespace tavix::official_agents
