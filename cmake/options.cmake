# Compile options every target of the project shares. Doubles must come out bit for bit
# as written: no contraction into fused multiply-add and no fast-math reassociation, and
# sin, cos and sqrt are always libm's at run time, never folded by the compiler (whose
# results for constants may differ from libm's in the last bit).
add_library(ge_options INTERFACE)
add_library(ge::options ALIAS ge_options)
target_compile_options(ge_options INTERFACE
  -ffp-contract=off -fno-fast-math -fno-builtin-sin -fno-builtin-cos -fno-builtin-sqrt
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

if(GE_SANITIZE)
  target_compile_options(ge_options INTERFACE -fsanitize=${GE_SANITIZE} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(ge_options INTERFACE -fsanitize=${GE_SANITIZE})
  # GCC warns that TSan does not model atomic_thread_fence, which Asio's handler completion
  # uses. No TSan runtime at hand models fences: clang's instruments them, but its runtime
  # only issues the barrier, so a fence-synchronised pair is reported as a race either way.
  # The warning names nothing that could change here, and the project's code uses no fences.
  if(GE_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(ge_options INTERFACE -Wno-tsan)
  endif()
endif()

# Adds a GoogleTest executable NAME built from SOURCES and linked to LIBS; every test found
# in it gets the LABEL (default "unit") and the ctest PROPERTIES given (name value ...).
# Parameterised cases are named by their suite's name generator; NO_PRETTY_VALUES keeps the
# printed parameter (request bytes, for some) out of the ctest names.
function(ge_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main ge::options)
  set(labels unit)
  if(T_LABEL)
    set(labels ${T_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS "${labels}" ${T_PROPERTIES})
endfunction()
