#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

struct zip;

namespace tavix::chat_attachments {

std::unexpected<Error> unreadable_workbook();

// The attributes of one element, for the length of one call.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** names_and_values) : names_and_values_(names_and_values) {}

  std::optional<std::string_view> find(std::string_view name) const;

 private:
  const char** names_and_values_;
};

// Is shown a document piece by piece. Names come without their prefix. A failure ends the reading.
class XmlVisitor {
 public:
  virtual ~XmlVisitor() = default;

  virtual Result<> open(std::string_view element, const XmlAttributes& attributes) = 0;
  virtual void characters(std::string_view /*piece*/) {}
  virtual Result<> close(std::string_view /*element*/) { return {}; }
};

// The ZIP archive of a workbook, whose entries are XML. It limits what they expand to: first by the sizes
// they declare and then, as those may lie, by the bytes really inflated.
class WorkbookArchive {
 public:
  // Borrows `bytes`.
  static Result<WorkbookArchive> open(std::string_view bytes);

  bool contains(const std::string& path) const;
  Result<> read_xml(const std::string& path, XmlVisitor& visitor);

 private:
  explicit WorkbookArchive(zip* archive);

  Result<> check_declared_sizes() const;

  std::unique_ptr<zip, void (*)(zip*)> archive_;
  std::uint64_t inflated_bytes_ = 0;
};

}  // namespace tavix::chat_attachments
