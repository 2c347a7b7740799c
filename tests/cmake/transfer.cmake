# Design transfer between installations.
vlr_add_test(tst_transfer tst_transfer.cpp)

# The other installation of the two-installation test: a main window in receive mode, as its own process.
add_executable(transfer_peer transfer_peer.cpp)
target_link_libraries(transfer_peer PRIVATE vlrtestsupport)
add_dependencies(tst_transfer transfer_peer)
target_compile_definitions(tst_transfer PRIVATE TRANSFER_PEER="$<TARGET_FILE:transfer_peer>")
