# Tests of the scripts a user runs (tests/scripts/*.sh), each given the build folder: the package
# made and run unpacked. They use what the build made.
find_program(ORVEX_DPKG_DEB dpkg-deb)
if(ORVEX_DPKG_DEB)
    add_test(NAME scripts.package
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/package.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(scripts.package PROPERTIES TIMEOUT 300 LABELS scripts)
endif()
