# Room combining and the polygon widgets.
vlr_add_test(tst_rooms tst_rooms.cpp)
vlr_add_test(tst_rooms_online tst_rooms_online.cpp WidgetHarness.h)
vlr_add_test(tst_widgets_polygon tst_widgets_polygon.cpp WidgetHarness.h)
