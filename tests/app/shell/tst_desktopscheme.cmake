# The application following the desktop's colour scheme: offscreen, on a private session bus (the
# keychain tests' wrapper, without a keyring daemon) where the test starts the settings portal of
# the test support (tests/support/settings_portal.py) and flips its colour scheme.
add_executable(tst_desktopscheme desktopscheme/tst_desktopscheme.cpp)
target_link_libraries(tst_desktopscheme PRIVATE FernholmApp FernholmAppTestSupport FernholmTestSupport Qt6::Test)
target_compile_definitions(tst_desktopscheme PRIVATE
    FERNHOLM_RESOURCES="resources"
    FERNHOLM_SCREENSHOTS="${FERNHOLM_SCREENSHOTS_IN_BUILD}"
    FERNHOLM_SETTINGS_PORTAL="tests/support/settings_portal.py")
add_test(NAME tst_desktopscheme
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-secret-service.sh --deadline 90 --keyring none
                 $<TARGET_FILE:tst_desktopscheme>)
set_tests_properties(tst_desktopscheme PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FERNHOLM_NO_ANIMATIONS=1")
set_property(TEST tst_desktopscheme APPEND PROPERTY LABELS system view screenshots)
