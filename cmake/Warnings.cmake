# The checks every target takes: a list both compilers know, and one of each
# compiler's own.
set(quorvant_common_warnings
  -Wall -Wextra -Wpedantic
  -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wconversion -Wsign-conversion -Wnull-dereference -Wdouble-promotion -Wformat=2
  -Wimplicit-fallthrough)
set(quorvant_gcc_warnings
  -Wduplicated-cond -Wduplicated-branches -Wlogical-op -Wuseless-cast)
set(quorvant_clang_warnings
  -Wextra-semi -Wcomma -Wloop-analysis -Wunreachable-code -Wconditional-uninitialized
  -Wshadow-uncaptured-local -Wnewline-eof)

add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE ${quorvant_common_warnings})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(project_warnings INTERFACE ${quorvant_gcc_warnings})
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(project_warnings INTERFACE ${quorvant_clang_warnings})
endif()
if(QUORVANT_WARNINGS_AS_ERRORS)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
