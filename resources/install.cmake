# cmake --install: the program folder under lib/brisu/ (the program, its decoder plug-ins,
# Palette.map, the skin pictures and the demo album, all found beside the executable), with
# bin/brisu and bin/brisu-render symbolic links to the programs, and the desktop entry,
# icons and AppStream data.
# The installed program folder is not writable: the settings then live in the user's
# configuration folder, starting from the Brisu.ini installed here.
set(brisu_folder lib/brisu)
set(brisu_built ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# bin/NAME -> ../lib/brisu/NAME: the programs find their plug-ins beside their real path.
function(brisu_install_link name)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${name}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ../${brisu_folder}/${name} \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ../${brisu_folder}/${name}\")")
endfunction()

if(TARGET brisu)
  install(TARGETS brisu RUNTIME DESTINATION ${brisu_folder})
  brisu_install_link(brisu)
endif()
install(TARGETS brisu-render RUNTIME DESTINATION ${brisu_folder})
brisu_install_link(brisu-render)
if(TARGET brisu-render-video)
  install(TARGETS brisu-render-video RUNTIME DESTINATION ${brisu_folder})
endif()

# Every plug-in the decoders' folder defines.
get_property(decoder_targets DIRECTORY ${PROJECT_SOURCE_DIR}/src/image/files/decoders PROPERTY BUILDSYSTEM_TARGETS)
foreach(target IN LISTS decoder_targets)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "MODULE_LIBRARY")
    install(TARGETS ${target} LIBRARY DESTINATION ${brisu_folder})
  endif()
endforeach()

# The single instance's socket, loaded once the first picture is on the screen.
if(TARGET brisulocal)
  install(TARGETS brisulocal LIBRARY DESTINATION ${brisu_folder})
endif()
# The sound player, loaded when a sound first plays.
if(TARGET brisusound)
  install(TARGETS brisusound LIBRARY DESTINATION ${brisu_folder})
endif()
install(FILES ${brisu_built}/Palette.map DESTINATION ${brisu_folder})
install(DIRECTORY ${brisu_built}/Resource DESTINATION ${brisu_folder} OPTIONAL)

# The demo album; with no list named, the installed program plays it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/demo/demo.lst ${CMAKE_CURRENT_LIST_DIR}/demo/tema.mid DESTINATION ${brisu_folder}/demo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/demo/demo.lst DESTINATION ${brisu_folder} RENAME Brisu.lst)
install(CODE "
  set(ini \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${brisu_folder}/Brisu.ini\")
  file(REMOVE \"\${ini}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -DINI=\${ini}
                          -DSOUND=\${CMAKE_INSTALL_PREFIX}/${brisu_folder}/demo/tema.mid
                          -P \"${CMAKE_CURRENT_LIST_DIR}/demo/demo_settings.cmake\")
  message(STATUS \"Installing: \${ini}\")")

install(FILES ${CMAKE_CURRENT_LIST_DIR}/brisu.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.brisu.Brisu.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/brisu.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/brisu-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME brisu.png)
endforeach()
