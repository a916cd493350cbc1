/* uint32_t callMisaligned(procedure, misalignment, argumentCount, arguments)
   Copies the arguments to a stack whose address at the call is
   misalignment bytes past a 16-byte boundary, calls, and restores the
   stack from the frame, so cdecl and stdcall callees both return here. */
    .text
    .globl _callMisaligned
_callMisaligned:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl  8(%ebp), %ebx
    movl  12(%ebp), %edx
    movl  16(%ebp), %ecx
    movl  20(%ebp), %esi
    leal  0(,%ecx,4), %eax
    movl  %esp, %edi
    subl  %eax, %edi
    subl  $32, %edi
    andl  $-16, %edi
    addl  %edx, %edi
    movl  %edi, %esp
    cld
    rep movsl
    call  *%ebx
    leal  -12(%ebp), %esp
    popl  %ebx
    popl  %edi
    popl  %esi
    popl  %ebp
    ret
