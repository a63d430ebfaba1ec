# Key images, key entries, key rebuilds and the table view of the store's
# upper layer.
target_sources(vellico_store PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/key_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_rebuild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_field_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_view.cpp
)
