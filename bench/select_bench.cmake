# select_bench: opening the chip selection dialog and one search keystroke on a 20 000-chip library,
# against one parse of the chip index by the profile layer.
if(TARGET ui)
  add_executable(select_bench ${CMAKE_CURRENT_LIST_DIR}/select_bench.cpp)
  target_link_libraries(select_bench PRIVATE ui)
endif()
