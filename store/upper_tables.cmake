# The store's upper layer: tables in their files, records, sequences, holds
# and locks, large fields and the transaction frame.
target_sources(vellico_store PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/definition_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/large_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequences.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_locks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transaction_frame.cpp
)
