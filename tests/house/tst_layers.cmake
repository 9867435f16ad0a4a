# The layering test reads the sources and the architecture note, from the checkout its build tree
# was configured from (support/BuildTree.h).
