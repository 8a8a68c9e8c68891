# The Windows executable's resources (version, icon group, manifest), compiled with the MinGW resource
# compiler into build/<preset>/corvanta.res. Nothing links it on Linux; the unit tests read it back.
find_program(CORVANTA_WINDRES x86_64-w64-mingw32-windres REQUIRED)
set(CORVANTA_RESOURCES_RES ${PROJECT_BINARY_DIR}/corvanta.res)
add_custom_command(
  OUTPUT ${CORVANTA_RESOURCES_RES}
  # The resource compiler's default preprocessor is the MinGW C compiler, which is not installed; the host
  # one reads the script just as well.
  COMMAND ${CORVANTA_WINDRES}
    --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E --preprocessor-arg=-xc
    --preprocessor-arg=-DRC_INVOKED
    --include-dir=${PROJECT_SOURCE_DIR}
    --input=${PROJECT_SOURCE_DIR}/resources/corvanta.rc --input-format=rc
    --output=${CORVANTA_RESOURCES_RES} --output-format=res
  DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/corvanta.rc
    ${PROJECT_SOURCE_DIR}/resources/corvanta.manifest
    ${PROJECT_SOURCE_DIR}/icons/icon.ico
  COMMENT "Compiling the Windows resources"
  VERBATIM)
add_custom_target(corvanta_resources ALL DEPENDS ${CORVANTA_RESOURCES_RES})
