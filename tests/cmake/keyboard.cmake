# The keyboard on an X server of its own, driven as the user drives it (xdotool, which the install script adds),
# beside another program's window. It runs through the script that runs the program itself without a display, on
# the xcb platform.
add_executable(tst_keyboard tst_keyboard.cpp)
# The test speaks to the X server as a window manager does (its close request, the marks it sets), through the
# xcb library the program links too.
target_link_libraries(tst_keyboard PRIVATE vlrtestsupport ${VLR_XCB_LIBRARY})
add_executable(another_program another_program.cpp)
target_link_libraries(another_program PRIVATE Qt6::Gui)
add_dependencies(tst_keyboard another_program vlr_virtual_screen)
target_compile_definitions(tst_keyboard PRIVATE ANOTHER_PROGRAM="$<TARGET_FILE:another_program>"
                                                VLR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
set(VLR_KEYBOARD_TEST_ENV ${VLR_TEST_ENV})
list(FILTER VLR_KEYBOARD_TEST_ENV EXCLUDE REGEX "^QT_QPA_PLATFORM=")
# QtTest's watchdog may time the whole run rather than one row (see TestSupport.cpp): its limit lies just under this
# test's own.
list(APPEND VLR_KEYBOARD_TEST_ENV "QT_QPA_PLATFORM=xcb" "VLR_VIRTUAL_SCREEN=$<TARGET_FILE:vlr_virtual_screen>"
     "QTEST_FUNCTION_TIMEOUT=1700000")
# The rows wait for a real X server, four window managers and another program: the run is split in two parts, each on
# an X server of its own, which CTest runs at once (tst_keyboard takes the first row and every other one after it,
# tst_keyboard_2 the rest). Two whole suites at once on a loaded machine, built with the sanitizers, took the whole
# run past fourteen minutes. The limit only ends a run that hangs.
foreach(part 1 2)
    set(name tst_keyboard)
    if(NOT part EQUAL 1)
        set(name tst_keyboard_${part})
    endif()
    add_test(NAME ${name}
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/on-virtual-screen.sh $<TARGET_FILE:tst_keyboard>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VLR_KEYBOARD_TEST_ENV};VLR_KEYBOARD_PART=${part}/2"
                                            TIMEOUT 1800)
endforeach()
# The boxes and the keyboard where no X server says where the keyboard is: the offscreen platform's focus window.
vlr_add_test(tst_keyboard_offscreen tst_keyboard_offscreen.cpp)
target_compile_definitions(tst_keyboard_offscreen PRIVATE VLR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
