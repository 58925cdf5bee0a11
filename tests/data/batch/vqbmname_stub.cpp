// Stand-in for the site's master-name plug-in "libvqbmname.so": names the
// master host from the environment variable VQTEST_MASTER_NAME ("localhost"
// when unset); an empty value answers with no name.
#include <cstdlib>

extern "C" const char *vqb_get_master_name(void) {
    const char *name = getenv("VQTEST_MASTER_NAME");
    if (name == nullptr) return "localhost";
    return name[0] != '\0' ? name : nullptr;
}
