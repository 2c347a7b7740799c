# Opening large designs: what a panel draws is built when it is first shown.
vlr_add_test(tst_panel_first_show tst_panel_first_show.cpp WidgetHarness.h)
