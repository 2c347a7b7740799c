# The simulator programs and the picture tool of tools/, run as a user runs them.
vlr_add_test(tst_tools tst_tools.cpp)
add_dependencies(tst_tools vlr_processor_sim vlr_amp_sim vlr_vra60_sim vlr_screenshot)
target_compile_definitions(tst_tools PRIVATE PROCESSOR_SIM="$<TARGET_FILE:vlr_processor_sim>"
    AMP_SIM="$<TARGET_FILE:vlr_amp_sim>" ARRAY_SIM="$<TARGET_FILE:vlr_vra60_sim>"
    SCREENSHOT="$<TARGET_FILE:vlr_screenshot>" VLR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
