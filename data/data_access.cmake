# Opening the program's tables, the warning catalogue and its box, and the
# update and delete routines. The catalogue shows nothing and builds without
# Qt; the rest talks to the user through the form runtime.
add_library(vellico_warning_catalogue STATIC warning_catalogue.cpp)
target_link_libraries(vellico_warning_catalogue PUBLIC vellico_runtime)

if(VELLICO_GUI)
  add_library(vellico_data_access STATIC
    standard_warning.cpp
    check_open.cpp
    referential_integrity.cpp
  )
  target_link_libraries(vellico_data_access PUBLIC vellico_data vellico_warning_catalogue vellico_ui)
endif()
