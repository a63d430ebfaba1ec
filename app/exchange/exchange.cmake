# Bringing bookmark files in and taking them out: reading the browsers'
# formats, the import and the export through the repository. No window and no
# display, so the command line uses the same routines as the program.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)

add_library(vellico_exchange STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bookmark_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bookmark_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bookmark_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_replacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html_reading_limits.cpp
)
target_link_libraries(vellico_exchange PUBLIC vellico_repository vellico_field_text Qt6::Core
                      PRIVATE PkgConfig::GUMBO)
