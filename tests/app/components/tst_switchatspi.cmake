# The switch flipped by an assistive technology over the real accessibility bus.
fernholm_add_atspi_test(tst_switchatspi atspi/tst_switchatspi.cpp atspi/toggle-switch.py)
