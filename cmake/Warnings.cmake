# Strict warnings for our own targets only (third-party headers come in as SYSTEM).
# GCC 12 reports false -Wrestrict overlaps inside std::string's inlined copies at -O2 (GCC bug
# 105329), so that one warning is not made an error. The fuzz build (clang) shows warnings without
# failing on them: the GCC builds are the strict gate.
function(vellorin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>
                                           $<$<BOOL:${VELLORIN_FUZZ}>:-Wno-error>)
endfunction()
