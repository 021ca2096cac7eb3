# Lays out the folder of the Windows packages: the programs without their debugging symbols,
# README.txt, and the licence texts in licences/. Beside the folder, STAGE-files.nsh names each
# file and subfolder for the uninstaller, which removes only what was installed.
# usage: cmake -DSTAGE=DIR -DPROGRAMS=LIST -DSTRIP=PROGRAM -DREADME=FILE -DLICENCES=LIST -P ...
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/licences)
foreach(program ${PROGRAMS})
    get_filename_component(name ${program} NAME)
    execute_process(COMMAND ${STRIP} --strip-all -o ${STAGE}/${name} ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(COPY ${README} DESTINATION ${STAGE})
file(COPY ${LICENCES} DESTINATION ${STAGE}/licences)

file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
list(SORT files)
set(lines "")
foreach(file ${files})
    string(REPLACE "/" "\\" file ${file})
    string(APPEND lines "Delete \"$INSTDIR\\${file}\"\n")
endforeach()
string(APPEND lines "RMDir \"$INSTDIR\\licences\"\n")
file(WRITE ${STAGE}-files.nsh ${lines})
