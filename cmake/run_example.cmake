# Runs the tool in the folder of the example map and shows its return code,
# then what telmcksum-explain says of the same map.
execute_process(COMMAND ${TOOL} WORKING_DIRECTORY ${MAP_DIR} RESULT_VARIABLE return_code)
message("return code: ${return_code}")
message("")
execute_process(COMMAND ${COMPANION} MAIN.MAP WORKING_DIRECTORY ${MAP_DIR})
