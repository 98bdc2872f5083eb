# Gives the program folder's Brisu.ini the demo's background tune, and nothing else: the
# demo plays with the program's defaults plus SoundPath. A file that exists is the user's;
# it gains SoundPath only when it has no SoundPath key at all (every file the settings
# sheet writes has one, empty for silence), so no choice of the user's is overwritten.
# cmake -DINI=path/Brisu.ini -DSOUND=/abs/tema.mid -P demo_settings.cmake
if(NOT EXISTS "${INI}")
  file(WRITE "${INI}" "[Background]\nSoundPath=${SOUND}\n")
  return()
endif()
file(READ "${INI}" text)
# Section and key names are compared without regard to case.
string(TOLOWER "${text}" lower)
if(lower MATCHES "(^|\n)[ \t]*soundpath[ \t]*=")
  return()
endif()
string(FIND "${lower}" "[background]" at)
if(at LESS 0)
  if(NOT text STREQUAL "" AND NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  string(APPEND text "[Background]\nSoundPath=${SOUND}\n")
else()
  string(LENGTH "[Background]" header)
  math(EXPR after "${at} + ${header}")
  string(SUBSTRING "${text}" 0 ${after} head)
  string(SUBSTRING "${text}" ${after} -1 tail)
  # Past the header's line end.
  if(tail MATCHES "^\r?\n")
    string(REGEX MATCH "^\r?\n" newline "${tail}")
    string(LENGTH "${newline}" skip)
    string(APPEND head "${newline}")
    string(SUBSTRING "${tail}" ${skip} -1 tail)
  else()
    string(APPEND head "\n")
  endif()
  set(text "${head}SoundPath=${SOUND}\n${tail}")
endif()
file(WRITE "${INI}" "${text}")
