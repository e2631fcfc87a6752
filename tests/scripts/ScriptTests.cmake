# Tests of the scripts a user runs (tests/scripts/*.sh), each given the build folder: the package
# made and run unpacked, and run-station's end on a signal. They use what the build made.
find_program(ORVEX_DPKG_DEB dpkg-deb)
if(ORVEX_DPKG_DEB)
    add_test(NAME scripts.package
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/package.sh ${CMAKE_BINARY_DIR})
    # Packing and unpacking take a while: the run starts it among its first.
    set_tests_properties(scripts.package PROPERTIES TIMEOUT 300 LABELS scripts COST 300)
endif()
add_test(NAME scripts.run_station_signals
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-station-signals.sh ${CMAKE_BINARY_DIR})
# The demo's simulators listen on fixed loopback ports.
set_tests_properties(scripts.run_station_signals PROPERTIES TIMEOUT 300 LABELS scripts
                     RESOURCE_LOCK orvex_demo_ports COST 300)
