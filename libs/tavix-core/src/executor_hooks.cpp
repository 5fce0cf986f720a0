#include <tavix/core/executor_hooks.h>

namespace tavix::core {

ExecutorError ExecutorError::runtime(std::string detail) {
  return {ExecutorErrorKind::Runtime, "runtime error: {}", std::move(detail)};
}

ExecutorError ExecutorError::model(std::string detail) {
  return {ExecutorErrorKind::Model, "model error: {}", std::move(detail)};
}

ExecutorError ExecutorError::tool(std::string detail) {
  return {ExecutorErrorKind::Tool, "tool error: {}", std::move(detail)};
}

ExecutorError ExecutorError::approval_rejected(std::string tool_name) {
  return {ExecutorErrorKind::ApprovalRejected, "approval rejected for tool: {}", std::move(tool_name)};
}

ExecutorError ExecutorError::cancelled() {
  return {ExecutorErrorKind::Cancelled, "Mission cancelled", {}};
}

std::string write_checkpoint(const std::vector<ModelMessage>& conversation,
                             const std::vector<ToolCall>& pending) {
  json::Writer writer;
  writer.begin_array();
  json::Codec<std::vector<ModelMessage>>::write(writer, conversation);
  json::Codec<std::vector<ToolCall>>::write(writer, pending);
  writer.end_array();
  return std::move(writer).take();
}

}  // namespace tavix::core
