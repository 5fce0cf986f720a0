#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tavix/json/value.h>
#include <tavix/net/http.h>
#include <tavix/os/process.h>
#include <tavix/testing/certificate.h>

namespace tavix::test {

// An OpenID provider over TLS (oauth2-mock-server behind issuer.mjs), and the browser that visits it.
class Issuer {
 public:
  static constexpr const char* url = "https://auth.example.com";
  // For a stand-in of the API, which may use the same certificate.
  static constexpr const char* api_host = "api.example.com";
  static constexpr const char* api_base = "https://api.example.com/v1";

  Issuer();

  const Certificate& certificate() const { return certificate_; }
  // How a client reaches it.
  const net::NetworkOptions& network() const { return browser_.options(); }

  // Replaces the ways in which it departs from a sound issuer; issuer.mjs lists them.
  void misbehave(std::string_view faults_json) const;

  // Agrees to the sign-in, and follows the redirect to the callback.
  void approve(const std::string& authorize_url) const;

  // The parameters of each request to that path so far.
  std::vector<json::Value> requests(std::string_view path) const;
  // Every code and token that it has given out.
  std::vector<std::string> secrets() const;

 private:
  json::Value control(std::string_view operation, std::string_view body = "{}") const;

  Certificate certificate_;
  os::Child child_;
  net::HttpClient browser_;
};

}  // namespace tavix::test
