// The interrupt entries of FOSSIL.COM.
//
// Interrupt 14h starts as FOSSIL programs look for a driver: a jump, then
// the signature 1954h at offset 6 and the highest function answered at
// offset 8. It refuses a call made while it answers another (AX = FFFFh):
// both would use its one stack. Otherwise it saves every register, moves to
// a stack of its own in the driver's segment, lets interrupts in (a receive
// waits for the UART's), calls FossilInterrupt and returns its answer in
// AX, BX, CX and DX, or goes on to the handler it replaced with the
// caller's registers untouched.
//
// Interrupt 1Ch, the timer tick, first runs the handler it replaced, then
// FossilTimer on a stack of its own, once at a time.
    .code16gcc

    .section .text.FossilEntry, "ax"
    .globl FossilEntry
FossilEntry:
    jmp     1f
    .byte   0x90, 0x90, 0x90, 0x90
    .word   0x1954
    .byte   0x1D
1:  cmpb    $0, %cs:FossilEntered
    je      2f
    movw    $0xFFFF, %ax
    iretw
2:  movb    $1, %cs:FossilEntered
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %es, %si
    movw    %cs, %bp
    movw    %bp, %ds
    movw    %bp, %es
    movw    %ax, FossilCallAx
    movw    %bx, FossilCallBx
    movw    %cx, FossilCallCx
    movw    %dx, FossilCallDx
    movw    %di, FossilCallDi
    movw    %si, FossilCallEs
    movw    %ss, FossilCallerSs
    movl    %esp, FossilCallerSp
    movw    %bp, %ss
    movl    $FossilStackTop, %esp
    sti
    cld
    calll   FossilInterrupt
    cli
    movw    FossilCallerSs, %ss
    movl    FossilCallerSp, %esp
    cmpb    $0, FossilChain
    jne     3f
    movw    %sp, %bx
    movw    FossilCallAx, %ax
    movw    %ax, %ss:36(%bx)
    movw    FossilCallBx, %ax
    movw    %ax, %ss:24(%bx)
    movw    FossilCallCx, %ax
    movw    %ax, %ss:32(%bx)
    movw    FossilCallDx, %ax
    movw    %ax, %ss:28(%bx)
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    movb    $0, %cs:FossilEntered
    iretw
3:  popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    movb    $0, %cs:FossilEntered
    ljmpw   *%cs:FossilPrevious

    .section .text.FossilTimerEntry, "ax"
    .globl FossilTimerEntry
FossilTimerEntry:
    pushfw
    lcallw  *%cs:FossilPreviousTimer
    cli
    cmpb    $0, %cs:FossilInTimer
    jne     1f
    movb    $1, %cs:FossilInTimer
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %cs, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ss, FossilTimerSs
    movl    %esp, FossilTimerSp
    movw    %ax, %ss
    movl    $FossilTimerStackTop, %esp
    cld
    calll   FossilTimer
    cli
    movw    FossilTimerSs, %ss
    movl    FossilTimerSp, %esp
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    movb    $0, %cs:FossilInTimer
1:  iretw

    .section .bss.FossilStack, "aw", @nobits
    .balign 4
    .space  1536
FossilStackTop:
    .space  512
FossilTimerStackTop:

    .section .bss.FossilCaller, "aw", @nobits
    .balign 4
FossilCallerSp:
    .space  4
FossilTimerSp:
    .space  4
FossilCallerSs:
    .space  2
FossilTimerSs:
    .space  2
FossilEntered:
    .space  1
FossilInTimer:
    .space  1

    .section .note.GNU-stack, "", @progbits
