# Writers, the device-tree view model with its parameter lists, and the chassis finder.
vlr_add_test(tst_xmlwriter tst_xmlwriter.cpp)
vlr_add_test(tst_chassisfinder tst_chassisfinder.cpp)
vlr_add_test(tst_writers tst_writers.cpp HardwareFixtures.h tst_panel_fakes.h)
vlr_add_test(tst_widgets_devicetree tst_widgets_devicetree.cpp HardwareFixtures.h)

# Control templates that only the tests read, bundled at ":/data/<platform>/".
vlr_add_test(tst_devicetree_model tst_devicetree_model.cpp HardwareFixtures.h)
file(GLOB_RECURSE VLR_PERIPH_TEMPLATES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/periph/templates/*.xml)
qt_add_resources(tst_devicetree_model "periphtemplates" PREFIX "/"
    BASE ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/periph/templates FILES
    ${VLR_PERIPH_TEMPLATES})
