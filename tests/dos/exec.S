# int dos_exec(const char* program, void* parameter_block): runs a program
# with INT 21h 4B00h. DOS may leave any register but CS:IP changed, so the
# stack and every register the compiled code keeps are restored here.
# Returns 0, or the DOS error code.

        .code16
        .text
        .globl  dos_exec
dos_exec:
        movl    4(%esp), %edx
        movl    8(%esp), %ebx
        pushal
        pushw   %ds
        pushw   %es
        movl    %esp, %cs:saved_esp
        movw    %ss, %cs:saved_ss
        movw    $0x4b00, %ax
        int     $0x21
        movw    $0, %cs:exec_error
        jnc     1f
        movw    %ax, %cs:exec_error
1:      cli
        movw    %cs:saved_ss, %ss
        movl    %cs:saved_esp, %esp
        sti
        cld
        popw    %es
        popw    %ds
        popal
        movzwl  %cs:exec_error, %eax
        retl

        .data
saved_esp:  .long 0
saved_ss:   .word 0
exec_error: .word 0

        .section .note.GNU-stack, "", @progbits
