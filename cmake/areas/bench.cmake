# Benchmark tools (scripts/bench): the first-paint and memory meter, and the
# bare GTK + WebKitGTK floor the program is measured against.
pkg_check_modules(XDAMAGE REQUIRED IMPORTED_TARGET xdamage x11)
add_executable(ovd-first-paint src/tools/bench/first_paint.cpp)
ovd_target(ovd-first-paint)
target_link_libraries(ovd-first-paint PRIVATE PkgConfig::XDAMAGE)
add_executable(ovd-bench-floor src/tools/bench/floor.cpp)
ovd_target(ovd-bench-floor)
target_link_libraries(ovd-bench-floor PRIVATE PkgConfig::GUI)
