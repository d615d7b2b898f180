# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages: quarvel (the window), quarvel-batch (the runner) and a
# -dbgsym package of each with its debug symbols, split here as Debian's own
# tools split them, so that every file is installed by this project with the
# permissions it should have, whatever the builder's umask.

# Folders made by the install are 0755 whatever the umask.
set(quarvel_folder_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${quarvel_folder_permissions})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${quarvel_folder_permissions})

# The debug symbols are split off where the program is built, compressed, and
# installed by build ID under /usr/lib/debug; the installed program is
# stripped as Debian strips it. Builds with the sanitizers keep theirs.
set(QUARVEL_SPLIT_DEBUG OFF)
if(NOT QUARVEL_SANITIZE AND NOT QUARVEL_FUZZ AND CMAKE_OBJCOPY AND CMAKE_STRIP)
  find_program(QUARVEL_READELF readelf)
  if(QUARVEL_READELF)
    set(QUARVEL_SPLIT_DEBUG ON)
  endif()
endif()

# Installs TARGET's program into COMPONENT and, where the symbols are split,
# its debug file into COMPONENT_dbgsym.
function(quarvel_install_program target component)
  if(NOT QUARVEL_SPLIT_DEBUG)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    return()
  endif()
  set(split ${CMAKE_CURRENT_BINARY_DIR}/split/${target})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${split}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug --compress-debug-sections=zlib $<TARGET_FILE:${target}> ${split}/${target}.debug
    COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note -o ${split}/${target} $<TARGET_FILE:${target}>
    VERBATIM)
  install(PROGRAMS ${split}/${target} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  # The debug file's name is the program's build ID, known once it is built.
  install(CODE "
    execute_process(COMMAND \"${QUARVEL_READELF}\" -n \"${split}/${target}\" OUTPUT_VARIABLE notes
                    COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
      message(FATAL_ERROR \"${target} has no build ID\")
    endif()
    file(INSTALL \"${split}/${target}.debug\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}\"
         RENAME \"\${CMAKE_MATCH_2}.debug\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  " COMPONENT ${component}_dbgsym)
endfunction()

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NormalizePermissions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ArchiveMemberModes.cmake)
