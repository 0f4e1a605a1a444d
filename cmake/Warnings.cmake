# Every float result that the code fixes to the bit depends on these.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
