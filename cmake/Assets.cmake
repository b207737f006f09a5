# Generated assets: the application icon, the waiting animation and the application font.
# Nothing generated is kept in the source tree. The pictures are drawn with Qt by a small tool
# of the build's own (image/drawassets.cpp), so no drawing program is needed.
add_executable(omx731-draw-assets ${CMAKE_CURRENT_SOURCE_DIR}/image/drawassets.cpp)
target_link_libraries(omx731-draw-assets PRIVATE Qt5::Gui)

set(OMX_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(OMX_ICON ${OMX_ASSET_DIR}/pt.ico)
set(OMX_LOADING_GIF ${OMX_ASSET_DIR}/loading.gif)

add_custom_command(
  OUTPUT ${OMX_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OMX_ASSET_DIR}
  COMMAND omx731-draw-assets icon ${OMX_ICON}
  DEPENDS omx731-draw-assets
  COMMENT "Drawing the application icon")
add_custom_command(
  OUTPUT ${OMX_LOADING_GIF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OMX_ASSET_DIR}
  COMMAND omx731-draw-assets spinner ${OMX_LOADING_GIF}
  DEPENDS omx731-draw-assets
  COMMENT "Drawing the waiting animation")
set(OMX_ASSET_FILES ${OMX_ICON} ${OMX_LOADING_GIF})

# Any free font serves; the program looks for it as ./font/Mulinito-Regular.ttf beside itself.
# The package does not copy it: it depends on Debian's package of the font and links to it.
set(OMX_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "TrueType font installed as font/Mulinito-Regular.ttf beside the program")
set(OMX_FONT ${OMX_BIN_DIR}/font/Mulinito-Regular.ttf)
add_custom_command(
  OUTPUT ${OMX_FONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OMX_BIN_DIR}/font
  COMMAND ${CMAKE_COMMAND} -E copy ${OMX_FONT_SOURCE} ${OMX_FONT}
  DEPENDS ${OMX_FONT_SOURCE}
  COMMENT "Placing the application font")
add_custom_target(omx_font DEPENDS ${OMX_FONT})
