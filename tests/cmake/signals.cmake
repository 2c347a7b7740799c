# Ending the program by a signal (Ctrl-C, SIGTERM, SIGHUP) as by File > Exit.
vlr_add_test(tst_signals tst_signals.cpp tst_signals_rig.h)

# The program itself (its own main), which also chooses File > Exit when its standard input ends.
add_executable(program_exit_at_input_end ${PROJECT_SOURCE_DIR}/code/Desktop/Admin/main.cpp exit_at_input_end.cpp)
target_link_libraries(program_exit_at_input_end PRIVATE vlrcore Qt6::Test)
add_dependencies(tst_signals program_exit_at_input_end)
target_compile_definitions(tst_signals PRIVATE PROGRAM="$<TARGET_FILE:program_exit_at_input_end>")

# The scripts around the program: the virtual screen it runs on without a display (with the program above, through
# this build's vlr_virtual_screen), and the set-up's wait for the package manager.
# signal_logger is a program that reports each signal it takes.
vlr_add_test(tst_scripts tst_scripts.cpp tst_signals_rig.h)
add_executable(signal_logger signal_logger.cpp)
set_target_properties(signal_logger PROPERTIES AUTOMOC OFF)
# The same, with the note of a program that holds its signals, in a note section aligned to 4 and to 8.
foreach(align 4 8)
    add_executable(signal_logger_holding${align} signal_logger.cpp)
    set_target_properties(signal_logger_holding${align} PROPERTIES AUTOMOC OFF)
    target_compile_definitions(signal_logger_holding${align} PRIVATE HOLDS_SIGNALS_NOTE_ALIGN=${align})
endforeach()
add_dependencies(tst_scripts program_exit_at_input_end vlr_virtual_screen signal_logger signal_logger_holding4
                 signal_logger_holding8)
target_compile_definitions(tst_scripts PRIVATE PROGRAM="$<TARGET_FILE:program_exit_at_input_end>"
                                               SCRIPTS="${PROJECT_SOURCE_DIR}/scripts"
                                               CTEST_COMMAND="${CMAKE_CTEST_COMMAND}"
                                               VIRTUAL_SCREEN="$<TARGET_FILE:vlr_virtual_screen>"
                                               SIGNAL_LOGGER="$<TARGET_FILE:signal_logger>"
                                               HOLDING_LOGGER_4="$<TARGET_FILE:signal_logger_holding4>"
                                               HOLDING_LOGGER_8="$<TARGET_FILE:signal_logger_holding8>")
# Each row starts a screen and a program and waits for their ends: beside a second suite on a loaded machine, built
# with the sanitizers, the whole took over seven minutes. The limit only ends a run that hangs.
# QtTest's watchdog may time the whole run rather than one row (see TestSupport.cpp): its limit lies just under this
# test's own.
set_tests_properties(tst_scripts PROPERTIES TIMEOUT 1800)
set_property(TEST tst_scripts APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=1700000")
