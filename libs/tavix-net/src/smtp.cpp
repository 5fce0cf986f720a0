#include <tavix/net/smtp.h>

#include "curl_setup.h"

namespace tavix::net {
namespace {

std::size_t take_from_message(char* buffer, std::size_t, std::size_t size, void* unsent) {
  auto& rest = *static_cast<std::string_view*>(unsent);
  const auto taken = rest.copy(buffer, size);
  rest.remove_prefix(taken);
  return taken;
}

// libcurl calls this at least once a second.
int abort_if_stopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

// libcurl writes an address into its command as it is.
bool fits_in_a_command(std::string_view address) {
  return address.find_first_of(std::string_view("\r\n\0<>", 5)) == std::string_view::npos;
}

}  // namespace

Result<> submit_mail(const MailSubmission& mail, const NetworkOptions& options, Duration limit,
                     std::stop_token stop) {
  if (!fits_in_a_command(mail.sender) || !fits_in_a_command(mail.recipient)) {
    return fail("invalid envelope address");
  }
  initialise_curl();
  std::string_view unsent = mail.message;
  TextList recipients;
  append(recipients, mail.recipient);
  const long seconds = std::max<long>(1, std::chrono::ceil<std::chrono::seconds>(limit).count());

  const CHandle<CURL, curl_easy_cleanup> transfer(curl_easy_init());
  const auto set = [&](CURLoption option, auto value) { curl_easy_setopt(transfer.get(), option, value); };
  const auto route = apply_network_options(transfer.get(), mail.server, options);
  // The path is the name that we greet with; without one, libcurl would give away the machine's.
  set(CURLOPT_URL, fmt::format("smtps://{}:{}/localhost", mail.server.host, mail.server.port).c_str());
  set(CURLOPT_PROTOCOLS_STR, "smtps");
  set(CURLOPT_PROXY, "");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_QUICK_EXIT, 1L);
  set(CURLOPT_TIMEOUT, seconds);
  // The closing QUIT stands outside the limit above. These two keep it under one of its own.
  set(CURLOPT_FORBID_REUSE, 1L);
  set(CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  set(CURLOPT_USERNAME, mail.user.c_str());
  set(CURLOPT_PASSWORD, mail.password.c_str());
  set(CURLOPT_MAIL_FROM, mail.sender.c_str());
  set(CURLOPT_MAIL_RCPT, recipients.get());
  set(CURLOPT_UPLOAD, 1L);
  set(CURLOPT_READFUNCTION, take_from_message);
  set(CURLOPT_READDATA, &unsent);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, abort_if_stopped);
  set(CURLOPT_XFERINFODATA, &stop);

  if (const auto code = curl_easy_perform(transfer.get()); code != CURLE_OK) {
    return fail(curl_easy_strerror(code));
  }
  return {};
}

}  // namespace tavix::net
