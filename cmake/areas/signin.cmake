# Sign-in area: the listener benchmark (run by scripts/bench).
add_executable(ovd_signin_bench tests/bench/signin_bench.cpp)
ovd_target(ovd_signin_bench)
target_link_libraries(ovd_signin_bench PRIVATE ovd_core)
