/*
 * Splits a BROWSER value into commands with the address filled in, and words the message for an
 * address that nothing opened. The two functions are independent, and neither starts a program.
 */
#include "system/browsers.h"

#include <tavix/base/text.h>
#include <tavix/net/url.h>

namespace tavix::system {
namespace {

constexpr std::string_view placeholder = "%s";

// Printf's reading of one word: "%s" is the address and "%%" a percent sign.
std::string fill_in(std::string_view word, std::string_view url) {
  std::string filled;
  for (std::size_t at = 0; at < word.size(); ++at) {
    // A percent sign before any other character, or at the end of the word, stays as it is: "50%"
    // is still "50%".
    if (word[at] == '%' && at + 1 < word.size() && (word[at + 1] == 's' || word[at + 1] == '%')) {
      // Steps over the second character too, so it is not read again: "%%s" becomes "%s", not a
      // percent sign and the address.
      filled += word[++at] == 's' ? url : "%";
    } else {
      filled += word[at];
    }
  }
  return filled;
}

bool is_mail(std::string_view url) {
  const auto scheme = text::split_once(url, ":");
  return scheme && text::equals_ignoring_ascii_case(scheme->before, "mailto");
}

// For mail, the domain of the first recipient.
std::string host_of(std::string_view url) {
  if (const auto parsed = net::Url::parse(url); parsed && parsed->is_web()) return parsed->host;
  if (!is_mail(url)) return {};
  const auto address = text::split_once(url, ":")->after;
  // The query is cut off before the split at commas, so a comma in a subject does not count as one
  // between recipients.
  const auto recipients = text::split_once(address, "?");
  const auto first = text::split(recipients ? recipients->before : address, ",").front();
  const auto domain = text::split_once(first, "@");
  return domain ? text::to_ascii_lower(text::decode_lossy(domain->after)) : std::string();
}

}  // namespace

std::vector<std::vector<std::string>> browser_commands(std::string_view browsers, std::string_view url) {
  std::vector<std::vector<std::string>> commands;
  for (const auto entry : text::split(browsers, ":")) {
    const auto words = text::split_whitespace(entry);
    // Empty parts, as in "::  :", have no words and give no command.
    if (words.empty() || words.front() == "xdg-open") continue;
    auto& command = commands.emplace_back();
    // Decided for the whole entry: when one word has the place, the others are still filled in, so
    // "100%%" becomes "100%", and no address is added at the end. Without a place, the words stay
    // untouched.
    const bool names_place = entry.contains(placeholder);
    for (const auto word : words) command.push_back(names_place ? fill_in(word, url) : std::string(word));
    if (!names_place) command.emplace_back(url);
  }
  return commands;
}

std::string nothing_opens(std::string_view url) {
  const auto host = host_of(url);
  const std::string_view program = is_mail(url) ? "mail program" : "browser";
  if (host.empty())
    return fmt::format("Nothing on this computer could open the link. Set a default {}, and try again.",
                       program);
  return fmt::format("Nothing on this computer could open the link to {}. Set a default {}, and try again.",
                     host, program);
}

}  // namespace tavix::system
