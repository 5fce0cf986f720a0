/*
 * Keeps one table that ties a setting's name to its Deployment member and built-in value; filling
 * in the defaults and overriding one setting by name both walk it.
 */
#include "context/deployment.h"

namespace tavix::context {
namespace {

struct Setting {
  std::string_view name;
  std::string Deployment::* member;
  std::string_view built_in;
};

// Each name in the included list must be a member of Deployment, spelled exactly as set expects
// it.
constexpr Setting settings[] = {
#define SETTING(name, value) {#name, &Deployment::name, value},
#include "deployment_settings.inc"
#undef SETTING
};

}  // namespace

Deployment Deployment::built_in() {
  Deployment deployment;
  for (const auto& setting : settings) deployment.*setting.member = setting.built_in;
  return deployment;
}

Result<> Deployment::set(std::string_view name, std::string_view value) {
  for (const auto& setting : settings) {
    if (setting.name != name) continue;
    this->*setting.member = value;
    return {};
  }
  return fail("there is no deployment setting {}", name);
}

}  // namespace tavix::context
