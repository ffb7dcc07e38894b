# The fuzz build is sanitized throughout as well.
add_library(project_sanitizers INTERFACE)
if(QUORVANT_SANITIZE OR QUORVANT_BUILD_FUZZ)
  target_compile_options(project_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(project_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Every target of the project links both option sets.
function(quorvant_target_options target)
  target_link_libraries(${target} PRIVATE project_warnings project_sanitizers)
endfunction()
