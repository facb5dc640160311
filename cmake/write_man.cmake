# Builds kerb(1): help2man reads `kerb --help` and `--version`; each subcommand's help is
# added as a section of its own, so the page says what the command itself says.
set(include_file "${OUTPUT}.sections")
file(WRITE ${include_file} "")
execute_process(COMMAND ${KERB} --help OUTPUT_VARIABLE help)
string(REGEX MATCH "Subcommands:\n(.*)" subtext "${help}")
string(REGEX MATCHALL "\n  [a-z]+" names "\n${CMAKE_MATCH_1}")
foreach(n ${names})
  string(STRIP "${n}" n)
  execute_process(COMMAND ${KERB} ${n} --help OUTPUT_VARIABLE sub ERROR_QUIET)
  string(REPLACE "\\" "\\\\" sub "${sub}")
  file(APPEND ${include_file} "[KERB ${n}]\n.nf\n${sub}\n.fi\n\n")
endforeach()
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --name=a\ 3D\ city\ car\ game
          --include=${include_file} --output=${OUTPUT} ${KERB}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${KERB}")
endif()
