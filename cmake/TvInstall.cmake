# What `cmake --install build --prefix P` puts under P: the torvale command
# and the deliverables in bin/, the example files in share/torvale/ (where an
# installed program looks for a file it reads, such as HELP.QV, when the
# current folder has none), the manual page made by help2man, and bash
# completion for torvale.
include(GNUInstallDirs)

install(TARGETS torvale torvale-preview torvale-export ${TV_DELIVERABLES} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${CMAKE_BINARY_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/torvale
        FILES_MATCHING PATTERN "*.QV" PATTERN "*.DOC" PATTERN "*.TXT" PATTERN "*.md"
        PATTERN "CMakeFiles" EXCLUDE)

# The sample book's files also beside the others, so that the index and the
# table of contents of the README run by bare names from any folder.
install(FILES ${CMAKE_BINARY_DIR}/examples/book/CHAPTER1.DOC ${CMAKE_BINARY_DIR}/examples/book/CHAPTER2.DOC
              ${CMAKE_BINARY_DIR}/examples/book/INDEX.QV
        DESTINATION ${CMAKE_INSTALL_DATADIR}/torvale)

install(FILES ${CMAKE_SOURCE_DIR}/scripts/torvale-completion.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME torvale)

find_program(TV_HELP2MAN help2man)
if(TV_HELP2MAN)
  set(tv_man ${CMAKE_BINARY_DIR}/torvale.1)
  set(tv_h2m ${CMAKE_BINARY_DIR}/torvale.h2m)
  # The sections help2man cannot find in `torvale --help`: the programs and
  # options of `torvale run` (from the program itself), examples and files.
  add_custom_command(OUTPUT ${tv_h2m}
    COMMAND ${CMAKE_COMMAND} -DTORVALE=$<TARGET_FILE:torvale> -DSTATIC=${CMAKE_SOURCE_DIR}/cmake/torvale.h2m
            -DOUT=${tv_h2m} -P ${CMAKE_SOURCE_DIR}/cmake/make_h2m.cmake
    DEPENDS torvale torvale-preview torvale-export ${CMAKE_SOURCE_DIR}/cmake/torvale.h2m ${CMAKE_SOURCE_DIR}/cmake/make_h2m.cmake
    VERBATIM)
  add_custom_command(OUTPUT ${tv_man}
    COMMAND ${TV_HELP2MAN} --no-info --no-discard-stderr
            --name "runs the companion programs of a text-mode word processor on a shared block"
            --include ${tv_h2m} --output ${tv_man} $<TARGET_FILE:torvale>
    DEPENDS torvale ${tv_h2m}
    COMMENT "Building the manual page torvale.1"
    VERBATIM)
  add_custom_target(man_page ALL DEPENDS ${tv_man})
  # scripts/run.sh builds tv_programs: the manual page is made with them, so
  # an install right after it finds the page.
  add_dependencies(tv_programs man_page)
  install(FILES ${tv_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
  install(CODE "if(NOT EXISTS \"${tv_man}\")
  message(WARNING \"the manual page ${tv_man} is not built (cmake --build ${CMAKE_BINARY_DIR} --target man_page); installed without it\")
endif()")
else()
  message(STATUS "help2man not found: the manual page is not built (scripts/setup.sh installs it)")
endif()
