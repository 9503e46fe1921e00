# Writes the help2man include file: the fixed sections of cmake/torvale.h2m,
# then the --help of every subcommand as it stands, so the manual lists the
# subcommands, their options and the programs of this build.
# Called with -DTORVALE=... -DSTATIC=... -DOUT=...
file(READ ${STATIC} fixed)
set(sections "")
foreach(sub "run" "edit" "doc show" "doc export" "preview" "print" "merge" "index" "toc" "format" "convert" "count" "pages")
  separate_arguments(words UNIX_COMMAND "${sub}")
  execute_process(COMMAND ${TORVALE} ${words} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TORVALE} ${sub} --help failed: ${rc}")
  endif()
  string(REPLACE "\\" "\\e" help "${help}")
  string(TOUPPER "${sub}" title)
  string(APPEND sections "\n[TORVALE ${title}]\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${OUT} "${fixed}${sections}")
