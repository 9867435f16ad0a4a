# The gateway's lifetime test kills a small launcher of its own under a real stand-in gateway.
add_executable(launch_gateway lifetime/launch_gateway.cpp)
target_link_libraries(launch_gateway PRIVATE FernholmKit)
target_compile_definitions(tst_gatewaylifetime PRIVATE FERNHOLM_FAKE_GATEWAY="$<PATH:RELATIVE_PATH,$<TARGET_FILE:fake_gateway>,${CMAKE_BINARY_DIR}>"
                                                       FERNHOLM_LAUNCH_GATEWAY="$<PATH:RELATIVE_PATH,$<TARGET_FILE:launch_gateway>,${CMAKE_BINARY_DIR}>")
add_dependencies(tst_gatewaylifetime fake_gateway launch_gateway)
