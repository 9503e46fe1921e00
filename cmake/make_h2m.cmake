# Writes the help2man include file: the fixed sections of cmake/torvale.h2m,
# then `torvale run --help` as it stands, so the manual lists the programs of
# this build. Called with -DTORVALE=... -DSTATIC=... -DOUT=...
execute_process(COMMAND ${TORVALE} run --help OUTPUT_VARIABLE run_help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TORVALE} run --help failed: ${rc}")
endif()
file(READ ${STATIC} fixed)
string(REPLACE "\\" "\\e" run_help "${run_help}")
file(WRITE ${OUT} "${fixed}\n[RUNNING A PROGRAM]\n.nf\n${run_help}.fi\n")
