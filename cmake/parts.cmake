include_guard(GLOBAL)

# An optional part of the build is AUTO (the default: built where what it
# needs is found), ON (required: configuring fails without it) or OFF.
macro(telmcksum_part variable description)
  set(${variable} AUTO CACHE STRING "Build ${description}: AUTO, ON or OFF")
  set_property(CACHE ${variable} PROPERTY STRINGS AUTO ON OFF)
endmacro()

# Decides whether a part is built, in one status line, and sets
# <enabled_variable>. `found` is true when what the part needs is there;
# `hint` says what to install when it is not.
function(telmcksum_decide variable enabled_variable what found hint)
  string(TOUPPER "${${variable}}" value)
  if(NOT value STREQUAL "AUTO" AND NOT value)
    set(enabled OFF)
    message(STATUS "${what}: off (${variable}=${${variable}})")
  elseif(found)
    set(enabled ON)
    message(STATUS "${what}: on")
  elseif(value STREQUAL "AUTO")
    set(enabled OFF)
    message(STATUS "${what}: skipped, ${hint}")
  else()
    message(FATAL_ERROR "${what}: asked for with ${variable}=${${variable}}, but ${hint}")
  endif()
  set(${enabled_variable} ${enabled} PARENT_SCOPE)
endfunction()
