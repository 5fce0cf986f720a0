#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include <tavix/base/function_ref.h>
#include <tavix/base/result.h>

namespace tavix::json {

// Collects the TypeScript declarations of the records and enums that codecs describe to it.
class TypeScript {
 public:
  // Declares `name` as what `define` gives, once for each C++ type, and returns the name.
  std::string declare(std::string_view cpp_type, std::string_view name, FunctionRef<std::string()> define);

  // Every declaration, by name. Fails when two different types want one name.
  Result<std::string> declarations() const;

 private:
  std::set<std::string, std::less<>> seen_types_;
  std::map<std::string, std::string, std::less<>> definitions_;
  std::set<std::string> clashes_;
};

}  // namespace tavix::json
