# Header-only test helpers in tests/support/ for the display tests as well
# (the unit tests reach them through ovd_test_support).
if(TARGET ovd_gui_tests)
  target_include_directories(ovd_gui_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
endif()
