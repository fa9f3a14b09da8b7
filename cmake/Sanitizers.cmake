if(SCORVANE_SANITIZE)
  set(scorvane_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                               -fno-omit-frame-pointer)
  add_compile_options(${scorvane_sanitizer_flags})
  add_link_options(${scorvane_sanitizer_flags})
endif()
