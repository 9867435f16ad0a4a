# The built program in a Wayland session: a headless sway (run as `nobody` under root) whose seat
# has a pointer (tests/support/wayland/virtual_pointer), with Qt's Wayland platform, a private
# session bus with a StatusNotifierWatcher written for the tests (tests/support/sni_watcher.py)
# and the desktop's settings portal (tests/support/settings_portal.py), grim for screenshots, and
# the stand-in gateway on the real port 9090, so no two such tests run at once. The test is a
# Wayland client itself and the notification server; the whole run is killed after its deadline.
if(TARGET tarvine)
    add_executable(tst_wayland wayland/tst_wayland.cpp)
    target_link_libraries(tst_wayland PRIVATE Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Test)
    target_include_directories(tst_wayland PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(tst_wayland PRIVATE
        FERNHOLM_PROGRAM="$<PATH:RELATIVE_PATH,$<TARGET_FILE:tarvine>,${CMAKE_BINARY_DIR}>"
        FERNHOLM_FAKE_GATEWAY="$<PATH:RELATIVE_PATH,$<TARGET_FILE:fake_gateway>,${CMAKE_BINARY_DIR}>"
        FERNHOLM_SNI_WATCHER="tests/support/sni_watcher.py"
        FERNHOLM_SETTINGS_PORTAL="tests/support/settings_portal.py"
        FERNHOLM_SCREENSHOTS="${FERNHOLM_SCREENSHOTS_IN_BUILD}")
    add_dependencies(tst_wayland tarvine fake_gateway virtual_pointer)
    add_test(NAME tst_wayland
             COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-sway.sh 900 $<TARGET_FILE:virtual_pointer>
                     $<TARGET_FILE:tst_wayland>)
    # The leaks of Qt's Wayland plugin are told apart by a frame or two above libwayland-client, which
    # has no frame pointers: the slow unwinder finds them, and stopping it at eight frames instead of
    # thirty takes a good half of this test's CPU off. A shorter stack can only match fewer
    # suppressions, never hide a leak.
    set_tests_properties(tst_wayland PROPERTIES TIMEOUT 950 RESOURCE_LOCK port9090
        ENVIRONMENT "QT_QPA_PLATFORM=wayland;ASAN_OPTIONS=new_delete_type_mismatch=0;LSAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=8:suppressions=${CMAKE_SOURCE_DIR}/tests/app/support/wayland-leaks.supp")
    set_property(TEST tst_wayland APPEND PROPERTY LABELS system screenshots)
endif()
