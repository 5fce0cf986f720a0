# Language level, warnings, hardening and sanitizers for every target.

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(TAVIX_SANITIZERS "" CACHE STRING "The value of -fsanitize=, or empty")
option(TAVIX_FULL_DEBUG_INFO "Debug information for variables too; doubles the compile time" OFF)

set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(CMAKE_CXX_FLAGS_DEBUG "-g1")
add_compile_options($<$<BOOL:${TAVIX_FULL_DEBUG_INFO}>:-g2> -fstack-protector-strong -pipe)
add_compile_definitions(_GLIBCXX_ASSERTIONS)
add_link_options(LINKER:--as-needed LINKER:-z,relro,-z,now)

option(TAVIX_FUZZ "Builds the fuzz targets for libFuzzer, which needs clang" OFF)

if(TAVIX_FUZZ)
  # Coverage for libFuzzer in every library, and enough optimisation for speed with exact stacks.
  add_compile_options(-fsanitize=fuzzer-no-link -O1 -gline-tables-only)
endif()

if(TAVIX_SANITIZERS)
  add_compile_options(-fsanitize=${TAVIX_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TAVIX_SANITIZERS})
endif()

# Paths are relative to the checkout, so that every checkout shares one cache and no program holds
# the path it was built in.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The libraries never leave the build folder, so they need only name their objects.
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcsT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qsT <TARGET> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "")

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# For our own code only. Designated initializers may leave members at their defaults.
add_library(tavix-warnings INTERFACE)
target_compile_options(tavix-warnings INTERFACE
  -Wall -Wextra -Werror -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
  -Wno-missing-field-initializers
  # g++ 12 raises these falsely inside std::string and std::optional once it optimises.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overread
                           -Wno-stringop-overflow -Wno-array-bounds -Wno-free-nonheap-object>)
