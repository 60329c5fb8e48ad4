# Read by CTest after the tests are listed: the sequencing and style tests whose
# suite names end in "Timeline" write timelines and carry that label as well.
foreach(subsystem IN ITEMS sequencing style)
  foreach(test IN LISTS ${subsystem}_tests_TESTS)
    if(test MATCHES "Timeline\\.")
      set_tests_properties("${test}" PROPERTIES LABELS "${subsystem};timeline")
    endif()
  endforeach()
endforeach()
