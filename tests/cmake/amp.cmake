# The amplifier line: transports, protocol, repositories and meter widgets.
vlr_add_test(tst_kvex_transport tst_kvex_transport.cpp)
vlr_add_test(tst_kvex_protocol tst_kvex_protocol.cpp)
vlr_add_test(tst_kvex_repositories tst_kvex_repositories.cpp)
vlr_add_test(tst_widgets_meter tst_widgets_meter.cpp WidgetHarness.h)
