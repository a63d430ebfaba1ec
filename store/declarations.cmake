# Declarations and their parser: no file access, usable by every driver.
add_library(vellico_declarations STATIC
  ${CMAKE_CURRENT_LIST_DIR}/declaration_parser.cpp
)
if(TARGET vellico_runtime)
  target_link_libraries(vellico_declarations PUBLIC vellico_runtime)
endif()
