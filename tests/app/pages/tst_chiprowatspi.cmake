# The workbench's chips read and pressed by an assistive technology over the real accessibility bus.
fernholm_add_atspi_test(tst_chiprowatspi atspi/tst_chiprowatspi.cpp atspi/press-chip.py)
