# Header-only test helpers in tests/support/ for the display tests as well
# (the unit tests reach them through ovd_test_support).
target_include_directories(ovd_gui_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
