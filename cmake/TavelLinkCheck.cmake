# A layer's boundary at link time. A test links only the objects it needs from a static library,
# so a call from one object into a library the layer must not know can go unnoticed; this builds,
# and never runs, a program that links every object of LIBRARY with LIBRARY's own dependencies
# alone, so such a call fails the build.
set(TAVEL_LINK_CHECK_MAIN ${CMAKE_CURRENT_LIST_DIR}/link_check_main.cc)

function(tavel_link_check library)
  add_executable(${library}-link-check ${TAVEL_LINK_CHECK_MAIN})
  target_link_libraries(${library}-link-check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  tavel_warnings(${library}-link-check)
endfunction()
