# Every way the built program can end, with the desktop's proxy put back each time: the test starts
# and takes away an X server (Xvfb) and a session bus (dbus-daemon with a keyring, the accessibility
# bus and, on the dconf backend, dconf's settings daemon), and runs the stand-in gateway in its
# desktop-proxy mode. The program uses the real port 9090, so no two such tests run at once.
if(TARGET tarvine)
    add_executable(tst_endings endings/tst_endings.cpp)
    target_link_libraries(tst_endings PRIVATE Qt6::DBus Qt6::Network Qt6::Test)
    target_include_directories(tst_endings PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(tst_endings PRIVATE
        FERNHOLM_PROGRAM="$<PATH:RELATIVE_PATH,$<TARGET_FILE:tarvine>,${CMAKE_BINARY_DIR}>"
        FERNHOLM_FAKE_GATEWAY="$<PATH:RELATIVE_PATH,$<TARGET_FILE:fake_gateway>,${CMAKE_BINARY_DIR}>"
        FERNHOLM_DRIVER="tests/app/shell/endtoend/drive.py")
    add_dependencies(tst_endings tarvine fake_gateway)
    add_test(NAME tst_endings COMMAND timeout --kill-after=10 900 $<TARGET_FILE:tst_endings>)
    # The program never starts the web engine here, so its exit leak check needs no whole stacks to
    # recognise the engine's one-time initialisers, as the end-to-end and install tests' do: taking
    # them for every allocation, through libraries without frame pointers, was half this test's CPU
    # in the sanitizer tree. A shorter stack can only match fewer suppressions, never hide a leak.
    set_tests_properties(tst_endings PROPERTIES TIMEOUT 950 RESOURCE_LOCK "port9090;xserver"
        ENVIRONMENT "ASAN_OPTIONS=new_delete_type_mismatch=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/app/support/webengine-leaks.supp")
    set_property(TEST tst_endings APPEND PROPERTY LABELS system)
endif()
