# kt739_library_soname(VARIABLE LIBRARY_FILE): the name the dynamic loader knows a shared library
# by (its DT_SONAME, "libfreetype.so.6"), read from the dynamic section of the file the build
# found, so that the program opens at run time the very library it was compiled against.
function(kt739_library_soname variable library)
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "readelf is needed to read the soname of ${library}")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -d ${library} OUTPUT_VARIABLE dynamic
                  ERROR_VARIABLE problem RESULT_VARIABLE status)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" found "${dynamic}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "cannot read the soname of ${library}: ${problem}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
