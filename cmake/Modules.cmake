# How a module is declared. Its sources are the .cpp files of its folder, so a new file needs no edit here.

set(TAVIX_FEATURES_DIR ${PROJECT_SOURCE_DIR}/apps/desktop/src)
# Searched after every other folder: a stand-in for each header of apps/desktop/src (tavix_unlinked_headers).
set(TAVIX_UNLINKED_ROOT ${PROJECT_BINARY_DIR}/include-roots/unlinked)
target_compile_options(tavix-warnings INTERFACE -idirafter ${TAVIX_UNLINKED_ROOT})

include(GoogleTest)

# Adds every folder directly inside `parent` that has a CMakeLists.txt.
function(tavix_add_subdirectories parent)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# The .cpp files below `folder`, without those of tests/, testing/, fuzz/ and modules nested in it.
function(_tavix_sources output folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.cpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*/CMakeLists.txt)
  list(FILTER sources EXCLUDE REGEX "(^|/)(tests|testing|fuzz)/")
  foreach(list IN LISTS nested)
    cmake_path(GET list PARENT_PATH module)
    list(FILTER sources EXCLUDE REGEX "^${module}/")
  endforeach()
  list(TRANSFORM sources PREPEND ${folder}/)
  set(${output} ${sources} PARENT_SCOPE)
endfunction()

# tavix_library(<name> [PUBLIC <targets>] [PRIVATE <targets>])
# A static library of this folder. Its include/ folder, if it has one, is public; in apps/desktop/src, its
# folder is (see tavix_include_root).
function(tavix_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PUBLIC;PRIVATE")
  _tavix_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} STATIC ${sources})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC include)
  endif()
  cmake_path(IS_PREFIX TAVIX_FEATURES_DIR ${CMAKE_CURRENT_SOURCE_DIR} in_features)
  if(in_features)
    tavix_include_root(${name} PUBLIC)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} tavix-warnings)
endfunction()

# tavix_feature(<name> [PUBLIC <targets>] [PRIVATE <targets>])
# A folder of apps/desktop/src. Its headers are included as "<folder>/<file>.h", by itself and by what links it.
function(tavix_feature name)
  tavix_library(${name} ${ARGN})
endfunction()

# tavix_include_root(<target> PUBLIC|INTERFACE)
# Gives a target of apps/desktop/src an include root of its own, in the build folder, that holds only the
# current folder, under its path in apps/desktop/src. A target thus sees the headers of what it links, and an
# include of a feature that it does not declare reaches a stand-in (tavix_unlinked_headers), which fails to
# compile. scripts/check-layers also checks what the compiler cannot: the order of the layers, and a folder
# nested in a linked one.
function(tavix_include_root name scope)
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${TAVIX_FEATURES_DIR} OUTPUT_VARIABLE folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} ${scope} ${root})
endfunction()

# tavix_unlinked_headers()
# Writes the stand-ins, once every folder is added. An include that no linked target gives reaches the stand-in,
# which stops the compiler with the rule that the include breaks.
function(tavix_unlinked_headers)
  file(REMOVE_RECURSE ${TAVIX_UNLINKED_ROOT})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${TAVIX_FEATURES_DIR} ${TAVIX_FEATURES_DIR}/*.h)
  foreach(header IN LISTS headers)
    file(WRITE ${TAVIX_UNLINKED_ROOT}/${header}
      "#error \"[include what you link] ${header} belongs to a target that this one does not link; "
      "link it if the layers allow, or see what scripts/check-layers says\"\n")
  endforeach()
endfunction()

# tavix_program(<name> LINK <targets>)
function(tavix_program name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINK")
  _tavix_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} tavix-warnings)
endfunction()

# tavix_tests(<name> [FOLDER <folder>] [LINK <targets>] [NEEDS <targets>] [TIMEOUT <seconds>] [ONE_PROCESS]
#             [LABEL unit|driver|guest|window])
# A GoogleTest program of the .cpp files in FOLDER (tests/ by default). NEEDS names programs that the
# tests start. Each test runs in a process of its own, unless ONE_PROCESS lets them share a slow fixture.
# LABEL is the ctest label (unit by default): driver for tests that start the whole back end, guest for those
# that boot a VM, window for those that run the program on an X display. scripts/test --quick runs the unit
# tests alone.
function(tavix_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "ONE_PROCESS" "FOLDER;TIMEOUT;LABEL" "LINK;NEEDS")
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER tests)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 240)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_LABEL MATCHES "^(unit|driver|guest|window)$")
    message(FATAL_ERROR "${name}: the label of tests is unit, driver, guest or window, not ${ARG_LABEL}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} tavix-base-testing GTest::gmock_main tavix-warnings)
  # Optimising the tests themselves would only lengthen the build.
  target_compile_options(${name} PRIVATE -O0)
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${ARG_LABEL})
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${name}:" DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${ARG_LABEL})
  endif()
endfunction()

# tavix_fuzz(<name> LINK <targets>)
# A fuzz target: fuzz/<name>.cpp defines LLVMFuzzerTestOneInput, and fuzz/<name>/ holds its seeds. Under
# TAVIX_FUZZ it is a libFuzzer program, fuzz-<name>. Otherwise a main of our own runs it once on each seed, and
# ctest runs that, labelled unit and fuzz, so every build tries the seeds and the crashes once found.
function(tavix_fuzz name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINK")
  add_executable(fuzz-${name} fuzz/${name}.cpp)
  target_link_libraries(fuzz-${name} PRIVATE ${ARG_LINK} tavix-fuzzing tavix-warnings)
  if(TAVIX_FUZZ)
    target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz-${name} PRIVATE tavix-fuzz-replay)
    add_test(NAME fuzz-${name} COMMAND fuzz-${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
    set_tests_properties(fuzz-${name} PROPERTIES TIMEOUT 60 LABELS "unit;fuzz")
  endif()
endfunction()
