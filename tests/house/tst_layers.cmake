# The layering test reads the sources and the architecture note.
target_compile_definitions(tst_layers PRIVATE FERNHOLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
