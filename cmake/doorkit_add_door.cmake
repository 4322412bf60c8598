# doorkit_add_door(NAME SOURCES source... [DOS])
#
# Builds the door NAME for Linux from the sources, linked with doorkit::doorkit.
# With DOS it also builds NAME.EXE from the same sources (the name in capitals,
# at most eight letters, digits, - or _), beside NAME in the same build folder,
# with its link map NAME.map and NAME.SIZE: the door's own code as a part of
# its own, the code, data, stack and heap of the program. The build fails when
# that heap cannot hold the kit's own files. Inside a DOS build (the toolchain
# file dos-toolchain.cmake) it builds the .EXE alone.
include_guard(GLOBAL)
include(ExternalProject)

set(_DOORKIT_PACKAGE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(doorkit_add_door name)
  cmake_parse_arguments(PARSE_ARGV 1 door "DOS" "" "SOURCES")
  if(NOT door_SOURCES)
    message(FATAL_ERROR "doorkit_add_door(${name}): no SOURCES given")
  endif()
  set(sources)
  set(quoted)
  foreach(source IN LISTS door_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources "${source}")
    string(APPEND quoted " \"${source}\"")
  endforeach()
  string(TOUPPER ${name} dos_name)
  if(DOORKIT_DOS_BUILD)
    _doorkit_dos_program(${dos_name} EXE ${sources})
    return()
  endif()

  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE doorkit::doorkit)
  # The C++ runtime linked in: each door that loads the shared one keeps a
  # private, relocated copy of that whole library's tables (some 90 KiB a
  # node); linked in, only the part the door uses, shared by every node.
  # Sanitizer builds keep the shared runtime, whose allocator they replace.
  if(NOT DOORKIT_SANITIZE AND NOT DOORKIT_TSAN AND NOT DOORKIT_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(NOT door_DOS)
    return()
  endif()
  string(LENGTH ${dos_name} length)
  if(length GREATER 8 OR NOT dos_name MATCHES "^[A-Z0-9_-]+$")
    message(FATAL_ERROR "doorkit_add_door(${name} ... DOS): a DOS program's name is 1 to 8 letters, digits, - or _")
  endif()
  # The kit's own tree builds its doors in the DOS build it already has.
  if(DOORKIT_DOS_DOORS_FILE)
    set_property(GLOBAL APPEND PROPERTY DOORKIT_DOS_DOORS "doorkit_add_door(${dos_name} SOURCES${quoted})")
    return()
  endif()
  # Elsewhere the .EXE is a build of its own with the DOS toolchain, which
  # finds the DOS half of this same package.
  set(project_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_dos)
  file(CONFIGURE OUTPUT ${project_dir}/CMakeLists.txt CONTENT [[
cmake_minimum_required(VERSION 3.20)
project(@dos_name@ CXX)
set(CMAKE_CXX_EXTENSIONS OFF)
find_package(doorkit REQUIRED CONFIG)
doorkit_add_door(@dos_name@ SOURCES@quoted@)
]] @ONLY)
  ExternalProject_Add(${name}_exe
    SOURCE_DIR ${project_dir}
    BINARY_DIR ${project_dir}/build
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${_DOORKIT_PACKAGE_DIR}/dos-toolchain.cmake
      -Ddoorkit_DIR=${_DOORKIT_PACKAGE_DIR} -DDOORKIT_COM_DIR=${CMAKE_CURRENT_BINARY_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()

# The least heap a door must keep at the smallest memory it runs in: what
# the kit's own files take there (the shipped DOOR.CTL and DROP.INI and a
# 52-line DOOR.SYS read by the start-up, with the buffers of a serial port).
set(DOORKIT_DOS_FILES_HEAP 12288)

# One DOS program, LAYOUT EXE (a door: code in a segment of its own, the
# data, heap and stack in another) or COM (one segment, loaded at 100h: the
# suite's small programs and the resident FOSSIL driver). An ELF linked by
# the kit's linker script for the layout, then its bytes alone. The door's
# objects and the start-up object come before the kit's library, so the
# linker takes only the members they reach.
function(_doorkit_dos_program name layout)
  if(DEFINED DOORKIT_COM_DIR)
    set(out ${DOORKIT_COM_DIR})
  else()
    set(out ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(DEFINED DOORKIT_DOS_SIZE_SCRIPT)
    set(size_script ${DOORKIT_DOS_SIZE_SCRIPT})
  else()
    set(size_script ${_DOORKIT_PACKAGE_DIR}/dos_size.sh)
  endif()
  if(DEFINED DOORKIT_DOS_LINKER_DIR)
    set(script_dir ${DOORKIT_DOS_LINKER_DIR})
  else()
    get_filename_component(script_dir ${_DOORKIT_PACKAGE_DIR}/../../doorkit/dos ABSOLUTE)
  endif()
  if(layout STREQUAL "EXE")
    set(script ${script_dir}/dos_exe.ld)
    set(need ${DOORKIT_DOS_FILES_HEAP})
    # DOS runs NAME.COM before NAME.EXE: a .COM left from an older build of
    # the same door would be the one that runs.
    set(stale ${out}/${name}.COM)
  else()
    set(stale ${out}/${name}.EXE)
    set(script ${script_dir}/dos.ld)
    set(need 0)
  endif()
  add_executable(${name}.elf ${ARGN})
  target_link_libraries(${name}.elf PRIVATE doorkit::dos_start doorkit::dos)
  target_link_options(${name}.elf PRIVATE -Wl,-T,${script} -Wl,-Map,${out}/${name}.map)
  # The size report is written at the link, so a new report script relinks.
  set_property(TARGET ${name}.elf APPEND PROPERTY LINK_DEPENDS ${size_script} ${script})
  add_custom_command(TARGET ${name}.elf POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f ${stale}
    COMMAND objcopy -O binary $<TARGET_FILE:${name}.elf> ${out}/${name}.${layout}
    COMMAND sh ${size_script} ${out}/${name}.map ${out}/${name}.${layout} ${name} CMakeFiles/${name}.elf.dir/
      $<TARGET_FILE_DIR:doorkit::dos>/doorkit_dos.parts $<TARGET_FILE:${name}.elf> ${need} ${out}/${name}.SIZE
    VERBATIM)
endfunction()

# The kit's own tree: the doors for its DOS build, written once the whole
# tree is read (and only when they changed, so that build is not redone).
function(_doorkit_write_dos_doors)
  get_property(doors GLOBAL PROPERTY DOORKIT_DOS_DOORS)
  list(JOIN doors "\n" text)
  file(CONFIGURE OUTPUT ${DOORKIT_DOS_DOORS_FILE} CONTENT "${text}\n")
endfunction()
