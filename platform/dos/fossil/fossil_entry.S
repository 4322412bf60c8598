// The interrupt 14h entry of FOSSIL.COM. It starts as FOSSIL programs look
// for a driver: a jump, then the signature 1954h at offset 6 and the highest
// function answered at offset 8. It saves every register, moves to a stack
// of its own in the driver's segment, lets interrupts in (a receive waits
// for the UART's), calls FossilInterrupt and returns its answer in AX.
    .code16gcc

    .section .text.FossilEntry, "ax"
    .globl FossilEntry
FossilEntry:
    jmp     1f
    .byte   0x90, 0x90, 0x90, 0x90
    .word   0x1954
    .byte   0x19
1:  pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %es, %si
    movw    %cs, %bx
    movw    %bx, %ds
    movw    %bx, %es
    movw    %ax, FossilCallAx
    movw    %cx, FossilCallCx
    movw    %dx, FossilCallDx
    movw    %di, FossilCallDi
    movw    %si, FossilCallEs
    movw    %ss, FossilCallerSs
    movl    %esp, FossilCallerSp
    movw    %bx, %ss
    movl    $FossilStackTop, %esp
    sti
    cld
    calll   FossilInterrupt
    cli
    movw    FossilCallerSs, %ss
    movl    FossilCallerSp, %esp
    movw    FossilCallAx, %ax
    movw    %sp, %bx
    movw    %ax, %ss:36(%bx)
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    iretw

    .section .bss.FossilStack, "aw", @nobits
    .balign 4
    .space  1536
FossilStackTop:

    .section .bss.FossilCaller, "aw", @nobits
    .balign 4
FossilCallerSp:
    .space  4
FossilCallerSs:
    .space  2

    .section .note.GNU-stack, "", @progbits
