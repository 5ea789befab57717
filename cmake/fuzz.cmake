# The libFuzzer targets (fuzz/*_fuzz.cpp), one executable each, in the
# sanitizer build only. scripts/fuzz runs them on their corpora
# (fuzz/corpus/<name>/); never part of the program or the unit tests.
file(GLOB OVD_FUZZ_SOURCES CONFIGURE_DEPENDS fuzz/*_fuzz.cpp)
foreach(source IN LISTS OVD_FUZZ_SOURCES)
  get_filename_component(name "${source}" NAME_WE)
  add_executable(ovd_${name} "${source}")
  ovd_target(ovd_${name})
  target_link_options(ovd_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(ovd_${name} PRIVATE ovd_core)
  target_include_directories(ovd_${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  list(APPEND OVD_FUZZ_TARGETS ovd_${name})
endforeach()
add_custom_target(ovd_fuzz_targets DEPENDS ${OVD_FUZZ_TARGETS})
