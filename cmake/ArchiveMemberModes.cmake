# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the packages it has made: each member of a .deb's ar
# archive (debian-binary, control.tar.*, data.tar.*) carries the mode of the
# file cpack wrote it from, which follows the builder's umask. Each is set to
# 0644 here, so that packages built under any umask are the same bytes.
find_program(DD dd REQUIRED)
foreach(package ${CPACK_PACKAGE_FILES})
  file(SIZE "${package}" size)
  set(at 8) # past "!<arch>\n"
  while(at LESS size)
    # A member header: name 16, date 12, uid 6, gid 6, mode 8, size 10, "`\n".
    file(READ "${package}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    if(NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member at byte ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "100644  "
                    COMMAND ${DD} of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
