# The library core: one target per area of the station, joined into one library with the bundled
# SQL scripts as resources. One definition for the main build and for the fuzz build
# (tests/fuzz), which compiles the same sources with another compiler and instrumentation.
#
# The areas are layered, lowest first; an area may use only the areas listed for it. Each area
# compiles against an include folder of its own (in the build tree) that links to just its own
# folder and the folders of the areas it may use, so that including a header of a higher area is
# a compile error ("No such file or directory"), not a tangle found later.

get_filename_component(ORVEX_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network SerialPort PrintSupport Multimedia)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(Cups REQUIRED)
# libzint encodes the barcodes of label pictures; Debian ships no pkg-config file for it.
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
if(NOT TARGET Zint::Zint)
    add_library(Zint::Zint UNKNOWN IMPORTED)
    set_target_properties(Zint::Zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
                          INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})
endif()

set(ORVEX_AREAS common preview database peripherals dialogs labels registration channels station)
set(ORVEX_USES_common)
set(ORVEX_USES_preview common)
set(ORVEX_USES_database common)
set(ORVEX_USES_peripherals common database)
set(ORVEX_USES_dialogs common database)
set(ORVEX_USES_labels common database dialogs)
set(ORVEX_USES_registration common database peripherals)
set(ORVEX_USES_channels common database peripherals registration)
set(ORVEX_USES_station common preview database peripherals dialogs labels registration channels)

# What each area needs from outside the project.
set(ORVEX_EXTERNAL_common Qt6::Core Qt6::Gui Qt6::Widgets)
set(ORVEX_EXTERNAL_preview Qt6::Gui Zint::Zint)
set(ORVEX_EXTERNAL_database Qt6::Core Qt6::Gui Qt6::Network SQLite::SQLite3
    PostgreSQL::PostgreSQL)
set(ORVEX_EXTERNAL_peripherals Qt6::Network Qt6::SerialPort Qt6::Widgets)
set(ORVEX_EXTERNAL_dialogs Qt6::Widgets Qt6::PrintSupport Qt6::Multimedia)
set(ORVEX_EXTERNAL_labels Qt6::Widgets Qt6::Network Qt6::PrintSupport Cups::Cups)
set(ORVEX_EXTERNAL_registration Qt6::Core)
set(ORVEX_EXTERNAL_channels Qt6::Network Qt6::SerialPort Qt6::Widgets ${CMAKE_DL_LIBS})
set(ORVEX_EXTERNAL_station Qt6::Widgets Qt6::Network)

# <build>/areas/<target>/ holds one link per folder the target's code may include.
function(orvex_area_include_folder target folders out)
    set(dir ${CMAKE_BINARY_DIR}/areas/${target})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    foreach(folder ${folders})
        file(CREATE_LINK ${ORVEX_ROOT}/${folder} ${dir}/${folder} SYMBOLIC)
    endforeach()
    set(${out} ${dir} PARENT_SCOPE)
endfunction()

# The Qt and standard headers most units include, compiled once for the core and once for the
# tests instead of parsed again for every unit (with GCC, and with clang in the fuzz build).
set(ORVEX_PRECOMPILED_HEADERS <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QMap> <QObject> <QString> <QStringList> <QVariant> <QWidget> <functional> <map> <memory>
    <optional> <string> <vector>)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(ORVEX_PRECOMPILE ON)
endif()

# Every target compiles its sources a few at a time in one unit: the templates and inline code
# they share are compiled once per group, which halves the build. A name private to a source file
# must therefore be unique among the files of its target. ORVEX_UNITY=OFF compiles file by file.
option(ORVEX_UNITY "Compile each target's sources in groups of a few files" ON)
set(CMAKE_UNITY_BUILD ${ORVEX_UNITY})

# The areas that `wanted` need: those areas and every area they use, lowest first.
function(orvex_areas_for wanted out)
    set(areas)
    foreach(area ${ORVEX_AREAS})
        foreach(w ${wanted})
            if(area STREQUAL w OR area IN_LIST ORVEX_USES_${w})
                list(APPEND areas ${area})
                break()
            endif()
        endforeach()
    endforeach()
    set(${out} ${areas} PARENT_SCOPE)
endfunction()

# orvex_add_core(target SHARED|STATIC [FOR area...]): the core of every area, or of the areas
# named and those they use.
function(orvex_add_core target type)
    cmake_parse_arguments(ARG "" "" "FOR" ${ARGN})
    set(areas ${ORVEX_AREAS})
    if(ARG_FOR)
        orvex_areas_for("${ARG_FOR}" areas)
    endif()
    set(area_targets)
    foreach(area ${areas})
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ORVEX_ROOT}/${area}/*.cpp
             ${ORVEX_ROOT}/${area}/*.h)
        # The OPC client library is a library of its own, loaded at run time (channels/opcua);
        # the channel includes only its C interface.
        list(FILTER sources EXCLUDE REGEX "/channels/opcua/.*\\.cpp$")
        set(area_target ${target}_${area})
        add_library(${area_target} OBJECT ${sources})
        set_target_properties(${area_target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        orvex_area_include_folder(${area_target} "${area};${ORVEX_USES_${area}}" include_dir)
        target_include_directories(${area_target} PRIVATE ${include_dir})
        set(uses)
        foreach(used ${ORVEX_USES_${area}})
            list(APPEND uses ${target}_${used})
        endforeach()
        target_link_libraries(${area_target} PUBLIC ${uses} ${ORVEX_EXTERNAL_${area}})
        # Every area uses the lowest one, common, and so has at least its compile definitions:
        # its precompiled headers serve them all.
        if(ORVEX_PRECOMPILE AND area STREQUAL "common")
            target_precompile_headers(${area_target} PRIVATE ${ORVEX_PRECOMPILED_HEADERS})
        elseif(ORVEX_PRECOMPILE)
            target_precompile_headers(${area_target} REUSE_FROM ${target}_common)
        endif()
        list(APPEND area_targets ${area_target})
    endforeach()

    # The program's version, which the station reports in its state row.
    if(PROJECT_VERSION)
        set_property(SOURCE ${ORVEX_ROOT}/station/StationState.cpp APPEND PROPERTY
                     COMPILE_DEFINITIONS ORVEX_VERSION="${PROJECT_VERSION}")
    endif()
    add_library(${target} ${type})
    target_link_libraries(${target} PRIVATE ${area_targets})
    file(GLOB sql_scripts CONFIGURE_DEPENDS ${ORVEX_ROOT}/database/schema/*.sql)
    if(sql_scripts)
        qt_add_resources(${target} orvex_sql PREFIX /sql BASE ${ORVEX_ROOT}/database/schema
                         FILES ${sql_scripts})
    endif()
    file(GLOB postgres_scripts CONFIGURE_DEPENDS ${ORVEX_ROOT}/database/postgres/*.sql)
    qt_add_resources(${target} orvex_postgres_sql PREFIX /sql BASE ${ORVEX_ROOT}/database
                     FILES ${postgres_scripts})
    # Programs and tests built on the core reach every area.
    target_include_directories(${target} PUBLIC ${ORVEX_ROOT})
    target_link_libraries(${target} PUBLIC
        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::SerialPort Qt6::PrintSupport
        Qt6::Multimedia SQLite::SQLite3 PostgreSQL::PostgreSQL Cups::Cups Zint::Zint ${CMAKE_DL_LIBS})
endfunction()
