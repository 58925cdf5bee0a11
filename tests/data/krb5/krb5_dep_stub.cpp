// Stand-in for the Kerberos support, crypto and error-table libraries: the
// loader only needs them to open.
extern "C" int krb5_stub_dependency(void) { return 0; }
