# File access, page cache, locks, slots, commits and transactions of the lower store.
target_sources(vellico_store_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/internal_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/owner_cipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/os_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/size_class_slots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commit_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transaction.cpp
)
