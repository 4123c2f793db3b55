# Stops the configuration when one of the project's libraries links, directly or through
# others, a library that links it back: the libraries form layers, each linking only those
# below it, so that each can be built and tested without the ones above.

# The project's libraries (targets named vellomar_*) that `target` links directly.
function(vellomar_linked_libraries target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  set(found "")
  if(links)
    foreach(link IN LISTS links)
      if(link MATCHES "^vellomar_" AND TARGET ${link})
        list(APPEND found ${link})
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The project's libraries defined in `folder` and the folders below it.
function(vellomar_libraries_below folder out)
  set(found "")
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^vellomar_" AND type MATCHES "_LIBRARY$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    vellomar_libraries_below(${subfolder} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Call at the end of the top folder's CMakeLists.txt, once every library is defined.
function(vellomar_refuse_library_cycles)
  vellomar_libraries_below(${CMAKE_SOURCE_DIR} libraries)
  foreach(library IN LISTS libraries)
    # Everything the library reaches, walked breadth first.
    vellomar_linked_libraries(${library} pending)
    set(reached "")
    while(pending)
      list(POP_FRONT pending next)
      if(next STREQUAL library)
        message(FATAL_ERROR "${library} links a library that links it back; "
                            "the libraries must form layers")
      endif()
      if(NOT next IN_LIST reached)
        list(APPEND reached ${next})
        vellomar_linked_libraries(${next} more)
        list(APPEND pending ${more})
      endif()
    endwhile()
  endforeach()
endfunction()
