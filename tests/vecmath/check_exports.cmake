# Checks that a program's dynamic symbol table defines all 34 vector kernels.
# cmake -DPROGRAM=<path> -DNM=<nm> -P check_exports.cmake
set(kernels VECSUM VECSUB VECMUL VECDIV VECPOT VECMOD VECSAME VECNOTSAME VECBIGGER VECSMALER
  VECBIGGERSAME VECSMALERSAME VECMIN VECMAX VECABS VECSING VECFLOOR VECCEIL VECFRACT VECSQRT
  VECNORMALIZE VECLENGTH VECDISTANCE VECDOT VECCLAMP VECSMOOTSTEP VECMIX VECFACEFORWARD VECREFLECT
  VECANYTRUE VECALLTRUE VECRGB MATMULT IDENTITYMATRIXSET)
list(LENGTH kernels count)
if(NOT count EQUAL 34)
  message(FATAL_ERROR "kernel list has ${count} names")
endif()
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} is not built")
endif()
execute_process(COMMAND "${NM}" -D --defined-only "${PROGRAM}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed (${rc}): ${err}")
endif()
set(missing "")
foreach(name ${kernels})
  # One line per symbol: address, type T (text), name.
  if(NOT symbols MATCHES "(^|\n)[0-9a-fA-F]+ T ${name}(\n|$)")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not exported by ${PROGRAM}: ${missing}")
endif()
message(STATUS "all 34 kernels exported by ${PROGRAM}")
