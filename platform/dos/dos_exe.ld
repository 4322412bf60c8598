/* A door as an MZ .EXE in the small model: the code in a segment of its own
   (CS), the constants, data, .bss, heap and stack in another (DS = SS = ES).
   Both segments start at offset 0; the file is a 32-byte header, the code
   padded to a paragraph, then the data. DOS loads it without relocations:
   the header's CS is 0 and its SS the code's paragraphs, both counted from
   the load segment. The start-up begins on a small stack just past the
   image, which the header's minimum allocation guarantees, and moves the
   stack to the top of a full data segment once it has checked that DOS
   granted one. */
ENTRY(_start)
SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                       /* "MZ" */
        SHORT(__file_bytes % 512)           /* bytes in the last page */
        SHORT((__file_bytes + 511) / 512)   /* pages of 512 bytes */
        SHORT(0)                            /* relocations */
        SHORT(2)                            /* header paragraphs */
        SHORT(__start_paragraphs)           /* least memory past the image */
        SHORT(0xFFFF)                       /* most: all DOS has */
        SHORT(__code_paragraphs)            /* SS */
        SHORT(__start_sp)                   /* SP */
        SHORT(0)                            /* checksum */
        SHORT(0)                            /* IP */
        SHORT(0)                            /* CS */
        SHORT(0x1C)                         /* where relocations would be */
        SHORT(0)                            /* overlay */
        LONG(0)
    }
    .text 0 : AT(0x20) {
        KEEP(*(.text.start))
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_bytes = SIZEOF(.text);
    __code_paragraphs = __code_bytes / 16;
    .rodata 0 : AT(0x20 + __code_bytes) {
        /* Nothing lies at DS:0, where a null pointer points. */
        LONG(0) LONG(0) LONG(0) LONG(0)
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    /* The file keeps the gap between the constants and the data. */
    .data : AT(0x20 + __code_bytes + ADDR(.data)) {
        *(.data .data.*)
    }
    __data_image_bytes = ADDR(.data) + SIZEOF(.data);
    __file_bytes = 0x20 + __code_bytes + __data_image_bytes;
    /* 512 bytes of stack for the start-up's memory check. */
    __start_sp = ALIGN(__data_image_bytes, 16) + 0x200;
    __start_paragraphs = 0x21;
    . = ALIGN(ADDR(.data) + SIZEOF(.data), 2);
    __bss_start = .;
    .bss (NOLOAD) : {
        *(.bss .bss.*)
        *(COMMON)
    }
    . = ALIGN(2);
    __bss_end = .;
    ASSERT(__code_bytes <= 0x10000, "the door's code outgrows its 64 KiB segment")
    ASSERT(__bss_end <= 0x10000, "the door's data outgrows its 64 KiB segment")
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.gnu.*)
    }
}
