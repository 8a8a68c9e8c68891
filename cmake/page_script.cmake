# The bridge script's JavaScript files, compiled into the core as text (src/bridge/page_script.cpp
# assembles them). Each file becomes corvanta::embedded::page_script_<name>.
foreach(name layer poster window_list pattern ipc core dispatcher page_load)
  corvanta_embed_text(corvanta_bridge page_script_${name} ${PROJECT_SOURCE_DIR}/src/bridge/js/${name}.js)
endforeach()
