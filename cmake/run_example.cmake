# Runs the tool in the folder of the example map and shows its return code.
execute_process(COMMAND ${TOOL} WORKING_DIRECTORY ${MAP_DIR} RESULT_VARIABLE return_code)
message("return code: ${return_code}")
