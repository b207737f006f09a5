# Generated assets: the application icon, the waiting animation and the application font.
# Nothing generated is kept in the source tree.
find_program(OMX_CONVERT convert REQUIRED)
set(OMX_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(OMX_ICON ${OMX_ASSET_DIR}/pt.ico)
set(OMX_LOADING_GIF ${OMX_ASSET_DIR}/loading.gif)

add_custom_command(
  OUTPUT ${OMX_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OMX_ASSET_DIR}
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/image/make-icon.sh ${OMX_CONVERT} ${OMX_ICON}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/image/make-icon.sh
  COMMENT "Drawing the application icon")
add_custom_command(
  OUTPUT ${OMX_LOADING_GIF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OMX_ASSET_DIR}
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/image/make-loading-gif.sh ${OMX_CONVERT} ${OMX_LOADING_GIF}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/image/make-loading-gif.sh
  COMMENT "Drawing the waiting animation")
set(OMX_ASSET_FILES ${OMX_ICON} ${OMX_LOADING_GIF})

# Any free font serves; the program looks for it as ./font/Mulinito-Regular.ttf beside itself.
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
