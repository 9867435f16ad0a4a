# moc follows every #include it can find on its include path, to learn the macros and the classes
# with Q_OBJECT it may meet, and AUTOMOC gives it the target's whole path, the compiler's own
# folders included. The C++ library's and GLib's headers hold neither, yet reading them took about
# three fifths of moc's time, and moc's time was most of a build whose compiling comes from the
# cache. Every target with AUTOMOC runs moc through a wrapper that leaves those folders out; it
# writes the same code (a Qt class moc no longer saw would change what it registers, so Qt's and
# QCoro's folders stay).
function(fernholm_moc_with_qt_headers_only)
    set(keep "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    foreach(target Qt6::Core Qt6::Platform QCoro6::Core)
        get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
        list(APPEND keep ${dirs})
    endforeach()
    list(REMOVE_ITEM keep ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    list(REMOVE_DUPLICATES keep)
    set(moc_keep "")
    foreach(dir ${keep})
        string(APPEND moc_keep " '${dir}'")
    endforeach()
    get_target_property(moc Qt6::moc IMPORTED_LOCATION)
    set(moc "'${moc}'")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.in ${CMAKE_BINARY_DIR}/moc @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

    set(folders ${CMAKE_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc)
            endif()
        endforeach()
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
    endwhile()
endfunction()
