# Writes that meet a full disk for real: the test runs with its home folder on a small tmpfs in a
# mount namespace of its own (fulldisk/with-small-home.sh; root, as the tests run), and fills it
# before each write it checks.
add_executable(tst_fulldisk fulldisk/tst_fulldisk.cpp)
target_link_libraries(tst_fulldisk PRIVATE FernholmStudio ${app_test_libraries} Qt6::Test)
add_test(NAME tst_fulldisk
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fulldisk/with-small-home.sh 4m $<TARGET_FILE:tst_fulldisk>)
set_tests_properties(tst_fulldisk PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FERNHOLM_NO_ANIMATIONS=1")
set_property(TEST tst_fulldisk APPEND PROPERTY LABELS system view screenshots)
