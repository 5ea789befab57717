# Network area: the loopback HTTPS stand-in library that host tests link
# (tests/support/), built on cpp-httplib with OpenSSL.
pkg_check_modules(OVD_NET_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(OVD_NET_OPENSSL REQUIRED IMPORTED_TARGET openssl)

file(GLOB OVD_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(ovd_test_support STATIC ${OVD_TEST_SUPPORT_SOURCES})
ovd_target(ovd_test_support)
target_include_directories(ovd_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(ovd_test_support PUBLIC ovd_core PkgConfig::OVD_NET_HTTPLIB PkgConfig::OVD_NET_OPENSSL Threads::Threads)

target_link_libraries(ovd_unit_tests PRIVATE ovd_test_support)

# Network benchmarks (run by scripts/bench; test build only, needs the stand-in).
if(OVD_TEST_HOOKS)
  add_executable(ovd_net_bench tests/bench/net_bench.cpp)
  ovd_target(ovd_net_bench)
  target_link_libraries(ovd_net_bench PRIVATE ovd_test_support)
endif()
