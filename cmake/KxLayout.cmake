# What the layout check (tests/layout/checklayout.py) reads of a build folder
# besides the compiler's dependency files: CMake's code model, asked for here
# from CMake's file API. CMake answers a question that already stands in the
# build folder when it configures it, so the first configure of a new folder,
# which writes the question, goes unanswered; the layout test has the check
# configure the folder again first.
file(WRITE ${CMAKE_BINARY_DIR}/.cmake/api/v1/query/codemodel-v2 "")
file(WRITE ${CMAKE_BINARY_DIR}/.cmake/api/v1/query/cache-v2 "")

# kx_add_layout_probes()
# A library's link interface shows only in the link lines of what links it.
# For each library of the project a program, layout_probe.<library>, links it
# alone, so that the code model holds the library's own link interface as CMake
# evaluated it, however it was written: a target, a file, a generator
# expression, a property. The probes are never built. Call it deferred, last in
# the top CMakeLists.txt, so that every library exists.
function(kx_add_layout_probes)
  set(source ${CMAKE_BINARY_DIR}/CMakeFiles/layout-probe.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(inner DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${inner})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC|SHARED|OBJECT|INTERFACE)_LIBRARY$")
        add_executable(layout_probe.${target} EXCLUDE_FROM_ALL ${source})
        target_link_libraries(layout_probe.${target} PRIVATE ${target})
      endif()
    endforeach()
  endwhile()
endfunction()

# kx_add_layout_check(<checklayout.py>)
# The layout test of the build folder, labelled layout: the check reads the
# built objects' dependency files and CMake's code model, which it has CMake
# write by configuring the build folder again. It takes the folder's lock for
# that, so that two test runs on one folder take turns. Python3::Interpreter
# must exist.
function(kx_add_layout_check script)
  add_test(NAME Layout.FoldersBuildOnlyOnTheFoldersBelow
    COMMAND Python3::Interpreter ${script} --cmake ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(Layout.FoldersBuildOnlyOnTheFoldersBelow PROPERTIES LABELS layout)
endfunction()
