# Runs scripts/source-files.sh on a small source tree (tests/data/scripts/source_files.txt) in
# each state a tree is met in: a git checkout, a copy without its repository (a source archive),
# a checkout git refuses to read (owned by another user, as git sees it), and a copy inside
# another checkout. Each lists the same files. A tree without source files fails, saying why.
# Neither the user's git settings nor the checkout the build folder may lie in are seen.
#   cmake -DLIST=<source-files.sh> -DTABLE=<source_files.txt> -DGITIGNORE=<.gitignore>
#         -DFOLDER=<scratch folder> -P source_files.cmake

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

# The tree, and the files the script must list, sorted.
set(tree "${FOLDER}/archive/tree")
file(STRINGS "${TABLE}" rows REGEX "^[^#]")
set(expected "")
foreach(row ${rows})
  string(REGEX MATCH "^([^ ]+) +([^ ]+)$" matched "${row}")
  if(NOT matched)
    message(FATAL_ERROR "${TABLE}: not a row: ${row}")
  endif()
  file(WRITE "${tree}/${CMAKE_MATCH_1}" "")
  if(CMAKE_MATCH_2 STREQUAL "listed")
    list(APPEND expected "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(WRITE "${tree}/src/generated/.gitignore" "*.cpp\n")
file(COPY "${GITIGNORE}" DESTINATION "${tree}")
list(SORT expected)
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

# Lists the tree at `root` (run by the command that follows, if any), which must say `note` (with
# git's own reason for a checkout it refuses) on its standard error, or nothing when it is empty.
function(expect_listed what root note)
  execute_process(COMMAND ${ARGN} "${LIST}" "${root}" RESULT_VARIABLE status OUTPUT_VARIABLE printed
                  ERROR_VARIABLE said TIMEOUT 30)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: source-files.sh ended with ${status}: ${said}")
  endif()
  string(FIND "${said}" "${note}" found)
  if((note STREQUAL "" AND NOT said STREQUAL "") OR found EQUAL -1)
    message(FATAL_ERROR "${what}: source-files.sh said \"${said}\", not \"${note}\"")
  endif()
  string(STRIP "${printed}" printed)
  string(REPLACE "\n" ";" printed "${printed}")
  list(SORT printed)
  string(REPLACE ";" "\n" printed "${printed}")
  if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "${what}: source-files.sh listed:\n${printed}\nnot:\n${expected}")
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
  execute_process(COMMAND "${LIST}" "${FOLDER}/empty" RESULT_VARIABLE status OUTPUT_VARIABLE printed
                  ERROR_VARIABLE said TIMEOUT 30)
  string(FIND "${said}" "error: no C++ source files" found)
  if(status EQUAL 0 OR found EQUAL -1 OR NOT printed STREQUAL "")
    message(FATAL_ERROR "${state} without source files: source-files.sh ended with ${status}, printed "
                        "\"${printed}\" and said: ${said}")
  endif()
  run(git -C "${FOLDER}/empty" init -q)
endforeach()
file(REMOVE_RECURSE "${FOLDER}")
