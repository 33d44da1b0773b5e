# format_bench: decode, load and sum data files from the command line, for timing against srec_cat, cp
# and cat.
if(TARGET buffer)
  add_executable(format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
  target_link_libraries(format_bench PRIVATE buffer)
endif()
