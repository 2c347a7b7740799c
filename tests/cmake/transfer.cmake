# Design transfer between installations.
vlr_add_test(tst_transfer tst_transfer.cpp)

# The other installation of the two-installation test: a main window in receive mode, as its own process; also one
# that ends through exit() in the middle of a receive.
add_executable(transfer_peer transfer_peer.cpp)
target_link_libraries(transfer_peer PRIVATE vlrtestsupport)
add_dependencies(tst_transfer transfer_peer)
target_compile_definitions(tst_transfer PRIVATE TRANSFER_PEER="$<TARGET_FILE:transfer_peer>")

# Another instance of the program for the same user, as its own process: one that starts, checks or opens a design,
# and ends as the program ends or is killed (its modes are in second_instance.cpp).
add_executable(second_instance second_instance.cpp)
target_link_libraries(second_instance PRIVATE vlrtestsupport)
add_dependencies(tst_transfer second_instance)
target_compile_definitions(tst_transfer PRIVATE SECOND_INSTANCE="$<TARGET_FILE:second_instance>")

# The folder each instance unpacks into, its locks, and what goes when an instance ends or at a later start.
vlr_add_test(tst_instancefolder tst_instancefolder.cpp)
add_dependencies(tst_instancefolder second_instance)
target_compile_definitions(tst_instancefolder PRIVATE SECOND_INSTANCE="$<TARGET_FILE:second_instance>")
