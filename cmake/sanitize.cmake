# The sanitizer build (scripts/test, scripts/fuzz: build/sanitize, with clang):
# every target with AddressSanitizer and UndefinedBehaviorSanitizer, which
# stop at the first error, and with libFuzzer's coverage hooks, so the fuzz
# targets see into the libraries they call.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "OVD_SANITIZE needs clang (CC=clang-14 CXX=clang++-14): its fuzz targets use libFuzzer")
endif()
set(OVD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${OVD_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options(${OVD_SANITIZER_FLAGS})
