# The door kit: doorkit::doorkit for a Linux door, and inside a DOS build
# (the toolchain file dos-toolchain.cmake beside this one) doorkit::dos and
# doorkit::dos_start; doorkit_add_door builds a door for both.
include(CMakeFindDependencyMacro)
if(DOORKIT_DOS_BUILD)
  include(${CMAKE_CURRENT_LIST_DIR}/doorkit-dos-targets.cmake)
else()
  find_dependency(Threads)
  find_dependency(PkgConfig)
  pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
  pkg_check_modules(LIBTELNET REQUIRED IMPORTED_TARGET libtelnet)
  include(${CMAKE_CURRENT_LIST_DIR}/doorkit-targets.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/doorkit_add_door.cmake)
