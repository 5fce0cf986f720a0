/*
 * Describes a business choice as a record that is read and written as JSON by field name, with its
 * category spelled as one of four lower-case words.
 */
#pragma once

#include <string>

#include <tavix/json/record.h>

namespace tavix::announcements::mission {

enum class BusinessCategory { Budget, Pricing, Strategy, Commitment };

// These spellings are the JSON form of a category, so changing one makes records written with the
// old word unreadable.
constexpr auto enum_names(BusinessCategory) {
  return names<BusinessCategory>({{BusinessCategory::Budget, "budget"},
                                  {BusinessCategory::Pricing, "pricing"},
                                  {BusinessCategory::Strategy, "strategy"},
                                  {BusinessCategory::Commitment, "commitment"}});
}

// A business choice that a plan's Director hands to the user.
struct Proposal {
  // decide() finds the proposal by this id.
  std::string id;
  std::string director;  // the bot that asked
  // The initial value serves objects built in code. The field is not marked as defaulted below, so
  // JSON has to name a category.
  BusinessCategory category = BusinessCategory::Budget;
  std::string question;
  std::string recommendation;  // exactly what an approval adopts
  std::string impact;

  static constexpr auto fields = json::fields("id", &Proposal::id,                          //
                                              "director", &Proposal::director,              //
                                              "category", &Proposal::category,              //
                                              "question", &Proposal::question,              //
                                              "recommendation", &Proposal::recommendation,  //
                                              "impact", &Proposal::impact);
};

}  // namespace tavix::announcements::mission
