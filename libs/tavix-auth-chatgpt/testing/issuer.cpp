#include <tavix/base/text.h>
#include <tavix/testing/issuer.h>
#include <tavix/testing/testing.h>

namespace tavix::test {
namespace {

constexpr const char* issuer_host = "auth.example.com";

os::Child start_issuer(const Certificate& certificate) {
  return must(os::Child::start({.program = node_path(),
                                .arguments = {source_path("libs/tavix-auth-chatgpt/testing/issuer.mjs"),
                                              Issuer::url, certificate.file(), certificate.key_file()},
                                .errors = os::Stream::Inherit}));
}

net::NetworkOptions route_to(os::Child& issuer, const Certificate& certificate) {
  const auto line = must(os::LineReader(issuer.output(), 100).next(Wait::at_most(patience)));
  const auto port = text::parse_integer<std::uint16_t>(line.value()).value();
  return {.ca_file = certificate.file(), .connect_to = {{{issuer_host, 443}, {"127.0.0.1", port}}}};
}

}  // namespace

// The members are built in the order of their declaration: the child needs the certificate's
// files, and the browser needs the port that the child prints.
Issuer::Issuer()
    : certificate_(std::vector<std::string>{issuer_host, api_host}),
      child_(start_issuer(certificate_)),
      browser_(route_to(child_, certificate_)) {}

json::Value Issuer::control(std::string_view operation, std::string_view body) const {
  auto response = must(browser_.send(
      {.method = "POST", .url = fmt::format("{}/control/{}", url, operation), .body = std::string(body)}));
  return parse_json(must(response.read_all()));
}

void Issuer::misbehave(std::string_view faults_json) const {
  control("faults", faults_json);
}

void Issuer::approve(const std::string& authorize_url) const {
  // The redirect is read here and visited as a step of its own, so a retry repeats the callback
  // alone and the provider sees one authorize request.
  const auto redirect = must(browser_.send({.url = authorize_url}));
  const std::string callback(redirect.header("location").value());
  // On a busy machine the callback may drop a connection that is slow to speak.
  EXPECT_TRUE(eventually([&] {
    const auto page = browser_.send({.url = callback, .timeout = patience});
    return page && page->is_success();
  }));
}

std::vector<json::Value> Issuer::requests(std::string_view path) const {
  const auto all = control("requests");
  const auto found = all[path].elements();
  return {found.begin(), found.end()};
}

std::vector<std::string> Issuer::secrets() const {
  const auto all = control("secrets");
  std::vector<std::string> texts;
  for (const auto& secret : all.elements()) texts.push_back(secret.string_or());
  return texts;
}

}  // namespace tavix::test
