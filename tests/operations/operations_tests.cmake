# The engine tests need the simulated programmer and the chunk files.
if(TARGET sim AND TARGET buffer)
  foreach(name block_engine unit_engine chip_checks unplug sent_block vanished_file)
    tolvaren_test(operations_${name}_test SOURCES ${name}_test.cpp LIBS operations sim buffer)
  endforeach()
endif()
