# editor_bench: the dump editor over a sparse 8 GiB or 64 GiB image: opening, a jump to the last block and
# 10 000 scroll steps, with the memory and the bytes read while scrolling.
if(TARGET ui)
  add_executable(editor_bench ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp)
  target_link_libraries(editor_bench PRIVATE ui)
endif()
