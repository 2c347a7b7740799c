# Opening large designs: what a panel draws is built when it is first shown.
vlr_add_test(tst_panel_first_show tst_panel_first_show.cpp WidgetHarness.h)
# Closing and replacing designs: what a closed design leaves behind.
vlr_add_test(tst_design_close tst_design_close.cpp WidgetHarness.h)
