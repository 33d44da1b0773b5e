# autorun_bench: AutoRun on the whole program against the simulated programmer at a realistic pace.
if(TARGET ui)
  add_executable(autorun_bench ${CMAKE_CURRENT_LIST_DIR}/autorun_bench.cpp)
  target_link_libraries(autorun_bench PRIVATE ui)
  target_compile_definitions(autorun_bench PRIVATE TOLVAREN_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
