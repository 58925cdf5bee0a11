// A program that forwards the user's ticket as the submission does, for the
// tests that install it set-user-ID: loads the Kerberos libraries from the
// directory given as the argument, exports the ticket-granting ticket and
// writes its bytes on standard output. Exit 0 with the ticket, 1 when there
// is none, 2 when the libraries do not load, 3 for a usage error.
#include <cstdio>
#include <cstdlib>

#include "batch/core/krb_ticket.h"

int main(int argc, char **argv) {
    if (argc != 2) return 3;
    if (krb5Init(argv[1], 0) < 0) return 2;
    lenData tgt{0, nullptr};
    if (krb5_getforwardable_ticket(&tgt) != 0) return 1;
    if (tgt.len > 0) fwrite(tgt.data, 1, static_cast<size_t>(tgt.len), stdout);
    free(tgt.data);
    return 0;
}
