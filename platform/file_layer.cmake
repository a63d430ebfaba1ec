# The standard file layer over POSIX; records its failures in the runtime.
add_library(vellico_platform_file STATIC
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cpp
)
target_link_libraries(vellico_platform_file PUBLIC vellico_runtime)
