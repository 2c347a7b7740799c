# Designs made to break the reader: nesting, document types, too many controls, archive ranges and folders,
# canvas and row values, numbers at the ends of their range, and the screen a refused design leaves.
vlr_add_test(tst_hostile tst_hostile.cpp)
