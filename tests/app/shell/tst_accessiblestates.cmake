# What a screen reader reads of the pages over the real accessibility bus: expanded rows, the
# segmented controls as radio groups, the sidebar's order, a switch's description, and no top level
# for a QQuickWidget's off-screen window (Qt Quick Widgets comes with the studio's web view).
find_package(Qt6 REQUIRED COMPONENTS QuickWidgets)
fernholm_add_atspi_test(tst_accessiblestates atspi/tst_accessiblestates.cpp atspi/describe.py)
target_link_libraries(tst_accessiblestates PRIVATE Qt6::QuickWidgets)
