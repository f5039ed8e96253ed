# Runs kelvo-leak-probe as tests/data/leaks/probes.txt lists, under the leak check with the
# project's suppressions file and the sanitizer options of the run that started it (the gtk tests'
# deeper stacks included). A loss of the probe's own call must be reported, whatever library frames
# lie under it (a suppression that names a library those frames belong to hides it); a run that
# loses nothing must end without a report. Every run is made, and each that failed is told.
#   cmake -DPROBE=<kelvo-leak-probe> -DRUNS=<probes.txt> -DSUPPRESSIONS=<lsan.supp> -P leak_check.cmake

set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=1")
set(ENV{LSAN_OPTIONS} "$ENV{LSAN_OPTIONS}:suppressions=${SUPPRESSIONS}")
file(STRINGS "${RUNS}" runs REGEX "^[a-z]")
set(failed "")
foreach(run ${runs})
  separate_arguments(words UNIX_COMMAND "${run}")
  execute_process(COMMAND "${PROBE}" ${words} RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE printed
                  TIMEOUT 120)
  list(GET words 1 loss)
  if(loss STREQUAL "leak")
    # The report's first stack frames: the allocation, then the probe's call.
    if(status EQUAL 0 OR NOT printed MATCHES "Direct leak of 40 byte[^\n]*\n[^\n]*\n[^\n]*kelvoProbeLoses")
      message(SEND_ERROR "kelvo-leak-probe ${run}: the lost 40 bytes went unreported (status ${status}): ${printed}")
      list(APPEND failed "${run}")
    endif()
  elseif(NOT status EQUAL 0 OR printed MATCHES "Sanitizer")
    message(SEND_ERROR "kelvo-leak-probe ${run} ended with ${status}: ${printed}")
    list(APPEND failed "${run}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "failed (ASAN_OPTIONS=$ENV{ASAN_OPTIONS}): ${failed}")
endif()
