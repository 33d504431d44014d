# Turns the files of a folder into C++ byte arrays and one constexpr table of
# {path, bytes, size} rows, so that a program carries them without files
# beside it. Run with cmake -P:
#   -DFOLDER=<folder>   the files' root; rows name paths relative to it
#   -DFILES=<a|b|...>   the files, relative to FOLDER, in table order
#   -DTABLE=<name>      the table's name; the arrays are named <name>_N
#   -DROW=<type>        the row type: { StringLiteral path; const u8 *bytes; u64 size; }
#   -DOUT=<file>        the generated include file
cmake_minimum_required(VERSION 3.20)

set(text "// Made by site/embed_files.cmake from the files under ${FOLDER}.\n")
set(rows "")
set(index 0)
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)  # sixteen bytes to a line
string(REPLACE "|" ";" files "${FILES}")
foreach(file IN LISTS files)
  file(READ "${FOLDER}/${file}" hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "embed_files: ${FOLDER}/${file} is empty")
  endif()
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(APPEND text "static constexpr u8 ${TABLE}_${index}[${size}] = {\n${bytes}\n};\n")
  string(APPEND rows "    {\"${file}\", ${TABLE}_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "static constexpr ${ROW} ${TABLE}[] = {\n${rows}};\n")

file(WRITE "${OUT}" "${text}")
