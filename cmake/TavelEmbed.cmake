# Turns data files into a generated C++ source holding their bytes, so rule files and tables stay
# plain files in the tree. Each file becomes
#   extern const std::string_view <symbol>;   (namespace tavel::embedded)
# The custom command depends on every input, so editing a data file rebuilds its array.
set(TAVEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(tavel_embed target)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  set(outputs)
  while(ARG_FILES)
    list(POP_FRONT ARG_FILES symbol input)
    get_filename_component(input_abs ${input} ABSOLUTE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cc)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input_abs} -DOUTPUT=${output} -DSYMBOL=${symbol}
              -P ${TAVEL_EMBED_SCRIPT}
      DEPENDS ${input_abs} ${TAVEL_EMBED_SCRIPT}
      COMMENT "Embedding ${input}"
      VERBATIM)
    list(APPEND outputs ${output})
  endwhile()
  target_sources(${target} PRIVATE ${outputs})
endfunction()
