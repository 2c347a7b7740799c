# Opening large designs: what a panel draws is built when it is first shown.
vlr_add_test(tst_panel_first_show tst_panel_first_show.cpp WidgetHarness.h)
# Every design in examples/ (listed when the test runs) opens without a reader warning and draws every page.
vlr_add_test(tst_examples tst_examples.cpp)
target_compile_definitions(tst_examples PRIVATE VLR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
# Closing and replacing designs: what a closed design leaves behind.
vlr_add_test(tst_design_close tst_design_close.cpp WidgetHarness.h)
# Menus, pop-ups and dialogs drawn whole over the panels and rows at every example's window size.
vlr_add_test(tst_overlays tst_overlays.cpp WidgetHarness.h)
target_compile_definitions(tst_overlays PRIVATE VLR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
