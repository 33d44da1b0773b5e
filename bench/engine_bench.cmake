# engine_bench: the block engine's host cost per byte, through the simulated programmer without latency.
if(TARGET operations AND TARGET sim AND TARGET buffer)
  add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
  target_link_libraries(engine_bench PRIVATE operations sim buffer)
endif()
