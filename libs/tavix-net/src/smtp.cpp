#include <optional>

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

constexpr int poll_milliseconds = 60'000;  // libcurl shortens it to its own next timer

int abort_if_stopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

// Runs the transfer to its end. A stop wakes the wait at once, and abort_if_stopped() then fails the transfer
// from inside libcurl: taking the handle away in the middle can hold the thread until the server's time-out.
CURLcode perform_waking_on_stop(CURL* transfer, const std::stop_token& stop) {
  const CHandle<CURLM, curl_multi_cleanup> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), transfer) != CURLM_OK) return CURLE_FAILED_INIT;
  const std::stop_callback wake(stop, [&] { curl_multi_wakeup(multi.get()); });
  std::optional<CURLcode> code;
  while (!code) {
    int count = 0;
    if (curl_multi_perform(multi.get(), &count) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &count)) {
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    if (!code) curl_multi_poll(multi.get(), nullptr, 0, poll_milliseconds, nullptr);
  }
  curl_multi_remove_handle(multi.get(), transfer);
  return *code;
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
  TRY(initialise_curl());
  std::string_view unsent = mail.message;
  TextList recipients;
  append(recipients, mail.recipient);
  const long seconds = std::max<long>(1, std::chrono::ceil<std::chrono::seconds>(limit).count());

  const CHandle<CURL, curl_easy_cleanup> transfer(curl_easy_init());
  CurlOptions transfer_options(transfer.get());
  const auto set = [&](CURLoption option, auto value) { transfer_options.set(option, value); };
  const auto route = apply_network_options(transfer_options, mail.server, options);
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
  TRY(transfer_options.check());

  if (const auto code = perform_waking_on_stop(transfer.get(), stop); code != CURLE_OK) {
    return fail(curl_easy_strerror(code));
  }
  return {};
}

}  // namespace tavix::net
