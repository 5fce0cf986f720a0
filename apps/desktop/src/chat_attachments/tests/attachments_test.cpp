/*
 * Runs attachments through validation, the model message and the stored payload, comparing exact
 * error texts and contents. The helpers build files as the window sends them, in base64, except
 * pdf(), which gives a decoded file and so goes straight to the message step. The tables pair an
 * input with the one error expected, so the order of the checks matters where an input breaks more
 * than one rule.
 */
#include "chat_attachments/attachments.h"

#include <tavix/base/encoding.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::chat_attachments {
namespace {

using namespace std::string_literals;
using test::error_of;
using test::must;

constexpr std::size_t kib = 1024;
const auto png = "\x89PNG\r\n\x1A\n"s;

MissionAttachment file(std::string name, std::string type, std::string_view bytes) {
  return {std::move(name), std::move(type), encode_base64(bytes)};
}

MissionAttachment note(std::string name, std::size_t size = 1) {
  return file(std::move(name), "text/plain", std::string(size, 'x'));
}

MissionAttachment picture(std::size_t size) {
  // The eight signature bytes count towards the size, so it must be at least 8 or the subtraction
  // wraps.
  return file("p", "image/png", png + std::string(size - png.size(), '\0'));
}

DecodedAttachment pdf(const std::string& name) {
  return {name, "application/pdf",
          test::read_file(test::source_path("apps/desktop/src/chat_attachments/tests/files/" + name))};
}

TEST(Attachments, AreAcceptedUpToEachLimitAndRefusedBeyondIt) {
  const std::string accepted = "(no error)";
  const std::string mismatch = "a: the contents do not match the attachment type.";
  std::string longest_name;
  // Each é takes two bytes in UTF-8, so this name of 510 bytes passes only because characters are
  // counted; one more letter makes 256.
  for (int count = 0; count < 255; ++count) longest_name += "é";

  // The picture 3 bytes over 4 MiB encodes to 5,592,412 characters, above the 5,592,408 let
  // through to decoding, while the note one byte over is refused after decoding. "eA" lacks its
  // padding. "ID3456789" has nine bytes, and a tag needs ten.
  const std::pair<std::vector<MissionAttachment>, std::string> cases[] = {
      {std::vector(4, note(" a")), accepted},
      {std::vector(5, note("a")), "Attach up to 4 files."},
      {{note(longest_name)}, accepted},
      {{note(longest_name + "e")}, "Invalid attachment name."},
      {{note("\u00A0 ")}, "Invalid attachment name."},
      {{note("a\tb")}, "Invalid attachment name."},
      {{file("a", "Text/Plain", "x")}, "a: this file type cannot be sent to mission models."},
      {{note("a", 0)}, "a: attachment is empty or invalid."},
      {{{"a", "text/plain", "eA"}}, "a: attachment is empty or invalid."},
      {{note("a", 256 * kib)}, accepted},
      {{note("a", 256 * kib + 1)}, "a: attachment exceeds the 256 KiB limit."},
      {{note("a", 200 * kib), note("b", 200 * kib)}, "Text attachments exceed the 256 KiB total limit."},
      {{picture(4096 * kib + 3)}, "p: attachment exceeds the 4 MiB limit."},
      {{picture(4096 * kib), note("a")}, "Attachments exceed the 4 MiB total limit."},
      {{file("a", "text/csv", "\xFF")}, mismatch},
      {{file("a", "image/jpeg", png)}, mismatch},
      {{file("a", "image/webp", "RIFF1234WAVE")}, mismatch},
      {{file("a", "audio/wav", "RIFF1234WAVE"), file("b", "audio/mpeg", "\xFF\xE0zz")}, accepted},
      {{file("a", "audio/mpeg", "ID3456789")}, mismatch},
  };
  for (const auto& [files, expected] : cases) EXPECT_EQ(error_of(validate_attachments(files)), expected);
}

TEST(Attachments, ReachTheModelOnceAndAreOnlyNamedAfterwards) {
  // These files skip validation, which would refuse the three-byte MP3; building the message does
  // not check signatures again.
  const std::vector<DecodedAttachment> files = {
      {"p.png", "image/png", png}, {"n.md", "text/markdown", "# Hi\n"}, {"s.mp3", "audio/mpeg", "ID3"}};

  const auto message = must(attachment_model_parts("", files));
  // The third line break before the audio line is the note's own; the other two separate the
  // blocks.
  EXPECT_EQ(message.content, "Attached image: p.png\n\nAttached file: n.md\n# Hi\n\n\nAttached audio: s.mp3");
  EXPECT_THAT(message.images, testing::ElementsAre(core::ImagePart{"image/png", encode_base64(png)}));
  EXPECT_THAT(message.media,
              testing::ElementsAre(core::MediaPart{core::MediaKind::Audio, "audio/mpeg", "SUQz"}));

  const auto payload = attachments_payload_json(std::span(files).first(1));
  EXPECT_EQ(payload, R"({"attachments":[{"mimeType":"image/png","name":"p.png"}]})");
  EXPECT_EQ(payload_attachment_count(payload), 1U);
  EXPECT_EQ(attachment_history_message("Look", payload),
            core::ModelMessage::user("Look\n\nPreviously attached (contents omitted): p.png"));
  EXPECT_EQ(attachment_history_message("Look", "{").content, "Look");
}

TEST(Attachments, APdfWithoutUsableTextIsRefused) {
  // Leaves 5 bytes of the text budget, so the letter, readable by itself, fails on the shared
  // total.
  const DecodedAttachment filler{"n", "text/plain", std::string(256 * kib - 5, 'x')};
  // Needs pdftotext on the machine: without it the last two cases would report that the PDF could
  // not be read.
  const std::pair<std::vector<DecodedAttachment>, std::string> cases[] = {
      {{{"a.pdf", "application/pdf", "%PDF-1.7 and no more"}}, "a.pdf: could not read PDF text."},
      {{pdf("drawing.pdf")}, "drawing.pdf: no extractable text in this PDF."},
      {{filler, pdf("letter.pdf")}, "Text attachments exceed the 256 KiB total limit."},
  };
  for (const auto& [files, expected] : cases)
    EXPECT_EQ(error_of(attachment_model_parts("", files)), expected);
}

}  // namespace
}  // namespace tavix::chat_attachments
