# ovd-screenshot: the screen-capture helper that take_screenshot runs. It is
# looked up in the program's own folder, so it is built and installed next to
# orva-vendrel (and next to the test binaries in the build tree).
pkg_check_modules(OVD_SCREENSHOT_GDK REQUIRED IMPORTED_TARGET gdk-3.0 gdk-x11-3.0 gdk-pixbuf-2.0)
add_executable(ovd-screenshot src/tools/screenshot_helper.cpp)
ovd_target(ovd-screenshot)
target_link_libraries(ovd-screenshot PRIVATE PkgConfig::OVD_SCREENSHOT_GDK)
add_dependencies(orva-vendrel ovd-screenshot)
add_dependencies(ovd_unit_tests ovd-screenshot)
add_dependencies(ovd_gui_tests ovd-screenshot)
if(OVD_TEST_HOOKS)
  add_dependencies(ovd-harness ovd-screenshot)
endif()
include(GNUInstallDirs)
install(TARGETS ovd-screenshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
