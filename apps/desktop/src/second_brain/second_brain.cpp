/*
 * Turns crew events into lines of a Markdown log per team and day, and reads the recent ones back
 * as text for a prompt. Both directions go through team_vault, which checks the id and creates the
 * folders. Writers take a lock file beside the logs, look for the event's marker, and only then
 * append, so the log itself is the record of what has been written. Readers take no lock and treat
 * a file they cannot use as empty.
 */
#include "second_brain/second_brain.h"

#include <algorithm>
#include <vector>

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/os/files.h>

namespace tavix {
namespace {

constexpr std::size_t max_day_file_bytes = 8 * 1024 * 1024;
constexpr std::size_t max_field_characters = 1200;

constexpr std::size_t max_read_bytes = 256 * 1024;
constexpr std::size_t memory_fact_characters = 1800;
constexpr std::size_t memory_line_characters = 650;
constexpr std::size_t memory_lines = 12;
constexpr int memory_days = 7;

os::Path day_file(const os::Path& vault, Date day) {
  return vault / "wiki" / "team" / (format_date(day) + ".md");
}

// One field of a log line. It cannot start a line or a field, nor forge the marker of another event.
std::string strip_comment_markers(std::string_view text) {
  // The check runs after each byte added, so removing one opener cannot leave another behind. From
  // "<!<!----", the inner "<!--" goes first, leaving "<!"; the next two dashes complete a new
  // opener, which goes too.
  constexpr std::string_view opener = "<!--";
  std::string field;
  for (const char byte : text) {
    field += (byte == '\n' || byte == '\r' || byte == '|') ? ' ' : byte;
    if (field.ends_with(opener)) field.resize(field.size() - opener.size());
  }
  return std::string(text::first_characters(field, max_field_characters));
}

// Takes the offset in force at that very moment, so the result follows daylight saving time.
std::string local_time_of_day(Timestamp moment) {
  const auto local = moment + local_offset(moment);
  const std::chrono::hh_mm_ss time(local - std::chrono::floor<std::chrono::days>(local));
  return fmt::format("{:02}:{:02}", time.hours().count(), time.minutes().count());
}

// A meeting's event has the meeting's id; other events have bare digits.
bool has_page(const CrewEvent& event) {
  constexpr std::size_t hyphenated_size = 36;
  // The size tells the hyphenated form from 32 bare digits. Since the id becomes a file name,
  // parsing it also keeps path separators out.
  return event.area == "Roundtable" && event.id.size() == hyphenated_size && Uuid::parse(event.id);
}

// A page that exists belongs to whoever has edited it since.
Result<> write_page_once(const os::Path& vault, const CrewEvent& event) {
  const auto page = vault / "wiki" / (event.id + ".md");
  const auto existing = os::open_regular_file(page, os::Links::Refuse);
  if (existing) return {};
  // Only a missing file may be written. A link or an unreadable page is an error, and the caller
  // then logs nothing.
  if (existing.error().kind() != std::errc::no_such_file_or_directory) return fail(existing.error());
  return os::replace_file(page, fmt::format("---\ntags: [roundtable]\ndate: {}\n---\n\n{}\n",
                                            format_date(event.day), event.summary));
}

std::string read_capped_text(const os::Path& path) {
  const auto file = os::open_regular_file(path, os::Links::Refuse);
  if (!file) return {};
  // One byte more tells whether the cap falls inside a character.
  const auto bytes = os::read_up_to(*file, max_read_bytes + 1).value_or("");
  // If the cap splits a character, the part before it is kept. Text that is not UTF-8 for another
  // reason counts as empty.
  const auto capped = text::first_bytes(bytes, max_read_bytes);
  return text::is_valid_utf8(capped) ? std::string(capped) : std::string();
}

}  // namespace

Result<os::Path> SecondBrain::team_vault(std::string_view team) const {
  // Without dots and slashes, an id such as ".." or "a/b" cannot lead out of the folder. The byte
  // is unsigned so that those of "é" compare as 0x80 or more and are refused.
  const auto is_allowed = [](unsigned char byte) {
    return byte == '-' || byte == '_' || (byte < 0x80 && text::is_alphanumeric(byte));
  };
  if (team.empty() || !std::ranges::all_of(team, is_allowed)) return fail("invalid team id");

  auto vault = data_folder_ / "Second Brain" / team;
  // Runs from the outermost folder inwards, so that each level is checked before anything is
  // created beneath it.
  for (const auto& folder : {vault.parent_path(), vault, vault / "wiki", vault / "wiki" / "team"}) {
    TRY(os::create_real_folder(folder));
  }
  return vault;
}

Result<> SecondBrain::append_crew_log(const CrewEvent& event) const {
  const auto vault = TRY(team_vault(event.team));
  const auto path = day_file(vault, event.day);
  // One lock serves all days of the team. It must be held from the search for the marker to the
  // append, or two writers could both miss the marker and log the event twice.
  const auto lock = TRY(os::open_for_append(path.parent_path() / ".crew.lock"));
  TRY(os::lock_exclusively(lock));

  const auto file = TRY(os::open_for_append(path));
  // The extra byte tells a file of exactly 8 MiB, which is accepted, from a larger one.
  const auto log = TRY(os::read_up_to(file, max_day_file_bytes + 1));
  if (log.size() > max_day_file_bytes) return fail("the crew log of that day is too large");
  if (!text::is_valid_utf8(log)) return fail("the crew log of that day is not UTF-8 text");
  const auto marker = fmt::format("<!-- tavix:{} -->", event.id);
  if (log.contains(marker)) return {};

  std::string addition;
  if (log.empty()) {
    addition =
        fmt::format("---\ntype: crew-log\ndate: {}\ntags: [crew]\nai-first: true\nconfidence: stated\n---\n",
                    format_date(event.day));
  }
  auto link = event.id;
  if (has_page(event)) {
    // The page comes before the log line. If the append then fails, a retry finds no marker,
    // leaves the page alone and adds the line; in the other order, a failed page would never be
    // retried.
    TRY(write_page_once(vault, event));
    link = fmt::format("[[{}]]", event.id);
  }
  addition += fmt::format("\n- {} | {} | {} | {} | {} {}\n", local_time_of_day(clock_.now()),
                          strip_comment_markers(event.agent), event.area,
                          strip_comment_markers(event.summary), link, marker);
  return os::append_whole(file, addition);
}

std::string SecondBrain::read_team_memory(std::string_view team) const {
  const auto vault = team_vault(team);
  if (!vault) return {};

  std::vector<std::string> entries;
  const auto today = local_date(clock_.now());
  // Ages 0 to 6 cover today and the six days before it, newest first. Within a day, lines are
  // taken from the top until twelve are collected overall.
  for (int age = 0; age < memory_days && entries.size() < memory_lines; ++age) {
    const auto day = today - std::chrono::days(age);
    const auto log = read_capped_text(day_file(*vault, day));
    for (const auto line : text::lines(log)) {
      if (entries.size() == memory_lines) break;
      // Passes over front matter and blank lines, which hold no field separator.
      if (!line.contains('|')) continue;
      entries.push_back(
          fmt::format("{} {}", format_date(day), text::first_characters(line, memory_line_characters)));
    }
  }
  const auto facts = read_capped_text(*vault / "CRITICAL_FACTS.md");
  // Trimming turns the lone line break that is left without facts and events into an empty string.
  return std::string(text::trim(fmt::format("{}\n{}", text::first_characters(facts, memory_fact_characters),
                                            text::join(entries, "\n"))));
}

}  // namespace tavix
