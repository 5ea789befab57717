# The file commands' measuring tool for scripts/bench (test builds only).
if(OVD_TEST_HOOKS)
  add_executable(ovd-files-bench src/tools/files_bench.cpp)
  ovd_target(ovd-files-bench)
  target_link_libraries(ovd-files-bench PRIVATE ovd_core)
endif()
