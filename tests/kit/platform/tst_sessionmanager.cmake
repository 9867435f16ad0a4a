# The session manager's client on a private session bus, with the session manager served by the
# test on a connection of its own.
add_executable(tst_sessionmanager sessionbus/tst_sessionmanager.cpp)
target_link_libraries(tst_sessionmanager PRIVATE FernholmKit Qt6::DBus Qt6::Test)
add_test(NAME tst_sessionmanager
         COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-secret-service.sh --deadline 60 --keyring none
                 $<TARGET_FILE:tst_sessionmanager>)
set_tests_properties(tst_sessionmanager PROPERTIES TIMEOUT 90)
set_property(TEST tst_sessionmanager APPEND PROPERTY LABELS system)
