# The processor link's socket: keep-alive options and a processor that goes silent.
vlr_add_test(tst_tcpclient_keepalive tst_tcpclient_keepalive.cpp)
