# The stand-in gateway's control API, spoken to through the real client.
target_compile_definitions(tst_fakegateway PRIVATE FERNHOLM_FAKE_GATEWAY="$<PATH:RELATIVE_PATH,$<TARGET_FILE:fake_gateway>,${CMAKE_BINARY_DIR}>")
add_dependencies(tst_fakegateway fake_gateway)
