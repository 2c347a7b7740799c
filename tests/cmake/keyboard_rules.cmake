# The keyboard's rules as roads of events, without a window system.
vlr_add_test(tst_keyboard_rules tst_keyboard_rules.cpp)
