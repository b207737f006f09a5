# cmake --install: the three programs in bin/, the logger's systemd unit and examples, the font under share/omx731-panel/ (where the panel
# looks for it when installed), the desktop entry, the icon in the icon theme's sizes and the
# AppStream metadata. CPack turns the same tree into a Debian package.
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
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/image/make-icon.sh ${OMX_CONVERT} ${png} ${size}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/image/make-icon.sh
    COMMENT "Drawing the ${size}-pixel theme icon")
  list(APPEND OMX_THEME_ICONS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(omx_theme_icons ALL DEPENDS ${OMX_THEME_ICONS})

install(TARGETS omx731-panel omx731-sim omx731-logger RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OMX_FONT} DESTINATION ${OMX_PACKAGE_DATA_DIR}/font)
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
set(CPACK_PACKAGE_CONTACT "OMX731 panel developers <panel@omx731.invalid>")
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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
