// qzrevive: restarts a checkpointed job from its checkpoint directory by
// submitting it again through the submission library. Exit status 0 when
// the job was restarted (the library prints the new job), 255 on any
// failure.
#include <unistd.h>

#include <cstdlib>

#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/std_fds.h"
#include "base/runtime/twobyte.h"
#include "cmd/qzrevive/sub_front.h"
#include "cmd/support/stdout_check.h"

int main(int argc, char **argv) {
    // A standard descriptor closed at start would be taken by the next
    // file or pipe made; without /dev/null there is nowhere to say so.
    if (stdFdsOpen_() != 0) _exit(255);
    // A restarted job stands whatever becomes of the line that names it.
    stdoutCheckAtExit(argv[0], false);
    vq_checkOptionV(argc, argv);
    vq_convertInput(argc, argv);
    _i18n_init(1);
    exit(static_cast<unsigned char>(do_sub(argc, argv, SUB_MODE_RESTART)));
}
