# Runs the demo catalogue tool and compares its output with the committed asset.
execute_process(COMMAND ${TOOL} --out ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "demo-catalogue failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "assets/catalogue.json differs from what demo-catalogue writes; regenerate it with "
                      "demo-catalogue --out assets/catalogue.json")
endif()
