# tavix_embed(<target> <namespace>::<function> <folder>)
#
# Compiles the files below <folder> into <target>. The target's sources include "embedded/<function>.h",
# which declares `tavix::EmbeddedFiles <function>()` (see tavix/base/embedded.h).
function(tavix_embed target qualified_name folder)
  string(REGEX MATCH "^(.+)::([a-z_0-9]+)$" matched ${qualified_name})
  set(namespace ${CMAKE_MATCH_1})
  set(function ${CMAKE_MATCH_2})
  string(MAKE_C_IDENTIFIER ${qualified_name} symbol)
  cmake_path(ABSOLUTE_PATH folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*)
  list(SORT files)

  set(index 0)
  set(blobs "")
  set(entries "")
  foreach(file IN LISTS files)
    set(begin ${symbol}_${index})
    string(APPEND blobs
      "asm(R\"(.pushsection .rodata\n${begin}: .incbin \"${folder}/${file}\"\n${begin}_end:\n.popsection)\");\n"
      "extern \"C\" [[gnu::visibility(\"hidden\")]] const char ${begin}[], ${begin}_end[];\n")
    string(APPEND entries "      {\"${file}\", {${begin}, ${begin}_end}},\n")
    math(EXPR index "${index} + 1")
  endforeach()

  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded/${function})
  file(CONFIGURE OUTPUT ${output}.h CONTENT [[
#pragma once
#include <tavix/base/embedded.h>
namespace ${namespace} {
::tavix::EmbeddedFiles ${function}();
}
]])
  file(CONFIGURE OUTPUT ${output}.cpp CONTENT [[
#include "${function}.h"
${blobs}
::tavix::EmbeddedFiles ${namespace}::${function}() {
  static const ::tavix::EmbeddedFile files[] = {
${entries}  };
  return ::tavix::EmbeddedFiles(files);
}
]])
  list(TRANSFORM files PREPEND ${folder}/)
  set_source_files_properties(${output}.cpp PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${output}.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()
