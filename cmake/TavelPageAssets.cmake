# Embeds a page (index.html, index.css, index.js) into a target, Brotli-compressed, through the
# build-time tool embed_page_assets. The target gets a generated source defining
# tavel::page_asset_table(). DEPENDS names the targets that produce the page's files.
set(TAVEL_BRIDGE_SCRIPT ${PROJECT_SOURCE_DIR}/src/shell/bridge.js)

function(tavel_page_assets target)
  cmake_parse_arguments(ARG "" "HTML;CSS;JS" "DEPENDS" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_page_assets.cc)
  add_custom_command(
    OUTPUT ${output}
    COMMAND tavel-embed-page-assets ${output} ${ARG_HTML} ${ARG_CSS} ${ARG_JS}
            ${TAVEL_BRIDGE_SCRIPT}
    DEPENDS tavel-embed-page-assets ${ARG_HTML} ${ARG_CSS} ${ARG_JS} ${TAVEL_BRIDGE_SCRIPT}
            ${ARG_DEPENDS}
    COMMENT "Embedding the page into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
