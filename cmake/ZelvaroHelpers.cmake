# Build helpers shared by every folder.
#
# Folders under plugin/, agent/, host/, tools/, tests/, bench/ and fuzz/ are picked up
# by the CMakeLists.txt files they hold: every folder with a CMakeLists.txt whose
# parent folders (below the top one) have none is added, in path order. So a new
# subsystem adds its own CMakeLists.txt and touches no other file.

function(zelvaro_add_leaf_dirs top)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
         RELATIVE ${CMAKE_SOURCE_DIR}/${top} ${CMAKE_SOURCE_DIR}/${top}/*CMakeLists.txt)
    list(SORT lists)
    set(added "")
    foreach(list_file IN LISTS lists)
        get_filename_component(dir ${list_file} DIRECTORY)
        if(dir STREQUAL "")
            # A top-level CMakeLists.txt takes charge of the whole folder itself.
            add_subdirectory(${CMAKE_SOURCE_DIR}/${top} ${CMAKE_BINARY_DIR}/${top})
            return()
        endif()
        set(covered FALSE)
        foreach(prev IN LISTS added)
            string(FIND "${dir}/" "${prev}/" at)
            if(at EQUAL 0)
                set(covered TRUE)
            endif()
        endforeach()
        if(NOT covered)
            add_subdirectory(${CMAKE_SOURCE_DIR}/${top}/${dir} ${CMAKE_BINARY_DIR}/${top}/${dir})
            list(APPEND added ${dir})
        endif()
    endforeach()
endfunction()

# zelvaro_test(NAME SOURCES ... [LIBS ...] [QT] [DISPLAY] [TIMEOUT s])
#   One GoogleTest executable registered with CTest.
#   Tests without QT carry the label "qtfree" and also run in the sanitizer pass.
#   QT tests are skipped when ZELVARO_QT is OFF. DISPLAY marks tests that need an X
#   server (scripts/test runs ctest under xvfb-run); QT tests without DISPLAY run with
#   the offscreen platform.
function(zelvaro_test name)
    cmake_parse_arguments(T "QT;DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(T_QT AND NOT ZELVARO_QT)
        return()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
    if(NOT T_QT)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        ZELVARO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        ZELVARO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set(labels "")
    if(T_QT)
        list(APPEND labels qt)
        if(NOT T_DISPLAY)
            set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
        endif()
    else()
        list(APPEND labels qtfree)
    endif()
    if(T_DISPLAY)
        list(APPEND labels display)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()

# zelvaro_fuzzer(NAME SOURCES ... [LIBS ...]): a libFuzzer target (ZELVARO_FUZZ=ON).
function(zelvaro_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    set_property(GLOBAL APPEND PROPERTY ZELVARO_FUZZERS ${name})
endfunction()

# zelvaro_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark executable.
function(zelvaro_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
