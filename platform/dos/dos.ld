/* A .COM: one segment, the code at 100h after the PSP, then constants, data
   and .bss; the heap and the stack share what is left of the 64 KiB. */
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    . = ALIGN(2);
    __bss_start = .;
    .bss (NOLOAD) : {
        *(.bss .bss.*)
        *(COMMON)
    }
    . = ALIGN(2);
    __bss_end = .;
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.gnu.*)
    }
}
