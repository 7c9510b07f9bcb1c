# Run at install time (cmake --install): writes the desktop entry VELMORA_DESKTOP_TEMPLATE as
# <prefix>/share/applications/VELMORA_DESKTOP_NAME, with Exec and TryExec naming
# <prefix>/bin/velmora, so that a menu starts the installed app whatever the prefix and whether
# or not it is on PATH.
set(bin "${CMAKE_INSTALL_PREFIX}/bin/velmora")
if(NOT IS_ABSOLUTE "${bin}")
  get_filename_component(bin "${bin}" ABSOLUTE)
endif()
if(bin MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the install prefix cannot go into a desktop entry: ${CMAKE_INSTALL_PREFIX}")
endif()
# TryExec is a plain string value: only the backslash is escaped.
string(REPLACE "\\" "\\\\" try_exec "${bin}")
# Exec is a command line: a path with a space or a reserved character is quoted, and inside the
# quotes " ` $ \ take a backslash; then the string escape doubles every backslash; % is %%.
set(exec "${bin}")
if(exec MATCHES "[ \"'\\\\><~|&;$*?#()`=]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")
file(READ "${VELMORA_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@VELMORA_EXEC@" "${exec}" entry "${entry}")
string(REPLACE "@VELMORA_TRY_EXEC@" "${try_exec}" entry "${entry}")
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
file(MAKE_DIRECTORY "${destination}")
message(STATUS "Installing: ${destination}/${VELMORA_DESKTOP_NAME}")
file(WRITE "${destination}/${VELMORA_DESKTOP_NAME}" "${entry}")
