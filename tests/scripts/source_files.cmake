# Runs scripts/source-files.sh on a small source tree (tests/data/scripts/source_files.txt) in
# each state a tree is met in: a git checkout, a copy without its repository (a source archive),
# a checkout git refuses to read (owned by another user, as git sees it), and a copy inside
# another checkout. Each lists the same files. A tree without source files fails, saying why.
# Neither the user's git settings nor the checkout the build folder may lie in are seen.
#   cmake -DLIST=<source-files.sh> -DTABLE=<source_files.txt> -DGITIGNORE=<.gitignore>
#         -DFOLDER=<scratch folder> -P source_files.cmake
# Given CHECK=<check-format.sh> and STYLE=<.clang-format> instead of LIST, it runs ./test.sh's
# formatting check on the same tree in the same states, the project's .clang-format at its top:
# the files not to be listed hold code formatted otherwise, and it passes; each file to be listed,
# formatted otherwise in turn, fails it, named. A tree without source files fails it too.

file(REMOVE_RECURSE "${FOLDER}")
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
set(ENV{GIT_CEILING_DIRECTORIES} "${FOLDER}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE printed TIMEOUT 30)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} ended with ${status}: ${printed}")
  endif()
endfunction()

# The tree, and the files the script must list, sorted. Those listed are empty (formatted as any
# style asks), the others hold code no style formats so.
set(misformatted "int  misformatted ;\n")
set(tree "${FOLDER}/archive/tree")
file(STRINGS "${TABLE}" rows REGEX "^[^#]")
set(expected "")
foreach(row ${rows})
  string(REGEX MATCH "^([^ ]+) +([^ ]+)$" matched "${row}")
  if(NOT matched)
    message(FATAL_ERROR "${TABLE}: not a row: ${row}")
  endif()
  if(CMAKE_MATCH_2 STREQUAL "listed")
    file(WRITE "${tree}/${CMAKE_MATCH_1}" "")
    list(APPEND expected "${CMAKE_MATCH_1}")
  else()
    file(WRITE "${tree}/${CMAKE_MATCH_1}" "${misformatted}")
  endif()
endforeach()
file(WRITE "${tree}/src/generated/.gitignore" "*.cpp\n")
file(COPY "${GITIGNORE}" DESTINATION "${tree}")
if(DEFINED CHECK)
  file(COPY "${STYLE}" DESTINATION "${tree}")
endif()
list(SORT expected)
set(listed "${expected}")
string(REPLACE ";" "\n" expected "${expected}")

# The checkout: the same tree with a repository, its files tracked but for those of tests/ (listed
# all the same); the copy inside another checkout, one that tracks a file of its own and ignores
# all else, as a checkout of a home folder's settings does.
file(COPY "${tree}" DESTINATION "${FOLDER}")
set(checkout "${FOLDER}/tree")
run(git -C "${checkout}" init -q)
run(git -C "${checkout}" add src tools bench fuzz frontend .gitignore)
file(COPY "${tree}" DESTINATION "${FOLDER}/outer")
run(git -C "${FOLDER}/outer" init -q)
file(WRITE "${FOLDER}/outer/README" "")
file(WRITE "${FOLDER}/outer/.gitignore" "/*\n!/README\n")
run(git -C "${FOLDER}/outer" add README)

# The script run: the listing, or the formatting check.
set(script "${LIST}")
if(DEFINED CHECK)
  set(script "${CHECK}")
endif()
get_filename_component(name "${script}" NAME)
# Runs it on the tree at `root` (under the command that follows, if any): sets `status`, `printed`
# and `said` (its standard error).
macro(run_on root)
  execute_process(COMMAND ${ARGN} "${script}" "${root}" RESULT_VARIABLE status OUTPUT_VARIABLE printed
                  ERROR_VARIABLE said TIMEOUT 30)
endmacro()

# Runs the script on the tree at `root` (under the command that follows, if any), which must say
# `note` (with git's own reason for a checkout it refuses) on its standard error, or nothing when
# it is empty, and list the files expected; or, checking their formatting, print nothing else and
# fail on each of them formatted otherwise, naming it.
function(expect_listed what root note)
  run_on("${root}" ${ARGN})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: ${name} ended with ${status}: ${said}")
  endif()
  string(FIND "${said}" "${note}" found)
  if((note STREQUAL "" AND NOT said STREQUAL "") OR found EQUAL -1)
    message(FATAL_ERROR "${what}: ${name} said \"${said}\", not \"${note}\"")
  endif()
  if(DEFINED CHECK)
    if(NOT printed STREQUAL "")
      message(FATAL_ERROR "${what}: ${name} printed \"${printed}\"")
    endif()
    foreach(listed_file ${listed})
      file(WRITE "${root}/${listed_file}" "${misformatted}")
      run_on("${root}" ${ARGN})
      file(WRITE "${root}/${listed_file}" "")
      string(FIND "${said}" "${listed_file}:1:" named)
      if(status EQUAL 0 OR named EQUAL -1)
        message(FATAL_ERROR "${what}, ${listed_file} formatted otherwise: ${name} ended with ${status} and said: "
                            "\"${said}\"")
      endif()
    endforeach()
    return()
  endif()
  string(STRIP "${printed}" printed)
  string(REPLACE "\n" ";" printed "${printed}")
  list(SORT printed)
  string(REPLACE ";" "\n" printed "${printed}")
  if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "${what}: ${name} listed:\n${printed}\nnot:\n${expected}")
  endif()
endfunction()
set(fallback "is no git checkout that git reads")
expect_listed("a checkout" "${checkout}" "")
expect_listed("a copy without its repository" "${tree}" "${fallback} (fatal: not a git repository")
# git's own test setting makes it take every folder for another user's.
expect_listed("a checkout git refuses" "${checkout}" "${fallback} (fatal: detected dubious ownership"
              ${CMAKE_COMMAND} -E env GIT_TEST_ASSUME_DIFFERENT_OWNER=1)
expect_listed("a copy inside another checkout" "${FOLDER}/outer/tree"
              "${fallback} (it belongs to the checkout in ")

# A tree without source files, in a checkout or not.
file(MAKE_DIRECTORY "${FOLDER}/empty/src")
file(WRITE "${FOLDER}/empty/src/notes.txt" "")
foreach(state "a copy" "a checkout")
  run_on("${FOLDER}/empty")
  string(FIND "${said}" "error: no C++ source files" found)
  if(status EQUAL 0 OR found EQUAL -1 OR NOT printed STREQUAL "")
    message(FATAL_ERROR "${state} without source files: ${name} ended with ${status}, printed "
                        "\"${printed}\" and said: ${said}")
  endif()
  run(git -C "${FOLDER}/empty" init -q)
endforeach()
file(REMOVE_RECURSE "${FOLDER}")
