# The OrvaCo stand-in (tests/standin/, on tests/support/https_standin): its
# parts as a library, the program build/<kind>/orvaco-standin for the page's
# and the end-to-end tests, and its own tests inside the unit-test binary.
file(GLOB OVD_STANDIN_SOURCES CONFIGURE_DEPENDS tests/standin/*.cpp)
list(FILTER OVD_STANDIN_SOURCES EXCLUDE REGEX "/(main|[a-z_]*_test)\\.cpp$")
add_library(ovd_standin STATIC ${OVD_STANDIN_SOURCES})
ovd_target(ovd_standin)
target_include_directories(ovd_standin PUBLIC "${CMAKE_SOURCE_DIR}/tests/standin")
target_link_libraries(ovd_standin PUBLIC ovd_test_support)

add_executable(orvaco-standin tests/standin/main.cpp)
ovd_target(orvaco-standin)
target_link_libraries(orvaco-standin PRIVATE ovd_standin)

file(GLOB OVD_STANDIN_TEST_SOURCES CONFIGURE_DEPENDS tests/standin/*_test.cpp)
target_sources(ovd_unit_tests PRIVATE ${OVD_STANDIN_TEST_SOURCES})
target_link_libraries(ovd_unit_tests PRIVATE ovd_standin)
