/*
 * Turns raw mail into the fields that the rest of corporate mail uses, and outgoing mail into
 * bytes for the wire, both through GMime. Reading first counts the separators in address headers,
 * then parses, then picks out the sender, the ids and one text body. Writing first checks the
 * addresses and ids, then builds the message header by header. The public functions that touch
 * GMime take its lock first and hold it until their GMime objects are gone; the helpers take for
 * granted that it is held.
 */
#include "corporate_mail/mime.h"

#include <algorithm>
#include <mutex>

#include <gmime/gmime.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/charset.h>
#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

#include "corporate_mail/addresses.h"

namespace tavix::corporate_mail {
namespace {

constexpr std::size_t body_characters = 18'000;
constexpr std::ptrdiff_t max_address_separators = 1000;

template <typename T>
using Owned = CHandle<T, g_object_unref>;

// GMime fills tables of its own as it goes, so one thread uses it at a time. No call waits for anything.
std::unique_lock<std::mutex> enter_gmime() {
  // Initialisation runs under the lock, once, on the first entry. The caller must keep the
  // returned lock in a named variable, since a discarded one unlocks at once.
  static std::mutex mutex;
  std::unique_lock lock(mutex);
  [[maybe_unused]] static const bool initialised = (g_mime_init(), true);
  return lock;
}

// The stream copies the bytes, so it may outlive the buffer it was made from.
Owned<GMimeStream> stream_of(std::string_view bytes) {
  return Owned<GMimeStream>(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
}

// The view points into the stream's own memory: it holds only while the stream lives and is not
// written to.
std::string_view bytes_in(const Owned<GMimeStream>& stream) {
  const auto* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  return {reinterpret_cast<const char*>(array->data), array->len};
}

bool names_addresses(std::string_view line) {
  constexpr std::string_view fields[] = {"from", "sender", "reply-to", "to", "cc", "bcc"};
  // Blanks before the colon are dropped, so "From : a" still counts as a From header. A line
  // without a colon is compared whole.
  const auto name = text::trim_end(line.substr(0, line.find(':')), " \t");
  return std::ranges::any_of(fields,
                             [&](auto field) { return text::equals_ignoring_ascii_case(name, field); });
}

// GMime parses every address header, in attached messages too. It recurses for each group that is opened
// ("a:a:a:…") until the stack overflows, and takes quadratic time over a list of bare words ("a,a,a,…").
bool has_hostile_addresses(std::string_view bytes) {
  // Lines of the body are examined like headers, because an attached message has its headers
  // there. A folded line adds to the count of the header it continues, and any other line starts
  // again at 0. A "To:" line with 600 commas counts 601 with its colon; a folded line with 400
  // more makes 1001, which is over the limit.
  bool in_addresses = false;
  std::ptrdiff_t separators = 0;
  for (const auto line : text::lines(bytes)) {
    if (!line.starts_with(' ') && !line.starts_with('\t')) {
      in_addresses = names_addresses(line);
      separators = 0;
    }
    if (in_addresses) separators += std::ranges::count(line, ':') + std::ranges::count(line, ',');
    if (separators > max_address_separators) return true;
  }
  return false;
}

Result<Owned<GMimeMessage>> parse(std::string_view bytes) {
  Owned<GMimeMessage> message;
  // A message over the limit never reaches the parser, and fails with the same error as one that
  // GMime cannot parse.
  if (!has_hostile_addresses(bytes)) {
    const Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream_of(bytes).get()));
    message.reset(g_mime_parser_construct_message(parser.get(), nullptr));
  }
  if (!message) return fail("Invalid message format");
  return message;
}

GMimeHeader* first_header(GMimeMessage* message, const char* name) {
  return g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(message)), name);
}

// Unfolded, with its encoded words decoded.
std::optional<std::string> header_text(GMimeMessage* message, const char* name) {
  auto* header = first_header(message, name);
  const char* value = header ? g_mime_header_get_value(header) : nullptr;
  return value ? std::optional(text::decode_lossy(value)) : std::nullopt;
}

