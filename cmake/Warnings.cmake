# Our own code builds without a single warning; third-party code is left alone. Our checks
# (the presets) make warnings errors; a user's or a packager's build only shows them, as
# another compiler or optimization level may warn where nothing is wrong.
option(SCORVANE_WARNINGS_AS_ERRORS "Make compiler warnings in our own code errors" OFF)

function(scorvane_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion)
  if(SCORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
