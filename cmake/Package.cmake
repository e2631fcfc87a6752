# What the Debian package holds (scripts/package runs CPack over the build): orvex-host in
# /usr/bin; the core library, the station library module, the OPC client library and the
# simulators in /usr/lib/orvex, found from the executable's place (RPATH $ORIGIN, and the
# module's lookup beside the executable); the systemd units and the line computer's settings.

set(ORVEX_PACKAGE_LIBDIR lib/orvex)
set_target_properties(orvex-host PROPERTIES INSTALL_RPATH "$ORIGIN/../${ORVEX_PACKAGE_LIBDIR}")
set_target_properties(orvex_core orvex_producao OrvexOPC ${ORVEX_SIMULATORS}
                      PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS orvex-host RUNTIME DESTINATION bin)
install(TARGETS orvex_core orvex_producao OrvexOPC
        LIBRARY DESTINATION ${ORVEX_PACKAGE_LIBDIR})
install(TARGETS ${ORVEX_SIMULATORS} RUNTIME DESTINATION ${ORVEX_PACKAGE_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvex-station@.service
              ${CMAKE_SOURCE_DIR}/packaging/orvex-monitor.service
        DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/station.conf DESTINATION /etc/orvex)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex-station)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Orvex station maintainers <orvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Automated production station for meat plant conveyor lines")
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The settings file is installed under /etc, outside the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The Debian 12 runtime libraries the programs link (Qt's platform plugins, offscreen included,
# come with libqt6gui6), the labels' fonts, and adduser for the service's own user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libgcc-s1, libstdc++6, libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, \
libqt6serialport6, libqt6printsupport6, libqt6multimedia6, libqt6opengl6, libqt6httpserver6, \
libqt6websockets6, libpq5, libsqlite3-0, libcups2, libzint2.11, fonts-dejavu-core, adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/conffiles ${CMAKE_SOURCE_DIR}/packaging/postinst)
include(CPack)

# What a station on a line computer runs, and what the package holds: scripts/run-station and
# scripts/package build just this. Installing then builds nothing else.
add_custom_target(orvex_station_programs)
add_dependencies(orvex_station_programs orvex-host orvex_producao OrvexOPC ${ORVEX_SIMULATORS})
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
