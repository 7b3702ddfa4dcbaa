# Builds the native tool and companion (the POSIX backend) from SOURCE into
# BINARY with the host's compiler: the programs that the node command and the
# companion's module are compared with, its warnings errors as in every other
# build. Given this build's page (PAGE), so that its packages hold it.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
                        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Release
                        -DTELMCKSUM_TESTS=OFF -DTELMCKSUM_DOS=OFF -DTELMCKSUM_COMPANION=ON
                        -DTELMCKSUM_WEB_PAGE=${PAGE} -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target telmcksum telmcksum-explain
                COMMAND_ERROR_IS_FATAL ANY)
