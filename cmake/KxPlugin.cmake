# kx_add_plugin(NAME [OUTPUT_NAME FILE_NAME] SOURCES <files...> LIBS <libs...>)
# One in-process server: a shared library named exactly NAME.so (or
# FILE_NAME.so), no "lib" prefix, that exports only the four server functions.
# The platform defines them (platform/serverexports.cpp) to forward to the
# plug-in's pluginServer(); the linker is asked for them so that they come in
# from the platform library. Every other symbol, the statically linked engine's
# included, stays inside the library and binds there, so two plug-ins in one
# process never share module-wide state.
set(KX_PLUGIN_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map)
set(KX_PLUGIN_EXPORTS DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer)

function(kx_add_plugin name)
  cmake_parse_arguments(P "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS} platform)
  if(NOT P_OUTPUT_NAME)
    set(P_OUTPUT_NAME ${name})
  endif()
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${P_OUTPUT_NAME}
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${KX_PLUGIN_EXPORT_MAP})
  list(TRANSFORM KX_PLUGIN_EXPORTS PREPEND "LINKER:--undefined=" OUTPUT_VARIABLE undefined)
  target_link_options(${name} PRIVATE
    ${undefined}
    "LINKER:--version-script=${KX_PLUGIN_EXPORT_MAP}"
    "LINKER:-Bsymbolic"
    "LINKER:--no-undefined")
endfunction()

# kx_guid_initializer(TEXT OUT): the C++ initializer of the GUID written as
# XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX; anything else stops the configuration.
function(kx_guid_initializer text out)
  set(hex "[0-9A-Fa-f]")
  if(NOT text MATCHES "^${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}$")
    message(FATAL_ERROR "not a GUID: '${text}'")
  endif()
  string(SUBSTRING ${text} 0 8 data1)
  string(SUBSTRING ${text} 9 4 data2)
  string(SUBSTRING ${text} 14 4 data3)
  string(REPLACE "-" "" tail ${text})
  set(bytes "")
  foreach(offset RANGE 16 30 2)
    string(SUBSTRING ${tail} ${offset} 2 byte)
    list(APPEND bytes "0x${byte}")
  endforeach()
  list(JOIN bytes ", " bytes)
  set(${out} "{0x${data1}, 0x${data2}, 0x${data3}, {${bytes}}}" PARENT_SCOPE)
endfunction()

# kx_add_style_folder(MODULE [SCRAMBLED <files...>])
# The deliverable's style folder beside its plug-in: every file of
# styles/MODULE/MODULE/ copied into <build>/styles/MODULE/MODULE/, where the
# plug-in looks for it; the files listed in SCRAMBLED (descriptions, relative to
# the folder) are written in the scrambled form by the test host's tool. The
# plug-in target depends on its folder, so a built plug-in finds it.
function(kx_add_style_folder module)
  cmake_parse_arguments(F "" "" "SCRAMBLED" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${module})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
  set(outputs "")
  foreach(file ${files})
    set(in ${source}/${file})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${module}/${file})
    if(file IN_LIST F_SCRAMBLED)
      get_filename_component(folder ${out} DIRECTORY)
      add_custom_command(OUTPUT ${out}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                         COMMAND kxhost scramble ${in} ${out}
                         DEPENDS ${in} kxhost
                         COMMENT "Scrambling ${module}/${file}")
    else()
      add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${in} ${out} DEPENDS ${in})
    endif()
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${module}_style_folder DEPENDS ${outputs})
  add_dependencies(${module} ${module}_style_folder)
endfunction()

# kx_add_deliverable(MODULE CLASS <name> STYLE_CLASS_ID <guid> TEXT_CLASS_ID <guid>
#                    TYPE_LIBRARY_ID <guid> [SCRAMBLED <files...>])
# One deliverable: the plug-in MODULE.so with its style class CLASS (declared in
# styles/MODULE/<class in lower case>.h, built into the styles library) and its
# text class CLASS + "Text" (titles/textbase.h), its server and its resources,
# made from styles/deliverable.cpp.in, and its style folder (kx_add_style_folder,
# SCRAMBLED as there). The module's name is listed in the global property
# KX_DELIVERABLES.
function(kx_add_deliverable module)
  cmake_parse_arguments(D "" "CLASS;STYLE_CLASS_ID;TEXT_CLASS_ID;TYPE_LIBRARY_ID" "SCRAMBLED" ${ARGN})
  set(MODULE ${module})
  set(CLASS ${D_CLASS})
  string(TOUPPER ${module} MODULE_UPPER)
  string(TOLOWER ${D_CLASS} CLASS_FILE)
  string(TOUPPER ${D_STYLE_CLASS_ID} STYLE_CLASS_ID)
  string(TOUPPER ${D_TEXT_CLASS_ID} TEXT_CLASS_ID)
  string(TOUPPER ${D_TYPE_LIBRARY_ID} TYPE_LIBRARY_ID)
  kx_guid_initializer(${STYLE_CLASS_ID} STYLE_CLASS_GUID)
  kx_guid_initializer(${TEXT_CLASS_ID} TEXT_CLASS_GUID)
  kx_guid_initializer(${TYPE_LIBRARY_ID} TYPE_LIBRARY_GUID)
  set(server ${CMAKE_CURRENT_BINARY_DIR}/${module}_server.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/styles/deliverable.cpp.in ${server} @ONLY)
  kx_add_plugin(${module} SOURCES ${server} LIBS styles titles)
  kx_add_style_folder(${module} SCRAMBLED ${D_SCRAMBLED})
  set_property(GLOBAL APPEND PROPERTY KX_DELIVERABLES ${module})
endfunction()
