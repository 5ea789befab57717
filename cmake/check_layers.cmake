# The include layering of src/, checked on every build (cmake -P):
#
#   src/base     includes nothing of ours outside src/base
#   src/webhost  our own web-view host layer: nothing of the product (lib/,
#                app/, harness/), so no build configuration either
#   src/lib      the product's headless host code: nothing of the program's
#                wiring (app/) and no GTK, GDK, WebKit or the GTK host layer
#   everywhere   every quoted include is rooted at src/ ("base/…",
#                "webhost/…", "lib/…", "app/…"), never relative to the
#                including file
#
# Usage: cmake -DSOURCE_DIR=<root> -DSTAMP=<file> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.hpp"
     "${SOURCE_DIR}/src/*.inc")
set(faults "")
foreach(rel IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${rel}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    set(fault "")
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      if(NOT target MATCHES "^(base|webhost|lib|app)/")
        set(fault "a quoted include must be rooted at src/")
      elseif(rel MATCHES "^src/base/" AND NOT target MATCHES "^base/")
        set(fault "src/base includes only src/base")
      elseif(rel MATCHES "^src/webhost/" AND NOT target MATCHES "^(base|webhost)/")
        set(fault "src/webhost includes nothing of the product")
      elseif(rel MATCHES "^src/lib/" AND target MATCHES "^(app/|webhost/gtk/)")
        set(fault "src/lib includes neither the program's wiring nor the GTK host layer")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(gtk|gdk|webkit2|jsc|libayatana-appindicator|keybinder)[/.]")
      if(rel MATCHES "^src/(lib|base|webhost/core)/")
        set(fault "no GTK, GDK or WebKit outside src/webhost/gtk, src/app and src/tools")
      endif()
    endif()
    if(fault)
      string(STRIP "${line}" shown)
      string(APPEND faults "  ${rel}: ${shown}: ${fault}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The include layering of src/ is broken:\n${faults}")
endif()
file(TOUCH "${STAMP}")
