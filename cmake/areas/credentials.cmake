# The libsecret backend against a real Secret Service: a private gnome-keyring
# under dbus-run-session, and the no-service case with the bus pointing nowhere.
# Labelled gui as well, so the display-test step of scripts/test runs them.
find_program(OVD_DBUS_RUN_SESSION dbus-run-session REQUIRED)
find_program(OVD_GNOME_KEYRING gnome-keyring-daemon REQUIRED)
add_executable(ovd_keyring_tests tests/keyring/local_keyring_test.cpp)
ovd_target(ovd_keyring_tests)
target_link_libraries(ovd_keyring_tests PRIVATE ovd_core GTest::gtest GTest::gtest_main)
target_include_directories(ovd_keyring_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
add_test(NAME keyring.secret_service
         COMMAND ${OVD_DBUS_RUN_SESSION} -- "${CMAKE_SOURCE_DIR}/tests/keyring/with_keyring.sh"
                 $<TARGET_FILE:ovd_keyring_tests> --gtest_filter=Keyring.*)
set_tests_properties(keyring.secret_service PROPERTIES LABELS "gui;keyring")
add_test(NAME keyring.no_secret_service COMMAND $<TARGET_FILE:ovd_keyring_tests> --gtest_filter=NoSecretService.*)
set_tests_properties(keyring.no_secret_service PROPERTIES LABELS "gui;keyring"
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/ovd-bus;DISPLAY=")
