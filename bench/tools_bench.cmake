# tools_bench: the buffer tools (fill, checksum, block copy, save) over an image of chunk files, for
# timing against dd, cat, cp and srec_cat.
if(TARGET buffer AND TARGET operations)
  add_executable(tools_bench ${CMAKE_CURRENT_LIST_DIR}/tools_bench.cpp)
  target_link_libraries(tools_bench PRIVATE buffer operations)
endif()
