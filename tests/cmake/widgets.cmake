# The remaining widget kinds: panel link, command button, text link, dialer, level buttons, drop list.
vlr_add_test(tst_widgets_kinds tst_widgets_kinds.cpp WidgetHarness.h)
vlr_add_test(tst_widgets_dialer tst_widgets_dialer.cpp WidgetHarness.h)
vlr_add_test(tst_widgets_droplist tst_widgets_droplist.cpp WidgetHarness.h)
vlr_add_test(tst_widgets_kinds_online tst_widgets_kinds_online.cpp WidgetHarness.h)
