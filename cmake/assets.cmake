# The asset table: embed_assets compresses every file of dist/ into a generated source in the build
# folder, which becomes part of the core.
add_executable(corvanta_embed_assets
  ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp
  ${PROJECT_SOURCE_DIR}/src/support/sha256.cpp
  ${PROJECT_SOURCE_DIR}/src/support/base64.cpp)
target_include_directories(corvanta_embed_assets PRIVATE ${PROJECT_SOURCE_DIR}/src)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
target_link_libraries(corvanta_embed_assets PRIVATE PkgConfig::BROTLIENC)
target_compile_options(corvanta_embed_assets PRIVATE ${CORVANTA_WARNINGS})

set(CORVANTA_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
file(GLOB_RECURSE CORVANTA_DIST_FILES CONFIGURE_DEPENDS ${CORVANTA_DIST_DIR}/*)
set(CORVANTA_ASSETS_SOURCE ${PROJECT_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${CORVANTA_ASSETS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND corvanta_embed_assets ${CORVANTA_DIST_DIR} ${CORVANTA_ASSETS_SOURCE}
  DEPENDS corvanta_embed_assets ${CORVANTA_DIST_FILES}
  COMMENT "Embedding dist/ into the asset table"
  VERBATIM)
target_sources(corvanta_content PRIVATE ${CORVANTA_ASSETS_SOURCE})
# The stored values are long string literals, beyond the length ISO C++ asks compilers to support.
set_source_files_properties(${CORVANTA_ASSETS_SOURCE} PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)

# The content hashes again, computed by a separate program (Python's hashlib and HTML parser), for the
# unit tests to compare with the table's.
if(CORVANTA_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(CORVANTA_EXPECTED_HASHES ${PROJECT_BINARY_DIR}/generated/expected_hashes.txt)
  add_custom_command(
    OUTPUT ${CORVANTA_EXPECTED_HASHES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/content_hashes.py ${CORVANTA_DIST_DIR}
            ${CORVANTA_EXPECTED_HASHES}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/content_hashes.py ${CORVANTA_DIST_FILES}
    COMMENT "Computing the expected content hashes"
    VERBATIM)
  add_custom_target(corvanta_expected_hashes ALL DEPENDS ${CORVANTA_EXPECTED_HASHES})
endif()