// From the raw header: once decoded, a display name can read as an address, or hide the real one.
std::string sole_sender(GMimeMessage* message) {
  // No From header, several addresses or a group all give an empty string, so a caller never gets
  // one sender picked out of many.
  auto* header = first_header(message, "From");
  const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
  const Owned<InternetAddressList> list(raw ? internet_address_list_parse(nullptr, raw) : nullptr);
  if (!list || internet_address_list_length(list.get()) != 1) return {};
  auto* entry = internet_address_list_get_address(list.get(), 0);
  if (!INTERNET_ADDRESS_IS_MAILBOX(entry)) return {};

  // GMime turns an "xn--" domain into Unicode; the second form turns it back.
  for (const auto form : {internet_address_mailbox_get_addr, internet_address_mailbox_get_idn_addr}) {
    const char* address = form(INTERNET_ADDRESS_MAILBOX(entry));
    if (address && valid_mail_address(address)) return address;
  }
  return {};
}

std::optional<std::string> decoded_text(GMimePart* part) {
  auto* content = g_mime_part_get_content(part);
  const Owned<GMimeStream> decoded(g_mime_stream_mem_new());
  // Writing the content out undoes its transfer encoding, such as base64. The charset is applied
  // afterwards, to the bytes that come out.
  if (!content || g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) return std::nullopt;
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  return text::decode_charset(bytes_in(decoded), charset ? charset : "");
}

// The first text of that subtype, depth first, outside all attachments. GMime bounds the depth.
std::optional<std::string> find_body_part(GMimeObject* part, const char* subtype) {
  if (!part) return std::nullopt;
  const char* disposition = g_mime_object_get_disposition(part);
  // A part without a disposition counts as inline. Any other disposition leaves out the part and
  // all that is nested in it.
  if (disposition && !text::equals_ignoring_ascii_case(disposition, "inline")) return std::nullopt;

  // An attached message is neither a multipart nor a plain part to GMime, so its text is not taken
  // for the body of the mail around it.
  if (GMIME_IS_MULTIPART(part)) {
    auto* parts = GMIME_MULTIPART(part);
    for (int index = 0; index < g_mime_multipart_get_count(parts); ++index) {
      if (auto body = find_body_part(g_mime_multipart_get_part(parts, index), subtype)) return body;
    }
  } else if (GMIME_IS_PART(part) &&
             g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", subtype)) {
    // When the content cannot be decoded this is empty, and the multipart above goes on to its
    // next part.
    return decoded_text(GMIME_PART(part));
  }
  return std::nullopt;
}

std::string body_of(GMimeMessage* message, const KnownSecrets* secrets) {
  // The whole tree is searched for plain text before any HTML is considered, so a plain part wins
  // even when it comes after an HTML one. HTML is returned with its markup.
  for (const char* subtype : {"plain", "html"}) {
    if (const auto body = find_body_part(g_mime_message_get_mime_part(message), subtype)) {
      return std::string(first_characters(*body, body_characters, secrets));
    }
  }
  return {};
}

// A line break in a name or subject could otherwise begin a header of its own. "Hi\r\nBcc: x"
// becomes "Hi  Bcc: x", with a space for each control character.
std::string on_one_line(std::string_view value) {
  std::string line;
  for (const auto character : text::characters(value)) {
    text::append_character(line, text::is_control(character) ? U' ' : character);
  }
  return line;
}

// One id to a line and exactly as given, where GMime would rewrite those that it finds unusual.
void add_id_header(GMimeMessage* message, const char* name, std::span<const std::string> ids) {
  // The header is added empty first, because a raw value can only be set on one that exists. The
  // ids A and B then give " A\n B\n", where the space before B makes its line a continuation.
  g_mime_object_append_header(GMIME_OBJECT(message), name, "", nullptr);
  g_mime_header_set_raw_value(first_header(message, name),
                              fmt::format(" {}\n", text::join(ids, "\n ")).c_str());
}

// The pairs of CR and LF are replaced before single CRs; in the other order each pair would become
// two line breaks.
Owned<GMimePart> text_part(std::string_view body) {
  // A bare carriage return must not reach the wire, where servers disagree on whether it ends a line.
  const auto lines = text::replace_all(text::replace_all(body, "\r\n", "\n"), "\r", "\n");
  const Owned<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream_of(lines).get(), GMIME_CONTENT_ENCODING_DEFAULT));
  Owned<GMimePart> part(g_mime_part_new_with_type("text", "plain"));
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", "utf-8");
  g_mime_part_set_content(part.get(), content.get());
  // Quoted-printable turns UTF-8 text and long lines into short lines of ASCII.
  g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  return part;
}

