# Debian's GCC and binutils, building real-mode code for a .COM program.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Read by the kit's package: inside this build it offers the DOS platform.
set(DOORKIT_DOS_BUILD ON)
