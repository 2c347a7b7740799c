# The soak runs for VLR_SOAK_SECONDS (120 unless set in the environment); it is labelled so that it can be
# left out (ctest -LE soak) or run alone (ctest -L soak).
vlr_add_test(tst_soak tst_soak.cpp WidgetHarness.h)
set_tests_properties(tst_soak PROPERTIES LABELS soak TIMEOUT 900)
