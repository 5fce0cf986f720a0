/*
 * Turns the Director's text into a Review in two passes over the same JSON. Tag reads the kind
 * first, and the struct for that kind then reads the whole object strictly. Converting that struct
 * to its Advise or Business base drops the tag.
 */
#include "announcements/mission/review.h"

#include "announcements/plan/answer_text.h"

namespace tavix::announcements::mission {
namespace {

enum class Kind { Execute, Advise, Business };

constexpr auto enum_names(Kind) {
  return names<Kind>({{Kind::Execute, "execute"}, {Kind::Advise, "advise"}, {Kind::Business, "business"}});
}

struct Tag {
  Kind kind = Kind::Execute;

  static constexpr std::string_view json_name = "Review";
  static constexpr auto fields = json::fields("kind", &Tag::kind);
};

// Lists kind again because unknown fields are denied: without it, the tag itself would make the
// second pass fail.
struct TaggedAdvise : Tag, Advise {
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("kind", &Tag::kind, "answer", &Advise::answer);
};

struct TaggedBusiness : Tag, Business {
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("kind", &Tag::kind,                           //
                                              "category", &Business::category,              //
                                              "question", &Business::question,              //
                                              "recommendation", &Business::recommendation,  //
                                              "impact", &Business::impact);
};

}  // namespace

Result<Review> read_review(std::string_view answer) {
  const auto text = strip_json_fence(answer);
  const auto kind = TRY(json::read<Tag>(text)).kind;
  if (kind == Kind::Advise) return Review(Advise(TRY(json::read<TaggedAdvise>(text))));
  if (kind == Kind::Business) return Review(Business(TRY(json::read<TaggedBusiness>(text))));
  // Execute carries no data, so there is no second, strict pass for it.
  return Review(Execute{});
}

}  // namespace tavix::announcements::mission
