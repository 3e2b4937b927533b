# Writes a delay-load import library for one system DLL from the toolchain's ordinary one: every
# function it exports, bound at the first call instead of by the loader at the start.
#   cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIB=libuser32.a -DDLL=USER32.dll -DOUT=libuser32_delay.a
#         -P delay-import.cmake
execute_process(COMMAND ${NM} -g ${IMPORT_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not list ${IMPORT_LIB}")
endif()
# "00000000 I __imp__MessageBoxA@16": the decorated name after the import prefix.
string(REGEX MATCHALL "I __imp__[^\n]+" imports "${symbols}")
list(TRANSFORM imports REPLACE "^I __imp__" "")
list(REMOVE_DUPLICATES imports)
list(JOIN imports "\n" exports)
file(WRITE ${OUT}.def "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
# -k: the name asked of the DLL is the undecorated one, as the ordinary import library asks it.
execute_process(COMMAND ${DLLTOOL} -m i386 -k -d ${OUT}.def -y ${OUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${DLLTOOL} could not write ${OUT}")
endif()
