// A bot's fictional professional identity: written by its model when that works, made up here otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/time.h>
#include <tavix/json/record.h>

namespace tavix {

struct CareerEntry {
  std::string title;
  std::int32_t from_year = 0;
  std::int32_t to_year = 0;
  std::string responsibility;
  std::string project;

  bool operator==(const CareerEntry&) const = default;

  static constexpr auto fields = json::fields("title", &CareerEntry::title,                    //
                                              "fromYear", &CareerEntry::from_year,             //
                                              "toYear", &CareerEntry::to_year,                 //
                                              "responsibility", &CareerEntry::responsibility,  //
                                              "project", &CareerEntry::project);
};

struct ProfessionalProfile {
  std::string full_name;
  std::uint8_t age = 0;
  std::string title;
  std::string seniority;
  std::uint8_t experience_years = 0;
  std::vector<std::string> skills;
  std::string summary;
  std::vector<CareerEntry> career;

  bool operator==(const ProfessionalProfile&) const = default;

  static constexpr auto fields = json::fields("fullName", &ProfessionalProfile::full_name,                //
                                              "age", &ProfessionalProfile::age,                           //
                                              "title", &ProfessionalProfile::title,                       //
                                              "seniority", &ProfessionalProfile::seniority,               //
                                              "experienceYears", &ProfessionalProfile::experience_years,  //
                                              "skills", &ProfessionalProfile::skills,                     //
                                              "summary", &ProfessionalProfile::summary,                   //
                                              "career", &ProfessionalProfile::career);
};

// A profile made without a model, under a random name. It always passes check_generated_profile().
ProfessionalProfile generate_professional_profile(std::string_view role, std::string_view duties,
                                                  Timestamp now);

// A model's reply as a profile, exactly as written; nothing unless every field is plausible and the
// career runs without a gap up to the year of `now`.
std::optional<ProfessionalProfile> check_generated_profile(std::string_view reply, Timestamp now);

}  // namespace tavix
