# Warnings on everywhere, as errors in CI so they stay at zero.
add_compile_options(-Wall -Wextra)
if(DEFINED ENV{CI})
  add_compile_options(-Werror)
endif()

if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
