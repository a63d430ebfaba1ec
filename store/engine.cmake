# The store's lower layer, one library from two source lists: page images and
# the B-tree, and file access with caching, locking, slots and commits.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/pages_btree.cmake OR EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/file_access.cmake)
  add_library(vellico_store_engine STATIC)
  target_link_libraries(vellico_store_engine PUBLIC vellico_runtime vellico_platform_file)
  include(${CMAKE_CURRENT_SOURCE_DIR}/pages_btree.cmake OPTIONAL)
  include(${CMAKE_CURRENT_SOURCE_DIR}/file_access.cmake OPTIONAL)
  include(${CMAKE_CURRENT_SOURCE_DIR}/integrity.cmake OPTIONAL)
endif()
