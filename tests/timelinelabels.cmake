# Read by CTest after the tests are listed: the sequencing tests whose suite
# names end in "Timeline" write timelines and carry that label as well.
foreach(test IN LISTS sequencing_tests_TESTS)
  if(test MATCHES "Timeline\\.")
    set_tests_properties("${test}" PROPERTIES LABELS "sequencing;timeline")
  endif()
endforeach()
