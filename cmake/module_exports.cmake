# Writes what the modules take from the program (cmake -P, from CMakeLists.txt): OUTPUT.list,
# the dynamic list of the symbols the program exports, and OUTPUT.ld, a linker script whose
# EXTERN lines make the program link the objects that define them. A symbol counts when a
# module leaves it undefined and one of LIBRARIES (the program's own) defines it.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --undefined-only --format=just-symbols ${MODULES}
                OUTPUT_VARIABLE needed COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} --defined-only --extern-only --format=just-symbols ${LIBRARIES}
                OUTPUT_VARIABLE defined COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" needed "${needed}")
string(REPLACE "\n" ";" defined "${defined}")
list(REMOVE_DUPLICATES needed)
set(taken)
foreach(symbol IN LISTS needed)
  if(symbol AND symbol IN_LIST defined)
    list(APPEND taken ${symbol})
  endif()
endforeach()
list(SORT taken)
set(list "{\n")
set(script "")
foreach(symbol IN LISTS taken)
  string(APPEND list "  ${symbol};\n")
  string(APPEND script "EXTERN(${symbol})\n")
endforeach()
# A module that takes nothing from the program (the MQTT client alone, without the window's)
# leaves the list empty, which ld refuses: a name nothing defines exports nothing.
if(NOT taken)
  string(APPEND list "  orvenka_modules_take_nothing;\n")
endif()
string(APPEND list "};\n")
file(WRITE ${OUTPUT}.list "${list}")
file(WRITE ${OUTPUT}.ld "${script}")
