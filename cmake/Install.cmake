# cmake --install: the three programs in bin/, the logger's systemd unit and examples, a link to
# the font under share/omx731-panel/ (where the panel looks for it when installed), the
# copyright, changelog and manual pages, the desktop entry, the icon in the icon theme's sizes
# and the AppStream metadata. CPack turns the same tree into a Debian package.
include(GNUInstallDirs)

set(OMX_APP_ID org.omx731.panel)
set(OMX_PACKAGE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/omx731-panel)
set(OMX_DESKTOP_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${OMX_APP_ID}.desktop)
set(OMX_METAINFO_FILE ${CMAKE_BINARY_DIR}/packaging/${OMX_APP_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/${OMX_APP_ID}.metainfo.xml
               ${OMX_METAINFO_FILE} @ONLY)

# The theme icons are drawn at each size rather than scaled down from one picture.
set(OMX_THEME_ICON_SIZES 16 22 24 32 48 64 128 256)
set(OMX_THEME_ICONS)
foreach(size IN LISTS OMX_THEME_ICON_SIZES)
  set(png ${OMX_ASSET_DIR}/hicolor/${size}x${size}/omx731-panel.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OMX_ASSET_DIR}/hicolor/${size}x${size}
    COMMAND omx731-draw-assets icon ${png} ${size}
    DEPENDS omx731-draw-assets
    COMMENT "Drawing the ${size}-pixel theme icon")
  list(APPEND OMX_THEME_ICONS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(omx_theme_icons ALL DEPENDS ${OMX_THEME_ICONS})

install(TARGETS omx731-panel omx731-sim omx731-logger omx731-sweep
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The font is Debian's (fonts-dejavu-core): a relative link to it, where the panel looks.
install(CODE "
  set(font_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${OMX_PACKAGE_DATA_DIR}/font\")
  file(MAKE_DIRECTORY \"\${font_dir}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -E create_symlink
    ../../fonts/truetype/dejavu/DejaVuSans.ttf \"\${font_dir}/Mulinito-Regular.ttf\")
  message(STATUS \"Linking: \${font_dir}/Mulinito-Regular.ttf\")")

# What Debian asks of every package: the copyright in its machine-readable form, the changelog
# compressed, and a manual page for each program (from its --help and --version).
set(OMX_DEB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/omx731-panel)
set(OMX_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${OMX_CHANGELOG_GZ}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog > ${OMX_CHANGELOG_GZ}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(omx_changelog ALL DEPENDS ${OMX_CHANGELOG_GZ})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${OMX_DEB_DOC_DIR})
install(FILES ${OMX_CHANGELOG_GZ} DESTINATION ${OMX_DEB_DOC_DIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME omx731-panel)

find_program(OMX_HELP2MAN help2man)
if(OMX_HELP2MAN)
  set(OMX_MAN_PAGES)
  set(omx731-panel_summary "control panel of the OMX731 RF power meter")
  set(omx731-sim_summary "simulated OMX731 RF power meter on a pseudo-terminal")
  set(omx731-logger_summary "record an OMX731 RF power meter without a screen")
  set(omx731-sweep_summary "measure the loss of a path with a signal generator and an OMX731")
  foreach(program IN ITEMS omx731-panel omx731-sim omx731-logger omx731-sweep)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    # help2man takes the SYNOPSIS from a "Usage:" paragraph of one line; the logger and the
    # simulator print "usage:" over as many lines as a terminal needs. What help2man reads is
    # their --help with that paragraph joined into one line.
    set(reader ${CMAKE_BINARY_DIR}/man/help/${program})
    file(GENERATE OUTPUT ${reader} CONTENT
"#!/bin/sh
'$<TARGET_FILE:${program}>' \"$@\" | perl -0pe 's/\\A[Uu]sage:(.*?)\\n\\n/\"Usage: \" . join(\" \", split(\" \", $1)) . \"\\n\\n\"/se'
")
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${OMX_HELP2MAN} --no-info --section=1 --source=OMX731
              "--name=${${program}_summary}" "sh ${reader}"
              | gzip -9n > ${page}
      DEPENDS ${program} ${reader}
      COMMENT "Writing the manual page of ${program}")
    list(APPEND OMX_MAN_PAGES ${page})
  endforeach()
  add_custom_target(omx_man_pages ALL DEPENDS ${OMX_MAN_PAGES})
  install(FILES ${OMX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (tools/install-test-deps.sh installs it)")
endif()
install(FILES ${OMX_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OMX_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The logger's service template and the examples for Prometheus and Grafana.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/omx731-logger@.service
        DESTINATION lib/systemd/system)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/packaging/examples/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME omx731-panel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision of the packaging (packaging/debian/changelog names the same).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "OMX731 panel developers <panel@omx731.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel of the OMX731 RF power meter")
set(CPACK_PACKAGE_DESCRIPTION "Reads, sets and records the OMX731 RF power meter (1 kHz to 40 GHz)
over a serial port: live reading, trend chart, zero and calibration, a CSV
record file per day. Includes omx731-sim, a simulated instrument on a
pseudo-terminal, to try the panel without hardware, and omx731-logger, which
records the instrument without a screen as a systemd service and serves its
readings to Prometheus.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The library dependencies come from dpkg-shlibdeps; the Chinese interface wants a CJK font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
