# Formats the man page PAGE as plain ASCII text with CR LF line ends into
# OUTPUT, for the Windows package, whose users have no man: no bold or
# underline by overstriking, no hyphenation; a character that ASCII lacks
# is left out. Run by cmake/install.cmake.
set(ENV{GROFF_NO_SGR} 1)
execute_process(COMMAND ${GROFF} -man -rHY=0 -Tascii -Wchar -P-cbou ${PAGE}
                OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "^\n+" "" text "${text}")
string(REGEX REPLACE "\n+$" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
