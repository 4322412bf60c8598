// Start-up, the interrupt-routine entries and the software-interrupt call of
// the DOS build. Everything else is C++; GCC's 16-bit code keeps 32-bit
// registers and needs SS = DS = CS and the high half of ESP clear.
    .code16gcc

// The program starts with ES = the PSP and SS:SP on the program's data: in a
// .COM SS is the PSP itself (one segment for all), in an .EXE the data
// segment the header names, with a small stack just past the image. Before
// anything past the image is touched, the block DOS granted (its end is the
// word at PSP:2) must hold a whole 64 KiB data segment; what lies past that
// segment goes back to DOS.
    .section .text.start, "ax"
    .globl _start
_start:
    cli
    movw    %es:2, %dx
    movw    %es, %bx
    movw    %ss, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ax, %cs:DosDataWord
    movw    %bx, DosPspSegment
    movzwl  %sp, %esp
    sti
    cld
    movw    %dx, %cx
    subw    %ax, %cx
    jb      1f
    cmpw    $0x1000, %cx
    jae     2f
1:  movzwl  %dx, %edx
    pushl   %edx
    movzwl  %ax, %eax
    pushl   %eax
    movzwl  %bx, %ebx
    pushl   %ebx
    calll   DosMemoryShort             // never returns
2:  cli
    movl    $0xFFFC, %esp
    sti
    movw    %bx, %es
    subw    %bx, %ax
    addw    $0x1000, %ax
    movw    %ax, %bx
    movb    $0x4A, %ah
    int     $0x21
    movw    %ds, %ax
    movw    %ax, %es
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorb    %al, %al
    rep stosb
    movl    %esp, DosStackTop
    movl    $__init_array_start, %esi
3:  cmpl    $__init_array_end, %esi
    jae     4f
    pushl   %esi
    calll   *(%esi)
    popl    %esi
    addl    $4, %esi
    jmp     3b
4:  calll   DosStart                   // never returns

// The data segment, for the entries that start with only CS known.
    .balign 2
    .globl DosDataWord
DosDataWord:
    .word   0

// void DosCall(DosRegs* regs): runs interrupt regs->vector as the INT
// instruction would (flags pushed, IF cleared, far call through the vector
// table) and stores the registers and flags it answers. DS is the program's
// on entry to the service, ES too unless a service changes it.
    .section .text.DosCall, "ax"
    .globl DosCall
DosCall:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    8(%ebp), %ebx
    movzbl  16(%ebx), %eax
    shll    $2, %eax
    xorw    %dx, %dx
    movw    %dx, %fs
    movl    %fs:(%eax), %eax
    movl    %eax, DosCallTarget
    movw    0(%ebx), %ax
    movw    4(%ebx), %cx
    movw    6(%ebx), %dx
    movw    8(%ebx), %si
    movw    10(%ebx), %di
    pushl   %ebx
    movw    2(%ebx), %bx
    pushw   %bp
    pushfw
    cli
    lcallw  *DosCallTarget
    popw    %bp
    pushfw
    pushw   %bx
    movw    %cs:DosDataWord, %ds
    movl    4(%esp), %ebx
    movw    %ax, 0(%ebx)
    movw    %cx, 4(%ebx)
    movw    %dx, 6(%ebx)
    movw    %si, 8(%ebx)
    movw    %di, 10(%ebx)
    movw    %es, 12(%ebx)
    popw    %ax
    movw    %ax, 2(%ebx)
    popw    %ax
    movw    %ax, 14(%ebx)
    popl    %ebx
    movw    %cs:DosDataWord, %es
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl

// The entries that hardware interrupts reach. Each pushes its slot and goes
// on to the common part, which saves every register, moves to a stack of its
// own in the program's data segment, calls the slot's routine with interrupts
// still disabled and returns with IRET.
    .section .text.DosIrqEntries, "ax"
    .irp slot, 0, 1, 2, 3, 4, 5, 6, 7
DosIrqEntry\slot:
    pushw   $\slot
    jmp     DosIrqCommon
    .endr

DosIrqCommon:
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %cs:DosDataWord, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ss, %dx
    movl    %esp, %ecx
    movzwl  %sp, %ebx
    movzwl  %ss:40(%bx), %esi
    movw    %ax, %ss
    movl    $DosIrqStackTop, %esp
    pushl   %edx
    pushl   %ecx
    cld
    calll   *DosIrqRoutines(,%esi,4)
    popl    %ecx
    popl    %edx
    movw    %dx, %ss
    movl    %ecx, %esp
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    addw    $2, %sp
    iretw

// Ctrl-C and Ctrl-Break (interrupt 23h) are ignored, and a critical error
// (interrupt 24h) fails the call that met it: either would otherwise end the
// program past the door's one way out, with the serial port still taken.
// DOS puts both vectors back itself when the program ends.
    .section .text.DosBreakIgnored, "ax"
    .globl DosBreakIgnored
DosBreakIgnored:
    iretw

    .section .text.DosCriticalFails, "ax"
    .globl DosCriticalFails
DosCriticalFails:
    movb    $3, %al
    iretw

    .section .rodata.DosIrqEntries, "a"
    .balign 4
    .globl DosIrqEntries
DosIrqEntries:
    .irp slot, 0, 1, 2, 3, 4, 5, 6, 7
    .long   DosIrqEntry\slot
    .endr

    .section .bss.DosIrqStack, "aw", @nobits
    .balign 4
    .space  1024
DosIrqStackTop:

    .section .data.DosPspSegment, "aw"
    .balign 2
    .globl DosPspSegment
DosPspSegment:
    .word   0

    .section .bss.DosCallTarget, "aw", @nobits
    .balign 4
DosCallTarget:
    .space  4

    .section .note.GNU-stack, "", @progbits
