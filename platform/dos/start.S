# Start-up of a DOS .COM program. DOS loads the image at 0x100 with
# CS = DS = ES = SS and SP near the top of the segment, but leaves the upper
# half of ESP, the direction flag and the .bss as it finds them. The
# compiled code is 32-bit code in a 16-bit segment and relies on all three.

        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld
        movzwl  %sp, %esp
        andl    $0xfffc, %esp
        cmpw    $__stack_limit, %sp
        jb      no_memory
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep stosb
        calll   dos_start               # does not return

no_memory:
        movw    $no_memory_text, %dx
        movw    $no_memory_length, %cx
        jmp     report_and_end

# INT 23h: Control-C and Control-Break end the run with return code 255.
        .globl  dos_break_handler
dos_break_handler:
        pushw   %cs
        popw    %ds
        movw    $interrupted_text, %dx
        movw    $interrupted_length, %cx
report_and_end:
        movw    $0x4000, %ax            # write to handle 2
        movw    $2, %bx
        int     $0x21
        movw    $0x4cff, %ax            # terminate with return code 255
        int     $0x21

interrupted_text:
        .ascii  "Interrupted\r\n"
        .set    interrupted_length, . - interrupted_text
no_memory_text:
        .ascii  "Not enough memory\r\n"
        .set    no_memory_length, . - no_memory_text

        .section .note.GNU-stack, "", @progbits
