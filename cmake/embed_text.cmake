# corvanta_embed_text(<target> <symbol> <file>): the file's text becomes `extern const char <symbol>[]` in
# namespace corvanta::embedded, compiled into <target>. Regenerated whenever the file changes.
function(corvanta_embed_text target symbol file)
  set(out ${PROJECT_BINARY_DIR}/generated/embedded_${symbol}.cpp)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(FIND "${text}" ")embedded\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the raw-string delimiter")
  endif()
  file(CONFIGURE OUTPUT ${out} @ONLY CONTENT
"// Generated from ${file}.
namespace corvanta::embedded {
extern const char ${symbol}[];
const char ${symbol}[] = R\"embedded(@text@)embedded\";
}
")
  target_sources(${target} PRIVATE ${out})
endfunction()
