# kx_add_plugin(NAME SOURCES <files...> LIBS <libs...>)
# One deliverable: a shared library named exactly NAME.so (no "lib" prefix)
# that exports only the four server functions (platform/serverexports.h).
# Every other symbol, the statically linked engine's included, stays inside
# the library and binds there, so two plug-ins in one process never share
# module-wide state.
set(KX_PLUGIN_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map)

function(kx_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${KX_PLUGIN_EXPORT_MAP})
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${KX_PLUGIN_EXPORT_MAP}"
    "LINKER:-Bsymbolic"
    "LINKER:--no-undefined")
endfunction()
