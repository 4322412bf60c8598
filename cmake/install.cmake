# What `cmake --install` puts in place for door authors: the kit's library,
# its headers under include/doorkit/, the CMake package doorkit (with
# doorkit_add_door) and a pkg-config file; and from the DOS build its
# library, start-up object and linker script, with the toolchain file here.
install(TARGETS doorkit EXPORT doorkit-targets ARCHIVE DESTINATION lib)
install(EXPORT doorkit-targets NAMESPACE doorkit:: DESTINATION lib/cmake/doorkit)

install(FILES doorkit/door.h DESTINATION include/doorkit)
install(DIRECTORY base door config terminal comm DESTINATION include/doorkit FILES_MATCHING PATTERN "*.h")
file(GLOB DOORKIT_PLATFORM_HEADERS ${PROJECT_SOURCE_DIR}/platform/*.h)
install(FILES ${DOORKIT_PLATFORM_HEADERS} DESTINATION include/doorkit/platform)

# The package files get their names only where they are installed: a file
# named doorkitConfig.cmake in the tree would be found as the package by
# CMake when a door's search path reaches the checkout.
install(FILES cmake/package-config.cmake DESTINATION lib/cmake/doorkit RENAME doorkitConfig.cmake)
install(FILES cmake/doorkit_add_door.cmake scripts/dos_size.sh DESTINATION lib/cmake/doorkit)
install(FILES platform/dos/toolchain.cmake DESTINATION lib/cmake/doorkit RENAME dos-toolchain.cmake)
install(FILES cmake/package.pc DESTINATION lib/pkgconfig RENAME doorkit.pc)

# The DOS build has no build type of its own: its install runs as such.
if(NOT DOORKIT_FUZZ)
  install(CODE "
    set(doorkit_config \"\${CMAKE_INSTALL_CONFIG_NAME}\")
    set(CMAKE_INSTALL_CONFIG_NAME \"\")
    include(\"${PROJECT_BINARY_DIR}/dos/cmake_install.cmake\")
    set(CMAKE_INSTALL_CONFIG_NAME \"\${doorkit_config}\")")
endif()

# With the samples of the two drop files a door is tried with first.
install(FILES examples/DOOR.CTL examples/DROP.INI examples/DOOR.SYS examples/DOOR32.SYS DESTINATION share/doorkit)
