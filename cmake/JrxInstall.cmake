# jrx_install_binary(TARGET DESTINATION [install(TARGETS) arguments...])
# Installs the target's binary without its debug information, which goes to
# DESTINATION/.debug/NAME.debug beside it; the binary names that file in its
# debug link, so a debugger finds it there on its own.
function(jrx_install_binary target destination)
  install(TARGETS ${target} ${ARGN})
  set(binary "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  set(debug_dir "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/.debug")
  set(debug "${debug_dir}/$<TARGET_FILE_NAME:${target}>.debug")
  install(CODE "
    file(MAKE_DIRECTORY \"${debug_dir}\")
    foreach(step
        \"${CMAKE_OBJCOPY};--only-keep-debug;${binary};${debug}\"
        \"${CMAKE_STRIP};--strip-debug;--strip-unneeded;${binary}\"
        \"${CMAKE_OBJCOPY};--add-gnu-debuglink=${debug};${binary}\")
      execute_process(COMMAND \${step} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"installing ${target}: \${step} failed\")
      endif()
    endforeach()
    message(STATUS \"Stripped: ${binary} (debug information in ${debug})\")")
endfunction()
