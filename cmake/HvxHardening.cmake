# Debian's default hardening (what dpkg-buildflags hands a package build):
# fortified libc calls, stack protector, and a read-only GOT resolved at start
# (relro with bind-now), so lintian finds the packaged programs hardened.
# Linux only: mingw-w64 would need libssp for the protector and fortify calls.
# _FORTIFY_SOURCE needs an optimising build, and is left out of sanitizer
# builds, whose interceptors already check those calls.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(NOT HVX_SANITIZE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-Wl,-z,relro,-z,now)
endif()
