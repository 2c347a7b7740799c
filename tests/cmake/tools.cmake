# The simulator programs of tools/, run as a user runs them.
vlr_add_test(tst_tools tst_tools.cpp)
add_dependencies(tst_tools vlr_processor_sim vlr_amp_sim vlr_vra60_sim)
target_compile_definitions(tst_tools PRIVATE PROCESSOR_SIM="$<TARGET_FILE:vlr_processor_sim>"
    AMP_SIM="$<TARGET_FILE:vlr_amp_sim>" ARRAY_SIM="$<TARGET_FILE:vlr_vra60_sim>")
