# Runs kavel-cleanup over JSON-string lines on standard input and compares its output lines.
# -DTOOL=<kavel-cleanup> -DWORK=<scratch folder>
function(expect_stream name input expected)
  set(in_file ${WORK}/${name}.in)
  file(WRITE ${in_file} "${input}")
  execute_process(COMMAND ${TOOL} ${ARGN} INPUT_FILE ${in_file} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${name}: expected\n${expected}got\n${out}")
  endif()
  set(last_rc ${rc} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})

# The foreground program turns developer mode on through auto-detection.
expect_stream(dev_tool_in_front
  "\"what is this\"\n\"Press enter\"\n\"\"\n\"scratch that\"\n\"line\\nbreak \\\"quoted\\\"\"\n"
  "{\"text\":\"what is this\"}\n{\"command\":\"PressEnter\"}\n{\"text\":\"\"}\n{\"delete_last\":true}\n{\"text\":\"line\\nbreak \\\"quoted\\\"\"}\n"
  --app Code.exe)
if(NOT last_rc EQUAL 0)
  message(FATAL_ERROR "dev_tool_in_front: exit status ${last_rc}")
endif()

# --set keys are merged over the settings: auto-detection off leaves prose mode.
expect_stream(auto_detect_off "\"what is this\"\n" "{\"text\":\"What is this?\"}\n"
  --app Code.exe --set "{\"dev_mode_auto_detect\": false}")

# A line that is not a JSON string gives an error object in its place and a failing status.
expect_stream(bad_line "not json\n\"ok\"\n" "{\"error\":\"not valid JSON: not json\"}\n{\"text\":\"Ok\"}\n")
if(last_rc EQUAL 0)
  message(FATAL_ERROR "bad_line: exit status 0")
endif()

# A settings file is read with the settings module's reader; --set keys go over it.
file(WRITE ${WORK}/settings.json
  "{\"hotkey\": \"Ctrl+Alt+Space\", \"mode\": \"toggle\", \"model_name\": \"m.bin\", \"is_paused\": false, \"auto_capitalize\": false}")
expect_stream(settings_file "\"hello there. bye\"\n" "{\"text\":\"hello there. bye\"}\n" --settings ${WORK}/settings.json)
expect_stream(settings_file_and_set "\"hello there. bye\"\n" "{\"text\":\"Hello there. Bye\"}\n"
  --settings ${WORK}/settings.json --set "{\"auto_capitalize\": true}")
