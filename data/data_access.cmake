# Opening the program's tables, the warning catalogue and its box, and the
# update and delete routines. Nothing here needs a window system: the
# catalogue only words the warnings, and the box is shown through a hook the
# application installs.
add_library(vellico_warning_catalogue STATIC warning_catalogue.cpp)
target_link_libraries(vellico_warning_catalogue PUBLIC vellico_runtime)

add_library(vellico_data_access STATIC
  standard_warning.cpp
  check_open.cpp
  referential_integrity.cpp
)
target_link_libraries(vellico_data_access PUBLIC vellico_data vellico_warning_catalogue)
