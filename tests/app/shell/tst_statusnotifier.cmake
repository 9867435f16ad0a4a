# The tray host in a StatusNotifierItem tray under X11: an X server (xvfb-run) without an X tray,
# a private session bus (dbus-run-session), and a StatusNotifierWatcher written for the tests
# (tests/support/sni_watcher.py, Debian's python3-dbus) that the test starts, stops and restarts
# itself; the test plays the tray host's part over the bus, and clicks the menu through
# libdbusmenu-glib as waybar does (tests/support/dbusmenu_click.py, Debian's
# gir1.2-dbusmenu-glib-0.4). The run is killed after its deadline.
add_executable(tst_statusnotifier statusnotifier/tst_statusnotifier.cpp)
target_link_libraries(tst_statusnotifier PRIVATE FernholmApp FernholmAppTestSupport FernholmTestSupport Qt6::Test)
target_compile_definitions(tst_statusnotifier PRIVATE
    FERNHOLM_RESOURCES="resources"
    FERNHOLM_SCREENSHOTS="${FERNHOLM_SCREENSHOTS_IN_BUILD}"
    FERNHOLM_SNI_WATCHER="tests/support/sni_watcher.py"
    FERNHOLM_DBUSMENU_CLICK="tests/support/dbusmenu_click.py")
add_test(NAME tst_statusnotifier
         COMMAND timeout --kill-after=5 120 xvfb-run -a -s "-screen 0 1024x768x24"
                 dbus-run-session -- $<TARGET_FILE:tst_statusnotifier>)
set_tests_properties(tst_statusnotifier PROPERTIES TIMEOUT 150
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;FERNHOLM_NO_ANIMATIONS=1")
set_property(TEST tst_statusnotifier APPEND PROPERTY LABELS system)
# xvfb-run -a picks the first free display number, and two started at once can pick the same one:
# tests with an X server of their own take turns.
set_property(TEST tst_statusnotifier APPEND PROPERTY RESOURCE_LOCK xserver)
