include_guard(GLOBAL)

# The CPU that the compiler targets, from what it predefines: the host's
# name says nothing about a cross compiler's target. Sets
# TELMCKSUM_TARGET_CPU to x86_64, x86 (32-bit), aarch64, arm, s390x or
# other.
include(CheckCXXSourceCompiles)

function(telmcksum_targets macro result)
  check_cxx_source_compiles("
#ifndef ${macro}
#error not this CPU
#endif
int main() { return 0; }" ${result})
endfunction()

telmcksum_targets(__x86_64__ TELMCKSUM_TARGETS_X86_64)
telmcksum_targets(__i386__ TELMCKSUM_TARGETS_X86)
telmcksum_targets(__aarch64__ TELMCKSUM_TARGETS_AARCH64)
telmcksum_targets(__arm__ TELMCKSUM_TARGETS_ARM)
telmcksum_targets(__s390x__ TELMCKSUM_TARGETS_S390X)
if(TELMCKSUM_TARGETS_X86_64)
  set(TELMCKSUM_TARGET_CPU x86_64)
elseif(TELMCKSUM_TARGETS_X86)
  set(TELMCKSUM_TARGET_CPU x86)
elseif(TELMCKSUM_TARGETS_AARCH64)
  set(TELMCKSUM_TARGET_CPU aarch64)
elseif(TELMCKSUM_TARGETS_ARM)
  set(TELMCKSUM_TARGET_CPU arm)
elseif(TELMCKSUM_TARGETS_S390X)
  set(TELMCKSUM_TARGET_CPU s390x)
else()
  set(TELMCKSUM_TARGET_CPU other)
endif()
message(STATUS "Target CPU: ${TELMCKSUM_TARGET_CPU}")
