# Writes one configuration file by typing the keystrokes of KEYS into procconf.
#   cmake -DPROCCONF=<procconf> -DKEYS=<file.keys> -DOUTPUT=<file.cfg> -P make_config.cmake
# procconf starts from the file when it exists, so an old output would change the result:
# it is removed first. A run that does not leave a whole 128-byte record fails the build.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${PROCCONF} ${OUTPUT}
                INPUT_FILE ${KEYS}
                OUTPUT_QUIET
                RESULT_VARIABLE status)
set(size 0)
if(EXISTS ${OUTPUT})
  file(SIZE ${OUTPUT} size)
endif()
if(NOT status EQUAL 0 OR NOT size EQUAL 128)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "procconf did not write ${OUTPUT} from ${KEYS} (status ${status}, ${size} bytes)")
endif()
