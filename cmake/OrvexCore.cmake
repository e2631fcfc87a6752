# The library core: every source of the subsystems, with the bundled SQL scripts as resources.
# One definition for the main build and for the fuzz build (tests/fuzz), which compiles the same
# sources with another compiler and instrumentation.

get_filename_component(ORVEX_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network SerialPort PrintSupport Multimedia)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(Cups REQUIRED)

function(orvex_add_core target type)
    set(areas common database dialogs channels registration station labels peripherals)
    set(patterns)
    foreach(area ${areas})
        list(APPEND patterns ${ORVEX_ROOT}/${area}/*.cpp ${ORVEX_ROOT}/${area}/*.h)
    endforeach()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
    # The OPC client library is a library of its own, loaded at run time (channels/opcua).
    list(FILTER sources EXCLUDE REGEX "/channels/opcua/")
    add_library(${target} ${type} ${sources})
    file(GLOB sql_scripts CONFIGURE_DEPENDS ${ORVEX_ROOT}/database/schema/*.sql)
    if(sql_scripts)
        qt_add_resources(${target} orvex_sql PREFIX /sql BASE ${ORVEX_ROOT}/database/schema
                         FILES ${sql_scripts})
    endif()
    file(GLOB postgres_scripts CONFIGURE_DEPENDS ${ORVEX_ROOT}/database/postgres/*.sql)
    qt_add_resources(${target} orvex_postgres_sql PREFIX /sql BASE ${ORVEX_ROOT}/database
                     FILES ${postgres_scripts})
    target_include_directories(${target} PUBLIC ${ORVEX_ROOT})
    target_link_libraries(${target} PUBLIC
        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::SerialPort Qt6::PrintSupport
        Qt6::Multimedia SQLite::SQLite3 PostgreSQL::PostgreSQL Cups::Cups)
endfunction()
