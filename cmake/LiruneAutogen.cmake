# CMake 3.25 re-runs automoc only for files it has parsed before: a header
# added later (picked up by a glob) never gets its moc. When a target's file
# list changes, drop its autogen stamp so that automoc runs again.
function(lirune_refresh_autogen target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.list)
  string(JOIN "\n" now ${sources})
  set(before "")
  if(EXISTS ${list_file})
    file(READ ${list_file} before)
  endif()
  if(NOT "${now}" STREQUAL "${before}")
    file(WRITE ${list_file} "${now}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
