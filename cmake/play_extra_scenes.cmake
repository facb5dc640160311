# A designer's scenes played beside the game's, as a designer works: the game's scene folder
# copied, the extra files laid over it, `kerb check` on the whole folder, then the script.
# cmake -DKERB=... -DSCENES=scenes -DEXTRA=examples/district -DWORK=DIR -DSTART=Scene -P this
file(REMOVE_RECURSE ${WORK})
file(COPY ${SCENES}/ DESTINATION ${WORK})
file(COPY ${EXTRA}/scenes/ DESTINATION ${WORK})
file(GLOB script ${EXTRA}/*.kerb)
foreach(command "check" "play;${script};--memory;--start;${START}")
  execute_process(COMMAND ${KERB} --scenes ${WORK} ${command} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kerb ${command} exited with ${rc}")
  endif()
endforeach()
