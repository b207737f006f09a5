# The .ts sources are compiled to .qm at every build; lupdate runs only when asked for.
set(OMX_QM_DIR ${CMAKE_BINARY_DIR}/qm)
set(OMX_TS_FILES
  ${CMAKE_CURRENT_SOURCE_DIR}/qm/vx_cn.ts
  ${CMAKE_CURRENT_SOURCE_DIR}/qm/vx_en.ts)
set_source_files_properties(${OMX_TS_FILES} PROPERTIES OUTPUT_LOCATION ${OMX_QM_DIR})

if(OMX_UPDATE_TRANSLATIONS)
  file(GLOB_RECURSE OMX_TR_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER OMX_TR_SOURCES EXCLUDE REGEX "/(tests|bench|sim|build[^/]*)/")
  qt5_create_translation(OMX_QM_FILES ${OMX_TR_SOURCES} ${OMX_TS_FILES} OPTIONS -no-obsolete -locations none)
else()
  qt5_add_translation(OMX_QM_FILES ${OMX_TS_FILES})
endif()
add_custom_target(omx_translations DEPENDS ${OMX_QM_FILES})
