# Packs DIR/NAME.qrc, written by a generator at build time, into the window library.
function(tolvaren_pack_resources name dir comment)
  add_custom_command(
    OUTPUT ${dir}/qrc_${name}.cpp
    COMMAND Qt6::rcc -name ${name} -o ${dir}/qrc_${name}.cpp ${dir}/${name}.qrc
    DEPENDS ${dir}/${name}.qrc
    COMMENT "${comment}")
  set_source_files_properties(${dir}/qrc_${name}.cpp PROPERTIES GENERATED ON SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
  target_sources(ui PRIVATE ${dir}/qrc_${name}.cpp)
endfunction()

# The skin: a small generator draws every picture of the picture table at build time; the pictures are
# compiled into the window library as resources, and the two .cue pictures go to the program folder.
add_executable(skin_gen ${CMAKE_CURRENT_SOURCE_DIR}/skin/skin_gen.cpp ${CMAKE_CURRENT_SOURCE_DIR}/skin/skin_table.h)
target_include_directories(skin_gen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(skin_gen PRIVATE Qt6::Gui)
set_target_properties(skin_gen PROPERTIES AUTOMOC OFF)

set(skin_dir ${CMAKE_CURRENT_BINARY_DIR}/skin)
add_custom_command(
  OUTPUT ${skin_dir}/skin.qrc ${TOLVAREN_STAGE_DIR}/Temp0.cue ${TOLVAREN_STAGE_DIR}/Temp1.cue
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${TOLVAREN_DESKTOP_ENV}
          ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
          $<TARGET_FILE:skin_gen> ${skin_dir} ${TOLVAREN_STAGE_DIR}
  DEPENDS skin_gen ${CMAKE_CURRENT_SOURCE_DIR}/skin/skin_table.h
  COMMENT "Drawing the skin")
tolvaren_pack_resources(skin ${skin_dir} "Packing the skin")

# The beep samples: written at build time by a small generator and compiled into the window library as
# resources, so that the program never writes them to disk (a killed copy would leave them behind).
add_executable(sound_gen ${CMAKE_CURRENT_SOURCE_DIR}/sound/sound_gen.cpp)
target_link_libraries(sound_gen PRIVATE platform)
set_target_properties(sound_gen PROPERTIES AUTOMOC OFF)

set(sound_dir ${CMAKE_CURRENT_BINARY_DIR}/sound)
add_custom_command(
  OUTPUT ${sound_dir}/sounds.qrc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sound_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
          $<TARGET_FILE:sound_gen> ${sound_dir}
  DEPENDS sound_gen
  COMMENT "Writing the beep samples")
tolvaren_pack_resources(sounds ${sound_dir} "Packing the beep samples")
