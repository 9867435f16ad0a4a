# The studio host runs the real web engine, offscreen. As root Chromium refuses to start with its
# sandbox; the flags keep it from reaching out or updating anything while the tests run.
target_link_libraries(tst_studiohost PRIVATE FernholmStudio)
set(studio_environment
    "QT_QPA_PLATFORM=offscreen"
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking --disable-component-update")
if(FERNHOLM_SANITIZE)
    # The web engine's own code (built without the sanitizer) frees with a mismatched size and
    # keeps allocations to the end: report neither, keep everything else.
    list(APPEND studio_environment
        "ASAN_OPTIONS=new_delete_type_mismatch=0"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/app/support/webengine-leaks.supp")
endif()
set_tests_properties(tst_studiohost PROPERTIES ENVIRONMENT "${studio_environment}" TIMEOUT 300)
set_property(TEST tst_studiohost APPEND PROPERTY LABELS system)
# The engine keeps the colour scheme it was told as it started for the life of the process: the
# tests of the page's colours run again with the engine started dark.
add_test(NAME tst_studiohost_dark_engine
         COMMAND tst_studiohost theViewShowsTheThemesPanelWhileBlankOrLoading
                 theStandInsStudioPageReadsInTheApplicationsScheme aPagesOwnSchemeRulesFollowTheApplication)
set_tests_properties(tst_studiohost_dark_engine PROPERTIES
    ENVIRONMENT "${studio_environment};FERNHOLM_ENGINE_SCHEME=dark" TIMEOUT 300 LABELS "view;system;screenshots")
