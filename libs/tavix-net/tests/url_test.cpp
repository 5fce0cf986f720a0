/*
 * Pins down which addresses Url::parse() normalises or refuses, and how forms and percent escapes
 * are coded.
 */
#include <tavix/net/url.h>
#include <tavix/testing/testing.h>

namespace tavix::net {
namespace {

using test::must;

TEST(Url, NormalisesAndNeverGuesses) {
  // Port 443 is dropped as the default of https and wss, while 8080 stays.
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://API.Example.com:443", "https://api.example.com/"},
      {"http://u:p@[::1]:8080/a/../b c?q=1#f", "http://u:p@[::1]:8080/b%20c?q=1#f"},
      {"wss://relay.example:443/x", "wss://relay.example/x"},
  };
  for (const auto& [text, normal] : cases) EXPECT_EQ(must(Url::parse(text)).to_string(), normal);
  for (const auto* text : {"", "example.com/v1", "localhost:8080", "https://", "http://a:99999",
                           "http://a\r\nb/", "file:///etc/passwd"}) {
    EXPECT_FALSE(Url::parse(text)) << text;
  }
  // What stands before the "@" is user information, not the host.
  EXPECT_EQ(must(Url::parse("https://good.example@evil.example/")).host, "evil.example");
  EXPECT_FALSE(must(Url::parse("http://127.evil.example/")).is_loopback());
}

TEST(Url, FormsRoundTrip) {
  const Parameters parameters{{"a b", "1+1=2&é"}, {"empty", ""}};
  // A real "+" becomes %2B, since a bare one means a space.
  EXPECT_EQ(encode_form(parameters), "a+b=1%2B1%3D2%26%C3%A9&empty=");
  EXPECT_EQ(decode_form(encode_form(parameters)), parameters);
  // Malformed escapes stay as they are.
  EXPECT_EQ(percent_decode("100%zz%4"), "100%zz%4");
}

}  // namespace
}  // namespace tavix::net
