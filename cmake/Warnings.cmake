# Every float result that the code fixes to the bit depends on these.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# A function that overrides says so, so a changed base signature cannot silently leave it behind.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override>)
# A parameter or local named like a member (or a global) hides it where the two are meant to differ.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wshadow>)
