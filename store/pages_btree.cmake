# Page images with their compression, the in-page record trees, the B-tree
# and its cursors.
target_sources(vellico_store_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/record_node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/small_record_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cached_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_length.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_length_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/btree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp
)
