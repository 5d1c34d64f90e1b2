# Java compiled by Debian's ecj for the module: class files of version 45.3 with full
# debug information. The boot class path is always given: without it ecj silently
# compiles against the JDK, whose classes the module does not have.
find_program(ECJ_EXECUTABLE ecj REQUIRED)

set(CORVANE_ECJ_FLAGS -1.3 -g -preserveAllLocals -encoding UTF-8 -nowarn)

# corvane_add_java(<target> OUTPUT_DIR <dir> BOOTCLASSPATH <dir> SOURCES <files...>
#                  [CLASSPATH <dirs...>] [DEPENDS <targets...>] [COPY_SOURCES])
# Compiles the sources into OUTPUT_DIR, emptied first so no stale class survives.
# COPY_SOURCES also puts a copy of each source there, beside its classes, the way the
# IDE keeps a project (the example programs).
function(corvane_add_java target)
  cmake_parse_arguments(J "COPY_SOURCES" "OUTPUT_DIR;BOOTCLASSPATH" "SOURCES;CLASSPATH;DEPENDS" ${ARGN})
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
  set(cp_args)
  if(J_CLASSPATH)
    list(JOIN J_CLASSPATH ":" cp)
    set(cp_args -classpath "${cp}")
  endif()
  set(copy_command)
  if(J_COPY_SOURCES)
    set(copy_command COMMAND "${CMAKE_COMMAND}" -E copy ${J_SOURCES} "${J_OUTPUT_DIR}")
  endif()
  # Rebuild when a library this one compiles against was rebuilt.
  set(dep_stamps)
  foreach(dep IN LISTS J_DEPENDS)
    get_target_property(dep_stamp ${dep} CORVANE_JAVA_STAMP)
    list(APPEND dep_stamps "${dep_stamp}")
  endforeach()
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${J_OUTPUT_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${J_OUTPUT_DIR}"
    ${copy_command}
    COMMAND "${ECJ_EXECUTABLE}" ${CORVANE_ECJ_FLAGS} -bootclasspath "${J_BOOTCLASSPATH}"
            ${cp_args} -d "${J_OUTPUT_DIR}" ${J_SOURCES}
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${J_SOURCES} ${dep_stamps}
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    COMMENT "ecj: ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${stamp}")
  set_target_properties(${target} PROPERTIES CORVANE_JAVA_STAMP "${stamp}")
  if(J_DEPENDS)
    add_dependencies(${target} ${J_DEPENDS})
  endif()
endfunction()
