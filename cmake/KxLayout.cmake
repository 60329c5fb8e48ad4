# What the layout check (tests/layout/checklayout.py) reads of a build folder
# besides the compiler's dependency files: CMake's code model, asked for here
# from CMake's file API. CMake answers a question that already stands in the
# build folder when it configures it, so the first configure of a new folder,
# which writes the question, goes unanswered; the layout tests configure the
# folder again before the check.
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
# The layout tests of the build folder, labelled layout: the check reads the
# built objects' dependency files and CMake's code model, which CMake writes
# when it configures the build folder again. Python3::Interpreter must exist.
function(kx_add_layout_check script)
  add_test(NAME Layout.CMakeAnswersTheCheck COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${PROJECT_BINARY_DIR})
  add_test(NAME Layout.FoldersBuildOnlyOnTheFoldersBelow
    COMMAND Python3::Interpreter ${script} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(Layout.CMakeAnswersTheCheck PROPERTIES FIXTURES_SETUP layout_model)
  set_tests_properties(Layout.FoldersBuildOnlyOnTheFoldersBelow PROPERTIES FIXTURES_REQUIRED layout_model)
  set_tests_properties(Layout.CMakeAnswersTheCheck Layout.FoldersBuildOnlyOnTheFoldersBelow PROPERTIES LABELS layout)
endfunction()
