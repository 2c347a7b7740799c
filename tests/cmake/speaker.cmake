# The loudspeaker link and the device-status dashboard.
vlr_add_test(tst_udpclient tst_udpclient.cpp)
vlr_add_test(tst_dashboard_cycle tst_dashboard_cycle.cpp)
vlr_add_test(tst_dashboard_models tst_dashboard_models.cpp)
vlr_add_test(tst_dashboard_dialog tst_dashboard_dialog.cpp)
