# path_bench: a chip load whose image name is thousands of ".\" steps (8 KB to 256 KB), and the host
# mapping and message form of such a name alone.
if(TARGET chiplib)
  add_executable(path_bench ${CMAKE_CURRENT_LIST_DIR}/path_bench.cpp)
  target_link_libraries(path_bench PRIVATE chiplib)
endif()
