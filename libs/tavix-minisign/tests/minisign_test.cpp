/*
 * Checks keys and signatures made by the minisign program itself. One test follows each form of
 * key through to verified content; the other changes the content, the comment, the key or the
 * length and expects a refusal.
 */
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/minisign/minisign.h>
#include <tavix/os/files.h>
#include <tavix/testing/signer.h>
#include <tavix/testing/testing.h>

namespace tavix::minisign {
namespace {

using test::error_of;
using test::must;

TEST(Minisign, AcceptsWhatMinisignSignedWithTheKeyInAnyOfItsForms) {
  const test::Signer signer;
  const auto file = signer.public_key();
  const test::TempFolder folder;
  test::write_file(folder / "content", "content");

  // The whole file, its key line alone, and the file wrapped in base64.
  for (const auto& form : {file, std::string(text::lines(file).at(1)), encode_base64(file)}) {
    const auto key = must(PublicKey::parse(form));
    const auto signature = must(Signature::read(signer.sign("content", "version 1"), key));
    EXPECT_EQ(signature.trusted_comment(), "version 1");
    EXPECT_TRUE(signature.verify("content"));
    EXPECT_TRUE(signature.verify_file(must(os::open_regular_file(folder / "content"))));
  }
}

TEST(Minisign, RefusesEveryAlteration) {
  const test::Signer signer;
  const auto key = must(PublicKey::parse(signer.public_key()));
  const auto text = signer.sign("content", "version 1");

  EXPECT_EQ(error_of(must(Signature::read(text, key)).verify("contenu")), "the signature does not verify");
  EXPECT_EQ(error_of(Signature::read(text::replace_all(text, "version 1", "version 2"), key)),
            "the signature's comment does not verify");
  EXPECT_EQ(error_of(Signature::read(test::Signer().sign("content"), key)),
            "the signature was made with another key");
  // Stops two bytes short of the full text: without its final newline alone the signature is still
  // complete, as read trims the text.
  for (std::size_t size = 0; size + 1 < text.size(); ++size)
    EXPECT_FALSE(Signature::read(text.substr(0, size), key)) << size;
  EXPECT_FALSE(PublicKey::parse(""));
  // The last line of a signature decodes to 64 bytes, not the 42 of a key.
  EXPECT_FALSE(PublicKey::parse(text));
}

}  // namespace
}  // namespace tavix::minisign
