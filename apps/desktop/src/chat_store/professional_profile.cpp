#include "chat_store/professional_profile.h"

#include <algorithm>
#include <array>

#include <tavix/base/crypto.h>
#include <tavix/base/text.h>

#include "embedded/chat_store_data.h"

namespace tavix {
namespace {

constexpr std::size_t max_reply_bytes = 16384;
constexpr std::size_t max_name_bytes = 100;
constexpr std::size_t max_text_bytes = 1000;
constexpr std::size_t max_skills = 12;
constexpr std::size_t max_career_entries = 8;
constexpr int adult_age = 18;
constexpr int max_age = 85;
constexpr int first_job_age = 23;

struct Seniority {
  std::string_view name;
  int minimum_years;
};

constexpr Seniority junior{"Junior", 0};
constexpr Seniority mid_level{"Mid-level", 3};
constexpr Seniority senior{"Senior", 7};
constexpr std::array seniorities{junior, mid_level, senior, Seniority{"Lead", 9}};

struct Background {
  std::vector<std::string> skills;
  std::string responsibility;
  std::string project;

  static constexpr auto fields = json::fields("skills", &Background::skills,                  //
                                              "responsibility", &Background::responsibility,  //
                                              "project", &Background::project);
};

struct ProfileWords {
  std::vector<std::string> given_names;
  std::vector<std::string> family_names;
  std::vector<std::string> senior_words;
  std::vector<std::string> junior_words;
  std::vector<std::string> software_words;
  Background software;
  Background general;

  static constexpr auto fields = json::fields("givenNames", &ProfileWords::given_names,        //
                                              "familyNames", &ProfileWords::family_names,      //
                                              "seniorWords", &ProfileWords::senior_words,      //
                                              "juniorWords", &ProfileWords::junior_words,      //
                                              "softwareWords", &ProfileWords::software_words,  //
                                              "software", &ProfileWords::software,             //
                                              "general", &ProfileWords::general);
};

const ProfileWords& profile_words() {
  static const auto words = json::read<ProfileWords>(chat_store_data().at("profile_words.json")).value();
  return words;
}

int year_of(Timestamp moment) {
  return static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(moment)).year());
}

const std::string& any_of(const std::vector<std::string>& choices) {
  return choices[crypto::random_below(choices.size())];
}

// The first line that is not blank, cut to what a profile may hold.
std::string_view first_line_or(std::string_view lines, std::string_view fallback) {
  const auto trimmed = text::trim(lines);
  if (trimmed.empty()) return fallback;
  return text::trim(text::first_bytes(trimmed.substr(0, trimmed.find('\n')), max_text_bytes));
}

// Whole words only: "international" names no intern.
bool mentions(std::string_view title, const std::vector<std::string>& words) {
  auto spaced = " " + text::to_ascii_lower(title) + " ";
  std::ranges::replace_if(spaced, [](char byte) { return byte < 'a' || byte > 'z'; }, ' ');
  return std::ranges::any_of(words,
                             [&](const std::string& word) { return spaced.contains(" " + word + " "); });
}

Seniority seniority_of(std::string_view title) {
  if (mentions(title, profile_words().junior_words)) return junior;
  return mentions(title, profile_words().senior_words) ? senior : mid_level;
}

bool is_plausible_text(const std::string& value) {
  return value.size() <= max_text_bytes && !text::is_blank(value);
}

bool is_plausible_name(std::string_view name) {
  constexpr std::u32string_view marks = U" '-\u2019";
  return name.size() <= max_name_bytes && text::split_whitespace(name).size() >= 2 &&
         std::ranges::all_of(text::characters(name), [&](char32_t character) {
           return text::is_alphabetic(character) || marks.contains(character);
         });
}

bool has_plausible_experience(const ProfessionalProfile& profile) {
  const auto seniority = std::ranges::find(seniorities, profile.seniority, &Seniority::name);
  return seniority != seniorities.end() && profile.age <= max_age &&
         profile.experience_years >= seniority->minimum_years &&
         profile.experience_years <= profile.age - adult_age;
}

bool has_plausible_skills(const ProfessionalProfile& profile) {
  return !profile.skills.empty() && profile.skills.size() <= max_skills &&
         std::ranges::all_of(profile.skills, is_plausible_text);
}

// Each step begins in the year in which the one before it ended.
bool has_unbroken_career(const ProfessionalProfile& profile, int current_year) {
  if (profile.career.empty() || profile.career.size() > max_career_entries) return false;
  int year = current_year - profile.experience_years;
  for (const auto& entry : profile.career) {
    if (entry.from_year != year || entry.to_year < year) return false;
    if (!is_plausible_text(entry.title) || !is_plausible_text(entry.responsibility) ||
        !is_plausible_text(entry.project)) {
      return false;
    }
    year = entry.to_year;
  }
  return year == current_year;
}

}  // namespace

ProfessionalProfile generate_professional_profile(std::string_view role, std::string_view duties,
                                                  Timestamp now) {
  const auto& words = profile_words();
  const std::string title(first_line_or(role, "Generalist"));
  const auto seniority = seniority_of(title);
  const auto& background = mentions(title, words.software_words) ? words.software : words.general;
  const int years = seniority.minimum_years + 1 + static_cast<int>(crypto::random_below(2));
  const int current_year = year_of(now);

  return {.full_name = any_of(words.given_names) + " " + any_of(words.family_names),
          .age = static_cast<std::uint8_t>(first_job_age + years + static_cast<int>(crypto::random_below(6))),
          .title = title,
          .seniority = std::string(seniority.name),
          .experience_years = static_cast<std::uint8_t>(years),
          .skills = background.skills,
          .summary = std::string(first_line_or(duties, background.responsibility)),
          .career = {{.title = title,
                      .from_year = current_year - years,
                      .to_year = current_year,
                      .responsibility = background.responsibility,
                      .project = background.project}}};
}

std::optional<ProfessionalProfile> check_generated_profile(std::string_view reply, Timestamp now) {
  if (reply.size() > max_reply_bytes) return std::nullopt;
  auto profile = json::read<ProfessionalProfile>(reply).ok();
  const bool plausible = profile && is_plausible_name(profile->full_name) &&
                         has_plausible_experience(*profile) && is_plausible_text(profile->title) &&
                         is_plausible_text(profile->summary) && has_plausible_skills(*profile) &&
                         has_unbroken_career(*profile, year_of(now));
  if (!plausible) return std::nullopt;
  return profile;
}

}  // namespace tavix
