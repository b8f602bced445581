# The fontconfig configuration of the tests (FONTCONFIG_FILE): the font files of the font packages
# ("fonts-...") that scripts/install-deps installs, linked into build/test-fonts/files, and nothing
# else.
file(READ ${CMAKE_SOURCE_DIR}/scripts/install-deps install_deps)
string(REGEX MATCHALL "fonts-[a-z0-9.+-]+" VANTORY_TEST_FONT_PACKAGES "${install_deps}")
list(REMOVE_DUPLICATES VANTORY_TEST_FONT_PACKAGES)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/scripts/install-deps ${CMAKE_CURRENT_LIST_DIR}/test-fonts.conf.in)
set(VANTORY_TEST_FONTS_DIR ${CMAKE_BINARY_DIR}/test-fonts)
file(REMOVE_RECURSE ${VANTORY_TEST_FONTS_DIR}/files)
file(MAKE_DIRECTORY ${VANTORY_TEST_FONTS_DIR}/files ${VANTORY_TEST_FONTS_DIR}/cache)
foreach(package IN LISTS VANTORY_TEST_FONT_PACKAGES)
  execute_process(COMMAND dpkg-query -L ${package} OUTPUT_VARIABLE package_files RESULT_VARIABLE listed
                  ERROR_QUIET)
  if(NOT listed EQUAL 0)
    message(WARNING "The font package ${package} is not installed (scripts/install-deps installs it): "
                    "tests that draw text will fail.")
    continue()
  endif()
  string(REPLACE "\n" ";" package_files "${package_files}")
  foreach(font IN LISTS package_files)
    if(font MATCHES "\\.(ttf|ttc|otf)$" AND EXISTS "${font}" AND NOT IS_DIRECTORY "${font}")
      get_filename_component(font_name "${font}" NAME)
      file(CREATE_LINK "${font}" "${VANTORY_TEST_FONTS_DIR}/files/${font_name}" SYMBOLIC)
    endif()
  endforeach()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/test-fonts.conf.in ${VANTORY_TEST_FONTS_DIR}/fonts.conf @ONLY)
set(VANTORY_TEST_FONTCONFIG ${VANTORY_TEST_FONTS_DIR}/fonts.conf)
