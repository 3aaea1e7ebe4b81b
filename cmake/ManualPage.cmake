# SPDX-License-Identifier: MIT
# Manual pages made by help2man from a program's --help, so that they cannot fall
# behind it. An include file adds what --help leaves out (FILES, EXAMPLES, SEE ALSO).
# help2man makes the paragraph "Exit status:" a subsection of the one before it; the
# page gets it as its own EXIT STATUS section, where readers of manual pages look.
find_program(HELP2MAN help2man REQUIRED)
find_program(SED sed REQUIRED)

# Makes and installs PROGRAM.1 (target PROGRAM-man) with SUMMARY as its NAME line.
# The version is given: help2man would take the first word of --version ("Twinlode")
# for the program's name.
function(twinlode_manual_page program summary include_file)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
  set(include_file ${CMAKE_CURRENT_SOURCE_DIR}/${include_file})
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN} --no-info --section=1 --name ${summary}
            --version-string=${PROJECT_VERSION} --include=${include_file}
            --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${SED} -i -e "s/^\\.SS \"Exit status:\"$/.SH \"EXIT STATUS\"/" ${page}
    DEPENDS ${program} ${include_file}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
