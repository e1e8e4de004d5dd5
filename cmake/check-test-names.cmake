# Run by ctest: every test of the build has a plain, stable name. A parameterised case is named
# by its suite's name generator; gtest's printout of the parameter (a byte dump holding heap
# addresses, or "# GetParam() = ...") would change the name from build to build and run it long.
#   cmake -DCTEST=<ctest> -DBUILD=<build folder> -P check-test-names.cmake
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only=json-v1
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD}")
endif()
string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest listed no tests in ${BUILD}")
endif()
math(EXPR last "${count} - 1")
set(bad "")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  string(LENGTH "${name}" length)
  if(NOT name MATCHES "^[A-Za-z0-9_./-]+$" OR length GREATER 120)
    string(APPEND bad "\n  ${name}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names that are not plain (letters, digits, _ . / -, at most 120):${bad}")
endif()
