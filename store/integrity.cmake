# The invariant check of whole data files (tests, fuzzing and the check tool).
target_sources(vellico_store_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/integrity_check.cpp)
set_property(GLOBAL PROPERTY VELLICO_INTEGRITY_CHECK ON)
