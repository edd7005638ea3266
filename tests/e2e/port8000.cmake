# Every end-to-end test starts its own graphics-examples on port 8000: no two may run at once.
if(e2e_test_TESTS)
  set_tests_properties(${e2e_test_TESTS} PROPERTIES RESOURCE_LOCK port8000 TIMEOUT 180)
endif()
