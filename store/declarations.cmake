# Declarations and their parser: no file access, usable by every driver.
add_library(vellico_declarations STATIC
  ${CMAKE_CURRENT_LIST_DIR}/declaration_parser.cpp
)
if(TARGET vellico_runtime)
  target_link_libraries(vellico_declarations PUBLIC vellico_runtime)
endif()

# The table store's driver entry: rules, registration, the table states and
# the operation handlers; the store's operations add their sources here.
add_library(vellico_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/commit_after_operation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_and_send.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operation_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree_record_limits.cpp
)
target_link_libraries(vellico_store PUBLIC vellico_declarations vellico_runtime)
include(${CMAKE_CURRENT_LIST_DIR}/upper_tables.cmake OPTIONAL)

# The engine is defined after this file is read, so its link is made once the
# folder has been processed.
function(vellico_link_store_engine)
  target_link_libraries(vellico_store PUBLIC vellico_store_engine)
endfunction()
cmake_language(DEFER CALL vellico_link_store_engine)

# Keys: images, entries, rebuilds, temporary indexes and the table view.
include(${CMAKE_CURRENT_LIST_DIR}/upper_keys.cmake OPTIONAL)
