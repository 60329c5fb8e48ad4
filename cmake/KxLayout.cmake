# kx_write_layout_graph()
# The targets as CMake holds them once it has read the whole project, written
# to <build>/layout-graph.txt for the layout check (tests/layout/checklayout.py),
# which so sees every dependency however it was made: by a variable, a
# function, a loop or a deferred call. One record a line, fields between tabs:
#   build    <build folder>
#   added    <folder the top CMakeLists.txt adds>         in the order added
#   target   <name> <folder whose CMakeLists.txt makes it>
#   depends  <name> <a library it links or a target it depends on>
#   source   <name> <a source>
#   include  <name> <an include folder>
# An alias is written as the target it names. Call it deferred, last in the top
# CMakeLists.txt, so that it runs after every other call.
function(kx_write_layout_graph)
  set(records "build\t${CMAKE_BINARY_DIR}\n")
  get_property(added DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(folder ${added})
    string(APPEND records "added\t${folder}\n")
  endforeach()
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(inner DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${inner})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      string(APPEND records "target\t${target}\t${folder}\n")
      _kx_layout_records(${target} depends LINK_LIBRARIES INTERFACE_LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
      _kx_layout_records(${target} source SOURCES INTERFACE_SOURCES)
      _kx_layout_records(${target} include INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    endforeach()
  endwhile()
  file(WRITE ${CMAKE_BINARY_DIR}/layout-graph.txt "${records}")
endfunction()

# One record of the kind for each element of the target's properties, added to
# the caller's records.
function(_kx_layout_records target kind)
  foreach(property ${ARGN})
    get_target_property(values ${target} ${property})
    if(NOT values)
      continue()
    endif()
    foreach(value IN LISTS values)
      if(TARGET "${value}")
        get_target_property(aliased "${value}" ALIASED_TARGET)
        if(aliased)
          set(value ${aliased})
        endif()
      endif()
      string(APPEND records "${kind}\t${target}\t${value}\n")
    endforeach()
  endforeach()
  set(records "${records}" PARENT_SCOPE)
endfunction()
