# Rebuilds the block kit and the catalogue from it and compares both with the committed assets.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${KIT} --out ${WORK}/blocks RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "block-kit failed (${result})")
endif()
file(GLOB built RELATIVE ${WORK}/blocks ${WORK}/blocks/*)
file(GLOB committed RELATIVE ${ASSETS}/blocks ${ASSETS}/blocks/*)
if(NOT "${built}" STREQUAL "${committed}")
  message(FATAL_ERROR "assets/blocks holds other files than block-kit writes; regenerate it with "
                      "block-kit --out assets/blocks")
endif()
foreach(name ${built})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/blocks/${name} ${ASSETS}/blocks/${name}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "assets/blocks/${name} differs from what block-kit writes; regenerate it with "
                        "block-kit --out assets/blocks")
  endif()
endforeach()
execute_process(COMMAND ${BUILDER} --collection ${ASSETS}/blocks/collection.json --out ${WORK}/catalogue.json
                        --mesh-root ${ASSETS} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "catalogue-builder failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/catalogue.json ${ASSETS}/catalogue.json
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "assets/catalogue.json differs from what catalogue-builder writes; regenerate it with "
                      "catalogue-builder --out assets/catalogue.json")
endif()
