# Every target of the project compiles with the same warning set; a warning is a build failure
# in CI so the tree stays warning-free.
function(tavel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TAVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
