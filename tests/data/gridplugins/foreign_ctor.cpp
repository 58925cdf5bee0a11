// Stands for another user's library: loading it runs its constructor, which
// marks the loading process's environment, and that is all it does.
#include <cstdlib>

__attribute__((constructor)) static void foreignCodeRan() { setenv("VQ_FOREIGN_CODE_RAN", "1", 1); }
