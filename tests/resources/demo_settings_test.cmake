# The demo's tune joins the program folder's Brisu.ini only where the user never chose a
# sound. cmake -DSCRIPT=.../demo_settings.cmake -DWORK=folder -P demo_settings_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(sound /demo/tema.mid)

function(check name before expected)
  set(ini "${WORK}/${name}.ini")
  if(NOT before STREQUAL "<none>")
    file(WRITE "${ini}" "${before}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DINI=${ini} -DSOUND=${sound} -P ${SCRIPT} RESULT_VARIABLE failed)
  file(READ "${ini}" after)
  if(failed OR NOT after STREQUAL expected)
    message(FATAL_ERROR "${name}: got\n${after}\nexpected\n${expected}")
  endif()
endfunction()

check(new "<none>" "[Background]\nSoundPath=${sound}\n")
check(other_sections "[Mode]\nShowControlBar=1" "[Mode]\nShowControlBar=1\n[Background]\nSoundPath=${sound}\n")
check(section_without_key "[Mode]\nPlaySpeed=2\n[background]\nBGColorR=5\n"
      "[Mode]\nPlaySpeed=2\n[background]\nSoundPath=${sound}\nBGColorR=5\n")
# A sound chosen, or silence chosen: left alone.
check(chosen "[Background]\nSoundPath=/home/me/song.wav\n" "[Background]\nSoundPath=/home/me/song.wav\n")
check(silence "[Background]\nsoundpath=\n" "[Background]\nsoundpath=\n")
