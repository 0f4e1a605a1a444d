# The effect (engine + VST, no GUI: what the engine tests and benchmark
# link), the effect with its editor, and the module hosts load.
add_library(plinrak_effect STATIC ${CMAKE_CURRENT_LIST_DIR}/grainDelay.cpp)
set_target_properties(plinrak_effect PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(plinrak_effect PUBLIC plinrak_dsp plinrak_vst plinrak_parameters)
target_compile_options(plinrak_effect PRIVATE -ffp-contract=off)

add_library(plinrak_plugin STATIC ${CMAKE_CURRENT_LIST_DIR}/grainDelayModule.cpp)
set_target_properties(plinrak_plugin PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(plinrak_plugin PUBLIC plinrak_effect plinrak_gui)

add_library(+plinrak MODULE $<TARGET_OBJECTS:plinrak_vst_entry>)
set_target_properties(+plinrak PROPERTIES
  OUTPUT_NAME "+plinrak" PREFIX "" SUFFIX ".so"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(+plinrak PRIVATE plinrak_plugin)
# Only the entry function leaves the module.
target_link_options(+plinrak PRIVATE -Wl,--version-script=${PLINRAK_EXPORT_MAP})
# Sanitizer runtimes come from the host executable, so only a plain build can insist on this.
if(NOT PLOVEX_SANITIZE)
  target_link_options(+plinrak PRIVATE -Wl,--no-undefined)
endif()
set_property(TARGET +plinrak APPEND PROPERTY LINK_DEPENDS ${PLINRAK_EXPORT_MAP})
