# The user manual: Markdown in both languages, written from the page-help
# table (ui/lib/pageHelp/) by ui/tools/build-manual.mjs into build/<kind>/manual/
# beside the program, and installed with its documentation. It is not part of
# the embedded page; the program's own help opens the help centre.
if(OVD_BUILD_PAGE)
  find_program(NPM npm REQUIRED)
  file(GLOB OVD_PAGE_HELP_SOURCES CONFIGURE_DEPENDS ui/lib/pageHelp/*.ts)
  list(FILTER OVD_PAGE_HELP_SOURCES EXCLUDE REGEX "\\.test\\.ts$")
  set(OVD_MANUAL_FILES "${CMAKE_BINARY_DIR}/manual/user-manual.en.md" "${CMAKE_BINARY_DIR}/manual/user-manual.nb.md")
  add_custom_command(
    OUTPUT ${OVD_MANUAL_FILES}
    COMMAND ${NPM} run --silent manual -- --out "${CMAKE_BINARY_DIR}/manual"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui"
    DEPENDS ${OVD_PAGE_HELP_SOURCES} "${CMAKE_SOURCE_DIR}/ui/tools/build-manual.mjs" "${CMAKE_SOURCE_DIR}/ui/package.json"
    COMMENT "Writing the user manual into ${CMAKE_BINARY_DIR}/manual"
    VERBATIM)
  add_custom_target(ovd-manual ALL DEPENDS ${OVD_MANUAL_FILES})
  include(GNUInstallDirs)
  install(FILES ${OVD_MANUAL_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