Result<std::string> wire_form(GMimeMessage* message) {
  const CHandle<GMimeFormatOptions, g_mime_format_options_free> format(g_mime_format_options_new());
  // The parts are built with bare LF, and become CRLF only here.
  g_mime_format_options_set_newline_format(format.get(), GMIME_NEWLINE_FORMAT_DOS);
  const Owned<GMimeStream> written(g_mime_stream_mem_new());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message), format.get(), written.get()) < 0) {
    return fail("Invalid email");
  }
  return std::string(bytes_in(written));
}

}  // namespace

// The character cut is made first and its size in bytes passed on, as first_bytes() counts bytes.
// The result is a view, so the text must outlive it.
std::string_view first_characters(std::string_view text, std::size_t count, const KnownSecrets* secrets) {
  const auto cut = text::first_characters(text, count);
  return secrets ? secrets->first_bytes(text, cut.size()) : cut;
}

Result<ParsedMail> parse_mail_message(std::string_view bytes, MailId id, const KnownSecrets* secrets) {
  // Declared before the message, so that it is released after the message is freed.
  const auto gmime = enter_gmime();
  const auto message = TRY(parse(bytes));
  ParsedMail mail{.reply_to = sole_sender(message.get()),
                  .message_id = header_text(message.get(), "Message-ID"),
                  .references = header_text(message.get(), "References")};
  // compose_mail() puts the same test to each id it is given. The References header is passed on
  // unchecked.
  if (mail.message_id && !valid_message_id(*mail.message_id)) mail.message_id.reset();
  // "from" is the decoded header as written, display name included, while "replyTo" is the address
  // taken from the raw header. The two need not agree.
  mail.summary = json::Object{{"autoSubmitted", header_text(message.get(), "Auto-Submitted")},
                              {"body", body_of(message.get(), secrets)},
                              {"from", header_text(message.get(), "From").value_or("")},
                              {"replyTo", mail.reply_to},
                              {"subject", header_text(message.get(), "Subject").value_or("")},
                              {"uid", id.uid},
                              {"uidValidity", id.uid_validity}};
  return mail;
}

// A header that is absent stays empty here, where parse_mail_message() gives an empty string.
Result<MailHeading> parse_mail_heading(std::string_view header_section) {
  const auto gmime = enter_gmime();
  const auto message = TRY(parse(header_section));
  return MailHeading{.from = header_text(message.get(), "From"),
                     .subject = header_text(message.get(), "Subject"),
                     .date = header_text(message.get(), "Date")};
}

Result<std::string> compose_mail(const OutgoingMail& mail, Timestamp date) {
  // These checks need no GMime, so they come before the lock.
  if (!valid_mail_address(mail.sender)) return fail("Invalid sender");
  if (!valid_mail_address(mail.recipient)) return fail("Invalid recipient");
  if (!std::ranges::all_of(mail.references, valid_message_id)) return fail("Invalid email");

  const auto gmime = enter_gmime();
  const Owned<GMimeMessage> message(g_mime_message_new(/*pretty_headers=*/false));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, on_one_line(mail.sender_name).c_str(),
                             mail.sender.c_str());
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr, mail.recipient.c_str());
  g_mime_message_set_subject(message.get(), on_one_line(mail.subject).c_str(), "utf-8");
  const CHandle<GDateTime, g_date_time_unref> moment(g_date_time_new_from_unix_utc(unix_seconds(date)));
  g_mime_message_set_date(message.get(), moment.get());
  g_mime_message_set_message_id(message.get(),
                                (new_id() + mail.sender.substr(mail.sender.find('@'))).c_str());
  // For the references A, B and C, In-Reply-To names C alone and References all three, oldest
  // first as given.
  if (!mail.references.empty()) {
    add_id_header(message.get(), "In-Reply-To", std::span(mail.references).last(1));
    add_id_header(message.get(), "References", mail.references);
  }
  const auto part = text_part(mail.body);
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part.get()));
  return wire_form(message.get());
}

}  // namespace tavix::corporate_mail
