# +plinrak: the effect as a static library (so tests can reach the engine)
# and the module hosts load.
add_library(plinrak_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/grainDelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grainDelayEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grainDelayParameters.cpp)
set_target_properties(plinrak_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(plinrak_core PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/vst)
target_link_libraries(plinrak_core PUBLIC plinrak_vst m)
if(TARGET plinrak_gui)
  target_link_libraries(plinrak_core PUBLIC plinrak_gui)
endif()

add_library(+plinrak MODULE ${CMAKE_CURRENT_LIST_DIR}/vst/VstPluginMain.cpp)
set_target_properties(+plinrak PROPERTIES
  OUTPUT_NAME "+plinrak" PREFIX "" SUFFIX ".so"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(+plinrak PRIVATE plinrak_core)
# Only the entry function leaves the module.
target_link_options(+plinrak PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/vst/plinrak.map)
# Sanitizer runtimes come from the host executable, so only a plain build can insist on this.
if(NOT PLOVEX_SANITIZE)
  target_link_options(+plinrak PRIVATE -Wl,--no-undefined)
endif()
set_property(TARGET +plinrak APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/vst/plinrak.map)
